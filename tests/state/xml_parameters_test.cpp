/*
 * Checks how IXMLParameters writes a plug-in's state as XML into a byte chunk and reads it back. A
 * document sits in the chunk as a 32-bit length followed by that many bytes of text. Document and
 * Param build the text, Framed puts the length in front, and the reader takes the chunk with a
 * start position. It returns the position after the document, or 0 when it gives up. The tests
 * then look at what a read may touch: the parameter values, the name in preset slot 0 and the
 * OnParamChange calls recorded in mChanges.
 */
#include "state_test_plug.h"

#include <cstring>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The framed document text of a chunk written at position 0.
std::string FramedText(const iplug::IByteChunk& chunk, int pos = 0) {
    // The length counts the text alone, so the text starts 4 bytes after pos. Nothing is checked
    // here: pos must be where a writer began its document.
    int32_t length = 0;
    chunk.Get(&length, pos);
    return std::string(reinterpret_cast<const char*>(chunk.GetData()) + pos + 4,
                       static_cast<size_t>(length));
}

// Builds the chunk layout by hand, so that a test can feed the reader text that the writer would
// not produce.
iplug::IByteChunk Framed(const std::string& text) {
    iplug::IByteChunk chunk;
    const auto length = static_cast<int32_t>(text.size());
    chunk.Put(&length);
    chunk.PutBytes(text.data(), length);
    return chunk;
}

// A document of this plug-in with the given body inside "Parameter".
std::string Document(const std::string& parameterBody, const std::string& vendor = "Velmorra",
                     const std::string& name = "Nivolux5nogpu",
                     const std::string& presetAttributes = "name=\"Doc\"",
                     const std::string& version = "<PluginVersion>v5.2.13</PluginVersion>") {
    // The arguments go in unescaped, so a caller can break the document on purpose. An empty
    // version drops the whole element, and empty presetAttributes leave a Preset tag without
    // attributes.
    return "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n<PluginVendor>" + vendor +
           "</PluginVendor>\n<PluginName>" + name + "</PluginName>\n" + version + "\n<Preset " +
           presetAttributes + ">\n<Parameter>\n" + parameterBody +
           "</Parameter>\n</Preset>\n</PresetXMLTree>\n";
}

// Name and value are not escaped, so they must be free of quotes, ampersands and angle brackets.
std::string Param(const std::string& name, const std::string& val) {
    return "<Param name=\"" + name + "\" val=\"" + val + "\" />\n";
}

} // namespace

// Pins the exact text, because saved states and preset files depend on it: indentation, line ends,
// six decimals and escaping.
TEST(XmlParameterDocument, PrintsTheDefaultPrinterFormLineByLine) {
    StateTestPlug plug;
    std::strcpy(plug.GetPreset(0)->mName, "A & <B>");
    iplug::IByteChunk chunk;
    ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(plug, chunk));
    const std::string text = FramedText(chunk);
    // The chunk ends with the last character of the text; no terminator is stored.
    EXPECT_EQ(chunk.Size(), static_cast<int>(4 + text.size()));

    std::vector<std::string> lines;
    std::stringstream stream(text);
    // getline drops the line ends, and the final one adds no empty line.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 67u);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" ?>");
    EXPECT_EQ(lines[1], "<PresetXMLTree version=\"1\">");
    EXPECT_EQ(lines[2], "    <PluginVendor>Velmorra</PluginVendor>");
    EXPECT_EQ(lines[3], "    <PluginName>Nivolux5nogpu</PluginName>");
    EXPECT_EQ(lines[4], "    <PluginVersion>v5.2.13</PluginVersion>");
    EXPECT_EQ(lines[5], "    <Preset name=\"A &amp; &lt;B&gt;\">");
    EXPECT_EQ(lines[6], "        <Parameter>");
    EXPECT_EQ(lines[7], "            <Param name=\"GUI Scale\" val=\"1.000000\" />");
    EXPECT_EQ(lines[19], "            <Param name=\"OUT:RMS IL\" val=\"-144.000000\" />");
    EXPECT_EQ(lines[40], "            <Param name=\"Dial S-Window\" val=\"10000.000000\" />");
    EXPECT_EQ(lines[63],
              "            <Param name=\"No link output to chan conf\" val=\"0.000000\" />");
    EXPECT_EQ(lines[64], "        </Parameter>");
    EXPECT_EQ(lines[65], "    </Preset>");
    EXPECT_EQ(lines[66], "</PresetXMLTree>");
}

