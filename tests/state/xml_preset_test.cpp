/*
 * Runs the preset file functions against real files in a temporary data home. A save writes the
 * XML text without the length that a state chunk has. _LoadPresetXML first judges the whole file,
 * then sets the parameters, stores the state in preset slot 0 and recalls it, which brings the
 * OnParamChange calls; its two flags stop it after storing the slot or after the check.
 * LoadPresetXML2ParamArray reads the same files into an array of 57 values and leaves the plug-in
 * alone. The last tests cover paths that are no regular file and the UTF-16 path type.
 */
#include "state_test_plug.h"
#include "test_data_home.h"

#include "framework/os.h"
#include "wide_path.h"

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::string PresetFile(const std::string& vendor, const std::string& name,
                       const std::string& params, const std::string& presetName = "File") {
    // Has the layout of a saved file. The texts go in as they are, which lets a test use bytes
    // that are not UTF-8 or add a foreign element.
    return "<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n    <PluginVendor>" + vendor +
           "</PluginVendor>\n    <PluginName>" + name +
           "</PluginName>\n    <PluginVersion>v5.2.13</PluginVersion>\n    <Preset name=\"" +
           presetName + "\">\n        <Parameter>\n" + params +
           "        </Parameter>\n    </Preset>\n</PresetXMLTree>\n";
}

// Sets a single parameter, so a test can tell what a load does to those that the file does not
// mention.
const std::string kTypeDial = "            <Param name=\"Type\" val=\"2\" />\n";

// Walks the table up to its closing entry with index -1. The comparison is exact, which works
// after a recall because the defaults, such as -18.0, survive the six decimals of the state text.
bool NamedAtDefaults(const StateTestPlug& plug) {
    for (const NamedParam* p = kNamedParams; p->paramIdx != -1; ++p)
        if (plug.GetParam(p->paramIdx)->Value() != plug.GetParam(p->paramIdx)->GetDefault())
            return false;
    return true;
}

} // namespace

TEST(PresetFile, SaveThenLoadRestoresEveryParameterAndRecallsIt) {
    TempDataHome home;
    StateTestPlug writer;
    writer.SetDistinctValues();
    const std::string path = home.File("mine.nxp");
    ASSERT_TRUE(writer.SavePresetXML(writer, path, "mine"));
    const std::string text = ReadTextFile(path);
    // rfind with position 0 tests for a prefix: the file begins with the XML declaration, with no
    // length and no byte-order mark before it.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>\n<PresetXMLTree version=\"1\">\n", 0), 0u);
    // The same 67 lines as in the state document: 7 opening, 57 parameters, 3 closing.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 67);

    StateTestPlug reader;
    std::string name;
    EXPECT_TRUE(reader._LoadPresetXML(reader, path, name, false, false));
    EXPECT_EQ(name, "mine");
    for (int i = 0; i < 57; ++i)
        EXPECT_NEAR(reader.GetParam(i)->Value(), writer.GetParam(i)->Value(), 5e-7) << i;
    EXPECT_STREQ(reader.GetPreset(0)->mName, "mine");
    // The recall runs OnParamChange once per parameter with the preset-recall source.
    ASSERT_EQ(reader.mChanges.size(), 57u);
    EXPECT_EQ(reader.mChanges.front(), std::make_pair(0, 2));
    // The slot holds the loaded state, so a later recall gives the same values.
    StateTestPlug third;
    // The result equals the size when the stored chunk was read completely, with nothing left
    // over.
    EXPECT_EQ(third.UnserializeForTest(reader.GetPreset(0)->mChunk, 0),
              reader.GetPreset(0)->mChunk.Size());
    EXPECT_NEAR(third.GetParam(33)->Value(), writer.GetParam(33)->Value(), 5e-7);
}

