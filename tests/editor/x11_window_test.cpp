// Opens the editor's X11 child window inside a parent window on a private Xvfb server, draws,
// takes clicks sent by xdotool and closes; shows popup menus in windows of their own, which
// hold the pointer and the keyboard until every way of closing them gives both back. Skipped
// when Xvfb or xdotool is not installed.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "editor/ib_bitmap_control_vx.h"
#include "editor/ib_switch_control_vx.h"
#include "editor/iv_parameter_control_vx.h"
#include "editor_harness.h"
#include "framework/child_process.h"
#include "framework/graphics/desktop_tools.h"
#include "framework/graphics/igraphics_win.h"
#include "support/x11_menus.h"
#include "support/xlib_suppressions.h"
#include "support/xvfb.h"

using namespace testeditor;

namespace {

// Calls OnTimer about every 5 ms, which is where the editor handles its window events and draws,
// and tests the condition after each call. Returns false once the time is up, so callers must
// check the result.
template <class Pred> bool PumpUntil(IGraphicsWin& g, Pred done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        g.OnTimer();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// Keeps handling events for a while (lets input that has no visible effect arrive).
void Settle(IGraphicsWin& g, int ms) {
    // The condition is never true, so this runs for the full time and its false result means
    // nothing.
    PumpUntil(
        g, [] { return false; }, ms);
}

// Reads one pixel back from the server as a 1 by 1 image. A failed read gives 0, the same as
// black, so a caller waiting for a nonzero pixel simply tries again. The mask keeps the 24 colour
// bits, since the bits above them carry no colour.
unsigned long WindowPixel(::Display* d, Window w, int x, int y) {
    XImage* image = XGetImage(d, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel & 0xFFFFFF;
}

TEST(X11Window, OpensInsideTheParentDrawsTakesClicksAndCloses) {
    if (FindProgram("xdotool").empty())
        GTEST_SKIP() << "xdotool is not installed";
    testsupport::Xvfb server;
    if (!server.Start())
        GTEST_SKIP() << "Xvfb is not installed or did not start";
    // The editor and the xdotool processes started below find the private server through this
    // variable.
    setenv("DISPLAY", server.Display().c_str(), 1);

    ::Display* host = XOpenDisplay(server.Display().c_str());
    ASSERT_NE(host, nullptr);
    const Window parent =
        XCreateSimpleWindow(host, DefaultRootWindow(host), 0, 0, 700, 400, 0, 0, 0);
    XMapWindow(host, parent);
    // The editor uses a connection of its own, and requests on two connections have no common
    // order. The parent must exist on the server before its id is handed over.
    XSync(host, False);

    FakeDelegate delegate;
    delegate.AddParam().InitEnum("Sync", 0, 2);
    delegate.AddParam().InitDouble("RMS Gain", 0.0, -60.0, 60.0, 0.1, "dB");
    {
        // At scale 1 editor units equal window pixels, so the control positions below serve
        // directly as xdotool coordinates. The block ends the editor's life before the host's
        // connection closes, and the delegate declared outside it outlives the editor.
        IGraphicsWin g(delegate, 616, 352, 60, 1.f);
        g.SetPlatformInstance(&NivoluxResources());
        for (const EditorFontSpec& f : kEditorFonts)
            g.LoadFont(f.fontName, f.fileName);
        g.EnableMouseOver(true);
        g.AttachControl(new IBBitmapControlVx(0, 0, g.LoadBitmap("background0.png", 1)));
        auto* sw = new IBSwitchControlVx(53, 69, 0, g.LoadBitmap("offon.png", 2));
        g.AttachControl(sw);
        g.AttachControl(new IVParameterControlVx(IRECT::MakeXYWH(185, 69, 80, 18), 1,
                                                 MakeEditorTextStyles().valueBox, 16.0));
        g.SetControlValueFromDelegate(1, delegate.GetParam(1)->GetNormalized()); // shows "0.0 dB"

        // The parent is an X window id carried in a pointer-sized argument, not an address.
        ASSERT_TRUE(g.OpenWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent))));
        const Window child = g.GetWindowId();
        ASSERT_NE(child, 0u);
        EXPECT_GE(g.GetConnectionFd(), 0);

        // The child sits inside the parent with the editor's size.
        Window root = 0, parentOfChild = 0, *children = nullptr;
        unsigned nChildren = 0;
        XQueryTree(host, child, &root, &parentOfChild, &children, &nChildren);
        // Xlib allocates the list even though only the parent is wanted here, and leaves it null
        // when there are no children.
        if (children)
            XFree(children);
        EXPECT_EQ(parentOfChild, parent);
        XWindowAttributes attributes;
        ASSERT_TRUE(XGetWindowAttributes(host, child, &attributes));
        EXPECT_EQ(attributes.width, 616);
        EXPECT_EQ(attributes.height, 352);
        XClassHint hint{};
        ASSERT_TRUE(XGetClassHint(host, child, &hint));
        EXPECT_STREQ(hint.res_class, "IPlugWndClass");
        XFree(hint.res_name);
        XFree(hint.res_class);

        // Drawn: the window shows the back buffer (the switch's "OFF" frame at first).
        // The editor draws on its own connection, so the server may show it a moment later.
        const auto pixelAt = [&](int x, int y) {
            XSync(host, False);
            return WindowPixel(host, child, x, y);
        };
        // Two waits are needed: first until the editor has nothing left to draw, then until the
        // server shows it. Only then is the pixel taken below a valid picture of the "OFF" frame.
        ASSERT_TRUE(PumpUntil(g, [&] { return !g.IsDirty(); }));
        EXPECT_TRUE(PumpUntil(g, [&] { return pixelAt(300, 5) != 0u; }))
            << "the background's top bar, not black";
        const unsigned long offPixel = pixelAt(56, 71);

        const std::string id = std::to_string(child);
        // The point 60, 78 lies inside the switch, whose corner is at 53, 69. The pointer stays
        // there, so the second click needs no move.
        const auto click = iplug::os::RunAndCapture(
            {"xdotool", "mousemove", "--window", id, "60", "78", "click", "1"});
        ASSERT_TRUE(click.started);
        ASSERT_TRUE(PumpUntil(g, [&] { return !delegate.sent.empty(); }));
        EXPECT_DOUBLE_EQ(sw->GetValue(), 1.0);
        EXPECT_DOUBLE_EQ(delegate.GetParam(0)->Value(), 1.0);

        ASSERT_TRUE(PumpUntil(g, [&] { return !g.IsDirty(); }));
        EXPECT_TRUE(PumpUntil(g, [&] { return pixelAt(56, 71) != offPixel; }))
            << "the \"ON\" frame now";

        // A second click a moment later toggles back (not taken as a double click).
        std::this_thread::sleep_for(std::chrono::milliseconds(450));
        iplug::os::RunAndCapture({"xdotool", "click", "1"});
        ASSERT_TRUE(PumpUntil(g, [&] { return delegate.sent.size() == 2; }));
        EXPECT_DOUBLE_EQ(sw->GetValue(), 0.0);

        // A double click on the value box opens the text entry; typed keys reach it.
        iplug::os::RunAndCapture({"xdotool", "mousemove", "--window", id, "225", "78", "click",
                                  "--repeat", "2", "--delay", "60", "1"});
        ASSERT_TRUE(PumpUntil(g, [&] { return g.IsTextEntryOpen(); }));
        // Gives events left over from the double click time to arrive before the keys are sent.
        Settle(g, 100);
        // Three BackSpaces remove the "0.0" that the entry opens with, leaving just the typed
        // digits.
        iplug::os::RunAndCapture(
            {"xdotool", "key", "--window", id, "BackSpace", "BackSpace", "BackSpace", "1", "2"});
        Settle(g, 200);
        EXPECT_EQ(g.GetTextEntryText(), "12");
        iplug::os::RunAndCapture({"xdotool", "key", "--window", id, "Return"});
        ASSERT_TRUE(PumpUntil(g, [&] { return !g.IsTextEntryOpen(); })) << g.GetTextEntryText();
        EXPECT_DOUBLE_EQ(delegate.GetParam(1)->Value(), 12.0);

        // The wheel reaches the control under the pointer: one notch up is +0.01 of the range.
        iplug::os::RunAndCapture({"xdotool", "click", "4"});
        ASSERT_TRUE(PumpUntil(g, [&] { return delegate.GetParam(1)->Value() != 12.0; }));
        // The pointer still rests on the value box. One notch is 0.01 of the 120 dB range, so 12.0
        // becomes 13.2.
        EXPECT_NEAR(delegate.GetParam(1)->Value(), 13.2, 1e-9);

        g.CloseWindow();
        EXPECT_FALSE(g.IsWindowOpen());
        EXPECT_EQ(g.GetConnectionFd(), -1);
    }
    // The child is gone; the parent stays.
    XSync(host, False);
    Window root = 0, parentOfParent = 0, *children = nullptr;
    unsigned nChildren = 0;
    XQueryTree(host, parent, &root, &parentOfParent, &children, &nChildren);
    if (children)
        XFree(children);
    // Asked over the host's connection, so it is the server's own view that the editor left no
    // window behind.
    EXPECT_EQ(nChildren, 0u);
    XDestroyWindow(host, parent);
    XCloseDisplay(host);
}

