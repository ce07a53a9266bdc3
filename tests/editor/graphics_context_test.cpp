/*
 * Drives the graphics context as a window would, with mouse, wheel, key and frame calls, and
 * checks what reaches the controls, the delegate and the callbacks. The first half covers hit
 * testing, mouse capture, tooltips, the message box and popup menus; then come scaling, values
 * from other threads, text drawing and resources that are not found. The dialog and browser tests
 * put fake programs in place of the desktop's own before they ask for anything, and read back the
 * arguments those programs received. Time is counted in frames for hovering, while child processes
 * are waited for in real time.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "editor/ib_bitmap_control_vx.h"
#include "editor/ib_switch_control_vx.h"
#include "editor/iv_parameter_control_hidden_vx.h"
#include "editor/iv_text_control_vx.h"
#include "editor_harness.h"
#include "framework/graphics/desktop_tools.h"
#include "support/fake_tools.h"

using namespace testeditor;

namespace {

// One two-state parameter, index 0, with a switch bound to it. The point (60, 75) used throughout
// these tests lies inside the switch, and every change the switch makes shows up in
// h.delegate.sent.
struct SwitchFixture : ::testing::Test {
    SwitchFixture() {
        h.delegate.AddParam().InitEnum("Sync", 0, 2);
        sw = h.Attach(new IBSwitchControlVx(53, 69, 0, h.g.LoadBitmap("offon.png", 2)));
        sw->SetTooltip("Sync measurement with DAW start/stop");
    }
    Harness h;
    IBSwitchControlVx* sw;
};

TEST_F(SwitchFixture, TagsAreUniqueAndControlsAreNumberedInAttachOrder) {
    EXPECT_TRUE(h.g.AttachControl(new IVTextControlVx(IRECT(0, 0, 10, 10), IText(), "a"), 1));
    // A tag already in use is refused: the call returns false, the count stays at two and the tag
    // still leads to "a".
    EXPECT_FALSE(h.g.AttachControl(new IVTextControlVx(IRECT(0, 0, 10, 10), IText(), "b"), 1));
    EXPECT_EQ(h.g.NControls(), 2);
    EXPECT_EQ(h.g.GetControl(0), sw);
    EXPECT_STREQ(static_cast<IVTextControlVx*>(h.g.GetControlWithTag(1))->GetStr(), "a");
}

TEST_F(SwitchFixture, HitTestingSkipsHiddenAndMouseIgnoringControls) {
    // The label covers the same rectangle and was attached later, yet the switch is still the one
    // found beneath it. Its tooltip does not make it a mouse target either, which shows once the
    // switch is hidden and nothing is found.
    auto* label = h.Attach(new IVTextControlVx(sw->GetRECT(), IText(), "ON"));
    label->SetTooltip("never shown");
    EXPECT_EQ(h.g.GetMouseControl(60, 75), sw);
    sw->Hide(true);
    EXPECT_EQ(h.g.GetMouseControl(60, 75), nullptr);
    h.Click(60, 75);
    EXPECT_TRUE(h.delegate.sent.empty());
}

TEST_F(SwitchFixture, CapturedControlGetsTheReleaseOutsideItself) {
    struct Counter : IControl {
        Counter() : IControl(IRECT(200, 200, 220, 220)) {}
        void OnMouseDrag(float, float, float, float, const IMouseMod&) override { ++drags; }
        void OnMouseUp(float, float, const IMouseMod&) override { ++ups; }
        void Draw(IGraphics&) override {}
        int drags = 0, ups = 0;
    };
    auto* c = h.Attach(new Counter);
    h.g.OnMouseDown(210, 210, IMouseMod(true));
    // The control that took the press keeps receiving drags and the release, wherever the mouse
    // is. The deltas match the move from (210, 210) to (60, 75), and the switch under the release
    // point must not change.
    h.g.OnMouseDrag(60, 75, -150, -135, IMouseMod(true)); // over the switch now
    h.g.OnMouseUp(60, 75, IMouseMod());
    EXPECT_EQ(c->drags, 1);
    EXPECT_EQ(c->ups, 1);
    EXPECT_DOUBLE_EQ(sw->GetValue(), 0.0);
}

TEST_F(SwitchFixture, TooltipAppearsAfterHalfASecondOfHoverOnly) {
    // Hover's last argument counts frames. These 29 and the one below add up to 30, half a second
    // at 60 frames a second, so the tooltip is due exactly at the second call.
    h.Hover(60, 75, 29);
    EXPECT_EQ(h.g.GetShownTooltip(), "");
    h.Hover(60, 75, 1);
    EXPECT_EQ(h.g.GetShownTooltip(), "Sync measurement with DAW start/stop");
    h.g.WritePNG(OutputPath("tooltip.png").c_str());
    h.g.OnMouseOver(300, 300, IMouseMod());
    EXPECT_EQ(h.g.GetShownTooltip(), "");
    h.g.EnableTooltips(false);
    // Sixty frames are twice the delay, so an empty text here comes from the disabled tooltips and
    // not from too short a wait.
    h.Hover(60, 75, 60);
    EXPECT_EQ(h.g.GetShownTooltip(), "");
}

TEST_F(SwitchFixture, MessageBoxBlocksInputUntilDismissed) {
    EMsgBoxResult result = EMsgBoxResult::kNoResult;
    h.g.ShowMessageBox("Nivolux5nogpu\nversion 5.2.13", "About", EMsgBoxType::OKCancel,
                       [&result](EMsgBoxResult r) { result = r; });
    h.g.OnFrame();
    h.g.WritePNG(OutputPath("message_box.png").c_str());
    h.Click(60, 75);
    h.g.OnMouseWheel(60, 75, IMouseMod(), 1.f);
    EXPECT_TRUE(h.delegate.sent.empty());
    EXPECT_TRUE(h.g.IsMessageBoxOpen());
    h.Key(IKeyPress::kEscape);
    EXPECT_FALSE(h.g.IsMessageBoxOpen());
    EXPECT_EQ(result, EMsgBoxResult::kCancel);
    // The same click works once the box is gone. A count of one also shows that the click made
    // while the box was open was dropped and not kept for later.
    h.Click(60, 75);
    EXPECT_EQ(h.delegate.sent.size(), 1u);
}

TEST_F(SwitchFixture, PopupMenuDeliversSubmenuChoiceToItsCompletion) {
    IPopupMenu menu;
    menu.AddItem(">> Plugin menu <<", IPopupMenu::Item::kTitle);
    menu.AddSeparator();
    auto* sub = new IPopupMenu;
    sub->AddItem("Off");
    sub->AddItem("On")->SetChecked(true);
    menu.AddItem("Toggle TruePeak measurement", sub);
    IPopupMenu* chosen = nullptr;
    int calls = 0;
    // The completion may run long after this call returns, so menu, chosen and calls have to
    // outlive the open popup.
    h.g.CreatePopupMenu(menu, IRECT(7, 7, 31, 31), [&](IPopupMenu* m) {
        chosen = m;
        ++calls;
    });
    IRECT title, submenuItem, off;
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, 0, title));
    h.Click(title.MW(), title.MH()); // a title chooses nothing
    EXPECT_TRUE(h.g.IsPopupMenuOpen());
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, 2, submenuItem));
    // Hovering the row opens its submenu as level 1; before that there are no level 1 bounds to
    // ask for.
    h.g.OnMouseOver(submenuItem.MW(), submenuItem.MH(), IMouseMod());
    ASSERT_TRUE(h.g.GetPopupItemBounds(1, 0, off));
    h.g.OnFrame();
    h.g.WritePNG(OutputPath("popup_menu.png").c_str());
    EXPECT_EQ(calls, 0);
    h.Click(off.MW(), off.MH());
    EXPECT_EQ(calls, 1);
    // The completion receives the menu that holds the chosen item, here the submenu and not the
    // root, so the index 0 means "Off".
    EXPECT_EQ(chosen, sub);
    EXPECT_EQ(sub->GetChosenItemIdx(), 0);
}

// A menu of n numbered items ("Item 0" ...), optionally followed by a submenu "More" of n
// items.
IPopupMenu* NumberedMenu(int n, bool withSubmenu = false) {
    // The nested call leaves withSubmenu at false, so the nesting stops after one level.
    // NumberedMenu(3, true) has four items, with "More" at index 3. The caller takes over the
    // returned menu.
    auto* menu = new IPopupMenu;
    for (int i = 0; i < n; ++i)
        menu->AddItem(("Item " + std::to_string(i)).c_str());
    if (withSubmenu)
        menu->AddItem("More", NumberedMenu(n));
    return menu;
}

// The editor (616 x 352) holds the offscreen menus: 40 rows of 20 do not fit.
struct TallMenuFixture : ::testing::Test {
    TallMenuFixture() : items(NumberedMenu(40)) {
        h.g.CreatePopupMenu(*items, IRECT(7, 7, 31, 31),
                            [this](IPopupMenu* m) { chosen = m ? m->GetChosenItemIdx() : -2; });
    }
    // The number of the lowest item wholly in view.
    int LastInView() {
        int last = -1;
        IRECT row;
        // Bounds are refused for a row that is not in view, so the last row that succeeds is the
        // lowest visible one; -1 means that none was.
        for (int i = 0; i < items->NItems(); ++i)
            if (h.g.GetPopupItemBounds(0, i, row))
                last = i;
        return last;
    }
    Harness h;
    std::unique_ptr<IPopupMenu> items;
    // Stays -1 until the completion runs; -2 stands for a completion called with a null menu, and
    // other values are the chosen item's index.
    int chosen = -1;
};

TEST_F(TallMenuFixture, ALevelTallerThanItsAreaScrollsWithTheWheelToItsLastItem) {
    const IRECT box = h.g.GetPopupLevelBounds(0);
    EXPECT_EQ(box.T, 0.f); // the whole height of the area
    EXPECT_EQ(box.B, 352.f);
    const int shown = LastInView();
    ASSERT_GT(shown, 10);
    ASSERT_LT(shown, 39);
    h.g.OnMouseWheel(box.MW(), box.MH(), IMouseMod(), -1.f); // one notch: three rows
    EXPECT_EQ(LastInView(), shown + 3);
    IRECT row;
    EXPECT_FALSE(h.g.GetPopupItemBounds(0, 0, row));
    // Twenty notches of three rows ask for 60 rows, more than the menu has, so the scrolling has
    // to stop at the last item.
    for (int notch = 0; notch < 20; ++notch)
        h.g.OnMouseWheel(box.MW(), box.MH(), IMouseMod(), -1.f);
    EXPECT_EQ(LastInView(), 39);
    h.g.OnFrame();
    h.g.WritePNG(OutputPath("popup_menu_scrolled.png").c_str());
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, 39, row));
    EXPECT_LE(row.B, box.B - 12.f); // above the lower arrow
    h.Click(row.MW(), row.MH());
    EXPECT_EQ(chosen, 39);
}

TEST_F(TallMenuFixture, RestingOnAnArrowScrollsUntilThatEnd) {
    const IRECT box = h.g.GetPopupLevelBounds(0);
    // Five units inside the box's upper edge is on the arrow, which is 12 high.
    h.Click(box.MW(), box.T + 5.f); // a click on an arrow chooses nothing
    EXPECT_TRUE(h.g.IsPopupMenuOpen());
    h.Hover(box.MW(), box.B - 5.f, 150); // 2.5 s at 60 frames a second
    EXPECT_EQ(LastInView(), 39);
    h.Hover(box.MW(), box.T + 5.f, 150);
    IRECT row;
    EXPECT_TRUE(h.g.GetPopupItemBounds(0, 0, row));
    EXPECT_EQ(chosen, -1);
}

TEST(GraphicsContext, ASubmenuWithoutRoomOnTheRightOpensOnTheLeftOfItsParent) {
    Harness h;
    std::unique_ptr<IPopupMenu> items(NumberedMenu(3, true));
    h.g.CreatePopupMenu(*items, IRECT(560, 7, 600, 31), [](IPopupMenu*) {});
    const IRECT root = h.g.GetPopupLevelBounds(0);
    EXPECT_LE(root.R, 616.f); // moved left to stay in the area
    IRECT more;
    ASSERT_TRUE(h.g.GetPopupItemBounds(0, 3, more));
    h.g.OnMouseOver(more.MW(), more.MH(), IMouseMod());
    ASSERT_EQ(h.g.NPopupLevels(), 2);
    const IRECT sub = h.g.GetPopupLevelBounds(1);
    // The submenu overlaps its parent by 2 units, and its top lines up with the row that opened
    // it.
    EXPECT_NEAR(sub.R, root.L + 2.f, 0.01f);
    EXPECT_EQ(sub.T, more.T);
}

TEST(GraphicsContext, ResizeKeepsTheScaleWithinItsLimits) {
    Harness h;
    // The limits are given larger first on purpose: the cases below expect 0.5 to 3 in either
    // order.
    h.g.SetScaleConstraints(3.f, 0.5f);
    int listenedW = 0, listenedH = 0;
    h.g.SetResizeListener([&](int w, int hh) {
        listenedW = w;
        listenedH = hh;
    });
    // A scale outside the limits is clamped, not refused: asking for 5 gives 3, so 616 x 352
    // becomes 1848 x 1056. The listener is told this size in device pixels, not the unscaled one.
    const struct {
        float asked, got;
        int pw, ph;
    } cases[] = {{5.f, 3.f, 1848, 1056}, {0.1f, 0.5f, 308, 176}, {1.25f, 1.25f, 770, 440}};
    for (const auto& c : cases) {
        h.g.Resize(616, 352, c.asked);
        EXPECT_FLOAT_EQ(h.g.GetDrawScale(), c.got);
        EXPECT_EQ(cairo_image_surface_get_width(h.g.GetBackBuffer()), c.pw);
        EXPECT_EQ(cairo_image_surface_get_height(h.g.GetBackBuffer()), c.ph);
        EXPECT_EQ(listenedW, c.pw);
        EXPECT_EQ(listenedH, c.ph);
    }
}

TEST(GraphicsContext, ValuesFromAnotherThreadArriveAtTheNextFrame) {
    // The context works through this delegate, so the delegate is declared first and destroyed
    // last.
    FakeDelegate delegate;
    delegate.AddParam().InitEnum("Sync", 0, 2);
    IGraphics g(delegate, 616, 352);
    auto* bound = new IVParameterControlHiddenVx(0);
    g.AttachControl(bound);
    int countSeen = -1;
    std::thread other([&] {
        g.SetControlValueFromDelegate(0, 1.0);
        g.SetControlValueFromDelegate(7, 1.0); // no such parameter: dropped
        countSeen = g.NControls();
    });
    // Joining first makes countSeen safe to read, and shows that the value is still waiting
    // although the other thread has finished.
    other.join();
    EXPECT_EQ(countSeen, 1);
    EXPECT_DOUBLE_EQ(bound->GetValue(), 0.0);
    g.OnFrame();
    EXPECT_DOUBLE_EQ(bound->GetValue(), 1.0);
    g.SetControlValueFromDelegate(0, 0.0); // the editor's own thread: at once
    EXPECT_DOUBLE_EQ(bound->GetValue(), 0.0);
    // A value the editor's own thread sets is newer than one parked before it.
    std::thread([&] { g.SetControlValueFromDelegate(0, 1.0); }).join();
    // This has to discard the parked 1.0; otherwise the next frame would bring the older value
    // back.
    g.SetControlValueFromDelegate(0, 0.0);
    g.OnFrame();
    EXPECT_DOUBLE_EQ(bound->GetValue(), 0.0);
}

// cairo stops drawing for the rest of a frame at the first text that is not UTF-8; such a
// text (a preset name cut inside a character) is shown with its bytes as Windows-1252.
TEST(GraphicsContext, TextThatIsNotUtf8IsDrawnAndTheFrameGoesOn) {
    Harness h;
    const IText style = MakeEditorTextStyles().largeReadout;
    // 0xE9 is not followed by a continuation byte and 0xC3 ends the text, so neither is valid
    // UTF-8. In Windows-1252 they are two accented letters, and the width is compared below with
    // the same letters written as proper UTF-8.
    h.Attach(new IVTextControlVx(IRECT(0, 0, 200, 40), style, "Caf\xE9\xC3"));
    h.Attach(new IBBitmapControlVx(0, 50, h.g.LoadBitmap("value.png", 1)));
    h.g.DrawDirty();
    const auto drawnPixels = [&h](int x0, int y0, int x1, int y1) {
        int drawn = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                drawn += h.Pixel(x, y) != 0xFF000000u;
        return drawn;
    };
    EXPECT_GT(drawnPixels(0, 0, 200, 40), 0);
    // The bitmap was attached after the text, so its pixels prove that drawing went on past the
    // bad bytes.
    EXPECT_GT(drawnPixels(0, 50, 80, 68), 0);
    EXPECT_EQ(h.g.MeasureText(style, "Caf\xE9\xC3").R,
              h.g.MeasureText(style, "Caf\xC3\xA9\xC3\x83").R);
}

TEST(GraphicsContext, MissingResourcesGiveInvalidBitmapsAndFonts) {
    Harness h;
    EXPECT_FALSE(h.g.LoadBitmap("nothere.png", 2).IsValid());
    EXPECT_FALSE(h.g.LoadFont("Nothing", "nothere.ttf"));
    // The same bitmap loads in other tests; without a platform instance the lookup fails and gives
    // an invalid bitmap.
    h.g.SetPlatformInstance(nullptr);
    EXPECT_FALSE(h.g.LoadBitmap("offon.png", 2).IsValid());
}

// One run of a fake dialog program. The file handed to the callback can differ from the printed
// path, since saving appends an extension that was not typed.
struct DialogCase {
    const char* tool;
    const char* printed; // what the dialog program prints
    EFileAction action;
    const char* file;
    const char* args; // the arguments it was given, one per line
};

class FileDialogTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(FileDialogTest, RunsTheToolWithAnArgumentVectorAndReturnsThePath) {
    const DialogCase& c = GetParam();
    FakeTools tools;
    tools.Add(c.tool, c.printed);
    tools.UseOnly();
    Harness h;
    std::vector<std::string> answers;
    // The printed path contains blanks, a semicolon and "$(x)" and must come back unchanged. The
    // folder is given without a final slash, but the program receives it with one.
    EXPECT_TRUE(h.g.PromptForFile(c.action, "/home/u/Nivolux5nogpu", "nxp",
                                  [&](const std::string& path) { answers.push_back(path); }));
    ASSERT_TRUE(h.AwaitFileDialog());
    EXPECT_EQ(answers, std::vector<std::string>{c.file});
    EXPECT_EQ(tools.Args(c.tool), c.args);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, FileDialogTest,
    ::testing::Values(
        DialogCase{"zenity", "/tmp/my presets/a;b $(x).nxp", EFileAction::Open,
                   "/tmp/my presets/a;b $(x).nxp",
                   "--file-selection\n--filename=/home/u/Nivolux5nogpu/\n--file-filter=*.nxp\n"},
        // Saving adds the extension; kdialog serves when zenity is missing.
        DialogCase{"kdialog", "/tmp/new preset", EFileAction::Save, "/tmp/new preset.nxp",
                   "--getsavefilename\n/home/u/Nivolux5nogpu/\n*.nxp\n"}));

TEST(FileDialog, CancelledOrMissingDialogAnswersAnEmptyPath) {
    FakeTools tools;
    tools.UseOnly();
    Harness h;
    std::vector<std::string> answers;
    const auto answer = [&](const std::string& path) { answers.push_back(path); };
    // Without a dialog program the answer comes at once.
    EXPECT_TRUE(h.g.PromptForFile(EFileAction::Open, "/data", "nxp", answer));
    EXPECT_EQ(answers, std::vector<std::string>{""});
    // A cancelled dialog exits with 1 and may still print something.
    tools.Add("zenity", "/tmp/half.nxp", 0.0, 1);
    // The fake prints a path but ends with exit code 1, so the exit code decides and the printed
    // text is ignored. Starting the dialog still counts as success; the empty answer is what tells
    // the caller.
    EXPECT_TRUE(h.g.PromptForFile(EFileAction::Open, "/data", "nxp", answer));
    ASSERT_TRUE(h.AwaitFileDialog());
    EXPECT_EQ(answers, (std::vector<std::string>{"", ""}));
}

// The dialog is open for a while, as on a screen: the caller goes on, a second dialog is
// refused, and closing the editor ends the dialog with everything it started and reaps it.
TEST(FileDialog, OpenDialogHoldsNothingUpAndEndsWithTheEditor) {
    FakeTools tools;
    tools.Add("zenity", "/tmp/late.nxp", 30.0);
    tools.UseOnly();
    std::vector<std::string> answers;
    int dialogPid = 0, sleepPid = 0;
    {
        // The inner block ends the editor before the process checks, while tools and answers live
        // on so that they can still be read.
        Harness h;
        std::vector<int> fds;
        h.g.SetFileDialogListener([&](int fd) { fds.push_back(fd); });
        EXPECT_TRUE(h.g.PromptForFile(EFileAction::Open, "/data", "nxp",
                                      [&](const std::string& path) { answers.push_back(path); }));
        EXPECT_TRUE(h.g.IsFileDialogOpen());
        ASSERT_EQ(fds.size(), 1u);
        EXPECT_GE(fds[0], 0);
        EXPECT_EQ(h.g.GetFileDialogFd(), fds[0]);
        EXPECT_FALSE(h.g.PromptForFile(EFileAction::Save, "/data", "nxp", nullptr));
        dialogPid = tools.Pid("zenity");
        // A process the fake dialog starts itself. Ending the dialog alone would leave this one
        // running.
        sleepPid = tools.Pid("zenity.sleep");
        ASSERT_GT(dialogPid, 0);
        ASSERT_GT(sleepPid, 0);
        h.g.PollChildren();
        EXPECT_TRUE(h.g.IsFileDialogOpen());
        EXPECT_EQ(tools.Runs("zenity"), 1);
        // The editor closes with the dialog open.
        h.g.RemoveAllControls();
        EXPECT_FALSE(h.g.IsFileDialogOpen());
        // The listener hears the descriptor when the dialog opens and -1 when it has gone, so that
        // a caller can stop watching it.
        EXPECT_EQ(fds.back(), -1);
    }
    EXPECT_TRUE(answers.empty());
    // Reaped: no process and no zombie of ours is left; its sleep has ended too (an orphan that
    // ended waits for the system to reap it).
    EXPECT_EQ(ProcessState(dialogPid), 0);
    // With errno cleared, -1 together with ECHILD can come only from this waitpid call and means
    // that the child has already been collected.
    errno = 0;
    EXPECT_EQ(waitpid(dialogPid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    for (int waited = 0;
         waited < 5000 && ProcessState(sleepPid) != 0 && ProcessState(sleepPid) != 'Z';
         waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const char sleepState = ProcessState(sleepPid);
    EXPECT_TRUE(sleepState == 0 || sleepState == 'Z') << sleepState;
}

TEST(OpenURL, PassesTheAddressAsOneArgumentToXdgOpenWhenConnected) {
    FakeTools tools;
    tools.Add("xdg-open", "");
    tools.UseOnly();
    Harness h;
    const bool connected = HasNetworkConnection();
    // OpenURL has to agree with the connection check, so the test holds on machines with and
    // without a network. The quote, blank and ampersand must arrive in one piece, as the single
    // recorded line shows.
    EXPECT_EQ(h.g.OpenURL("https://www.velmorra.com/a b?x=1&y=';ls'"), connected);
    if (!connected)
        GTEST_SKIP() << "no network interface: opening is refused, as it must be";
    EXPECT_EQ(tools.Args("xdg-open", 3000), "https://www.velmorra.com/a b?x=1&y=';ls'\n");
}

TEST(OpenURL, WithoutXdgOpenReportsFailure) {
    FakeTools tools;
    tools.UseOnly();
    Harness h;
    EXPECT_FALSE(h.g.OpenURL("https://www.velmorra.com"));
}

} // namespace