// The default preset changes values and slot but keeps the name "Init" and runs no OnParamChange.
// The third plug-in, restored from the slot, shows that the slot was written although no recall
// took place.
TEST(PresetFile, ApplyOnlyStoresTheSlotWithoutOnParamChange) {
    TempDataHome home;
    StateTestPlug writer;
    writer.GetParam(0)->Set(1.5);
    ASSERT_TRUE(writer.SaveDefaultPreset(writer, home.Path()));
    EXPECT_TRUE(std::filesystem::exists(home.File("default.nxp")));

    StateTestPlug reader;
    EXPECT_TRUE(reader.LoadDefaultPreset(reader, home.Path()));
    // 1.5 is exact in six decimals and in a double, so it can be compared without a tolerance.
    EXPECT_EQ(reader.GetParam(0)->Value(), 1.5);
    EXPECT_STREQ(reader.GetPreset(0)->mName, "Init");
    EXPECT_TRUE(reader.mChanges.empty());
    StateTestPlug third;
    third.UnserializeForTest(reader.GetPreset(0)->mChunk, 0);
    EXPECT_EQ(third.GetParam(0)->Value(), 1.5);
}

// Parameters in kNamedParams that the file leaves out go back to their defaults, so a short file
// gives the same analyser settings whatever was set before. Those outside the table, here 0 and 3,
// keep their values.
TEST(PresetFile, PartialFileResetsTheOtherNamedParametersOnly) {
    TempDataHome home;
    const std::string path = home.File("type.nxp");
    WriteTextFile(path, PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial));
    StateTestPlug plug;
    plug.SetDistinctValues();
    const double scale = plug.GetParam(0)->Value();
    const double sync = plug.GetParam(3)->Value();
    std::string name;
    EXPECT_TRUE(plug._LoadPresetXML(plug, path, name, false, false));
    EXPECT_EQ(plug.GetParam(2)->Value(), 2.0);
    // The file's one value has been checked; putting it back lets NamedAtDefaults judge the rest
    // of the table in one go.
    plug.GetParam(2)->SetToDefault();
    EXPECT_TRUE(NamedAtDefaults(plug));
    // The recall passes through the six decimals of the state text.
    EXPECT_NEAR(plug.GetParam(0)->Value(), scale, 5e-7);
    EXPECT_EQ(plug.GetParam(3)->Value(), sync);
}

struct RefusedCase {
    // Besides naming the test, the labels Folder, Fifo and Empty choose how the path is prepared.
    const char* label;
    std::string file;    // below the data home; its content, unless a setup makes the file
    std::string content; // empty, unless the label names a setup: no file at all
    const char* why;     // the start of the reason
};

class PresetFileRefused : public ::testing::TestWithParam<RefusedCase> {};

// What a user may pick by mistake: a file that fails any rule changes no parameter at all, and
// the load says why.
TEST_P(PresetFileRefused, LoadAndCheckChangeNothingAndSayWhy) {
    TempDataHome home;
    const RefusedCase& c = GetParam();
    // A path that starts with "~/" is handed over unchanged, so the loader itself has to deal with
    // it; the others go below the temporary home.
    const std::string path = c.file.rfind("~/", 0) == 0 ? c.file : home.File(c.file);
    // Empty needs its own mention because empty content otherwise means that no file is made, as
    // for Missing and Tilde.
    if (c.label == std::string("Folder"))
        std::filesystem::create_directory(path);
    else if (c.label == std::string("Fifo"))
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    else if (c.label == std::string("Empty") || !c.content.empty())
        WriteTextFile(path, c.content);

    // Distinct values instead of defaults, so that a reset to defaults would be noticed as well as
    // a value taken from the file.
    StateTestPlug checker;
    checker.SetDistinctValues();
    const auto before = checker.Values();
    std::string name;
    EXPECT_FALSE(checker._LoadPresetXML(checker, path, name, false, true));
    EXPECT_EQ(checker.Values(), before);

    // The real load gets a plug-in of its own, so its result cannot depend on the check that ran
    // before.
    StateTestPlug loader;
    loader.SetDistinctValues();
    const auto loaderBefore = loader.Values();
    std::string why;
    EXPECT_FALSE(loader._LoadPresetXML(loader, path, name, false, false, &why));
    // Compares the beginning of the reason only; what follows, such as the rest of the system's
    // message, is left open.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << why;
    EXPECT_EQ(loader.Values(), loaderBefore);
    EXPECT_TRUE(loader.mChanges.empty());
    EXPECT_STREQ(loader.GetPreset(0)->mName, "Init");

    // The array reader has to refuse the same files as the loader.
    std::vector<double> values(57, kPresetValueNotSet);
    StateTestPlug arrayReader;
    EXPECT_FALSE(
        arrayReader.LoadPresetXML2ParamArray(arrayReader, path, values.data(), name, false));
}

