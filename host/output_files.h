#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Writes `bytes` to a temporary file beside `path` and renames it over `path`, so a failed
// write never leaves a half-written file in its place.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error);
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

struct AutomationRow {
    std::string file; // empty when only one file was measured
    double timeSec = 0.0;
    std::string parameter;
    double value = 0.0;
};

// CSV with the columns time_s, parameter, value (and file first when `withFile`).
bool WriteAutomationCsv(const std::string& path, const std::vector<AutomationRow>& rows,
                        bool withFile, std::string& error);

struct JsonResult {
    std::string file;
    double sampleRate = 0.0;
    int channels = 0;
    std::string type;
    std::vector<std::pair<std::string, double>> outputs;
};

// One JSON object for one result, an array of objects for several; ends with a line feed.
std::string FormatJson(const std::vector<JsonResult>& results);
