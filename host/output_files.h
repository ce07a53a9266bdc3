#pragma once

#include "framework/output_file.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Reads a preset or state file that the user named: a regular file of at most the plug-in's
// bound for one (a device, FIFO or folder is refused unread); false with one line saying why.
bool ReadUserFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The value rows of --automation, written as they arrive: CSV with the columns time_s,
// parameter, value (and file first when `withFile`).
class AutomationCsv {
public:
    bool Open(const std::string& path, bool withFile, std::string& error);
    bool IsOpen() const { return mFile.IsOpen(); }
    void Row(const std::string& file, double timeSec, const std::string& parameter, double value);
    bool Commit(std::string& error);

private:
    iplug::os::OutputFile mFile;
    bool mWithFile = false;
};

// One field of a CSV row, quoted when it holds a comma, quote, CR or LF.
std::string CsvField(std::string_view text);

struct JsonResult {
    std::string file;
    double sampleRate = 0.0;
    int channels = 0;
    std::string type;
    std::vector<std::pair<std::string, double>> outputs;
    std::string layout; // the channel layout measured; left out of the text when empty
    std::string error;  // set for a file that could not be measured; nothing else is then
};

// One JSON object for one result, an array of objects for several; ends with a line feed.
// Text that is not UTF-8 keeps its bytes: each byte of a bad sequence is written as the
// escape \udcXX of the lone surrogate U+DC00 + byte, as tools that carry such names do.
std::string FormatJson(const std::vector<JsonResult>& results);