// The cases run from the path through the content to the parameter list. CutShort keeps 200 bytes,
// which end inside the preset's name attribute, after "Fil". ForeignElement is where files and
// states differ: the state reader keeps the entries before the foreign element, while a file must
// be refused before its first value is set.
INSTANTIATE_TEST_SUITE_P(
    Files, PresetFileRefused,
    ::testing::Values(
        RefusedCase{"Missing", "refused.nxp", "", "cannot be opened (No such file"},
        RefusedCase{"Tilde", "~/nivolux-no-such-folder/x", "", "cannot be opened (No such file"},
        RefusedCase{"Folder", "folder.nxp", "", "is a folder"},
        RefusedCase{"Fifo", "fifo.nxp", "", "is not a regular file"},
        RefusedCase{"NameNotUtf8", "caf\xE9.nxp",
                    PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial),
                    "has a name that is not UTF-8"},
        RefusedCase{"Empty", "empty.nxp", "", "is empty"},
        RefusedCase{"NotXml", "refused.nxp", "this is no preset", "is not a complete XML"},
        RefusedCase{"CutShort", "refused.nxp",
                    PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial).substr(0, 200),
                    "is not a complete XML"},
        RefusedCase{"OtherVendor", "refused.nxp",
                    PresetFile("Other Maker", "Nivolux5nogpu", kTypeDial),
                    "holds no preset of Velmorra Nivolux5nogpu"},
        RefusedCase{"NameInOtherCase", "refused.nxp",
                    PresetFile("Velmorra", "NIVOLUX5NOGPU", kTypeDial), "holds no preset"},
        RefusedCase{"OtherPlugin", "refused.nxp", PresetFile("Velmorra", "Nivolux4", kTypeDial),
                    "holds no preset"},
        // The first parameter would be applied before the foreign element is found.
        RefusedCase{"ForeignElement", "refused.nxp",
                    PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial + "<Other />\n"),
                    "has a broken parameter list"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(PresetFile, CheckOnlyAcceptsAValidFileAndChangesNothing) {
    TempDataHome home;
    const std::string path = home.File("ok.nxp");
    WriteTextFile(path, PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial, "Checked"));
    StateTestPlug plug;
    plug.SetDistinctValues();
    const auto before = plug.Values();
    std::string name;
    // With the last flag set the file is only judged. The name still comes back, but values, slot
    // and OnParamChange are left out.
    EXPECT_TRUE(plug._LoadPresetXML(plug, path, name, false, true));
    EXPECT_EQ(name, "Checked");
    EXPECT_EQ(plug.Values(), before);
    EXPECT_TRUE(plug.mChanges.empty());
}

TEST(PresetFile, NonAsciiNameIsStoredInWindows1252AndReadsBackUnchanged) {
    TempDataHome home;
    const std::string path = home.File("name.nxp");
    // é, € and ß become the single bytes E9, 80 and DF in the file, which has no byte-order mark.
    // The loader turns them back into UTF-8 for both the returned name and the slot.
    const std::string utf8Name = "Caf\xC3\xA9 \xE2\x82\xAC \xC3\x9F"; // "Café € ß"
    const std::string storedName = "Caf\xE9 \x80 \xDF";               // the same in Windows-1252
    StateTestPlug writer;
    ASSERT_TRUE(writer.SavePresetXML(writer, path, utf8Name));
    EXPECT_NE(ReadTextFile(path).find("<Preset name=\"" + storedName + "\">"), std::string::npos);

    StateTestPlug reader;
    std::string name;
    EXPECT_TRUE(reader._LoadPresetXML(reader, path, name, false, false));
    EXPECT_EQ(name, utf8Name);
    EXPECT_STREQ(reader.GetPreset(0)->mName, utf8Name.c_str());

    std::vector<double> values(57, kPresetValueNotSet);
    // Unlike the loader, the array reader returns the name in Windows-1252, the bytes that stand
    // in the file.
    EXPECT_TRUE(reader.LoadPresetXML2ParamArray(reader, path, values.data(), name, false));
    EXPECT_EQ(name, storedName);
}

