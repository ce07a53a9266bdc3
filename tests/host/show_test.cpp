// End to end: `nivolux show` opens the plug-in's editor in a window on a private Xvfb server
// while a file plays; xdotool clicks and drags in it as a user would. What the controls show
// is read from the controls themselves (the hidden --dump-controls option), never from
// pixels; pixels are only waited for, to know that a click has been drawn. Skipped without
// Xvfb or xdotool.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfb.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Xlib keeps per-connection data that it never frees, for the plug-in's and the host's
// connections inside nivolux alike.
constexpr const char* kLeakSuppressions = "leak:libX11.so\nleak:libxcb.so\nleak:libXau.so\n";

struct Control {
    bool shown = false;
    double value = 0.0;
    std::string text;
};

// The --dump-controls lines: index, shown, value, text.
std::map<int, Control> ParseDump(const std::string& dump) {
    std::map<int, Control> controls;
    std::istringstream in(dump);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string idx, shown, value, text;
        if (!std::getline(fields, idx, '\t') || !std::getline(fields, shown, '\t') ||
            !std::getline(fields, value, '\t'))
            continue;
        std::getline(fields, text);
        controls[std::stoi(idx)] = {shown == "1", std::stod(value), text};
    }
    return controls;
}

// The number after "NAME": in nivolux's JSON output.
double JsonNumber(const std::string& json, const std::string& name) {
    const std::string key = "\"" + name + "\": ";
    const size_t at = json.find(key);
    EXPECT_NE(at, std::string::npos) << name;
    return at == std::string::npos ? NAN : std::strtod(json.c_str() + at + key.size(), nullptr);
}

bool WaitFor(const std::function<bool()>& done, double seconds = 20.0) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

class ShowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v xdotool >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xdotool is not installed";
        if (!mServer.Start())
            GTEST_SKIP() << "Xvfb is not installed or did not start";
        std::string name = "nivolux-show-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised tests: "Name/0"
        mDir = fs::temp_directory_path() / name;
        fs::remove_all(mDir);
        fs::create_directories(mDir / "data");
        std::ofstream(Path("lsan.supp")) << kLeakSuppressions;
        mX = XOpenDisplay(mServer.Display().c_str());
        ASSERT_NE(mX, nullptr);
    }
    void TearDown() override {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mX)
            XCloseDisplay(mX);
        if (!mDir.empty())
            fs::remove_all(mDir);
    }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // Starts nivolux with the arguments on the private display, in the private data folder;
    // standard output and error go to files.
    void Start(const std::vector<std::string>& args, bool withDisplay = true) {
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL); // never outlives a test that is killed
            setenv("XDG_DATA_HOME", Path("data").c_str(), 1);
            setenv("HOME", Path("data").c_str(), 1);
            setenv("LSAN_OPTIONS", ("suppressions=" + Path("lsan.supp")).c_str(), 1);
            if (withDisplay)
                setenv("DISPLAY", mServer.Display().c_str(), 1);
            else
                unsetenv("DISPLAY");
            const int out = open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(NIVOLUX_EXE)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(NIVOLUX_EXE, argv.data());
            _exit(127);
        }
        ASSERT_GT(mPid, 0);
    }

    // Waits for nivolux to end; its exit code, -1 when it did not end in time.
    int Wait(double seconds = 120.0) {
        int status = 0;
        const bool ended =
            WaitFor([&] { return waitpid(mPid, &status, WNOHANG) == mPid; }, seconds);
        if (!ended)
            return -1;
        mPid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // nivolux's own top-level window, found by its title.
    Window FindWindow() {
        Window found = 0;
        WaitFor([&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned n = 0;
            XQueryTree(mX, DefaultRootWindow(mX), &root, &parent, &children, &n);
            for (unsigned i = 0; i < n && !found; ++i) {
                char* name = nullptr;
                if (XFetchName(mX, children[i], &name) && name) {
                    if (std::string(name) == "Nivolux5nogpu")
                        found = children[i];
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
            return found != 0;
        });
        return found;
    }

    // The brightness (0 to 255) of a pixel as the window shows it, its editor included.
    int Brightness(Window w, int x, int y) {
        XImage* image = XGetImage(mX, w, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    }

    XWindowAttributes Attributes(Window w) {
        XWindowAttributes a{};
        XGetWindowAttributes(mX, w, &a);
        return a;
    }

    void Xdotool(const std::vector<std::string>& args) {
        std::string cmd = "DISPLAY=" + mServer.Display() + " timeout 20 xdotool";
        for (const auto& a : args)
            cmd += " " + a;
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    void Click(Window w, int x, int y) {
        Xdotool({"mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(y),
                 "click", "1"});
    }

    // Closes the window as a window manager does: WM_DELETE_WINDOW.
    void CloseWindow(Window w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(mX, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(mX, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(mX, w, False, NoEventMask, &e);
        XFlush(mX);
    }

    // A window that shows the editor: the top bar has been drawn.
    Window WaitForEditor() {
        const Window w = FindWindow();
        EXPECT_NE(w, 0u);
        EXPECT_TRUE(WaitFor([&] { return Brightness(w, 300, 5) > 0; })) << "never drawn";
        return w;
    }

    testsupport::Xvfb mServer;
    fs::path mDir;
    Display* mX = nullptr;
    pid_t mPid = -1;
};

const std::string kExample = NIVOLUX_SOURCE_DIR "/examples/tone-1k-23dbfs.flac";

// The read-outs of each type, by control index, and the output parameter that carries the same
// value; conditional ones may show "---" while the engine holds no result of that kind.
struct Readout {
    int control;
    const char* output;
    double limit;
    int decimals;
    bool conditional;
};

struct TypeReadouts {
    const char* type;
    std::vector<Readout> readouts;
};

const TypeReadouts kTypes[] = {
    {"rms",
     {{50, "OUT:RMS IL", -143, 1, false},
      {53, "OUT:RMS ML", -143, 1, false},
      {55, "OUT:RMS ML Max", -143, 1, false},
      {58, "OUT:RMS Peak Max", -143, 1, false},
      {61, "OUT:RMS TP Max", -143, 1, false},
      {64, "OUT:RMS Crest", -143, 1, false}}},
    {"ebu",
     {{72, "OUT:EBU IL", -70, 1, true},
      {75, "OUT:EBU SL", -70, 1, false},
      {77, "OUT:EBU SL Max", -70, 1, false},
      {80, "OUT:EBU ML", -70, 1, false},
      {82, "OUT:EBU ML Max", -70, 1, false},
      {85, "OUT:EBU TP Max", -143, 1, false},
      {88, "OUT:EBU LRA", 0, 1, true}}},
    {"dial",
     {{98, "OUT:DIAL IL", -70, 1, true},
      {101, "OUT:DIAL SL", -70, 1, false},
      {103, "OUT:DIAL SL Max", -70, 1, false},
      {106, "OUT:DIAL LRA", 0, 1, true},
      {108, "OUT:DIAL Percentage", 0, 0, true},
      {110, "OUT:DIAL TP Max", -143, 1, false},
      {113, "OUT:DIAL LRAD", 0, 1, true}}},
};

std::string ExpectedText(double value, double limit, int decimals) {
    if (value < limit)
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

struct ReadoutCase {
    int type; // into kTypes
    int scalePercent;
};

class ShowReadoutTest : public ShowTest, public ::testing::WithParamInterface<ReadoutCase> {};

TEST_P(ShowReadoutTest, ReadoutsAfterTheFileAgreeWithMeasure) {
    const TypeReadouts& t = kTypes[GetParam().type];
    const int percent = GetParam().scalePercent;
    if (percent != 100) {
        // The scale is the editor's own setting: it comes with the default preset.
        const std::string preset = Path("data") + "/Nivolux5nogpu/VST3/default.nxp";
        Start({"measure", kExample, "--set", "GUI Scale=" + std::to_string(percent / 100.0),
               "--save-preset", preset});
        ASSERT_EQ(Wait(), 0) << Read("err.txt");
    }
    const std::string shot = std::string(NIVOLUX_TEST_OUTPUT_DIR) + "/show_" + t.type + "_" +
                             std::to_string(percent) + ".png";
    Start({"show", kExample, "--set",
           std::string("Type=") + (t.type[0] == 'r'   ? "RMS"
                                   : t.type[0] == 'e' ? "EBU"
                                                      : "DIAL"),
           "--exit-at-end", "--dump-controls", "--screenshot", shot});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const auto controls = ParseDump(Read("out.txt"));
    ASSERT_EQ(controls.size(), 151u);
    EXPECT_NEAR(controls.at(0).value, (percent / 100.0 - 0.5) / 2.5, 1e-6); // "GUI Scale"
    EXPECT_TRUE(fs::exists(shot));

    Start({"measure", kExample, "--type", t.type, "--json"});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const std::string json = Read("out.txt");
    for (const Readout& r : t.readouts) {
        const Control& c = controls.at(r.control);
        EXPECT_TRUE(c.shown) << r.output;
        if (r.conditional && c.text == "---")
            continue;
        EXPECT_EQ(c.text, ExpectedText(JsonNumber(json, r.output), r.limit, r.decimals))
            << r.output;
    }
}

INSTANTIATE_TEST_SUITE_P(TypesAndScales, ShowReadoutTest,
                         ::testing::Values(ReadoutCase{0, 100}, ReadoutCase{1, 100},
                                           ReadoutCase{2, 100}, ReadoutCase{0, 200},
                                           ReadoutCase{1, 200}, ReadoutCase{2, 200}),
                         [](const ::testing::TestParamInfo<ReadoutCase>& info) {
                             return std::string(kTypes[info.param.type].type) + "_" +
                                    std::to_string(info.param.scalePercent);
                         });

// Indices of the controls that each type alone shows (its background and its own controls);
// the strips' bars and lights are shared by RMS and EBU.
std::vector<int> OwnControls(int type) {
    std::vector<int> own;
    const int background[] = {26, 28, 29}, first[] = {40, 66, 90}, last[] = {65, 89, 114};
    own.push_back(background[type]);
    for (int i = first[type]; i <= last[type]; ++i)
        own.push_back(i);
    return own;
}

struct SwitchCase {
    const char* from;
    int item; // the popup's row: 0 RMS, 1 EBU, 2 DIAL
};

class ShowTypeSwitchTest : public ShowTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(ShowTypeSwitchTest, TypePopupSwitchesAndOnlyTheActiveGroupShows) {
    Start({"show", kExample, "--set", std::string("Type=") + GetParam().from, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    // The type button opens its popup below itself: rows of 20 units from y = 89.
    const int menuX = 30, rowY = 99 + 20 * GetParam().item;
    Click(w, 29, 78);
    ASSERT_TRUE(WaitFor([&] { return Brightness(w, menuX, rowY) > 200; })) << "no popup";
    Click(w, menuX + 10, rowY);
    ASSERT_TRUE(WaitFor([&] { return Brightness(w, menuX, rowY) < 200; })) << "popup stays";
    // The click's redraw has arrived at the server; its effect on the controls is older.
    CloseWindow(w);
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const auto controls = ParseDump(Read("out.txt"));
    ASSERT_EQ(controls.size(), 151u);
    const int type = GetParam().item;
    EXPECT_DOUBLE_EQ(controls.at(36).value, type / 2.0);
    for (int other = 0; other < 3; ++other)
        for (int i : OwnControls(other))
            EXPECT_EQ(controls.at(i).shown, other == type) << "control " << i;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(controls.at(118 + 6 * k).shown, type != 2) << k; // "meter0.png" bars
        EXPECT_EQ(controls.at(119 + 6 * k).shown, type == 2) << k; // "meter1.png" bars
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, ShowTypeSwitchTest,
                         ::testing::Values(SwitchCase{"RMS", 1}, SwitchCase{"EBU", 2},
                                           SwitchCase{"DIAL", 0}),
                         [](const ::testing::TestParamInfo<SwitchCase>& info) {
                             return std::string(info.param.from) + "_to_" +
                                    kTypes[info.param.item].type;
                         });

TEST_F(ShowTest, CornerDragScalesTheWindowAndTheGUIScale) {
    Start({"show", kExample, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    EXPECT_EQ(Attributes(w).width, 616);
    EXPECT_EQ(Attributes(w).height, 352);
    // A quarter of the editor's width to the right: 125 %.
    Xdotool({"mousemove", "--window", std::to_string(w), "608", "344", "mousedown", "1",
             "mousemove", "--window", std::to_string(w), "700", "380", "mousemove", "--window",
             std::to_string(w), "762", "400", "mouseup", "1"});
    ASSERT_TRUE(WaitFor([&] { return Attributes(w).width == 770; })) << Attributes(w).width;
    EXPECT_EQ(Attributes(w).height, 440);
    CloseWindow(w);
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const auto controls = ParseDump(Read("out.txt"));
    ASSERT_FALSE(controls.empty());
    EXPECT_NEAR(controls.at(0).value, (1.25 - 0.5) / 2.5, 1e-6); // "GUI Scale" is 1.25
}

TEST_F(ShowTest, EditorClosesAndReopensTenTimesWhileTheAudioRuns) {
    Start({"show", kExample, "--exit-at-end", "--reopen", "10", "--dump-controls"});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    EXPECT_EQ(ParseDump(Read("out.txt")).size(), 151u);
}

TEST_F(ShowTest, WithoutADisplayItFailsWithOneLine) {
    Start({"show", kExample}, false);
    EXPECT_EQ(Wait(), 2);
    const std::string err = Read("err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("display"), std::string::npos) << err;
}

} // namespace