TEST(XmlParameterDocument, PresetFormWritesGivenValuesAndAbsentNameAsEmpty) {
    StateTestPlug plug;
    // The writer reads one value per parameter from this array, so it must hold 57 entries. They
    // differ from the plug-in's own values, which shows where the text got them.
    std::vector<double> values(57, 2.0);
    // Index 3 is "Sync"; 0.0000001 has no digit left at six decimals and is printed as 0.000000.
    values[3] = 0.0000001;
    iplug::IByteChunk chunk;
    const int before = chunk.Size();
    ASSERT_TRUE(
        IXMLParameters::SerializePresetParams2XMLString(plug, values.data(), chunk, nullptr));
    const std::string text = FramedText(chunk, before);
    EXPECT_NE(text.find("<Preset name=\"\">"), std::string::npos);
    EXPECT_NE(text.find("<Param name=\"Type\" val=\"2.000000\" />"), std::string::npos);
    EXPECT_NE(text.find("<Param name=\"Sync\" val=\"0.000000\" />"), std::string::npos);
}

TEST(XmlParameterDocument, RoundTripRestoresEveryParameterAndThePresetName) {
    StateTestPlug writer;
    writer.SetDistinctValues();
    std::strcpy(writer.GetPreset(0)->mName, "My \xC3\xA9 preset");
    iplug::IByteChunk chunk;
    const int32_t junk = 77;
    chunk.Put(&junk); // the document need not start at position 0
    ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(writer, chunk));

    StateTestPlug reader;
    // The start is 4 because the junk integer takes bytes 0 to 3. The result is a position in the
    // chunk and not a count of bytes read, hence the comparison with the chunk's size.
    const int32_t end =
        IXMLParameters::UnSerializeXMLString2Params(reader, chunk, 4, false, kNamedParams);
    EXPECT_EQ(end, chunk.Size());
    // Six decimals round a value by at most half of 0.000001, which is the 5e-7 allowed here.
    for (int i = 0; i < 57; ++i)
        EXPECT_NEAR(reader.GetParam(i)->Value(), writer.GetParam(i)->Value(), 5e-7) << i;
    EXPECT_STREQ(reader.GetPreset(0)->mName, "My \xC3\xA9 preset");
    // One OnParamChange per parameter, in index order; the second number of the pair is the source
    // passed along.
    ASSERT_EQ(reader.mChanges.size(), 57u);
    for (int i = 0; i < 57; ++i)
        EXPECT_EQ(reader.mChanges[i], std::make_pair(i, 2));
}

// One body for the Parameter element, the index of the parameter to look at and the value it must
// hold after the read.
struct ValueCase {
    const char* paramXml;
    int paramIdx;
    double expected;
};

class XmlParameterValueRule : public ::testing::TestWithParam<ValueCase> {};

TEST_P(XmlParameterValueRule, SetsRoundedAndClampedValue) {
    StateTestPlug plug;
    // Starting from the maximum shows that the expected value came from the document: "Dial
    // S-Window" must drop to 10, which an entry that was skipped would not do.
    plug.GetParam(GetParam().paramIdx)->Set(plug.GetParam(GetParam().paramIdx)->GetMax());
    const auto chunk = Framed(Document(GetParam().paramXml));
    EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
    EXPECT_DOUBLE_EQ(plug.GetParam(GetParam().paramIdx)->Value(), GetParam().expected);
}

// Some cases traced: 99 for "EBU RefLevel" is clamped to 12, and 1.5 for "Type" rounds up to 2. Of
// two "Type" entries the later one wins, giving 1. Text that is no number and a missing val both
// bring "Dial S-Window" to 10. In the last case the entries with an empty name and with "type"
// match no parameter, so the 1 set before them stays.
INSTANTIATE_TEST_SUITE_P(
    Values, XmlParameterValueRule,
    ::testing::Values(
        ValueCase{"<Param name=\"RMS Gain\" val=\"0.0000001\" />", 6, 0.0000001},
        ValueCase{"<Param name=\"Dial S-Window\" val=\"loud\" />", 33, 10.0},
        ValueCase{"<Param name=\"Dial S-Window\" />", 33, 10.0},
        ValueCase{"<Param val=\"5\" name=\"RMS Window\" />", 10, 10.0},
        ValueCase{"<Param name=\"RMS Window\" val=\"nan\" />", 10, 10.0},
        ValueCase{"<Param name=\"EBU RefLevel\" val=\"99\" />", 20, 12.0},
        ValueCase{"<Param name=\"Sync\" val=\"-0.5\" />", 3, 0.0},
        ValueCase{"<Param name=\"Type\" val=\"1.5\" />", 2, 2.0},
        ValueCase{"<Param name=\"Type\" val=\"0\" /><Param name=\"Type\" val=\"1\" />", 2, 1.0},
        ValueCase{"<Param name=\"Type\" val=\"1\" extra=\"x\" /><!-- note -->"
                  "<Param name=\"\" val=\"0\" /><Param name=\"type\" val=\"0\" />",
                  2, 1.0}));