// A byte-order mark makes the file UTF-8: every reader takes it, with its name, and so does
// the state reader when a chunk's document begins with one.
TEST(PresetFile, ByteOrderMarkFileIsValidForEveryReaderWithItsUtf8Name) {
    TempDataHome home;
    const std::string path = home.File("bom.nxp");
    const std::string utf8Name = "Caf\xC3\xA9";
    // The mark is the three bytes EF BB BF. With it the name is taken as UTF-8, so C3 A9 is one é
    // and not two Windows-1252 characters.
    const std::string text =
        "\xEF\xBB\xBF" + PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial, utf8Name);
    WriteTextFile(path, text);

    StateTestPlug loader;
    std::string name;
    EXPECT_TRUE(loader._LoadPresetXML(loader, path, name, false, true));
    EXPECT_EQ(name, utf8Name);
    EXPECT_TRUE(loader._LoadPresetXML(loader, path, name, false, false));
    EXPECT_EQ(loader.GetParam(2)->Value(), 2.0);
    EXPECT_STREQ(loader.GetPreset(0)->mName, utf8Name.c_str());
    std::vector<double> values(57, kPresetValueNotSet);
    EXPECT_TRUE(loader.LoadPresetXML2ParamArray(loader, path, values.data(), name, false));
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(name, "Caf\xE9"); // as a file without the mark would store it

    iplug::IByteChunk chunk;
    // AppendHeader fills in the two positions and CloseHeader needs them, so the document has to
    // be put in between the two calls.
    int32_t outerVersionPos = 0, innerVersionPos = 0;
    StateChunk::AppendHeader(chunk, outerVersionPos, innerVersionPos);
    // The length includes the three bytes of the mark, which belong to the document here.
    const auto length = static_cast<int32_t>(text.size());
    chunk.Put(&length);
    chunk.PutBytes(text.data(), length);
    StateChunk::CloseHeader(chunk, outerVersionPos, innerVersionPos);
    StateTestPlug restored;
    EXPECT_EQ(restored.UnserializeForTest(chunk, 0), chunk.Size());
    EXPECT_EQ(restored.GetParam(2)->Value(), 2.0);
    EXPECT_STREQ(restored.GetPreset(0)->mName, utf8Name.c_str());
}

// 200 characters of Windows-1252 are 400 bytes of UTF-8; the slot keeps whole characters.
TEST(PresetFile, LongNonAsciiNameIsCutToWholeCharactersInTheSlot) {
    TempDataHome home;
    const std::string path = home.File("long.nxp");
    WriteTextFile(path,
                  PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial, std::string(200, '\xE9')));
    std::string expected;
    // 127 characters take 254 bytes. A 128th would need bytes 255 and 256 with the terminator
    // after them; cutting at 255 bytes would leave half a character.
    for (int i = 0; i < 127; ++i)
        expected += "\xC3\xA9";
    // Both ways of filling the slot must cut the name alike, while the name handed back keeps its
    // full 400 bytes.
    for (const bool applyOnly : {false, true}) {
        StateTestPlug plug;
        std::string name;
        EXPECT_TRUE(plug._LoadPresetXML(plug, path, name, applyOnly, false));
        EXPECT_EQ(name.size(), 400u);
        EXPECT_STREQ(plug.GetPreset(0)->mName, expected.c_str()) << applyOnly;
    }
}

// Values reach the array without rounding or clamping: 99.5 for "EBU RefLevel" stays 99.5, where
// the state reader clamps 99 to 12. Named parameters missing from the file get their defaults, and
// other entries keep what the caller put in, which is why the array is filled with
// kPresetValueNotSet first.
TEST(PresetFile, ArrayReaderStoresValuesUnchangedAndLeavesOthersAlone) {
    TempDataHome home;
    const std::string path = home.File("array.nxp");
    WriteTextFile(path, PresetFile("Velmorra", "Nivolux5nogpu",
                                   "<Param name=\"EBU RefLevel\" val=\"99.5\" />\n"
                                   "<Param name=\"GUI Scale\" val=\"2.5\" />\n"));
    StateTestPlug plug;
    std::vector<double> values(57, kPresetValueNotSet);
    std::string name;
    EXPECT_TRUE(plug.LoadPresetXML2ParamArray(plug, path, values.data(), name, false));
    EXPECT_EQ(values[20], 99.5);
    EXPECT_EQ(values[0], 2.5);
    EXPECT_EQ(values[7], -18.0);              // named: its default
    EXPECT_EQ(values[3], kPresetValueNotSet); // neither named nor in the file
    // The plug-in's own parameter still has its default; the array is the sole target.
    EXPECT_EQ(plug.GetParam(20)->Value(), -23.0);

    std::vector<double> restricted(57, kPresetValueNotSet);
    // The last argument limits the reader to the named parameters, so "GUI Scale" is passed over
    // although the file has it.
    EXPECT_TRUE(plug.LoadPresetXML2ParamArray(plug, path, restricted.data(), name, true));
    EXPECT_EQ(restricted[20], 99.5);
    EXPECT_EQ(restricted[0], kPresetValueNotSet);
}

