// The X connection whose errors never end the process, on a private Xvfb server: its own
// errors and its loss are recorded on it; every other connection's go to the handlers that
// were installed before, which are put back when the last connection of ours closes. Skipped
// when Xvfb is not installed.
#include <gtest/gtest.h>

#include <cstdlib>

#include "framework/graphics/x11_connection.h"
#include "support/xlib_suppressions.h"
#include "support/xvfb.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>

namespace {

using iplug::igraphics::X11Connection;

// What reached the handlers that the test installed.
int gErrors = 0;
int gLosses = 0;
Display* gLastErrorDisplay = nullptr;

int CountError(Display* d, XErrorEvent*) {
    ++gErrors;
    gLastErrorDisplay = d;
    return 0;
}
int CountLoss(Display*) {
    ++gLosses;
    return 0;
}
void DoNotExit(Display*, void*) {}

// The handler installed now (Xlib can only swap them).
XErrorHandler InstalledErrorHandler() {
    const XErrorHandler h = XSetErrorHandler(nullptr);
    XSetErrorHandler(h);
    return h;
}
XIOErrorHandler InstalledIOErrorHandler() {
    const XIOErrorHandler h = XSetIOErrorHandler(nullptr);
    XSetIOErrorHandler(h);
    return h;
}

// A request that fails: mapping a window that does not exist.
void FailARequest(Display* d) {
    XMapWindow(d, 0x7FFFFFF);
    XSync(d, False);
}

Window MappedWindow(Display* d) {
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    return w;
}

class X11ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!mServer.Start())
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        setenv("DISPLAY", mServer.Display().c_str(), 1);
        gErrors = gLosses = 0;
        gLastErrorDisplay = nullptr;
        XSetErrorHandler(CountError);
        XSetIOErrorHandler(CountLoss);
        mOther = XOpenDisplay(nullptr);
        ASSERT_NE(mOther, nullptr);
        XSetIOErrorExitHandler(mOther, DoNotExit, nullptr);
    }
    void TearDown() override {
        if (mOther != nullptr)
            XCloseDisplay(mOther);
    }

    testsupport::Xvfb mServer;
    Display* mOther = nullptr; // a connection that is not ours, as a host's
};

TEST_F(X11ConnectionTest, OwnErrorsAreRecordedOthersGoToTheHandlerBeforeWhichComesBack) {
    X11Connection ours;
    ASSERT_TRUE(ours.Open());
    EXPECT_NE(InstalledErrorHandler(), &CountError);
    EXPECT_FALSE(ours.Failed());

    FailARequest(ours.Get());
    EXPECT_TRUE(ours.Failed());
    EXPECT_FALSE(ours.Lost());
    EXPECT_EQ(ours.FirstErrorCode(), BadWindow);
    EXPECT_EQ(gErrors, 0);

    FailARequest(mOther);
    EXPECT_EQ(gErrors, 1);
    EXPECT_EQ(gLastErrorDisplay, mOther);

    // A second connection of ours keeps the handlers in place until the last one closes.
    X11Connection second;
    ASSERT_TRUE(second.Open());
    EXPECT_FALSE(second.Failed());
    ours.Close();
    EXPECT_NE(InstalledErrorHandler(), &CountError);
    second.Close();
    EXPECT_EQ(InstalledErrorHandler(), &CountError);
    EXPECT_EQ(InstalledIOErrorHandler(), &CountLoss);
    EXPECT_EQ(gErrors, 1);
}

TEST_F(X11ConnectionTest, KilledConnectionIsLostWithoutEndingTheProcess) {
    X11Connection ours;
    ASSERT_TRUE(ours.Open());
    const Window w = MappedWindow(ours.Get());
    XKillClient(mOther, w);
    XSync(mOther, False);
    EXPECT_EQ(XPending(ours.Get()), 0);
    EXPECT_TRUE(ours.Lost());
    EXPECT_TRUE(ours.Failed());
    EXPECT_EQ(gLosses, 0);
    // Calls on the dead connection return at once.
    XMapWindow(ours.Get(), w);
    XSync(ours.Get(), False);
    EXPECT_EQ(XPending(ours.Get()), 0);

    // The loss of another connection goes to the handler installed before.
    Display* host = XOpenDisplay(nullptr);
    ASSERT_NE(host, nullptr);
    XSetIOErrorExitHandler(host, DoNotExit, nullptr);
    XKillClient(mOther, MappedWindow(host));
    XSync(mOther, False);
    XSync(host, False);
    EXPECT_EQ(gLosses, 1);
    XCloseDisplay(host);

    ours.Close();
    EXPECT_EQ(InstalledIOErrorHandler(), &CountLoss);
    X11Connection again;
    ASSERT_TRUE(again.Open());
    EXPECT_FALSE(again.Failed());
}

// Runs last: our handlers stay under the other one for the rest of the process.
TEST_F(X11ConnectionTest, HandlerInstalledOverOursStaysAndStillReachesOurs) {
    static XErrorHandler below = nullptr;
    const auto over = [](Display* d, XErrorEvent* e) { return below(d, e); };
    X11Connection ours;
    ASSERT_TRUE(ours.Open());
    below = XSetErrorHandler(over);
    ours.Close();
    EXPECT_EQ(InstalledErrorHandler(), +over);

    // Ours is not installed again over it, and is still reached through it.
    X11Connection again;
    ASSERT_TRUE(again.Open());
    EXPECT_EQ(InstalledErrorHandler(), +over);
    FailARequest(again.Get());
    EXPECT_TRUE(again.Failed());
    FailARequest(mOther);
    EXPECT_EQ(gErrors, 1);
}

} // namespace