// The loss is in the printed text and not in the reader, which takes 0.0000001 unchanged when a
// document holds it.
TEST(XmlParameterDocument, SixDecimalsCarryASmallValueToZero) {
    StateTestPlug writer;
    writer.GetParam(6)->Set(0.0000001);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(IXMLParameters::SerializeParams2XMLString(writer, chunk));
    EXPECT_NE(FramedText(chunk).find("name=\"RMS Gain\" val=\"0.000000\""), std::string::npos);
    StateTestPlug reader;
    // Starts away from zero, so that the 0 found below must have been read.
    reader.GetParam(6)->Set(5.0);
    IXMLParameters::UnSerializeXMLString2Params(reader, chunk, 0, false, kNamedParams);
    EXPECT_EQ(reader.GetParam(6)->Value(), 0.0);
}

// The label becomes part of the test's name, so it must be unique and made of letters and digits.
// The text is the bare document; the test adds the length.
struct FailureCase {
    const char* label;
    std::string text;
};

class XmlParameterRejected : public ::testing::TestWithParam<FailureCase> {};

// Each document is refused before anything is applied: no value, no preset name, no
// OnParamChange.
TEST_P(XmlParameterRejected, ReturnsZeroAndChangesNothing) {
    // A new plug-in has "Type" at 0 and the name "Init", so the 2 from kTypeTwo or a name from the
    // document would show up in the checks below.
    StateTestPlug plug;
    const auto before = plug.Values();
    const auto chunk = Framed(GetParam().text);
    EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
    EXPECT_EQ(plug.Values(), before);
    EXPECT_STREQ(plug.GetPreset(0)->mName, "Init");
    EXPECT_TRUE(plug.mChanges.empty());
}

// A valid entry whose value differs from the default of "Type", which is 0. A document that
// carries it and is refused must leave that 0 in place.
const std::string kTypeTwo = "<Param name=\"Type\" val=\"2\" />\n";

// From the third case on, each document departs from an accepted one in a single point. Vendor and
// plug-in name are compared whole and by case: a shortened plug-in name is refused like a wrong
// letter. The version element must be there, and name must be the first attribute of Preset.
INSTANTIATE_TEST_SUITE_P(
    Documents, XmlParameterRejected,
    ::testing::Values(
        FailureCase{"Malformed", "<PresetXMLTree><PluginVendor>"},
        FailureCase{"OtherRoot", "<?xml version=\"1.0\" ?>\n<Tree version=\"1\" />\n"},
        FailureCase{"VendorOneChar", Document(kTypeTwo, "Velmorrb")},
        FailureCase{"VendorCase", Document(kTypeTwo, "velmorra")},
        FailureCase{"VendorEmpty", Document(kTypeTwo, "")},
        FailureCase{"NameCase", Document(kTypeTwo, "Velmorra", "nivolux5nogpu")},
        FailureCase{"NameOtherProduct", Document(kTypeTwo, "Velmorra", "Nivolux5")},
        FailureCase{"NoVersion", Document(kTypeTwo, "Velmorra", "Nivolux5nogpu", "name=\"x\"", "")},
        FailureCase{"NameNotFirst",
                    Document(kTypeTwo, "Velmorra", "Nivolux5nogpu", "id=\"1\" name=\"x\"")},
        FailureCase{"PresetNoAttributes", Document(kTypeTwo, "Velmorra", "Nivolux5nogpu", "")}),
    [](const auto& info) { return std::string(info.param.label); });