// ----------------------------------------------------------------------------------------
// Popup menus

enum class MenuClose {
    kEscape,
    kClickOutsideTheEditor,
    kClickInTheEditor,
    kChoice,
    kEditorCloses,
    kOtherClientDestroysTheMenu,
    kHostUnmapsTheEditor,
};

// Opens the host side for each way of closing: a private server, a parent window and a menu of two
// items, the second with a submenu of 20 entries. GTEST_SKIP returns from SetUp early but TearDown
// still runs, so it has to cope with mX being null.
class MenuCloseTest : public ::testing::TestWithParam<MenuClose> {
protected:
    void SetUp() override {
        if (FindProgram("xdotool").empty())
            GTEST_SKIP() << "xdotool is not installed";
        if (!mServer.Start())
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", mServer.Display().c_str(), 1);
        mX = XOpenDisplay(mServer.Display().c_str());
        ASSERT_NE(mX, nullptr);
        // The tests look at windows that the editor may remove between two requests, and Xlib's
        // default error handler would end the process on such an error.
        testsupport::IgnoreErrorsOfTheTestConnection();
        // The host's window, away from the screen's corner.
        mParent = XCreateSimpleWindow(mX, DefaultRootWindow(mX), 100, 50, 700, 400, 0, 0, 0);
        XMapWindow(mX, mParent);
        XSync(mX, False);
        for (int i = 0; i < 20; ++i)
            mSubmenu->AddItem(("Entry " + std::to_string(i)).c_str());
        mMenu.AddItem("First");
        mMenu.AddItem("More", mSubmenu);
    }
    void TearDown() override {
        // The editor goes first, while its parent window, the server and the menu still exist.
        // Left to the members' destruction, mMenu would go before mUI, as it is declared after it,
        // although a menu can still be open at the end of a test.
        mUI.reset();
        if (mX)
            XCloseDisplay(mX);
    }

