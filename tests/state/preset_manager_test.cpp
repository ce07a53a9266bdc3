/*
 * Checks the built-in presets and the ways a preset record is filled: from a list of values or
 * from a file. A record keeps its values inside a chunk, so RecordValues loads that chunk into a
 * fresh plug-in and the tests compare what arrives there. Recall goes through slot 0, which
 * CopyPresetToFirstSlot fills and RestorePreset then applies. Seventeen parameters count as named;
 * the other 40 are expected at their defaults in a record, and untouched when a recall is limited
 * to the named ones.
 */
#include "state_test_plug.h"
#include "test_data_home.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

// The values a record's chunk recalls into a fresh plug-in (all parameters).
std::vector<double> RecordValues(const iplug::PresetRecord& record) {
    // The reader needs only the parameters, so the factory presets are not built.
    StateTestPlug reader(false);
    // The end position must equal the chunk size. Without this check a rejected chunk would pass
    // for a record full of defaults.
    EXPECT_EQ(reader.UnserializeForTest(record.mChunk, 0), record.mChunk.Size());
    return reader.Values();
}

struct FactoryCase {
    const char* name;
    // The 17 named settings in the order 2, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 29 .. 33.
    double values[17];
};

// Translates a column of FactoryCase::values into a parameter index: the fourth number of "dB
// K-20", -20, is compared with parameter 7. A change in the order here must be made in each row
// below too.
const int kColumns[17] = {2, 5, 6, 7, 8, 9, 10, 11, 18, 19, 20, 21, 29, 30, 31, 32, 33};