// The counterpart of the NoVersion case: the element is required, but a document from another
// version is still read.
TEST(XmlParameterDocument, VersionTextIsNotCompared) {
    StateTestPlug plug;
    const auto chunk = Framed(Document(kTypeTwo, "Velmorra", "Nivolux5nogpu", "name=\"x\"",
                                       "<PluginVersion>v9.9.9</PluginVersion>"));
    EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
    EXPECT_EQ(plug.GetParam(2)->Value(), 2.0);
}

struct FramingCase {
    const char* label;
    int32_t startPos; // -1: the chunk's size
    int32_t lengthAdjust;
    int32_t storedLength; // overrides the length field when not -2
};

class XmlParameterFraming : public ::testing::TestWithParam<FramingCase> {};

TEST_P(XmlParameterFraming, BadFramingReturnsZeroAndChangesNothing) {
    StateTestPlug plug;
    const std::string text = Document(kTypeTwo);
    iplug::IByteChunk chunk = Framed(text);
    // -2 stands for "leave the length as it is", since 0 and -5 are themselves lengths under test.
    // PutAt overwrites the first 4 bytes and leaves the text behind them intact.
    if (GetParam().storedLength != -2)
        chunk.PutAt(0, &GetParam().storedLength);
    // The size is not known when the cases are listed, so -1 stands for it. Other values, -4
    // included, are passed on as they are.
    const int32_t start = GetParam().startPos == -1 ? chunk.Size() : GetParam().startPos;
    const auto before = plug.Values();
    EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, start, false, kNamedParams),
              0);
    EXPECT_EQ(plug.Values(), before);
    EXPECT_TRUE(plug.mChanges.empty());
}

// The document itself is valid in these cases, so the refusal comes from the framing. A length of
// 100000 reaches far beyond the few hundred bytes that follow it.
INSTANTIATE_TEST_SUITE_P(Framing, XmlParameterFraming,
                         ::testing::Values(FramingCase{"StartAtEnd", -1, 0, -2},
                                           FramingCase{"NegativeStart", -4, 0, -2},
                                           FramingCase{"LengthZero", 0, 0, 0},
                                           FramingCase{"LengthPastEnd", 0, 0, 100000},
                                           FramingCase{"NegativeLength", 0, 0, -5}),
                         [](const auto& info) { return std::string(info.param.label); });

// Entries are applied as the reader meets them, so a failure halfway keeps the earlier ones. Ten
// parameters, 2 to 11, and the preset name are set; the entry after the foreign element is not
// reached and index 33 stays at 10000. The result is still 0 and OnParamChange does not run.
TEST(XmlParameterDocument, ForeignElementInParameterKeepsWhatWasApplied) {
    StateTestPlug plug;
    std::string body;
    for (int i = 0; i < 10; ++i)
        body += Param(plug.GetParam(i + 2)->GetName(), "1");
    body += "<Other />\n" + Param("Dial S-Window", "500");
    const auto chunk = Framed(Document(body, "Velmorra", "Nivolux5nogpu", "name=\"Ten\""));
    EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
    // Constrain gives what 1 becomes in the parameter's own range, as 1 may lie outside it.
    for (int i = 2; i < 12; ++i)
        EXPECT_EQ(plug.GetParam(i)->Value(), plug.GetParam(i)->Constrain(1.0)) << i;
    EXPECT_EQ(plug.GetParam(33)->Value(), 10000.0);
    EXPECT_STREQ(plug.GetPreset(0)->mName, "Ten");
    EXPECT_TRUE(plug.mChanges.empty());
}

TEST(XmlParameterDocument, ParameterMustBeginWithAnElement) {
    // One body has a comment before a valid entry, the other is empty. Both are refused, but the
    // preset name is taken before the parameter list is looked at, so "Doc" is already in the
    // slot.
    for (const std::string& body : {std::string("<!-- first -->\n") + kTypeTwo, std::string()}) {
        StateTestPlug plug;
        const auto chunk = Framed(Document(body));
        EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams),
                  0);
        EXPECT_STREQ(plug.GetPreset(0)->mName, "Doc");
        EXPECT_EQ(plug.GetParam(2)->Value(), 0.0);
    }
}

