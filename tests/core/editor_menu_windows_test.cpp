// The plug-in's editor in a window of its own on a private X server (1920 x 1080), as a host
// opens it, with its menus driven by xdotool as a user drives them: every factory preset from
// the "Factory" submenu at the smallest, the default and the largest GUI scale, the first and
// the last of 2000 user presets, and every entry of "Fixed GUI Scale" at the smallest scale.
// Skipped when Xvfb or xdotool is not installed.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/ib_preset_menu_vx.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics_win.h"
#include "plug_harness.h"
#include "support/x11_menus.h"
#include "support/xlib_suppressions.h"
#include "support/xvfb.h"

namespace {

using namespace iplug::igraphics;

constexpr int kScreenW = 1920, kScreenH = 1080;
// The preset menu opens from the name, the plug-in menu from its button.
constexpr float kPresetNameX = 300, kPluginMenuX = 19, kStripY = 19;
constexpr int kPresetMenuItems = 9, kFactoryItem = 8, kUserItem = 10;
constexpr int kPluginMenuItems = 20, kFixedScaleItem = 19, kFixedScales = 11;

class MenuWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (FindProgram("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        const std::string screen =
            std::to_string(kScreenW) + "x" + std::to_string(kScreenH) + "x24";
        if (!mServer.Start(screen.c_str()))
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", mServer.Display().c_str(), 1);
        mX = XOpenDisplay(mServer.Display().c_str());
        ASSERT_NE(mX, nullptr);
        testsupport::IgnoreErrorsOfTheTestConnection();
    }
    void TearDown() override {
        if (mUI) {
            h.host.CloseEditor();
            mUI->CloseWindow();
            mUI.reset();
        }
        if (mX)
            XCloseDisplay(mX);
    }

    // Opens the editor at the GUI scale as a host does: its window first, then the layout.
    void Open(double scale) {
        h.plug().SendParameterValueFromUI(kGUIScale,
                                          h.host.GetParam(kGUIScale)->ToNormalized(scale));
        mUI.reset(dynamic_cast<IGraphicsWin*>(h.host.MakeGraphics()));
        ASSERT_NE(mUI, nullptr);
        ASSERT_TRUE(mUI->OpenWindow(nullptr));
        ASSERT_EQ(h.host.OpenEditor(mUI.get(), mUI.get()), iplug::HostSide::kOk);
        ASSERT_FLOAT_EQ(mUI->GetDrawScale(), static_cast<float>(scale));
        int x = 0, y = 0;
        Window child = 0;
        XSync(mX, False);
        XTranslateCoordinates(mX, mUI->GetWindowId(), DefaultRootWindow(mX), 0, 0, &x, &y, &child);
        mDriver = std::make_unique<testsupport::MenuDriver>(
            testsupport::MenuDriver{*mUI, x, y, [this] {
                                        h.host.OnIdleTick();
                                        mUI->OnTimer();
                                    }});
        ASSERT_TRUE(mDriver->PumpUntil([this] { return !mUI->IsDirty(); }));
    }

    IBPresetMenuVx& PresetMenu() {
        return *dynamic_cast<IBPresetMenuVx*>(mUI->GetControlWithTag(kTagPresetMenu));
    }

    // Opens a root menu with a click and waits for its window.
    void OpenMenu(float x, float y) {
        ASSERT_TRUE(mDriver->Click(x, y));
        ASSERT_TRUE(mDriver->PumpUntil([this] { return mUI->NPopupLevels() == 1; }));
    }

    // Every open level is a window of its own at the level's place, inside the screen.
    void ExpectLevelsShownOnScreen() {
        mDriver->pump();
        const auto windows = testsupport::MenuWindowsOnScreen(mX);
        ASSERT_EQ(static_cast<int>(windows.size()), mUI->NPopupLevels());
        const float s = mUI->GetDrawScale();
        for (size_t i = 0; i < windows.size(); ++i) {
            const IRECT b = mUI->GetPopupLevelBounds(static_cast<int>(i));
            const auto& w = windows[i];
            EXPECT_NEAR(w.x, mDriver->originX + b.L * s, 1.0) << "level " << i;
            EXPECT_NEAR(w.y, mDriver->originY + b.T * s, 1.0) << "level " << i;
            EXPECT_NEAR(w.h, b.H() * s, 1.0) << "level " << i;
            EXPECT_GE(w.x, 0);
            EXPECT_GE(w.y, 0);
            EXPECT_LE(w.x + w.w, kScreenW);
            EXPECT_LE(w.y + w.h, kScreenH);
        }
    }

    // The preset menu's name follows a chosen preset, and the menu has gone.
    void ExpectPresetShown(const std::string& name) {
        EXPECT_TRUE(mDriver->PumpUntil([&] {
            return !mUI->IsPopupMenuOpen() &&
                   PresetMenu().GetShownText() == ShortenTextMiddle(name, 19);
        })) << PresetMenu().GetShownText();
        EXPECT_STREQ(h.plug().GetCurrentPresetName(), name.c_str());
    }

    testsupport::Xvfb mServer;
    Display* mX = nullptr;
    PlugHarness h;
    std::unique_ptr<IGraphicsWin> mUI;
    std::unique_ptr<testsupport::MenuDriver> mDriver;
};

class FactorySubmenuTest : public MenuWindowsTest, public ::testing::WithParamInterface<double> {};

TEST_P(FactorySubmenuTest, EveryFactoryPresetIsChosenFromTheSubmenuAndShown) {
    Open(GetParam());
    const int count = h.plug().NFactoryPresets();
    ASSERT_EQ(count, 21);
    // From the last to the first, so that each choice changes the name.
    for (int i = count - 1; i >= 0; --i) {
        const std::string name = h.plug().GetFactoryPresetName(i);
        SCOPED_TRACE(name);
        OpenMenu(kPresetNameX, kStripY);
        ASSERT_TRUE(mDriver->Choose(0, kFactoryItem, kPresetMenuItems, true));
        if (i == count - 1)
            ExpectLevelsShownOnScreen();
        ASSERT_TRUE(mDriver->Choose(1, i, count));
        ExpectPresetShown(name);
        EXPECT_EQ(PresetMenu().GetFactoryIndex(), i);
    }
    EXPECT_TRUE(testsupport::MenuWindowsOnScreen(mX).empty());
}

INSTANTIATE_TEST_SUITE_P(Scales, FactorySubmenuTest, ::testing::Values(0.5, 1.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param * 100)) + "pc";
                         });

