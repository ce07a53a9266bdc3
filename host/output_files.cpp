#include "host/output_files.h"

#include "framework/os.h"

#include <cmath>
#include <cstdio>
#include <optional>

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!iplug::os::WriteFileAtomic(path, data)) {
        error = "cannot write '" + path + "'";
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    const std::optional<std::string> text = iplug::os::ReadFile(path);
    if (!text) {
        error = "cannot read '" + path + "'";
        return false;
    }
    bytes.assign(text->begin(), text->end());
    return true;
}

namespace {

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\n") == std::string::npos)
        return s;
    std::string out = "\"";
    for (char c : s) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string Number(double v) {
    if (!std::isfinite(v))
        return "null";
    // Values come back from normalised form; a residue of that conversion is not a value.
    if (std::fabs(v) < 1e-9)
        v = 0.0;
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

} // namespace

bool WriteAutomationCsv(const std::string& path, const std::vector<AutomationRow>& rows,
                        bool withFile, std::string& error) {
    std::string text = withFile ? "file,time_s,parameter,value\n" : "time_s,parameter,value\n";
    for (const auto& r : rows) {
        if (withFile)
            text += CsvField(r.file) + ",";
        char time[32];
        std::snprintf(time, sizeof time, "%.6f", r.timeSec);
        text += std::string(time) + "," + CsvField(r.parameter) + "," + Number(r.value) + "\n";
    }
    return WriteFileAtomically(path, std::vector<uint8_t>(text.begin(), text.end()), error);
}

std::string FormatJson(const std::vector<JsonResult>& results) {
    std::string out;
    if (results.size() != 1)
        out += "[";
    for (size_t i = 0; i < results.size(); ++i) {
        const JsonResult& r = results[i];
        if (i > 0)
            out += ",";
        out += "{\"file\": " + JsonString(r.file) + ", \"sample_rate\": " + Number(r.sampleRate) +
               ", \"channels\": " + std::to_string(r.channels) +
               ", \"type\": " + JsonString(r.type) + ", \"outputs\": {";
        for (size_t k = 0; k < r.outputs.size(); ++k) {
            if (k > 0)
                out += ", ";
            out += JsonString(r.outputs[k].first) + ": " + Number(r.outputs[k].second);
        }
        out += "}}";
    }
    if (results.size() != 1)
        out += "]";
    return out + "\n";
}