TEST(XmlParameterDocument, RestrictedModeSetsOnlyNamedParameters) {
    StateTestPlug plug;
    const auto chunk = Framed(Document(Param("GUI Scale", "2.5") + kTypeTwo));
    // The fourth argument limits the read to the parameters listed in kNamedParams. "Type" is in
    // that table and "GUI Scale" is not, so the latter keeps its 1.0.
    EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, true, kNamedParams), 0);
    EXPECT_EQ(plug.GetParam(0)->Value(), 1.0);
    EXPECT_EQ(plug.GetParam(2)->Value(), 2.0);
    // OnParamChange still runs for the full set of 57, including those the document was not
    // allowed to set.
    EXPECT_EQ(plug.mChanges.size(), 57u);
}

TEST(XmlParameterDocument, DeeplyNestedTextIsRefusedWithoutRecursingIntoIt) {
    StateTestPlug plug;
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<a>";
    // The tags follow a complete document and stay open. A parser that goes one call deeper per
    // tag would use up the stack, so reaching the check at all is part of the test.
    const auto chunk = Framed(Document(kTypeTwo) + deep);
    EXPECT_EQ(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
}

// A document of ours holds some sixty elements; one with hundreds of thousands (a 60 MB preset
// of repeated entries) is refused before the parser builds it, and a generous one is still read.
TEST(XmlParameterDocument, DocumentWithFarTooManyElementsIsRefusedBeforeParsing) {
    // The limit on elements lies between these two counts. An entry is 37 bytes, so the refused
    // document is only about 2.6 MB: it is the count that stops it, not the size.
    const struct {
        int entries;
        bool accepted;
    } cases[] = {{60000, true}, {70000, false}};
    for (const auto& c : cases) {
        StateTestPlug plug;
        std::string body;
        for (int i = 0; i < c.entries; ++i)
            body += Param("RMS Gain", "-3.0");
        // "Type" comes last, so its value 2 shows that the accepted document was read to its end.
        const auto chunk = Framed(Document(body + kTypeTwo));
        const int result =
            IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams);
        EXPECT_EQ(result > 0, c.accepted) << c.entries;
        EXPECT_EQ(plug.GetParam(2)->Value(), c.accepted ? 2.0 : 0.0) << c.entries;
    }
}

TEST(GetParamIdxByName, MatchesExactNamesOnly) {
    StateTestPlug plug;
    EXPECT_EQ(GetParamIdxByName(plug, "Type"), 2);
    EXPECT_EQ(GetParamIdxByName(plug, "type"), -1);
    // The name is the key under which a value is saved, so it must be matched letter by letter as
    // it is stored, "Filer" included.
    EXPECT_EQ(GetParamIdxByName(plug, "RMS Weighting Filer Mode"), 11);
    EXPECT_EQ(GetParamIdxByName(plug, "RMS Weighting Filter Mode"), -1);
    EXPECT_EQ(GetParamIdxByName(plug, "No link output to chan conf"), 56);
    EXPECT_EQ(GetParamIdxByName(plug, ""), -1);
}

TEST(NamedParams, ListsTheSeventeenAnalyserSettingsInTableOrder) {
    // The order is that of the table, not of the indices: 8 comes after 10.
    const int expected[17] = {2, 5, 6, 7, 9, 10, 8, 11, 18, 19, 20, 21, 29, 30, 31, 32, 33};
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(kNamedParams[i].paramIdx, expected[i]) << kNamedParams[i].name;
    EXPECT_STREQ(kNamedParams[16].name, "kDIALWindow");
    // The entry after the last one has index -1 and no name; loops over the table stop there.
    EXPECT_EQ(kNamedParams[17].paramIdx, -1);
    EXPECT_EQ(kNamedParams[17].name, nullptr);
}

// A damaged chunk may hold bytes that are not UTF-8; the name is kept readable so the next
// save writes a document that reads back.
TEST(XmlParameterDocument, NameThatIsNotUtf8IsTakenAsWindows1252) {
    StateTestPlug plug;
    // 0xE9 opens a three-byte sequence in UTF-8, but "ab" cannot continue it. In Windows-1252 the
    // byte is é, which is C3 A9 in UTF-8. The literal is split because "a" and "b" would otherwise
    // be read as further hex digits of the escape.
    const auto chunk = Framed(Document(kTypeTwo, "Velmorra", "Nivolux5nogpu",
                                       "name=\"Caf\xE9"
                                       "ab\""));
    EXPECT_GT(IXMLParameters::UnSerializeXMLString2Params(plug, chunk, 0, false, kNamedParams), 0);
    EXPECT_STREQ(plug.GetPreset(0)->mName, "Caf\xC3\xA9"
                                           "ab");
}
