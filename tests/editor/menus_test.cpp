/*
 * Tests the plug-in menu, the update icon and the preset menu by clicking through their popups as
 * a user would. The fixtures set up parameters or a small preset store, attach the control, and
 * let Pick choose rows by position. What follows is checked in the delegate's lists of editor
 * actions and parameter changes, in the presets recalled, or in the arguments given to a fake
 * opener or dialog program. Order matters in many of these tests: values, data folders and fake
 * programs are put in place before the click that builds the menu or starts a program. The drawing
 * tests use bitmaps with a red and a green frame, so one pixel tells which frame is shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "editor/ib_info_menu_vx.h"
#include "editor/ib_preset_menu_vx.h"
#include "editor/ib_update_control_vx.h"
#include "editor_harness.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/plug_config.h"
#include "support/fake_tools.h"

using namespace testeditor;

namespace {

constexpr uint32_t kRed = 0xff0000, kGreen = 0x00ff00;

// The root menu's items as text, a separator as "-" and a submenu as "NAME >".
std::vector<std::string> Items(const IPopupMenu& menu) {
    std::vector<std::string> items;
    // Separators are tested first, so neither their text nor their submenu is looked at.
    for (int i = 0; i < menu.NItems(); ++i) {
        const IPopupMenu::Item* item = menu.GetItem(i);
        items.push_back(item->GetIsSeparator() ? "-"
                        : item->GetSubmenu()   ? std::string(item->GetText()) + " >"
                                               : item->GetText());
    }
    return items;
}

// Gives one flag for each row, titles and separators included, so the indexes match those of
// Items.
std::vector<bool> Checks(const IPopupMenu& menu) {
    std::vector<bool> checks;
    for (int i = 0; i < menu.NItems(); ++i)
        checks.push_back(menu.GetItem(i)->GetChecked());
    return checks;
}

// Picks an item of the open popup as a user does: item `item` of the root menu, or item
// `subItem` of the submenu that hovering root item `item` opens.
void Pick(Harness& h, int item, int subItem = -1) {
    // An ASSERT in this helper leaves only the helper, not the calling test, so a row that is not
    // found also shows up in the checks that follow the call.
    IRECT row;
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, item, row)) << "item " << item;
    if (subItem < 0) {
        h.Click(row.MW(), row.MH());
        return;
    }
    // The submenu's rows have no bounds until hovering has opened it as level 1.
    h.g.OnMouseOver(row.MW(), row.MH(), IMouseMod());
    ASSERT_TRUE(h.g.GetPopupItemBounds(1, subItem, row)) << "submenu item " << subItem;
    h.Click(row.MW(), row.MH());
}

// ----------------------------------------------------------------------------------------
// Plug-in menu

// Parameters 0 .. 3 stand for "Toggle Tooltips" and the three two-state settings.
struct InfoMenuFixture : ::testing::Test {
    // Positions count every row of the root menu from 0, including the title and the separators. A
    // row added above them shifts these numbers and those in the case lists below.
    static constexpr int kPositionTooltips = 10, kPositionTruePeak = 15, kPositionFixed = 19;

    InfoMenuFixture() {
        iplug::IParam& tooltips = h.delegate.AddParam();
        tooltips.InitEnum("Toggle Tooltips", 1, 2);
        tooltips.SetDisplayText(0, "off");
        tooltips.SetDisplayText(1, "on");
        for (const char* name : {"Toggle TruePeak measurement", "No reset during DAW sync",
                                 "No link output to chan conf"}) {
            iplug::IParam& p = h.delegate.AddParam();
            p.InitEnum(name, 0, 2);
            p.SetDisplayText(0, "Off");
            p.SetDisplayText(1, "On");
        }
        // This parameter belongs to the fixture and not to the delegate, so the host has no index
        // for it. It starts at 2, which is "100%"; the steps are 25 %, so index v stands for 50 +
        // 25 * v percent.
        fixedScale.InitEnum("Fixed GUI Scale", 2, 11);
        const char* scales[] = {"50%",  "75%",  "100%", "125%", "150%", "175%",
                                "200%", "225%", "250%", "275%", "300%"};
        for (int v = 0; v < 11; ++v)
            fixedScale.SetDisplayText(v, scales[v]);
        // The connection is set by hand so that the results do not depend on the machine running
        // the tests.
        h.g.network = TestGraphics::Network::Up;
        tools.Add("xdg-open", "");
        tools.UseOnly();
    }

    // Tests call this themselves after changing parameters or files. The numbers passed are action
    // identifiers (58 about, 59 update check, 67 reset scale, 68 minimum scale, 69 fixed scale)
    // and parameter indexes: 0 for the tooltips and 1 to 3 for the two-state submenus.
    IBInfoMenuVx* Attach(const std::string& dataFolder = "/data/my presets") {
        return h.Attach(new IBInfoMenuVx(7, 7, h.g.LoadBitmap("pluginmenu.png", 2), 58, 59,
                                         dataFolder, "https://site.example/products/nivolux", 0, 67,
                                         68, {1, 2, 3}, {&fixedScale}, 69),
                        1);
    }

    FakeTools tools;
    Harness h;
    iplug::IParam fixedScale;
};

TEST_F(InfoMenuFixture, BuildsTheItemsInOrderWithTheCurrentValuesChecked) {
    h.delegate.GetParam(2)->Set(1); // "No reset during DAW sync" on
    IBInfoMenuVx* menu = Attach();
    EXPECT_EQ(menu->GetRECT(), IRECT(7, 7, 31, 31));
    h.Click(10, 10);
    ASSERT_TRUE(h.g.IsPopupMenuOpen());
    const std::vector<std::string> expected = {">> Plugin menu <<",
                                               "-",
                                               "About ...",
                                               "-",
                                               "Open manual ...",
                                               "Changelog ...",
                                               "Check for update ...",
                                               "-",
                                               "Open data folder ...",
                                               "-",
                                               "Tooltips",
                                               "-",
                                               "Reset GUI scale",
                                               "Set min GUI scale",
                                               "-",
                                               "Toggle TruePeak measurement >",
                                               "No reset during DAW sync >",
                                               "No link output to chan conf >",
                                               "-",
                                               "Fixed GUI Scale >"};
    const IPopupMenu& root = menu->GetMenu();
    EXPECT_EQ(Items(root), expected);
    EXPECT_TRUE(root.GetItem(kPositionTooltips)->GetChecked());
    // Rows 15 to 17 belong to parameters 1 to 3, so row 16 shows parameter 2, which was switched
    // on before the menu was built.
    const IPopupMenu* noReset = root.GetItem(16)->GetSubmenu();
    EXPECT_EQ(Items(*noReset), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(Checks(*noReset), (std::vector<bool>{false, true}));
    EXPECT_EQ(Checks(*root.GetItem(kPositionTruePeak)->GetSubmenu()),
              (std::vector<bool>{true, false}));
    const IPopupMenu* fixed = root.GetItem(kPositionFixed)->GetSubmenu();
    EXPECT_EQ(fixed->NItems(), 11);
    EXPECT_STREQ(fixed->GetItem(0)->GetText(), "50%");
    EXPECT_STREQ(fixed->GetItem(10)->GetText(), "300%");
    // No scale is checked, although the parameter stands at 2: this list offers commands and does
    // not show a state.
    EXPECT_EQ(Checks(*fixed), std::vector<bool>(11, false));

    // Rebuilt at every opening: the menu follows the values of that moment.
    Pick(h, 0);
    h.delegate.GetParam(0)->Set(0);
    h.Click(10, 10);
    EXPECT_EQ(menu->GetMenu().NItems(), 20);
    EXPECT_FALSE(menu->GetMenu().GetItem(kPositionTooltips)->GetChecked());
}

TEST_F(InfoMenuFixture, AfterAChoiceTheHoverAndTooltipBelongToTheControlUnderTheMouse) {
    IBInfoMenuVx* menu = Attach();
    menu->SetTooltip("Plugin menu and info");
    h.Hover(10, 10, 1);
    h.Click(10, 10);
    IRECT row;
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, 0, row));
    h.Hover(row.MW(), row.MH(), 1);
    h.Click(row.MW(), row.MH());
    // Sixty frames are twice the hover delay, so a tooltip still counting for the button would
    // have appeared by now.
    for (int i = 0; i < 60; ++i)
        h.g.OnFrame();
    EXPECT_FALSE(menu->GetMouseIsOver());
    EXPECT_EQ(h.g.GetShownTooltip(), "");
}

// A root row and the (action, context) pairs its choice must send; an empty list means that the
// row does nothing.
struct CommandCase {
    int position;
    std::vector<std::pair<int, int>> actions;
};

class InfoMenuCommandTest : public InfoMenuFixture,
                            public ::testing::WithParamInterface<CommandCase> {};

TEST_P(InfoMenuCommandTest, SendsItsEditorActionAndNothingElse) {
    Attach();
    h.Click(10, 10);
    Pick(h, GetParam().position);
    EXPECT_EQ(h.delegate.actions, GetParam().actions);
    EXPECT_TRUE(h.delegate.sent.empty());
    EXPECT_EQ(tools.Args("xdg-open"), "");
}

// Rows 0, 1 and 11 are the title and two separators, which must send nothing when clicked.
INSTANTIATE_TEST_SUITE_P(Items, InfoMenuCommandTest,
                         ::testing::Values(CommandCase{2, {{58, iplug::kUI}}},
                                           CommandCase{6, {{59, iplug::kUI}}},
                                           CommandCase{12, {{67, iplug::kUI}}},
                                           CommandCase{13, {{68, iplug::kUI}}}, CommandCase{0, {}},
                                           CommandCase{1, {}}, CommandCase{11, {}}));

TEST_F(InfoMenuFixture, TooltipsTogglesItsParameterAsAnEditorChange) {
    Attach();
    h.Click(10, 10);
    Pick(h, kPositionTooltips);
    // The toggle is a parameter change and not an editor action. It starts at 1, so the first
    // choice gives 0 and the second 1 again.
    ASSERT_EQ(h.delegate.sent.size(), 1u);
    EXPECT_EQ(h.delegate.sent[0].paramIdx, 0);
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(0)->Value(), 0.0);
    h.Click(10, 10);
    Pick(h, kPositionTooltips);
    ASSERT_EQ(h.delegate.sent.size(), 2u);
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(0)->Value(), 1.0);
}

TEST_F(InfoMenuFixture, TwoStateSubmenuSetsTheChosenValueAndIgnoresTheCurrentOne) {
    Attach();
    h.Click(10, 10);
    // The parameter already holds 0, so choosing "Off" must not reach the host as a change.
    Pick(h, kPositionTruePeak, 0); // already off
    EXPECT_TRUE(h.delegate.sent.empty());
    EXPECT_TRUE(h.delegate.actions.empty());
    h.Click(10, 10);
    // Row 17 is the third two-state submenu and so parameter 3. With two values, choosing index 1
    // gives the normalized value 1.0.
    Pick(h, kPositionTruePeak + 2, 1);
    ASSERT_EQ(h.delegate.sent.size(), 1u);
    EXPECT_EQ(h.delegate.sent[0].paramIdx, 3);
    EXPECT_DOUBLE_EQ(h.delegate.sent[0].normalized, 1.0);
    EXPECT_DOUBLE_EQ(h.delegate.GetParam(3)->Value(), 1.0);
}

TEST_F(InfoMenuFixture, FixedScaleSetsTheEditorOnlyParameterThenSendsItsAction) {
    fixedScale.Set(6);
    Attach();
    double valueWhenSent = -1.0;
    // The handler runs while the action is being sent, so it sees the parameter as the receiver
    // would. Reading 2 and not the earlier 6 proves that the value is set first.
    h.delegate.onAction = [&](int) { valueWhenSent = fixedScale.Value(); };
    h.Click(10, 10);
    Pick(h, kPositionFixed, 2); // "100%"
    EXPECT_EQ(h.delegate.actions, (std::vector<std::pair<int, int>>{{69, iplug::kUI}}));
    EXPECT_DOUBLE_EQ(valueWhenSent, 2.0);
    EXPECT_TRUE(h.delegate.sent.empty()); // not a host parameter: the host hears nothing
}

// A data folder with a blank in its name, holding the manual.
struct PageFixture : InfoMenuFixture {
    PageFixture() {
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/Nivolux5nogpu manual.pdf") << "%PDF";
    }
    // The base fixture's tools are still alive here, because a derived destructor runs before the
    // base members are destroyed.
    ~PageFixture() override { std::filesystem::remove_all(tools.dir + "/data"); }
    const std::string folder = tools.dir + "/data/my presets";
};

struct PageCase {
    int position;
    bool withDataFolder;
    const char* opened; // xdg-open's argument after the data folder's URL, or a whole address;
                        // empty when nothing opens
};

class InfoMenuPageTest : public PageFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(InfoMenuPageTest, OpensThePageOrFolderWithXdgOpen) {
    Attach(GetParam().withDataFolder ? folder : "");
    h.Click(10, 10);
    Pick(h, GetParam().position);
    const std::string opened = GetParam().opened;
    // The first character tells the two kinds apart: an 'h' begins a whole web address, and
    // anything else is a path to append to the folder's URL.
    const std::string expected = opened.empty()     ? ""
                                 : opened[0] == 'h' ? opened + "\n"
                                                    : FileURL(folder) + opened + "\n";
    // The opener runs as a separate process, so its arguments may need up to 3 seconds to appear.
    // When nothing should open there is nothing to wait for.
    EXPECT_EQ(tools.Args("xdg-open", opened.empty() ? 0 : 3000), expected);
    EXPECT_TRUE(h.delegate.actions.empty());
    // An empty data folder setting is not treated as a failure, so no message is shown either.
    EXPECT_FALSE(h.g.IsMessageBoxOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Items, InfoMenuPageTest,
    ::testing::Values(PageCase{4, true, "/Nivolux5nogpu%20manual.pdf"},
                      PageCase{5, true, "https://site.example/products/nivolux"},
                      // Without a data folder there is no manual and no folder to open.
                      PageCase{4, false, ""}, PageCase{8, false, ""}));

TEST_F(PageFixture, DataFolderOpensAsAFileAddress) {
    Attach(folder);
    h.Click(10, 10);
    Pick(h, 8);
    EXPECT_EQ(tools.Args("xdg-open", 3000), FileURL(folder) + "\n");
}

// One way in which opening can fail, with the caption and text the message box must show. The
// label becomes part of the test's name, so it holds letters only.
struct FailedPageCase {
    const char* label;
    int position;
    const char* missing; // removed first: "manual", "folder" or nothing
    int openerExit;      // -1: no xdg-open at all
    const char* caption;
    const char* says;
};

class InfoMenuFailedPageTest : public PageFixture,
                               public ::testing::WithParamInterface<FailedPageCase> {};

// A manual or folder that is not there, or an opener that is missing or fails, is not
// silence: the message box names what and where.
TEST_P(InfoMenuFailedPageTest, ShowsTheMessageBoxNamingWhatIsMissing) {
    const FailedPageCase& c = GetParam();
    // Comparing with a std::string compares the characters; two const char pointers would be
    // compared by address.
    if (c.missing == std::string("manual"))
        std::filesystem::remove(folder + "/Nivolux5nogpu manual.pdf");
    else if (c.missing == std::string("folder"))
        std::filesystem::remove_all(folder);
    if (c.openerExit < 0)
        std::filesystem::remove(tools.dir + "/xdg-open");
    else
        tools.Add("xdg-open", "", 0.0, c.openerExit);
    Attach(folder);
    h.Click(10, 10);
    Pick(h, c.position);
    // A failing opener is noticed only after its process has ended and PollChildren has collected
    // it, so the loop polls for up to about 10 seconds. A file that is not there can be reported
    // without this wait.
    for (int waited = 0; !h.g.IsMessageBoxOpen() && waited < 10000; waited += 5) {
        h.g.PollChildren();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(h.g.IsMessageBoxOpen());
    EXPECT_EQ(h.g.GetMessageBoxCaption(), c.caption);
    const std::string text = h.g.GetMessageBoxText();
    const std::string path = c.position == 4 ? folder + "/Nivolux5nogpu manual.pdf" : folder;
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // text begins with the path on a line of its own.
    EXPECT_EQ(text.rfind(path + "\n", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(
    Items, InfoMenuFailedPageTest,
    ::testing::Values(FailedPageCase{"NoManual", 4, "manual", 0, "Open manual",
                                     "The manual was not found"},
                      FailedPageCase{"NoFolder", 8, "folder", 0, "Open data folder",
                                     "The data folder was not found"},
                      FailedPageCase{"NoOpener", 4, "", -1, "Open manual", "(xdg-open) is missing"},
                      FailedPageCase{"OpenerFails", 8, "", 3, "Open data folder",
                                     "could not be opened: xdg-open ended with exit code 3"}),
    [](const auto& info) { return std::string(info.param.label); });

// A web page needs the connection; the manual and the data folder are on this machine.
TEST_F(PageFixture, WithoutAConnectionOnlyTheLocalFilesOpen) {
    h.g.network = TestGraphics::Network::Down;
    Attach(folder);
    h.Click(10, 10);
    Pick(h, 5);
    // Nothing is expected, so the wait is short: long enough for an opener started by mistake to
    // leave its arguments.
    EXPECT_EQ(tools.Args("xdg-open", 300), "");
    h.Click(10, 10);
    Pick(h, 4);
    EXPECT_EQ(tools.Args("xdg-open", 3000), FileURL(folder) + "/Nivolux5nogpu%20manual.pdf\n");
}

TEST(FileURL, EscapesEverythingButUnreservedCharactersAndSlashes) {
    // Escaping works byte by byte: the blank becomes %20, the percent sign %25, and the two bytes
    // of one accented letter become %C3%A9. Slashes stay, so the path keeps its parts.
    EXPECT_EQ(FileURL("/home/a b/%x/\xC3\xA9-._~"), "file:///home/a%20b/%25x/%C3%A9-._~");
}

// ----------------------------------------------------------------------------------------
// Update icon and hover frames

TEST(UpdateIcon, SendsTheVersionCheckOncePerClickEvenOnADoubleClick) {
    Harness h;
    auto* icon =
        h.Attach(new IBUpdateControlVx(601, 7, h.g.LoadBitmap("iconupdateavailable.png", 2)));
    EXPECT_EQ(icon->GetRECT(), IRECT(601, 7, 613, 31));
    EXPECT_STREQ(icon->GetTooltip(), "Click to check for updates");
    h.Click(605, 10);
    // The second press of a double click arrives as this call. It must not send the action again,
    // unlike the preset arrows, which step on it.
    h.g.OnMouseDblClick(605, 10, IMouseMod(true));
    h.g.OnMouseUp(605, 10, IMouseMod(true));
    EXPECT_EQ(h.delegate.actions, (std::vector<std::pair<int, int>>{{59, iplug::kUI}}));
    auto* silent =
        h.Attach(new IBUpdateControlVx(0, 40, h.g.LoadBitmap("iconupdateavailable.png", 2), -1));
    h.Click(5, 45);
    EXPECT_EQ(h.delegate.actions.size(), 1u);
    // A value from the host has no effect on the icon, which keeps 0.
    silent->SetValueFromDelegate(1.0, 0);
    EXPECT_DOUBLE_EQ(silent->GetValue(), 0.0);
}

TEST(HoverFrames, MenuButtonAndUpdateIconShowTheirSecondFrameWhileHovered) {
    Harness h;
    const IBitmap bitmap = FramesBitmap(24, 24, {kRed, kGreen});
    h.Attach(new IBInfoMenuVx(7, 7, bitmap, 58, 59, "", "", 0, 67, 68, {}, {}, 69));
    h.Attach(new IBUpdateControlVx(101, 7, FramesBitmap(12, 24, {kRed, kGreen})));
    h.g.DrawDirty();
    EXPECT_EQ(Rgb(h.Pixel(19, 19)), kRed);
    EXPECT_EQ(Rgb(h.Pixel(107, 19)), kRed);
    // The two points are the centres of the button (7 + 12) and the icon (101 + 6). The second
    // round also shows that the control left behind goes back to its first frame.
    for (const auto& [x, other] : {std::pair{19, 107}, std::pair{107, 19}}) {
        h.g.OnMouseOver(static_cast<float>(x), 19, IMouseMod());
        h.g.DrawDirty();
        EXPECT_EQ(Rgb(h.Pixel(x, 19)), kGreen) << x;
        EXPECT_EQ(Rgb(h.Pixel(other, 19)), kRed) << x;
    }
}

// ----------------------------------------------------------------------------------------
// Preset menu

struct ShortenCase {
    std::string text;
    int maxChars;
    std::string shown;
};

class ShortenTextMiddleTest : public ::testing::TestWithParam<ShortenCase> {};

TEST_P(ShortenTextMiddleTest, CutsTheMiddleOfLongTexts) {
    const std::string shown = ShortenTextMiddle(GetParam().text, GetParam().maxChars);
    EXPECT_EQ(shown, GetParam().shown);
    EXPECT_LE(static_cast<int>(shown.size()),
              std::max(GetParam().maxChars, static_cast<int>(GetParam().text.size())));
}

// A text is cut as soon as its length reaches the limit, so 18 characters stay whole at 19 and 19
// are cut. The " ... " takes 5, the rest is shared out, and an odd character goes to the front: 19
// - 5 = 14 gives 7 and 7, while 8 - 5 = 3 gives 2 and 1. Below 7 there is no room for a character
// on each side, and the text stays whole.
INSTANTIATE_TEST_SUITE_P(
    Names, ShortenTextMiddleTest,
    ::testing::Values(ShortenCase{"", 19, ""},
                      ShortenCase{"EBU R128 -23 LUFS", 19, "EBU R128 -23 LUFS"},
                      ShortenCase{"abcdefghijklmnopqr", 19, "abcdefghijklmnopqr"}, // 18: whole
                      ShortenCase{"abcdefghijklmnopqrs", 19, "abcdefg ... mnopqrs"},
                      ShortenCase{"Broadcast EBU R128 -23 LUFS", 19, "Broadca ... 23 LUFS"},
                      ShortenCase{"abcdefghij", 7, "a ... j"},
                      ShortenCase{"abcdefghij", 8, "ab ... j"},
                      ShortenCase{"abcdefghij", 6, "abcdefghij"}));

// A preset store of a few names that records what the menu recalls.
struct FakePresets : IPresetMenuHost {
    const char* GetCurrentPresetName() const override { return current.c_str(); }
    int NFactoryPresets() const override { return static_cast<int>(factory.size()); }
    const char* GetFactoryPresetName(int i) const override {
        return factory[static_cast<size_t>(i)].c_str();
    }
    int NUserPresets() const override { return static_cast<int>(user.size()); }
    const char* GetUserPresetName(int i) const override {
        return user[static_cast<size_t>(i)].c_str();
    }
    void RestoreFactoryPreset(int i) override {
        restored.push_back("factory " + std::to_string(i));
        current = factory[static_cast<size_t>(i)];
    }
    void RestoreUserPreset(int i) override {
        restored.push_back("user " + std::to_string(i));
        current = user[static_cast<size_t>(i)];
    }
    void RestoreDefaultPreset() override {
        restored.push_back("default");
        current = "Init";
    }

    std::string current = "Init";
    std::vector<std::string> factory = {"Init", "EBU R128", "ATSC A/85"};
    std::vector<std::string> user;
    std::vector<std::string> restored;
};

struct PresetMenuFixture : ::testing::Test {
    // Points inside the name (239 to 397), the previous arrow (423 to 447) and the next arrow (451
    // to 475), at a height within all three.
    static constexpr float kNameX = 300, kPreviousX = 430, kNextX = 460, kY = 15;

    // An invalid bitmap, the default, stands for the bundled arrow picture; a derived fixture
    // passes its own to make the frames easy to tell apart.
    explicit PresetMenuFixture(const IBitmap& previous = IBitmap(),
                               const IBitmap& next = IBitmap()) {
        const IBitmap prev =
            previous.IsValid() ? previous : h.g.LoadBitmap("button_previous.png", 2);
        const IBitmap nxt = next.IsValid() ? next : h.g.LoadBitmap("button_next.png", 2);
        // The actions are 62 load, 63 save, 64 save as default and 65 menu about to open. The last
        // number, 19, is the length limit for the shown name.
        menu = h.Attach(new IBPresetMenuVx(presets, IRECT::MakeXYWH(235, 7, 240, 24),
                                           IRECT::MakeXYWH(235, 7, 184, 24),
                                           IRECT::MakeXYWH(239, 7, 158, 24),
                                           MakeEditorTextStyles().presetName, 423, 7, prev, 451, 7,
                                           nxt, 62, 63, 64, 65, "/data/presets", "nxp", 19),
                        3);
    }

    // The menu control refers to this store, so the store is declared before the harness and
    // outlives it.
    FakePresets presets;
    Harness h;
    IBPresetMenuVx* menu;
};

TEST_F(PresetMenuFixture, ArrowsStepThroughTheFactoryPresetsAndStopAtBothEnds) {
    EXPECT_EQ(menu->GetRECT(), IRECT(235, 7, 475, 31));
    h.Click(kPreviousX, kY); // at the first preset: nothing
    h.Click(kNextX, kY);
    h.Click(kNextX, kY);
    h.Click(kNextX, kY); // on the last preset: nothing, the index stays
    // Starting from index 0, the five clicks up to here and just after give 0, 1, 2, 2 and 1; only
    // real steps recall a preset.
    EXPECT_EQ(presets.restored, (std::vector<std::string>{"factory 1", "factory 2"}));
    EXPECT_EQ(menu->GetFactoryIndex(), 2);
    h.Click(kPreviousX, kY);
    EXPECT_EQ(presets.restored.back(), "factory 1");
    EXPECT_EQ(menu->GetShownText(), "EBU R128");
    EXPECT_TRUE(h.delegate.actions.empty());
}

TEST_F(PresetMenuFixture, ADoubleClickOnAnArrowStepsTwice) {
    h.Click(kNextX, kY);
    // A fast second press counts as a step of its own, so quick clicking on an arrow loses
    // nothing.
    h.g.OnMouseDblClick(kNextX, kY, IMouseMod(true));
    h.g.OnMouseUp(kNextX, kY, IMouseMod(true));
    EXPECT_EQ(presets.restored, (std::vector<std::string>{"factory 1", "factory 2"}));
}

TEST_F(PresetMenuFixture, AfterAUserPresetTheArrowsStartFromTheFirstFactoryPreset) {
    presets.user = {"mine"};
    h.Click(kNextX, kY);
    h.Click(kNextX, kY);
    h.Click(kNameX, kY);
    Pick(h, 10, 0); // "User" > "mine"
    // The user preset puts the factory index back to 0. The previous arrow therefore does nothing
    // and the next one recalls factory preset 1, not one counted on from 2.
    EXPECT_EQ(menu->GetFactoryIndex(), 0);
    EXPECT_EQ(menu->GetShownText(), "mine");
    h.Click(kPreviousX, kY);
    h.Click(kNextX, kY);
    EXPECT_EQ(presets.restored,
              (std::vector<std::string>{"factory 1", "factory 2", "user 0", "factory 1"}));
}

TEST_F(PresetMenuFixture, TheNameOpensTheMenuAfterTheUserListWasRebuilt) {
    // The plug-in answers the open action by reading the data folder.
    h.delegate.onAction = [this](int action) {
        // The names are filled in only when action 65 arrives. Finding them in the menu proves
        // that the action is sent before the items are built.
        if (action == 65)
            presets.user = {"a", "b"};
    };
    h.Click(kNameX, kY);
    EXPECT_EQ(h.delegate.actions, (std::vector<std::pair<int, int>>{{65, iplug::kUI}}));
    ASSERT_TRUE(h.g.IsPopupMenuOpen());
    const std::vector<std::string> expected = {">> Preset menu <<",
                                               "-",
                                               "Load preset ...",
                                               "Reset to default",
                                               "-",
                                               "Save preset ...",
                                               "Save as default",
                                               "-",
                                               "Factory >",
                                               "-",
                                               "User >"};
    EXPECT_EQ(Items(menu->GetMenu()), expected);
    EXPECT_EQ(Checks(menu->GetMenu()), std::vector<bool>(expected.size(), false));
    EXPECT_EQ(Items(*menu->GetMenu().GetItem(8)->GetSubmenu()),
              (std::vector<std::string>{"Init", "EBU R128", "ATSC A/85"}));
    EXPECT_EQ(Items(*menu->GetMenu().GetItem(10)->GetSubmenu()),
              (std::vector<std::string>{"a", "b"}));

    // Without user presets the menu ends with "Factory".
    Pick(h, 0);
    // The handler has to go first, or the next opening would fill the user list again.
    h.delegate.onAction = nullptr;
    presets.user.clear();
    h.Click(kNameX, kY);
    EXPECT_EQ(Items(menu->GetMenu()).back(), "Factory >");
    // Eleven rows less two: the separator before "User" goes as well.
    EXPECT_EQ(menu->GetMenu().NItems(), 9);
}

// The row to pick, with -1 for no submenu, and what must follow: the presets recalled, the actions
// sent and the factory index afterwards.
struct PresetCommandCase {
    int position;
    int subItem;
    std::vector<std::string> restored;
    std::vector<int> actions; // after the open action 65
    int factoryIndex;
};

class PresetMenuCommandTest : public PresetMenuFixture,
                              public ::testing::WithParamInterface<PresetCommandCase> {};

TEST_P(PresetMenuCommandTest, CarriesOutTheChosenItem) {
    FakeTools tools; // no dialog program: a dialog returns an empty path at once
    tools.UseOnly();
    presets.user = {"mine"};
    // Moving to index 1 first makes the results distinct: 1 means untouched, 0 means reset by a
    // user preset and 2 means a newly chosen factory preset. The record of this step is then
    // cleared.
    h.Click(kNextX, kY);
    presets.restored.clear();
    h.Click(kNameX, kY);
    Pick(h, GetParam().position, GetParam().subItem);
    std::vector<std::pair<int, int>> actions = {{65, iplug::kUI}};
    for (int a : GetParam().actions)
        actions.emplace_back(a, iplug::kUI);
    EXPECT_EQ(h.delegate.actions, actions);
    EXPECT_EQ(presets.restored, GetParam().restored);
    EXPECT_EQ(menu->GetFactoryIndex(), GetParam().factoryIndex);
    // With no dialog program the load and save rows get an empty path, and the actions are still
    // sent.
    EXPECT_EQ(menu->GetChosenFilePath(), "");
}

// Resetting to the default recalls a preset but leaves the factory index at 1, unlike a user
// preset, which sets it to 0.
INSTANTIATE_TEST_SUITE_P(
    Items, PresetMenuCommandTest,
    ::testing::Values(PresetCommandCase{0, -1, {}, {}, 1},          // the title item
                      PresetCommandCase{2, -1, {}, {62}, 1},        // cancelled load still sends
                      PresetCommandCase{3, -1, {"default"}, {}, 1}, // reset to default
                      PresetCommandCase{5, -1, {}, {63}, 1}, PresetCommandCase{6, -1, {}, {64}, 1},
                      PresetCommandCase{8, 2, {"factory 2"}, {}, 2},
                      PresetCommandCase{10, 0, {"user 0"}, {}, 0}));

TEST_F(PresetMenuFixture, FileItemsAskTheDialogBeforeSendingTheirAction) {
    FakeTools tools;
    tools.Add("zenity", "/home/u/my presets/Loud.nxp");
    tools.UseOnly();
    std::vector<std::string> pathWhenSent;
    // The handler runs for every action, including 65 at each opening, so entries 1 and 3 are
    // those of the load and save actions.
    h.delegate.onAction = [&](int) { pathWhenSent.push_back(menu->GetChosenFilePath()); };
    h.Click(kNameX, kY);
    Pick(h, 2);
    // The action follows only when the dialog has ended, so the sent list is complete only after
    // this wait.
    ASSERT_TRUE(h.AwaitFileDialog());
    EXPECT_EQ(tools.Args("zenity"),
              "--file-selection\n--filename=/data/presets/\n--file-filter=*.nxp\n");
    h.Click(kNameX, kY);
    Pick(h, 5);
    ASSERT_TRUE(h.AwaitFileDialog());
    // The second dialog starts in the folder of the file chosen first.
    EXPECT_EQ(tools.Args("zenity"), "--file-selection\n--save\n--confirm-overwrite\n"
                                    "--filename=/home/u/my presets/\n--file-filter=*.nxp\n");
    EXPECT_EQ(h.delegate.actions,
              (std::vector<std::pair<int, int>>{
                  {65, iplug::kUI}, {62, iplug::kUI}, {65, iplug::kUI}, {63, iplug::kUI}}));
    EXPECT_EQ(pathWhenSent[1], "/home/u/my presets/Loud.nxp");
    EXPECT_EQ(pathWhenSent[3], "/home/u/my presets/Loud.nxp");
    EXPECT_EQ(menu->GetDialogFolder(), "/home/u/my presets");
}

// Arrows whose frames are red (normal) and green (pressed).
struct PresetMenuDrawFixture : PresetMenuFixture {
    PresetMenuDrawFixture()
        : PresetMenuFixture(FramesBitmap(24, 24, {kRed, kGreen}),
                            FramesBitmap(24, 24, {kRed, kGreen})) {}
    // Draws first, then counts the pixels that are not black inside the name's rectangle. The
    // arrows start further right, at 423, and do not add to the count.
    int TextPixels() {
        h.g.DrawDirty();
        int drawn = 0;
        for (int y = 7; y < 31; ++y)
            for (int x = 239; x < 397; ++x)
                drawn += Rgb(h.Pixel(x, y)) != 0;
        return drawn;
    }
};

TEST_F(PresetMenuDrawFixture, AnArrowShowsItsPressedFrameUntilTheRelease) {
    h.g.DrawDirty();
    EXPECT_EQ(Rgb(h.Pixel(435, 19)), kRed);
    // Pressed without a release, so that the pressed frame can be looked at. The two pixels lie 12
    // to the right of each arrow's left edge, and the other arrow must stay red.
    h.g.OnMouseDown(kPreviousX, kY, IMouseMod(true)); // loads nothing at the first preset
    h.g.DrawDirty();
    EXPECT_EQ(Rgb(h.Pixel(435, 19)), kGreen);
    EXPECT_EQ(Rgb(h.Pixel(463, 19)), kRed);
    h.g.OnMouseUp(kPreviousX, kY, IMouseMod(true));
    h.g.DrawDirty();
    EXPECT_EQ(Rgb(h.Pixel(435, 19)), kRed);
}

TEST_F(PresetMenuDrawFixture, AnEmptyNameDrawsNothingAndTheTooltipNamesThePreset) {
    presets.current = "A rather long preset name";
    EXPECT_GT(TextPixels(), 0);
    EXPECT_STREQ(menu->GetTooltip(), "Preset menu: A rather long preset name");
    // The shown name is cut to 7 characters on each side of the dots, while the tooltip above
    // keeps the full name.
    EXPECT_EQ(menu->GetShownText(), "A rathe ... et name");
    presets.current = "";
    // The name was changed behind the control's back and drawing repaints only what is marked
    // dirty, so this makes sure that the old text is painted over before the count.
    h.g.SetAllControlsDirty();
    EXPECT_EQ(TextPixels(), 0);
    EXPECT_STREQ(menu->GetTooltip(), "Preset menu: ");
}

TEST_F(PresetMenuDrawFixture, TheNameTurnsWhiteWhileHovered) {
    presets.current = "EBU";
    // Takes the highest blue value in the name's area. Blended letter edges on black are darker
    // than the text colour, so the maximum comes from fully covered pixels.
    const auto brightest = [this] {
        h.g.DrawDirty();
        uint32_t best = 0;
        for (int y = 7; y < 31; ++y)
            for (int x = 239; x < 397; ++x)
                best = std::max(best, Rgb(h.Pixel(x, y)) & 0xff);
        return best;
    };
    EXPECT_LT(brightest(), 0xf0u); // "#b4b7bc": blue at most 0xbc
    h.g.OnMouseOver(kNameX, kY, IMouseMod());
    // White has a blue value of 0xff, clearly apart from the 0xbc of the normal colour.
    EXPECT_EQ(brightest(), 0xffu);
}

} // namespace