    testsupport::Xvfb mServer;
    ::Display* mX = nullptr;
    Window mParent = 0;
    FakeDelegate mDelegate;
    std::unique_ptr<IGraphicsWin> mUI;
    IPopupMenu mMenu;
    IPopupMenu* mSubmenu = new IPopupMenu("More"); // owned by its item
};

TEST_P(MenuCloseTest, EveryWayOfClosingAMenuGivesThePointerAndKeyboardBack) {
    // A scale other than 1 shows up any mix of editor units and screen pixels in the positions
    // checked below.
    mUI = std::make_unique<IGraphicsWin>(mDelegate, 616, 352, 60, 1.5f);
    mUI->SetPlatformInstance(&NivoluxResources());
    for (const EditorFontSpec& f : kEditorFonts)
        mUI->LoadFont(f.fontName, f.fileName);
    ASSERT_TRUE(mUI->OpenWindow(reinterpret_cast<void*>(static_cast<std::uintptr_t>(mParent))));
    // 100, 50 is the parent's place on the screen, and the editor sits in its corner; the driver
    // needs it to turn editor positions into screen positions.
    testsupport::MenuDriver driver{*mUI, 100, 50, [this] { mUI->OnTimer(); }};
    int completions = 0;
    IPopupMenu* chosen = nullptr;
    // Counting the calls, and not just noting one, lets the test tell a single completion from a
    // repeated one.
    mUI->CreatePopupMenu(mMenu, IRECT(300, 7, 340, 31), [&](IPopupMenu* m) {
        ++completions;
        chosen = m;
    });
    ASSERT_TRUE(driver.PumpUntil([&] { return !testsupport::MenuWindowsOnScreen(mX).empty(); }));
    // Item 1 of the 2 in the first menu is "More", which opens the submenu and completes nothing
    // yet.
    ASSERT_TRUE(driver.Choose(0, 1, 2, true));
    ASSERT_TRUE(driver.PumpUntil([&] { return testsupport::MenuWindowsOnScreen(mX).size() == 2; }));
    // The submenu opens beside its parent, at the parent's row, from the editor's place on
    // the screen; taller than the editor, it is never cut at the editor's edge.
    const auto windows = testsupport::MenuWindowsOnScreen(mX);
    IRECT row;
    ASSERT_TRUE(mUI->GetPopupItemBounds(0, 1, row));
    // The submenu overlaps its parent by 3 pixels; the tolerance of 1 allows for rounding after
    // scaling.
    EXPECT_NEAR(windows[1].x, windows[0].x + windows[0].w - 3, 1);
    EXPECT_NEAR(windows[1].y, 50 + row.T * 1.5f, 1);
    // 20 rows of 20 units and 4 more make 404 units, or 606 pixels at scale 1.5. The editor is
    // only 352 * 1.5 = 528 pixels high, so the submenu has to reach past its lower edge.
    EXPECT_EQ(windows[1].h, static_cast<int>(std::lround((4 + 20 * 20) * 1.5)));
    EXPECT_GT(windows[1].y + windows[1].h, 50 + 352 * 1.5);
    EXPECT_FALSE(testsupport::OthersCanGrab(mX)) << "the open menu holds the pointer";

    switch (GetParam()) {
    case MenuClose::kEscape:
        ASSERT_TRUE(testsupport::Xdotool({"key", "Escape"}));
        break;
    case MenuClose::kClickOutsideTheEditor:
        ASSERT_TRUE(
            testsupport::Xdotool({"mousemove", "1500", "900", "click", "--delay", "0", "1"}));
        break;
    case MenuClose::kClickInTheEditor:
        ASSERT_TRUE(driver.Click(100, 300));
        break;
    case MenuClose::kChoice:
        // Entry 19 is the last row, below the editor's lower edge on the screen, so choosing it
        // also proves that input out there reaches the menu.
        ASSERT_TRUE(driver.Choose(1, 19, 20));
        break;
    case MenuClose::kEditorCloses:
        // The driver goes on calling OnTimer after this, so a closed editor must accept that call.
        mUI->CloseWindow();
        break;
    case MenuClose::kOtherClientDestroysTheMenu:
        // Only the submenu's window is destroyed, yet the whole menu is expected to close. XSync
        // makes sure the server has carried out the request before the checks begin.
        XDestroyWindow(mX, windows[1].id);
        XSync(mX, False);
        break;
    case MenuClose::kHostUnmapsTheEditor:
        // The menus have windows of their own, so they do not vanish with the editor's; it has to
        // notice the unmapping and close them.
        XUnmapWindow(mX, mUI->GetWindowId());
        XSync(mX, False);
        break;
    }
    EXPECT_TRUE(driver.PumpUntil([&] { return completions == 1; }));
    EXPECT_FALSE(mUI->IsPopupMenuOpen());
    EXPECT_TRUE(testsupport::MenuWindowsOnScreen(mX).empty());
    EXPECT_TRUE(testsupport::OthersCanGrab(mX));
    if (GetParam() == MenuClose::kChoice) {
        // The callback receives the menu that holds the chosen item, not the one that was opened,
        // and the index counts within that submenu.
        EXPECT_EQ(chosen, mSubmenu);
        EXPECT_EQ(mSubmenu->GetChosenItemIdx(), 19);
    } else {
        // Every way of closing without a choice still completes, with null.
        EXPECT_EQ(chosen, nullptr);
    }
    if (GetParam() != MenuClose::kEditorCloses) {
        // The editor lives on and opens its menu again.
        EXPECT_TRUE(mUI->IsWindowOpen());
        // This menu is still open when the test body returns, so its callback must not capture
        // locals. One window is expected, as the submenu of the first round must not come back.
        mUI->CreatePopupMenu(mMenu, IRECT(300, 7, 340, 31), [](IPopupMenu*) {});
        EXPECT_TRUE(
            driver.PumpUntil([&] { return testsupport::MenuWindowsOnScreen(mX).size() == 1; }));
    }
}

std::string MenuCloseName(const ::testing::TestParamInfo<MenuClose>& info) {
    // Indexed by the enumerator's value, so the names must keep the order of MenuClose. GoogleTest
    // accepts just letters, digits and underscores here, and each name must be unique.
    const char* names[] = {
        "Escape",       "ClickOutsideTheEditor",      "ClickInTheEditor",   "Choice",
        "EditorCloses", "OtherClientDestroysTheMenu", "HostUnmapsTheEditor"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Ways, MenuCloseTest,
                         ::testing::Values(MenuClose::kEscape, MenuClose::kClickOutsideTheEditor,
                                           MenuClose::kClickInTheEditor, MenuClose::kChoice,
                                           MenuClose::kEditorCloses,
                                           MenuClose::kOtherClientDestroysTheMenu,
                                           MenuClose::kHostUnmapsTheEditor),
                         MenuCloseName);

} // namespace