TEST_F(MenuWindowsTest, TheFirstAndTheLastOf2000UserPresetsAreChosenFromTheSubmenu) {
    // One saved preset, copied under 2000 names; the list is in byte order of the files.
    const std::string folder = h.plug().GetDataFolder();
    const std::string model = folder + "/model.xml";
    ASSERT_TRUE(h.plug().SavePresetXML(h.plug(), model, "MODEL"));
    std::string text;
    {
        std::ifstream in(model);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(model);
    const size_t at = text.find("\"MODEL\"");
    ASSERT_NE(at, std::string::npos);
    constexpr int kUsers = 2000;
    char name[16];
    for (int i = 0; i < kUsers; ++i) {
        std::snprintf(name, sizeof name, "User %04d", i);
        std::ofstream(folder + "/" + name + ".nxp")
            << text.substr(0, at + 1) << name << text.substr(at + 6);
    }
    Open(1.0);
    for (const int i : {kUsers - 1, 0}) {
        std::snprintf(name, sizeof name, "User %04d", i);
        SCOPED_TRACE(name);
        OpenMenu(kPresetNameX, kStripY);
        ASSERT_EQ(h.plug().NUserPresets(), kUsers);
        ASSERT_TRUE(mDriver->Choose(0, kUserItem, kPresetMenuItems + 2, true));
        ExpectLevelsShownOnScreen();
        ASSERT_TRUE(mDriver->Choose(1, i, kUsers));
        ExpectPresetShown(name);
    }
    for (int i = 0; i < kUsers; ++i) {
        std::snprintf(name, sizeof name, "User %04d", i);
        std::filesystem::remove(folder + "/" + name + ".nxp");
    }
}

TEST_F(MenuWindowsTest, AtTheSmallestScaleThePluginMenuReachesEveryFixedScale) {
    Open(0.5);
    const auto chooseScale = [this](int entry) {
        OpenMenu(kPluginMenuX, kStripY);
        ASSERT_TRUE(mDriver->Choose(0, kFixedScaleItem, kPluginMenuItems, true));
        ExpectLevelsShownOnScreen();
        ASSERT_TRUE(mDriver->Choose(1, entry, kFixedScales));
        const float scale = 0.5f + 0.25f * static_cast<float>(entry);
        EXPECT_TRUE(mDriver->PumpUntil([&] { return mUI->GetDrawScale() == scale; }))
            << mUI->GetDrawScale();
    };
    for (int entry = 0; entry < kFixedScales; ++entry) {
        SCOPED_TRACE("entry " + std::to_string(entry));
        chooseScale(entry);
        EXPECT_DOUBLE_EQ(h.Value(kGUIScale), 0.5 + 0.25 * entry);
        if (entry > 0)
            chooseScale(0); // back to 50 %, from the menu at the scale just chosen
    }
}

} // namespace
