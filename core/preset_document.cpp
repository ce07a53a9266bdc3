/*
 * Turns a preset into XML text and reads such text back under strict rules, with TinyXML building
 * the tree. Reading is a fixed sequence on one PresetDocument: Parse or ParseFileData builds the
 * tree, CheckHeader finds the preset in it, and ForEachParam walks its parameters; CheckFileData
 * runs these steps and words the first failure. They share mDoc, which owns the tree, and mPreset,
 * a pointer into it, so a new parse or a failed header check leaves nothing to walk.
 */
#include "preset_document.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <tinyxml.h>

#include "framework/os.h"

namespace {

// Our documents nest four levels deep; anything far deeper is not ours and would only risk
// the parser's stack.
constexpr int32_t kMaxNestingDepth = 128;
// Our documents hold some sixty elements. A text with vastly more is not ours, and parsing it
// would take seconds and a gigabyte before the reading rules could refuse it.
constexpr int64_t kMaxElements = 65536;

// The casts matter where char is signed: there the byte 0xEF would compare as a negative number
// and never match.
bool HasUtf8Mark(const std::string& text) {
    return text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
           static_cast<unsigned char>(text[1]) == 0xBB &&
           static_cast<unsigned char>(text[2]) == 0xBF;
}

// Without the end mark the result is the terminating zero, so the caller's scan stops instead of
// running past the text.
const char* SkipPast(const char* p, const char* end) {
    const char* found = std::strstr(p, end);
    return found != nullptr ? found + std::strlen(end) : p + std::strlen(p);
}

} // namespace

// Measures nesting and element count in one loop without recursion, so hostile depth costs no
// stack here. "<a><b/></a>" gives depth 2 and 2 elements: b raises the depth to 2, its "/>" takes
// it back to 1, and "</a>" to 0.
XmlShape MeasureXmlShape(const char* p) {
    int32_t depth = 0;
    XmlShape shape;
    while (*p != '\0') {
        if (*p != '<') {
            ++p;
            continue;
        }
        // Comments and CDATA go before the general "<!" case because they may contain ">", which
        // would end that case too early.
        if (std::strncmp(p, "<!--", 4) == 0) {
            p = SkipPast(p + 4, "-->");
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            p = SkipPast(p + 9, "]]>");
        } else if (p[1] == '?' || p[1] == '!') {
            p = SkipPast(p + 2, ">");
        } else if (p[1] == '/') {
            // A stray closing tag stops at 0; a negative depth would make the nesting after it
            // look shallower than it is.
            depth = std::max(0, depth - 1);
            p = SkipPast(p + 2, ">");
        } else {
            shape.depth = std::max(shape.depth, ++depth);
            ++shape.elements;
            ++p;
            char quote = 0;
            char previous = 0;
            while (*p != '\0') {
                // Inside quotes a ">" does not end the tag and the other kind of quote is plain
                // text.
                if (quote != 0) {
                    if (*p == quote)
                        quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                } else if (*p == '>') {
                    if (previous == '/')
                        --depth;
                    ++p;
                    break;
                }
                // A closing quote is recorded too, so in x="/"> the character before ">" is the
                // quote and the tag does not count as self-closing.
                previous = *p;
                ++p;
            }
        }
    }
    return shape;
}

