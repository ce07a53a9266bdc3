/*
 * Turns measurement results into CSV and JSON text and reads the files a user names. CSV rows go
 * to the output file one at a time between Open and Commit, while JSON is built whole in memory
 * and returned as a string. Both formats share one number formatter, so a value reads the same in
 * either. Failures come back as false with a message, and the caller decides what to do with it.
 */
#include "host/output_files.h"

#include "core/preset_document.h"
#include "framework/os.h"

#include <cmath>
#include <cstdio>
#include <optional>

bool ReadUserFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::string whyNot;
    const std::optional<std::string> text =
        iplug::os::ReadRegularFile(path, kMaxPresetFileBytes, &whyNot);
    if (!text) {
        // The reason is worded to follow "it", so the two halves read as one sentence.
        error = "cannot read '" + path + "': it " + whyNot;
        return false;
    }
    bytes.assign(text->begin(), text->end());
    return true;
}

std::string CsvField(std::string_view s) {
    if (s.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        // A quote inside a quoted field is doubled: a"b becomes "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of the text, 0 when it is not one.
size_t Utf8SequenceAt(std::string_view s) {
    // The text must not be empty, as its first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(s[0]);
    // The lead byte gives the length: 0xC3 means 2, while a continuation byte such as 0xA9 matches
    // no pattern and gives 0.
    const size_t len = lead < 0x80             ? 1
                       : (lead & 0xE0) == 0xC0 ? 2
                       : (lead & 0xF0) == 0xE0 ? 3
                       : (lead & 0xF8) == 0xF0 ? 4
                                               : 0;
    // The size test comes before the conversion, so a sequence cut off by the end of the text
    // counts as bad.
    if (len == 0 || len > s.size() || !iplug::os::Utf8ToUtf16(s.substr(0, len)))
        return 0;
    return len;
}

std::string JsonString(std::string_view s) {
    std::string out = "\"";
    char esc[8];
    while (!s.empty()) {
        const auto c = static_cast<unsigned char>(s[0]);
        const size_t len = Utf8SequenceAt(s);
        if (len == 0) {
            std::snprintf(esc, sizeof esc, "\\udc%02x", c);
            out += esc;
            // Drops one byte, not the length its lead byte claimed, so a good character right
            // after it is still found.
            s.remove_prefix(1);
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
        } else {
            out.append(s.substr(0, len));
        }
        s.remove_prefix(len);
    }
    return out + "\"";
}

std::string Number(double v) {
    // JSON has no spelling for infinity or NaN; CSV rows get the same null.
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

bool AutomationCsv::Open(const std::string& path, bool withFile, std::string& error) {
    // Kept for Row, whose columns must match the header written here.
    mWithFile = withFile;
    iplug::os::WriteFailure failure;
    if (!mFile.Open(path, failure)) {
        error = failure.Message();
        return false;
    }
    mFile.Write(withFile ? "file,time_s,parameter,value\n" : "time_s,parameter,value\n");
    return true;
}

void AutomationCsv::Row(const std::string& file, double timeSec, const std::string& parameter,
                        double value) {
    std::string row;
    if (mWithFile)
        row = CsvField(file) + ",";
    char time[32];
    std::snprintf(time, sizeof time, "%.6f", timeSec);
    row += std::string(time) + "," + CsvField(parameter) + "," + Number(value) + "\n";
    mFile.Write(row);
}

bool AutomationCsv::Commit(std::string& error) {
    iplug::os::WriteFailure failure;
    if (mFile.Commit(failure))
        return true;
    error = failure.Message();
    return false;
}

std::string FormatJson(const std::vector<JsonResult>& results) {
    std::string out;
    // No results at all give an empty array, "[]", and a single one stands without brackets.
    if (results.size() != 1)
        out += "[";
    for (size_t i = 0; i < results.size(); ++i) {
        const JsonResult& r = results[i];
        if (i > 0)
            out += ",";
        if (!r.error.empty()) {
            out += "{\"file\": " + JsonString(r.file) + ", \"error\": " + JsonString(r.error) + "}";
            continue;
        }
        out += "{\"file\": " + JsonString(r.file) + ", \"sample_rate\": " + Number(r.sampleRate) +
               ", \"channels\": " + std::to_string(r.channels) +
               ", \"type\": " + JsonString(r.type);
        if (!r.layout.empty())
            out += ", \"layout\": " + JsonString(r.layout);
        out += ", \"outputs\": {";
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