// The row order is part of the test, because row n is compared with factory preset n. List
// settings are given as entry numbers.
const FactoryCase kFactory[21] = {
    {"Init", {0, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"LUFS EBU R128", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"LU EBU R128", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -23, 1, 1, 0, -24, 0, 10000}},
    {"LU -20 (-20LUFS)", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -20, 1, 1, 0, -24, 0, 10000}},
    {"LU -16 (-16LUFS)", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -16, 1, 1, 0, -24, 0, 10000}},
    {"LU -14 (-14LUFS)", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -14, 1, 1, 0, -24, 0, 10000}},
    {"LU -12 (-12LUFS)", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -12, 1, 1, 0, -24, 0, 10000}},
    {"LU -10 (-10LUFS)", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -10, 1, 1, 0, -24, 0, 10000}},
    {"LKFS ITU BS1770-4", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -24, 0, 1, 0, -24, 0, 10000}},
    {"LKFS ATSC A/85", {1, 0, 0, -18, 0, 0, 300, 0, 1, 0, -24, 0, 1, 0, -24, 0, 10000}},
    {"dB K-20", {0, 0, 0, -20, 1, 0, 600, 0, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"dB K-16", {0, 0, 0, -16, 1, 0, 600, 0, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"dB K-14", {0, 0, 0, -14, 1, 0, 600, 0, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"dB K-12", {0, 0, 0, -12, 1, 0, 600, 0, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"dB K-10", {0, 0, 0, -10, 1, 0, 600, 0, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"TASA Leq(M)", {0, 0, 0, -108, 1, 0, 3000, 5, 0, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"LKFS Dialog 10s", {2, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -24, 0, 10000}},
    {"LK Dialog 10s", {2, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -24, 1, 10000}},
    {"LKFS Dialog 3s", {2, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -24, 0, 3000}},
    {"LK Dialog 3s", {2, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -24, 1, 3000}},
    {"Netflix 2020 LKFS", {2, 0, 0, -18, 0, 0, 600, 0, 1, 0, -23, 0, 1, 0, -27, 0, 3000}},
};

} // namespace

TEST(FactoryPresets, TwentyOneRecordsInTableOrderWithTheirValues) {
    StateTestPlug plug;
    // Fatal, since the loop below indexes all 21 records.
    ASSERT_EQ(plug.mPresets.mFactoryPresets.size(), 21u);
    const StateTestPlug defaults(false);
    for (int n = 0; n < 21; ++n) {
        const iplug::PresetRecord& record = *plug.mPresets.mFactoryPresets[n];
        SCOPED_TRACE(kFactory[n].name);
        EXPECT_TRUE(record.mInitialized);
        EXPECT_STREQ(record.mName, kFactory[n].name);
        const auto values = RecordValues(record);
        // Exact comparison is possible because the table holds only whole numbers, which the six
        // decimals of the stored text keep unchanged.
        for (int c = 0; c < 17; ++c)
            EXPECT_EQ(values[kColumns[c]], kFactory[n].values[c]) << "parameter " << kColumns[c];
        // Everything not named is stored at its default: outputs, GUI and action parameters.
        for (int i = 0; i < 57; ++i) {
            if (!IsNamedParamIdx(kNamedParams, i)) {
                EXPECT_EQ(values[i], defaults.GetParam(i)->GetDefault()) << "parameter " << i;
            }
        }
    }
}

TEST(FactoryPresets, StoredTextListsEveryParameterWithTheDefaultsOfOutputs) {
    StateTestPlug plug;
    const iplug::IByteChunk& chunk = plug.mPresets.mFactoryPresets[5]->mChunk;
    // The text begins 32 bytes into the chunk, after 28 bytes of header and the four bytes of the
    // text length.
    const std::string text(reinterpret_cast<const char*>(chunk.GetData()) + 32,
                           static_cast<size_t>(chunk.Size() - 32));
    int params = 0;
    // Counts the openings of parameter elements by searching again one character behind each hit.
    // The space in the pattern keeps longer element names that start the same way out of the
    // count.
    for (size_t pos = text.find("<Param "); pos != std::string::npos;
         pos = text.find("<Param ", pos + 1))
        ++params;
    EXPECT_EQ(params, 57);
    EXPECT_NE(text.find("name=\"GUI Scale\" val=\"1.000000\""), std::string::npos);
    EXPECT_NE(text.find("name=\"OUT:EBU IL\" val=\"-70.000000\""), std::string::npos);
    EXPECT_NE(text.find("name=\"OUT:RMS Crest\" val=\"0.000000\""), std::string::npos);
    EXPECT_NE(text.find("name=\"Online Update Check\" val=\"1.000000\""), std::string::npos);
    // Preset 5 is row 5 of kFactory, so this also ties the name in the text to the table order.
    EXPECT_NE(text.find("<Preset name=\"LU -14 (-14LUFS)\">"), std::string::npos);
}

TEST(FactoryPresets, DefaultRecordIsInitAndSitsInSlotZero) {
    StateTestPlug plug;
    const iplug::PresetRecord& initial = plug.mPresets.mDefaultPreset;
    EXPECT_TRUE(initial.mInitialized);
    EXPECT_STREQ(initial.mName, "Init");
    // The comparison covers the whole chunk, so the name and all values in its text must agree,
    // not just the 17 named settings.
    EXPECT_TRUE(initial.mChunk.IsEqual(plug.mPresets.mFactoryPresets[0]->mChunk));
    const iplug::PresetRecord* slot = plug.GetPreset(0);
    EXPECT_TRUE(slot->mInitialized);
    EXPECT_STREQ(slot->mName, "Init");
    EXPECT_TRUE(slot->mChunk.IsEqual(initial.mChunk));
}

TEST(FactoryPresets, RecallWithTheFlagSetsOnlyTheNamedParameters) {
    StateTestPlug plug;
    // All parameters are moved off their defaults first; otherwise one that was left alone could
    // not be told from one that was reset.
    plug.SetDistinctValues();
    const auto moved = plug.Values();
    // The test plug-in has a single preset slot and RestorePreset works by slot number, so the
    // record has to be copied there before it can be recalled.
    CopyPresetToFirstSlot(plug, *plug.mPresets.mFactoryPresets[0]);
    plug.mPresets.mNamedParamsOnly = true;
    EXPECT_TRUE(plug.RestorePreset(0));
    // The flag stays set until it is cleared, and the second recall below must cover all
    // parameters.
    plug.mPresets.mNamedParamsOnly = false;
    // Named parameters can be compared with their defaults because the 17 values of "Init" are
    // those defaults, for example -18 for parameter 7 and 600 for parameter 10.
    for (int i = 0; i < 57; ++i)
        EXPECT_EQ(plug.GetParam(i)->Value(),
                  IsNamedParamIdx(kNamedParams, i) ? plug.GetParam(i)->GetDefault() : moved[i])
            << i;

    // Without the flag the default record resets all 57.
    CopyPresetToFirstSlot(plug, plug.mPresets.mDefaultPreset);
    EXPECT_TRUE(plug.RestorePreset(0));
    for (int i = 0; i < 57; ++i)
        EXPECT_EQ(plug.GetParam(i)->Value(), plug.GetParam(i)->GetDefault()) << i;
}

TEST(PresetRecords, NotSetMarkerAndKindsDecideTheStoredValue) {
    StateTestPlug plug;
    iplug::PresetRecord record;
    // Each pair is a parameter index and its value. Parameter 2 is a list, so 1.9 is cut down to
    // entry 1 rather than rounded to 2.
    FillPresetFromValues(plug, &record, "pairs",
                         {{6, kPresetValueNotSet}, {7, -12.5}, {2, 1.9}, {33, 3000.25}});
    const auto values = RecordValues(record);
    EXPECT_EQ(values[6], 0.0); // the marker counts as not given
    EXPECT_EQ(values[7], -12.5);
    EXPECT_EQ(values[2], 1.0); // a list value is taken as a whole number
    // The parameter has a step of 1, yet the fraction survives: a record does not snap real values
    // to the step.
    EXPECT_EQ(values[33], 3000.25);
}

TEST(PresetRecords, FromFileConvertsTheNameAndKeepsDefaultsForTheRest) {
    TempDataHome home;
    const std::string path = home.File("user.nxp");
    StateTestPlug writer;
    // Two parameters are moved to 2.0 in the file, one named (2) and one not (0), so the record
    // shows which of them is taken over.
    writer.GetParam(2)->Set(2.0);
    writer.GetParam(0)->Set(2.0);
    ASSERT_TRUE(writer.SavePresetXML(writer, path,
                                     "\xC3\x9C"
                                     "ber")); // "Über"

    StateTestPlug plug;
    auto record = std::make_unique<iplug::PresetRecord>();
    MakePresetFromFile(plug, plug, record.get(), path, true);
    EXPECT_TRUE(record->mInitialized);
    EXPECT_STREQ(record->mName, "\xC3\x9C"
                                "ber");
    const auto values = RecordValues(*record);
    EXPECT_EQ(values[2], 2.0);
    EXPECT_EQ(values[0], 1.0); // not named, so the default
    // A null record is accepted. There is no result to compare; the call only has to return.
    MakePresetFromFile(plug, plug, nullptr, path, true);
}

TEST(PresetRecords, UnreadableFileGivesAnEmptyNameAndDefaults) {
    TempDataHome home;
    StateTestPlug plug;
    iplug::PresetRecord record;
    MakePresetFromFile(plug, plug, &record, home.File("none.nxp"), false);
    // A failed load still marks the record as initialized, so here only the empty name gives it
    // away.
    EXPECT_TRUE(record.mInitialized);
    EXPECT_STREQ(record.mName, "");
    const auto values = RecordValues(record);
    for (int i = 0; i < 57; ++i)
        EXPECT_EQ(values[i], plug.GetParam(i)->GetDefault()) << i;
}

TEST(PresetRecords, LongNamesAreCutTo255BytesWithoutSplittingACharacter) {
    StateTestPlug plug;
    iplug::PresetRecord record;
    const std::string ascii(300, 'n');
    FillPresetFromValues(plug, &record, ascii.c_str(), {});
    EXPECT_EQ(std::strlen(record.mName), 255u);

    // 254 letters and two 2-byte characters make 258 bytes. A plain cut at 255 would keep the
    // first byte of the first "é" without its second, so the name ends at 254 instead.
    std::string accented(254, 'a');
    accented += "\xC3\xA9\xC3\xA9"; // the cut would fall inside the first "é"
    FillPresetFromValues(plug, &record, accented.c_str(), {});
    EXPECT_EQ(std::string(record.mName), std::string(254, 'a'));
    CopyPresetToFirstSlot(plug, record);
    // The shortened name must also pass unchanged into the slot.
    EXPECT_STREQ(plug.GetPreset(0)->mName, record.mName);
}