// The values array must hold at least one number per name, in the same order. The text comes back
// without a UTF-8 mark, and ParseFileData chooses the encoding by that mark alone.
std::string PrintPresetDocument(const PresetDocIdentity& identity, const char* presetName,
                                const std::vector<const char*>& paramNames, const double* values) {
    TiXmlDocument doc;
    doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    auto* root = new TiXmlElement("PresetXMLTree");
    root->SetAttribute("version", "1");
    doc.LinkEndChild(root);

    const auto addText = [root](const char* name, const char* text) {
        // LinkEndChild hands each node to its parent, so the document on the stack frees the whole
        // tree.
        auto* element = new TiXmlElement(name);
        element->LinkEndChild(new TiXmlText(text));
        root->LinkEndChild(element);
    };
    addText("PluginVendor", identity.vendor);
    addText("PluginName", identity.plugName);
    char version[64];
    // The packed version holds the major number above bit 16 and one byte each for the other two:
    // 0x010203 prints as "v1.2.3".
    std::snprintf(version, sizeof version, "v%d.%d.%d", identity.packedVersion >> 16,
                  (identity.packedVersion >> 8) & 0xFF, identity.packedVersion & 0xFF);
    addText("PluginVersion", version);

    auto* preset = new TiXmlElement("Preset");
    preset->SetAttribute("name", presetName != nullptr ? presetName : "");
    root->LinkEndChild(preset);
    auto* parameter = new TiXmlElement("Parameter");
    preset->LinkEndChild(parameter);
    for (size_t i = 0; i < paramNames.size(); ++i) {
        auto* param = new TiXmlElement("Param");
        param->SetAttribute("name", paramNames[i] != nullptr ? paramNames[i] : "");
        // The largest double prints 309 digits, a point and six decimals, so any value fits.
        char value[512];
        std::snprintf(value, sizeof value, "%f", values[i]);
        param->SetAttribute("val", value);
        parameter->LinkEndChild(param);
    }

    TiXmlPrinter printer;
    doc.Accept(&printer);
    return std::string(printer.CStr(), printer.Size());
}

PresetDocument::PresetDocument() = default;
PresetDocument::~PresetDocument() = default;

bool PresetDocument::Parse(const std::string& text, bool legacyEncoding) {
    mDoc.reset();
    // Cleared with the tree it pointed into.
    mPreset = nullptr;
    // The parser may step up to three bytes past a multi-byte lead at the very end of the
    // text; zero bytes behind the text keep it inside the buffer.
    std::string padded = text;
    padded.append(4, '\0');
    if (padded[0] == '\0')
        return false;
    // Has to come before the parse, since the limits protect the parser itself. A depth of exactly
    // 128 still passes.
    const XmlShape shape = MeasureXmlShape(padded.c_str());
    if (shape.depth > kMaxNestingDepth || shape.elements > kMaxElements)
        return false;
    auto doc = std::make_unique<TiXmlDocument>();
    doc->Parse(padded.c_str(), nullptr,
               legacyEncoding ? TIXML_ENCODING_LEGACY : TIXML_DEFAULT_ENCODING);
    if (doc->Error())
        return false;
    mDoc = std::move(doc);
    mUtf8 = !legacyEncoding;
    return true;
}

// Turns CR LF and a lone CR into one LF each, so "a\r\nb\rc" becomes "a\nb\nc", then takes text
// without a UTF-8 mark as legacy encoded.
bool PresetDocument::ParseFileData(const std::string& data) {
    std::string text;
    text.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '\r') {
            text.push_back('\n');
            if (i + 1 < data.size() && data[i + 1] == '\n')
                ++i;
        } else {
            text.push_back(data[i]);
        }
    }
    return Parse(text, !HasUtf8Mark(text));
}

std::string PresetDocument::TextInUtf8(const std::string& text) const {
    // The UTF-16 conversion serves as a validity test and its result is dropped; text that fails
    // it is read as code page 1252 even in a UTF-8 document.
    return mUtf8 && iplug::os::Utf8ToUtf16(text) ? text : iplug::os::Cp1252ToUtf8(text);
}

// Returns an empty string on success, otherwise a phrase that continues a sentence about the file.
// plugName appears in the message only; acceptPlugName decides. After success mPreset stays set,
// so ForEachParam can follow directly.
std::string PresetDocument::CheckFileData(const std::string& data, const char* vendor,
                                          const char* plugName,
                                          const std::function<bool(const char*)>& acceptPlugName,
                                          std::string& presetName) {
    if (data.empty())
        return "is empty";
    if (!ParseFileData(data))
        return "is not a complete XML document";
    if (!CheckHeader(vendor, acceptPlugName, presetName))
        return std::string("holds no preset of ") + vendor + " " + plugName;
    // The empty callback walks the list just for its verdict, so a broken list shows up before a
    // value is applied.
    if (!ForEachParam([](const char*, double) {}))
        return "has a broken parameter list";
    return {};
}

