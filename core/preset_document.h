#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

// A preset file is a few kilobytes; a larger file than this is not one of ours and is not read.
inline constexpr size_t kMaxPresetFileBytes = 64 * 1024 * 1024;

// The plug-in's identity as the XML parameter document records it.
struct PresetDocIdentity {
    const char* vendor;
    const char* plugName;
    int32_t packedVersion; // major << 16 | minor << 8 | patch
};

// Prints the document ("PresetXMLTree") with TinyXML's default printer: the declaration,
// vendor, name, version, and one "Param" per entry with its value printed as "%f".
std::string PrintPresetDocument(const PresetDocIdentity& identity, const char* presetName,
                                const std::vector<const char*>& paramNames, const double* values);

// A parsed document and the reading rules shared by the state chunk and the preset files.
class PresetDocument {
public:
    PresetDocument();
    ~PresetDocument();
    PresetDocument(const PresetDocument&) = delete;
    PresetDocument& operator=(const PresetDocument&) = delete;

    // Parses the text; false when it is empty, malformed, or nested deeper or holding far more
    // elements than any document of ours could (the parser recurses once per level and
    // allocates per element). Preset files keep their preset
    // name in an 8-bit code page, so they are parsed byte by byte (legacyEncoding).
    bool Parse(const std::string& text, bool legacyEncoding);

    // Parses a file's bytes as TinyXML reads a file: line ends become line feeds first, and
    // a file without a UTF-8 byte-order mark is read byte by byte.
    bool ParseFileData(const std::string& data);
    // True when the texts are UTF-8 (a file with the byte-order mark, or a state chunk's
    // text); else they are a preset file's Windows-1252 bytes.
    bool IsUtf8() const { return mUtf8; }
    // A text of the document (the preset name) in UTF-8, so that it can always be written and
    // read back: the texts of a preset file without the byte-order mark are Windows-1252, and
    // so are bytes that are not UTF-8 in any document (a damaged or foreign one).
    std::string TextInUtf8(const std::string& text) const;

    // Parses a preset file's bytes and checks them against every reading rule (header and
    // parameter list) without applying anything. Empty when the file passes; else why not, as
    // a phrase that follows "the file" ("is empty", "holds no preset of VENDOR NAME", ...).
    // `plugName` names the plug-in in that phrase.
    std::string CheckFileData(const std::string& data, const char* vendor, const char* plugName,
                              const std::function<bool(const char*)>& acceptPlugName,
                              std::string& presetName);

    // Root, vendor, plug-in name, version element and the "Preset" element whose first
    // attribute is "name". False when one of them is missing or differs.
    bool CheckHeader(const char* vendor, const std::function<bool(const char*)>& acceptPlugName,
                     std::string& presetName);

    // Walks the "Param" elements of "Parameter" in order and hands each readable one (a
    // non-empty name; the value read from "val" with "%lf", 0.0 when missing, unreadable or
    // not a number) to the callback. False when "Parameter" is missing, does not begin with
    // an element, or holds an element of another name (the callback has then seen every
    // "Param" before it). Call only after CheckHeader succeeded.
    bool ForEachParam(const std::function<void(const char* name, double value)>& onParam) const;

private:
    std::unique_ptr<TiXmlDocument> mDoc;
    const TiXmlElement* mPreset = nullptr;
    bool mUtf8 = true;
};

// The text of a preset file as a state chunk carries it: UTF-8 without a byte-order mark. A
// file with the mark is UTF-8 already; one without holds its preset name in Windows-1252.
std::string PresetFileStateText(const std::string& data);

// What a quick scan of the text finds before it is parsed, outside comments, declarations and
// quoted attribute values: the deepest element nesting it can hold (start tags minus end
// tags) and the number of start tags.
struct XmlShape {
    int32_t depth = 0;
    int64_t elements = 0;
};
XmlShape MeasureXmlShape(const char* text);