TEST(PresetFile, SaveFailsWithoutAFolderAndNeverTruncatesAGoodFile) {
    TempDataHome home;
    StateTestPlug plug;
    EXPECT_FALSE(plug.SavePresetXML(plug, home.File("missing/x.nxp"), "x"));
    EXPECT_FALSE(plug.SavePresetXML(plug, "", "x"));
    // A folder in place of the file cannot be replaced; nothing else is left behind.
    std::filesystem::create_directory(home.File("taken.nxp"));
    EXPECT_FALSE(plug.SavePresetXML(plug, home.File("taken.nxp"), "x"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path()))
        ++entries;
    // The one entry is the folder made above. A leftover temporary file, or a "missing" folder
    // created by the first save, would raise the count.
    EXPECT_EQ(entries, 1);
}

class OddPresetFile : public ::testing::TestWithParam<OddFile> {};

// The default preset at start, the load action and the user preset scan never wait on a preset
// path nor read it without end.
TEST_P(OddPresetFile, IsNoFileForEveryReader) {
    // The data home has to be alive before InitPaths runs, so that paths based on $XDG_DATA_HOME
    // end up inside it.
    TempDataHome home;
    StateTestPlug plug;
    plug.InitPaths(&plug, "VST3");
    const std::string path = plug.GetFormatFolder() + "/default.nxp";
    // The limit must be the one the reader uses: 64 MiB is 67108864 bytes, so kOversize makes a
    // file of 67108865. Its text is valid and sets "Type" to 2, which leaves the size as the
    // reason to refuse it.
    MakeOddFile(path, GetParam(), PresetFile("Velmorra", "Nivolux5nogpu", kTypeDial),
                64 * 1024 * 1024);
    EXPECT_FALSE(plug.LoadDefaultPreset(plug, plug.GetFormatFolder()));
    std::string name;
    // The check and the load are tried separately, since either may be the first to open the path.
    EXPECT_FALSE(plug._LoadPresetXML(plug, path, name, false, true));
    EXPECT_FALSE(plug._LoadPresetXML(plug, path, name, false, false));
    std::vector<double> values(static_cast<size_t>(plug.NParams()), -1.0);
    EXPECT_FALSE(plug.LoadPresetXML2ParamArray(plug, path, values.data(), name, false));
    EXPECT_NE(plug.GetParam(2)->Value(), 2.0); // "Type" never took the file's value
}

INSTANTIATE_TEST_SUITE_P(Kinds, OddPresetFile, ::testing::ValuesIn(kOddFiles), OddFileName);

TEST(WidePath, ConvertsUtf8AndGivesEmptyForEmptyOrMalformedText) {
    // The four bytes F0 9F 8E B5 are U+1F3B5, which takes two UTF-16 units, D83C DFB5.
    EXPECT_EQ(WidePath(std::string("/tmp/\xC3\xA9\xF0\x9F\x8E\xB5")).Get(),
              std::u16string(u"/tmp/\u00E9\U0001F3B5"));
    EXPECT_TRUE(WidePath(std::string()).Empty());
    // C3 announces a second byte that does not come. The result is empty and not a shortened path,
    // which could name some other file.
    EXPECT_TRUE(WidePath(std::string("\xC3")).Empty());
    std::string moved = "/tmp/a";
    const WidePath fromMoved(std::move(moved));
    EXPECT_EQ(fromMoved.ToUtf8(), "/tmp/a");
    // An empty path opens nothing and gives null, so callers need to test the result.
    EXPECT_EQ(WidePath(std::string()).Open("rb"), nullptr);
}
