// End to end: `nivolux show` opens the plug-in's editor in a window on a private Xvfb server
// while a file plays; xdotool clicks and drags in it as a user would. What the controls show
// is read from the controls themselves (the hidden --dump-controls option), never from
// pixels; pixels are only waited for, to know that a click has been drawn. Skipped without
// Xvfb or xdotool.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/fake_tools.h"
#include "support/temp_folder.h"
#include "support/xlib_suppressions.h"
#include "support/xvfb.h"

// Last: Xlib's macros would clash with the names above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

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
        fs::create_directories(mDir / "data");
        // For the plug-in's and the host's connections inside nivolux alike.
        std::ofstream(Path("lsan.supp")) << testsupport::kXlibLeakSuppressions;
        std::ofstream(Path("tsan.supp")) << testsupport::kXlibLockSuppressions;
        mX = XOpenDisplay(mServer.Display().c_str());
        // A pixel read from a window that is not mapped yet is an X error, which by default
        // ends the process; the read then just fails, and the test waits on.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        ASSERT_NE(mX, nullptr);
    }
    void TearDown() override {
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mX)
            XCloseDisplay(mX);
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
            setenv("TSAN_OPTIONS", ("suppressions=" + Path("tsan.supp")).c_str(), 1);
            if (withDisplay)
                setenv("DISPLAY", mServer.Display().c_str(), 1);
            else
                unsetenv("DISPLAY");
            const int out = open(Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = open(Path("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, 1);
            dup2(err, 2);
            const rlimit size{mFileSizeLimit, mFileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &size);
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

    // The brightness (0 to 255) of a pixel of the window as the screen shows it: its editor,
    // and the popup menus, which are windows of their own over it. -1 while the pixel cannot
    // be read (the window is not mapped yet, or it is changing its size).
    int Brightness(Window w, int x, int y) {
        int rootX = 0, rootY = 0;
        Window child = 0;
        if (!XTranslateCoordinates(mX, w, DefaultRootWindow(mX), x, y, &rootX, &rootY, &child))
            return -1;
        XImage* image =
            XGetImage(mX, DefaultRootWindow(mX), rootX, rootY, 1, 1, AllPlanes, ZPixmap);
        if (!image)
            return -1;
        const unsigned long p = XGetPixel(image, 0, 0);
        XDestroyImage(image);
        return static_cast<int>(((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255)) / 3;
    }

    // The pixels of a rectangle as the window shows it; empty while they cannot be read.
    std::string Pixels(Window w, int x, int y, int width, int height) {
        XImage* image = XGetImage(mX, w, x, y, width, height, AllPlanes, ZPixmap);
        if (!image)
            return {};
        std::string pixels;
        for (int py = 0; py < height; ++py)
            for (int px = 0; px < width; ++px)
                pixels += std::to_string(XGetPixel(image, px, py)) + ",";
        XDestroyImage(image);
        return pixels;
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
    TempFolder mFolder{"nivolux-show"}; // removed with everything in it, also when a test fails
    fs::path mDir = mFolder.Path();
    Display* mX = nullptr;
    pid_t mPid = -1;
    rlim_t mFileSizeLimit = RLIM_INFINITY; // of the files nivolux writes, for a full disk
};

const std::string kExample = NIVOLUX_SOURCE_DIR "/examples/tone-1k-23dbfs.flac";

// A 16-bit WAV of the rate and channels with a 1 kHz sine of the peak (0 for silence) on each.
void WriteToneWav(const std::string& path, int rate, int channels, double seconds, double peak) {
    const auto frames = static_cast<uint32_t>(seconds * rate);
    const auto block = static_cast<uint32_t>(channels * 2);
    std::string out;
    const auto put = [&out](uint32_t v, int bytes) {
        for (int b = 0; b < bytes; ++b)
            out += static_cast<char>((v >> (8 * b)) & 0xFF);
    };
    out += "RIFF";
    put(36 + frames * block, 4);
    out += "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(static_cast<uint32_t>(channels), 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate) * block, 4);
    put(block, 2);
    put(16, 2);
    out += "data";
    put(frames * block, 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto v = static_cast<int16_t>(
            std::lround(peak * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
        for (int c = 0; c < channels; ++c)
            put(static_cast<uint16_t>(v), 2);
    }
    std::ofstream(path, std::ios::binary) << out;
}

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

// A file size limit stands in for a full disk: the writes past it fail as on a full disk.
TEST_F(ShowTest, AScreenshotIsWrittenWholeOrTheOldImageStays) {
    const std::string file = Path("short.wav");
    WriteToneWav(file, 48000, 2, 0.2, 0.0);
    std::ofstream(Path("shot.png")) << "old image\n";
    mFileSizeLimit = 4096; // less than the editor's image
    Start({"show", file, "--exit-at-end", "--screenshot", Path("shot.png")});
    EXPECT_EQ(Wait(), 2); // also under the leak checker, which would change the code
    const std::string err = Read("err.txt");
    EXPECT_EQ(err, "nivolux: cannot write '" + Path("shot.png") + "': File too large\n");
    EXPECT_EQ(Read("shot.png"), "old image\n");
    mFileSizeLimit = RLIM_INFINITY;
    Start({"show", file, "--exit-at-end", "--screenshot", Path("shot.png")});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    EXPECT_EQ(Read("shot.png").substr(0, 4), "\x89PNG");
    for (const auto& e : fs::directory_iterator(mDir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    // A folder that is missing is named before the file is played.
    Start({"show", file, "--exit-at-end", "--screenshot", Path("no/shot.png")});
    EXPECT_EQ(Wait(), 2);
    EXPECT_EQ(Read("err.txt"), "nivolux: cannot write '" + Path("no/shot.png") + "': the folder '" +
                                   Path("no") + "' does not exist\n");
}

// A host's change of "GUI Scale" or "Toggle Tooltips" does not reach the plug-in by design:
// show sets them in the editor, as the user would.
TEST_F(ShowTest, EditorSettingsOfTheCommandLineActAsTheUsersOwnChange) {
    const std::string file = Path("short.wav");
    WriteToneWav(file, 48000, 2, 0.2, 0.1);
    Start({"show", file, "--set", "GUI Scale=2", "--set", "Toggle Tooltips=off", "--exit-at-end",
           "--dump-controls", "--screenshot", Path("shot.png")});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const auto controls = ParseDump(Read("out.txt"));
    ASSERT_EQ(controls.size(), 151u);
    EXPECT_NEAR(controls.at(0).value, (2.0 - 0.5) / 2.5, 1e-6); // "GUI Scale"
    EXPECT_DOUBLE_EQ(controls.at(1).value, 0.0);                // "Toggle Tooltips"
    // The PNG's width, big-endian after its signature and header length: twice 616 pixels.
    const std::string png = Read("shot.png");
    ASSERT_GT(png.size(), 24u);
    const auto byte = [&](size_t i) { return static_cast<unsigned>(png[i] & 0xFF); };
    EXPECT_EQ(byte(16) << 24 | byte(17) << 16 | byte(18) << 8 | byte(19), 1232u);
}

// A six-channel file is measured as 5.1 in show as in measure, without a channel setting.
TEST_F(ShowTest, TheLayoutFollowsTheFileAsInMeasure) {
    const std::string file = Path("six.wav");
    WriteToneWav(file, 48000, 6, 1.0, 0.1);
    Start({"show", file, "--set", "Type=EBU", "--exit-at-end", "--dump-controls"});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const auto controls = ParseDump(Read("out.txt"));
    ASSERT_EQ(controls.size(), 151u);
    Start({"measure", file, "--type", "ebu", "--json"});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    const std::string json = Read("out.txt");
    ASSERT_NE(json.find("\"layout\": \"5.1\""), std::string::npos) << json;
    const Readout& integrated = kTypes[1].readouts[0];
    EXPECT_EQ(
        controls.at(integrated.control).text,
        ExpectedText(JsonNumber(json, integrated.output), integrated.limit, integrated.decimals));
}

TEST_F(ShowTest, WithoutADisplayItFailsWithOneLine) {
    Start({"show", kExample}, false);
    EXPECT_EQ(Wait(), 2);
    const std::string err = Read("err.txt");
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("display"), std::string::npos) << err;
}

// What another X client may do to the window of `show`. Its own window gone, show ends with
// one line and exit 2; the editor's window gone, the editor closes itself and show runs on
// until its window is closed.
struct WindowFaultCase {
    const char* name;
    bool toEditor; // the editor's window inside, else show's own window
    bool kill;     // kill the window's client (xdotool windowkill), else destroy the window
    const char* message;
};

void PrintTo(const WindowFaultCase& c, std::ostream* out) { *out << c.name; }

class ShowWindowFaultTest : public ShowTest,
                            public ::testing::WithParamInterface<WindowFaultCase> {};

TEST_P(ShowWindowFaultTest, AnotherClientTakingTheWindowEndsWithOneLineOrNothing) {
    const WindowFaultCase& c = GetParam();
    Start({"show", kExample});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    Window target = w;
    if (c.toEditor) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        XQueryTree(mX, w, &root, &parent, &children, &n);
        ASSERT_EQ(n, 1u);
        target = children[0];
        XFree(children);
    }
    if (c.kill) {
        Xdotool({"windowkill", std::to_string(target)});
    } else {
        XDestroyWindow(mX, target);
        XSync(mX, False);
    }
    if (c.toEditor) {
        EXPECT_EQ(Wait(1.0), -1) << "show ended: " << Read("err.txt");
        CloseWindow(w);
        EXPECT_EQ(Wait(), 0);
        EXPECT_EQ(Read("err.txt"), "");
    } else {
        EXPECT_EQ(Wait(), 2);
        EXPECT_EQ(Read("err.txt"), std::string("nivolux: ") + c.message + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ShowWindowFaultTest,
    ::testing::Values(WindowFaultCase{"WindowDestroyed", false, false,
                                      "the editor window was destroyed by another X client"},
                      WindowFaultCase{"ClientKilled", false, true,
                                      "the connection to the X display was lost"},
                      WindowFaultCase{"EditorDestroyed", true, false, ""},
                      WindowFaultCase{"EditorClientKilled", true, true, ""}),
    [](const ::testing::TestParamInfo<WindowFaultCase>& info) { return info.param.name; });

// The drawn popups: rows of 20 units and separators of 7 from 2 units below the anchor's
// bottom. The plug-in menu opens below its button (bottom 31), the preset menu below the
// preset strip (bottom 31).
constexpr int kMenuTop = 33;
int PluginMenuRowY(int position) {
    // Positions 1, 3, 7, 9 and 11 are separators.
    const int separators =
        (position > 1) + (position > 3) + (position > 7) + (position > 9) + (position > 11);
    return kMenuTop + 20 * (position - separators) + 7 * separators + 10;
}
int PresetMenuRowY(int position) {
    const int separators = (position > 1) + (position > 4);
    return kMenuTop + 20 * (position - separators) + 7 * separators + 10;
}
// Right of every item's text (and left of a submenu's arrow), where a row shows only the
// popup's light background.
constexpr int kPluginMenuItemX = 190, kPresetMenuItemX = 365;
constexpr int kTooltipsItem = 10, kResetScaleItem = 12;
constexpr int kLoadItem = 2, kSaveItem = 5;
constexpr int kPresetName = 300, kPresetNext = 463, kPresetPrevious = 435, kStripY = 19;

class ShowMenuTest : public ShowTest {
protected:
    // Opens a popup with a click at (x, y), waits until its row at rowY is drawn (a light row
    // where the editor is dark) and clicks the row. Coordinates are design units times the
    // scale.
    void ChooseInPopup(Window w, int x, int y, int itemX, int rowY, double scale = 1.0) {
        const auto px = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
        Click(w, px(x), px(y));
        ASSERT_TRUE(WaitFor([&] { return Brightness(w, px(itemX), px(rowY)) > 200; }))
            << "no popup";
        Click(w, px(itemX), px(rowY));
    }
    // The window is closed by another X connection than the editor's, so it may be handled
    // before the editor's clicks. Once a popup opened by a last click is drawn, every click
    // before it has been handled: then the window is closed and the controls are read. The
    // popup must first be gone from where the last choice may have left it.
    std::map<int, Control> SettleAndClose(Window w) {
        const int rowY = PresetMenuRowY(0);
        EXPECT_TRUE(WaitFor([&] {
            const int b = Brightness(w, kPresetMenuItemX, rowY);
            return b >= 0 && b < 200;
        })) << "an earlier popup stays";
        ChooseInPopup(w, kPresetName, kStripY, kPresetMenuItemX, rowY);
        CloseWindow(w);
        EXPECT_EQ(Wait(), 0) << Read("err.txt");
        return ParseDump(Read("out.txt"));
    }
};

TEST_F(ShowMenuTest, ResetGUIScaleUndoesACornerDrag) {
    Start({"show", kExample, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    Xdotool({"mousemove", "--window", std::to_string(w), "608", "344", "mousedown", "1",
             "mousemove", "--window", std::to_string(w), "700", "380", "mousemove", "--window",
             std::to_string(w), "762", "400", "mouseup", "1"});
    ASSERT_TRUE(WaitFor([&] { return Attributes(w).width == 770; })) << Attributes(w).width;
    ChooseInPopup(w, 19, 19, kPluginMenuItemX, PluginMenuRowY(kResetScaleItem), 1.25);
    ASSERT_TRUE(WaitFor([&] { return Attributes(w).width == 616; })) << Attributes(w).width;
    EXPECT_EQ(Attributes(w).height, 352);
    const auto controls = SettleAndClose(w);
    ASSERT_FALSE(controls.empty());
    EXPECT_NEAR(controls.at(0).value, (1.0 - 0.5) / 2.5, 1e-6); // "GUI Scale" is 1.0 again
}

TEST_F(ShowMenuTest, TooltipsItemTogglesTheTooltipsParameter) {
    Start({"show", kExample, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    ChooseInPopup(w, 19, 19, kPluginMenuItemX, PluginMenuRowY(kTooltipsItem));
    const auto controls = SettleAndClose(w);
    ASSERT_FALSE(controls.empty());
    EXPECT_DOUBLE_EQ(controls.at(1).value, 0.0); // "Toggle Tooltips" was on
}

TEST_F(ShowMenuTest, PresetArrowsStepThroughTheFactoryPresetsAndTheNameFollows) {
    Start({"show", kExample, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    for (int i = 0; i < 3; ++i)
        Click(w, kPresetNext, kStripY);
    Click(w, kPresetPrevious, kStripY);
    const auto controls = SettleAndClose(w);
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.at(33).text, "LU EBU R128"); // factory preset 2
    EXPECT_DOUBLE_EQ(controls.at(36).value, 0.5);   // "Type" is EBU
    EXPECT_TRUE(controls.at(71).value > 0.5);       // "EBU Offset" on
}

TEST_F(ShowMenuTest, PresetFilesAreSavedAndLoadedThroughTheFileDialog) {
    FakeTools tools;
    tools.Add("zenity", Path("data/Loud.Mix.nxp"));
    tools.UseFirst();
    Start({"show", kExample, "--dump-controls", "--set", "RMS Gain=5"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    ChooseInPopup(w, kPresetName, kStripY, kPresetMenuItemX, PresetMenuRowY(kSaveItem));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(Path("data/Loud.Mix.nxp")); }));
    const std::string saved = Read("data/Loud.Mix.nxp");
    EXPECT_NE(saved.find("<Preset name=\"Loud.Mix\">"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<Param name=\"RMS Gain\" val=\"5.000000\" />"), std::string::npos);
    EXPECT_EQ(tools.Args("zenity"), "--file-selection\n--save\n--confirm-overwrite\n--filename=" +
                                        Path("data") + "/Nivolux5nogpu/\n--file-filter=*.nxp\n");
    CloseWindow(w);
    ASSERT_EQ(Wait(), 0) << Read("err.txt");

    // A second run loads the file over other settings.
    Start({"show", kExample, "--dump-controls", "--set", "RMS Gain=-3"});
    const Window again = WaitForEditor();
    ASSERT_NE(again, 0u);
    ChooseInPopup(again, kPresetName, kStripY, kPresetMenuItemX, PresetMenuRowY(kLoadItem));
    const auto controls = SettleAndClose(again);
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.at(42).text, "5.0 dB"); // the RMS gain box
    EXPECT_EQ(controls.at(33).text, "Loud.Mix");
    EXPECT_EQ(tools.Runs("zenity"), 2);
}

// A file dialog that stays open for a while, as one on a screen does: the editor goes on
// drawing and taking clicks, a second "Load preset ..." does nothing, and the answer, once it
// comes, loads the file. Closing the editor with a dialog open ends the dialog.
TEST_F(ShowMenuTest, AnOpenFileDialogHoldsUpNeitherTheEditorNorTheHost) {
    // A tone that grows louder, so that the read-outs change at every refresh.
    const std::string rising = Path("rising.wav");
    ASSERT_EQ(std::system(
                  ("sox -n -r 48000 -c 2 '" + rising + "' synth 20 sine 1000 fade l 20 2>/dev/null")
                      .c_str()),
              0)
        << "sox is missing";
    Start({"measure", kExample, "--set", "RMS Gain=5", "--save-preset", Path("data/Slow.nxp")});
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    FakeTools tools;
    tools.Add("zenity", Path("data/Slow.nxp"), 3.0);
    tools.UseFirst();
    Start({"show", rising, "--dump-controls"});
    const Window w = WaitForEditor();
    ASSERT_NE(w, 0u);
    ChooseInPopup(w, kPresetName, kStripY, kPresetMenuItemX, PresetMenuRowY(kLoadItem));
    ASSERT_GT(tools.Pid("zenity"), 0) << "no dialog";

    // The RMS momentary read-out goes on changing while the dialog is open.
    std::set<std::string> shown;
    for (int i = 0; i < 6; ++i) {
        shown.insert(Pixels(w, 145, 142, 100, 35));
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    EXPECT_GE(shown.size(), 3u);
    // The type popup takes its click: the button shows EBU.
    const std::string typeButton = Pixels(w, 13, 69, 32, 18);
    Click(w, 29, 78);
    ASSERT_TRUE(WaitFor([&] { return Brightness(w, 30, 119) > 200; })) << "no popup";
    Click(w, 40, 119);
    EXPECT_TRUE(WaitFor([&] {
        const std::string now = Pixels(w, 13, 69, 32, 18);
        return !now.empty() && now != typeButton;
    })) << "the type did not change";
    // A second "Load preset ..." while the dialog is open starts nothing.
    ChooseInPopup(w, kPresetName, kStripY, kPresetMenuItemX, PresetMenuRowY(kLoadItem));
    ASSERT_TRUE(WaitFor([&] {
        const int b = Brightness(w, kPresetMenuItemX, PresetMenuRowY(kLoadItem));
        return b >= 0 && b < 200;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(tools.Runs("zenity"), 1);
    // The answer loads the file (its type is RMS).
    ASSERT_TRUE(WaitFor([&] { return ProcessState(tools.Pid("zenity")) == 0; }));
    const auto controls = SettleAndClose(w);
    ASSERT_FALSE(controls.empty());
    EXPECT_EQ(controls.at(42).text, "5.0 dB");
    EXPECT_DOUBLE_EQ(controls.at(36).value, 0.0);

    // The editor closes while a dialog is open: the dialog and what it started end with it.
    FakeTools slow;
    slow.Add("zenity", Path("data/Slow.nxp"), 60.0);
    slow.UseFirst();
    Start({"show", rising});
    const Window again = WaitForEditor();
    ASSERT_NE(again, 0u);
    ChooseInPopup(again, kPresetName, kStripY, kPresetMenuItemX, PresetMenuRowY(kLoadItem));
    const int dialog = slow.Pid("zenity"), sleeper = slow.Pid("zenity.sleep");
    ASSERT_GT(dialog, 0);
    ASSERT_GT(sleeper, 0);
    CloseWindow(again);
    ASSERT_EQ(Wait(), 0) << Read("err.txt");
    EXPECT_EQ(ProcessState(dialog), 0); // reaped by nivolux before it ended
    EXPECT_TRUE(WaitFor([&] { return ProcessState(sleeper) == 0 || ProcessState(sleeper) == 'Z'; }))
        << ProcessState(sleeper);
}

} // namespace
