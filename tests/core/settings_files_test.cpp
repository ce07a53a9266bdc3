/*
 * Writes a default preset or a plugin.ini first and builds the plug-in under test only afterwards,
 * since what matters is how a new instance picks the file up.
 */
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "plug_harness.h"

// These cases write the plug-in's settings files, so they run in their own data folder (this
// executable's), apart from the tests that expect the defaults.

TEST(SettingsFiles, DefaultPresetGivesANewPluginItsGUIScale) {
    {
        Nivolux5nogpu plug{iplug::InstanceInfo{}};
        plug.GetParam(kGUIScale)->Set(1.5);
        ASSERT_TRUE(plug.SaveDefaultPreset(plug, plug.GetFormatFolder()));
    }
    Nivolux5nogpu plug{iplug::InstanceInfo{}};
    EXPECT_DOUBLE_EQ(plug.GetParam(kGUIScale)->Value(), 1.5);
    EXPECT_DOUBLE_EQ(plug.GetGUIScale(), 1.5);
}

TEST(SettingsFiles, HasUIZeroKeepsTheEditorClosedButProcessingWorks) {
    std::string dataFolder;
    {
        Nivolux5nogpu plug{iplug::InstanceInfo{}};
        // This instance serves only to learn the folder and is gone before the file is written.
        dataFolder = plug.GetDataFolder();
    }
    FILE* ini = std::fopen((dataFolder + "/plugin.ini").c_str(), "w");
    ASSERT_NE(ini, nullptr);
    std::fputs("HasUI=0\n", ini);
    std::fclose(ini);

    PlugHarness h;
    EXPECT_FALSE(h.plug().HasUI());
    EXPECT_FALSE(h.host.HasUI());
    EXPECT_EQ(h.host.MakeGraphics(), nullptr);
    auto audio = Sine(2, 480, 0.1);
    EXPECT_EQ(h.Process(audio, nullptr), iplug::HostSide::kOk);
    iplug::IByteChunk state;
    EXPECT_EQ(h.host.GetState(state), iplug::HostSide::kOk);
    EXPECT_GT(state.Size(), 0);
    // The checks above are EXPECTs, which do not end the test, so the file is removed even when
    // one fails and cannot close the editor for later cases.
    std::remove((dataFolder + "/plugin.ini").c_str());
}