// Unlike ParseFileData, this keeps the line ends as they are.
std::string PresetFileStateText(const std::string& data) {
    if (HasUtf8Mark(data))
        return data.substr(3);
    return iplug::os::Cp1252ToUtf8(data);
}

namespace {

// The first child of that name must be an element whose first child is a text equal to the
// expected one.
bool ElementTextMatches(const TiXmlElement* root, const char* name,
                        const std::function<bool(const char*)>& accept) {
    const TiXmlNode* node = root->FirstChild(name);
    // FirstChild compares node values of every kind, so a comment consisting of just that name is
    // found as well and refused here.
    if (node == nullptr || node->ToElement() == nullptr)
        return false;
    const TiXmlNode* child = node->FirstChild();
    if (child == nullptr || child->ToText() == nullptr)
        return false;
    return accept(child->Value());
}

} // namespace

bool PresetDocument::CheckHeader(const char* vendor,
                                 const std::function<bool(const char*)>& acceptPlugName,
                                 std::string& presetName) {
    mPreset = nullptr;
    if (!mDoc)
        return false;
    const TiXmlElement* root = mDoc->FirstChildElement("PresetXMLTree");
    if (root == nullptr)
        return false;
    if (!ElementTextMatches(root, "PluginVendor",
                            [vendor](const char* text) { return std::strcmp(text, vendor) == 0; }))
        return false;
    if (!ElementTextMatches(root, "PluginName", acceptPlugName))
        return false;
    // The version has to be present but is not compared, so presets written by other versions are
    // accepted.
    const TiXmlNode* version = root->FirstChild("PluginVersion");
    if (version == nullptr || version->ToElement() == nullptr)
        return false;
    const TiXmlNode* presetNode = root->FirstChild("Preset");
    const TiXmlElement* preset = presetNode != nullptr ? presetNode->ToElement() : nullptr;
    if (preset == nullptr)
        return false;
    // "name" must be the first attribute, as PrintPresetDocument writes it; presetName stays
    // untouched on every failure.
    const TiXmlAttribute* first = preset->FirstAttribute();
    if (first == nullptr || std::strcmp(first->Name(), "name") != 0)
        return false;
    presetName = first->Value();
    mPreset = preset;
    return true;
}

bool PresetDocument::ForEachParam(
    const std::function<void(const char* name, double value)>& onParam) const {
    if (mPreset == nullptr)
        return false;
    const TiXmlNode* parameter = mPreset->FirstChild("Parameter");
    if (parameter == nullptr)
        return false;
    // An empty list is refused, and so is one that opens with a comment; later comments are
    // skipped by NextSiblingElement.
    const TiXmlNode* firstNode = parameter->FirstChild();
    const TiXmlElement* element = firstNode != nullptr ? firstNode->ToElement() : nullptr;
    if (element == nullptr)
        return false;
    for (; element != nullptr; element = element->NextSiblingElement()) {
        // Parameters ahead of a foreign element have already reached the callback when this
        // returns false.
        if (std::strcmp(element->Value(), "Param") != 0)
            return false;
        const char* name = element->Attribute("name");
        if (name == nullptr || name[0] == '\0')
            continue;
        double value = 0.0;
        if (const char* text = element->Attribute("val")) {
            // A missing or unreadable number counts as 0, while trailing text is ignored: "3.5 dB"
            // gives 3.5.
            if (std::sscanf(text, "%lf", &value) != 1)
                value = 0.0;
            // NaN survives clamping and would reach the meters; treat it as unreadable.
            if (std::isnan(value))
                value = 0.0;
        }
        onParam(name, value);
    }
    return true;
}
