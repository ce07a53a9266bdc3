#include "host/output_files.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include <unistd.h>

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes,
                         std::string& error) {
    const std::string temp = path + ".tmp-" + std::to_string(getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const bool flushed = std::fflush(f) == 0 && fsync(fileno(f)) == 0;
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed || std::rename(temp.c_str(), path.c_str()) != 0) {
        error = "cannot write '" + path + "': " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read '" + path + "'";
        return false;
    }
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
