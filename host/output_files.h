#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A file that nivolux writes: either whole or not at all. A regular file (or a new one) is
// written to a temporary file beside it and renamed over it by Commit, keeping the old file's
// permissions; a symbolic link is followed, so its target is replaced and the link stays. A
// character device or FIFO (/dev/stdout, a pipe) is written directly. Without Commit nothing
// replaces the target.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the file for writing; false with a reason when its folder is missing or cannot be
    // written, or when the path names a folder.
    bool Open(const std::string& path, std::string& error);
    bool IsOpen() const { return mFd >= 0; }
    // Buffered; a failing write is reported by Commit.
    void Write(std::string_view data);
    bool Commit(std::string& error);

private:
    bool Flush();
    void Discard();

    std::string mPath;   // as given, for messages
    std::string mTarget; // the file that Commit replaces
    std::string mTemp;   // empty when writing the target directly
    int mFd = -1;
    int mErrno = 0; // the first write error
    std::string mBuffer;
};

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

// The value rows of --automation, written as they arrive: CSV with the columns time_s,
// parameter, value (and file first when `withFile`).
class AutomationCsv {
public:
    bool Open(const std::string& path, bool withFile, std::string& error);
    bool IsOpen() const { return mFile.IsOpen(); }
    void Row(const std::string& file, double timeSec, const std::string& parameter, double value);
    bool Commit(std::string& error) { return mFile.Commit(error); }

private:
    OutputFile mFile;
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
