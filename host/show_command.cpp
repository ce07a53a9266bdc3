// nivolux show: the plug-in's editor in a window of its own while a file plays through the
// plug-in at the pace of real time, as in a host: the audio on a thread of its own, the
// editor, its timers and the plug-in's idle timer on the main thread's run loop.

#include "framework/output_file.h"
#include "host/audio_file.h"
#include "host/commands.h"
#include "host/editor_window.h"
#include "host/param_setting.h"
#include "host/routed_input.h"
#include "host/vst3_host.h"
#include "vst3/vst3_editor_probe.h"
#include "vst3/vst3_unknown.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kWindowTitle = "Nivolux5nogpu";
// After the last block, the editor keeps running this long so that it shows the final values
// (the plug-in refreshes its read-outs every 100 ms).
constexpr double kEndSettleSec = 0.3;
// The longest the loop sleeps without looking at the window.
constexpr int kMaxWaitMs = 20;
// With --reopen, the editor is closed and opened again this often while the file plays.
constexpr double kReopenIntervalSec = 0.1;

// Plays the file through the host in real time on its own thread, its channels routed to the
// bus channels of the layout.
class Player {
public:
    Player(Vst3Host& host, AudioFileReader& reader, const ChannelRouting& routing, int block)
        : mHost(host), mReader(reader), mInput(host.Inputs(), routing, reader.Channels(), block),
          mBlock(block) {}
    ~Player() { Stop(); }

    void Start() {
        mThread = std::thread([this] { Run(); });
    }
    void Stop() {
        mStop.store(true);
        if (mThread.joinable())
            mThread.join();
    }
    bool Finished() const { return mFinished.load(); }

private:
    void Run() {
        std::vector<RecordedEdit> edits;
        const auto start = Clock::now();
        int64_t done = 0;
        while (!mStop.load()) {
            const int n = mInput.Read(mReader, mBlock);
            if (n <= 0)
                break;
            mHost.ProcessInputs(n);
            mHost.TakeEdits(edits); // nobody reads them here; keep memory flat
            done += n;
            std::this_thread::sleep_until(
                start + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(done / mReader.SampleRate())));
        }
        mFinished.store(true);
    }

    Vst3Host& mHost;
    AudioFileReader& mReader;
    RoutedInput mInput;
    int mBlock;
    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mFinished{false};
};

double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Runs the timers that are due, then waits until the next one is due, the window or a
// watched descriptor has something, or kMaxWaitMs has passed.
void RunOnce(vst3host::RunLoop& loop, EditorWindow& window, Clock::time_point start) {
    loop.RunTimers(SecondsSince(start));
    double nextDue = SecondsSince(start) + kMaxWaitMs / 1000.0;
    for (const auto& t : loop.timers)
        nextDue = std::min(nextDue, t.dueSec);
    const int waitMs =
        std::max(0, static_cast<int>((nextDue - SecondsSince(start)) * 1000.0 + 0.5));
    std::vector<pollfd> fds{{window.Fd(), POLLIN, 0}};
    for (const auto& w : loop.watches)
        fds.push_back({w.fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), waitMs) <= 0)
        return;
    // A handler may unregister watches; serve a copy.
    const std::vector<vst3host::RunLoop::Watch> watches = loop.watches;
    for (size_t i = 1; i < fds.size(); ++i)
        if (fds[i].revents != 0)
            for (const auto& w : watches)
                if (w.fd == fds[i].fd)
                    w.handler->onFDIsSet(w.fd);
}

// The editor's view in the window; closed and released however the command ends.
class OpenEditor {
public:
    OpenEditor(Vst3Host& host, EditorWindow& window) : mHost(host), mWindow(window) { Open(); }
    ~OpenEditor() { Close(); }
    OpenEditor(const OpenEditor&) = delete;
    OpenEditor& operator=(const OpenEditor&) = delete;

    void Reopen() {
        Close();
        Open();
    }
    vst3::IPlugView* View() const { return mView; }

private:
    void Open() {
        mView = mHost.CreateEditorView();
        if (!mView)
            Fail("the plug-in has no editor (is HasUI=0 in its plugin.ini?)");
        std::string error;
        if (!mWindow.Open(mView, kWindowTitle, error))
            Fail(error);
    }
    void Close() {
        if (!mView)
            return;
        mWindow.Close();
        mView->release();
        mView = nullptr;
    }

    Vst3Host& mHost;
    EditorWindow& mWindow;
    vst3::IPlugView* mView = nullptr;
};

// Applies the settings of parameters that a host's change does not reach ("GUI Scale",
// "Toggle Tooltips") as the user's own change in the editor.
void EditAsTheUser(vst3::IPlugView* view, const Vst3Host& host,
                   const std::vector<Setting>& settings) {
    if (settings.empty())
        return;
    auto* probe = iplug::vst3unknown::Query<iplug::IEditorProbe>(view);
    if (!probe)
        Fail("the editor takes no change of '" +
             host.Params()[static_cast<size_t>(settings[0].index)].title + "' from this host");
    for (const Setting& s : settings)
        probe->editParameter(host.Params()[static_cast<size_t>(s.index)].id, s.normalized);
    probe->release();
}

// Releases the probe however the command ends.
struct ProbeRef {
    iplug::IEditorProbe* probe;
    ~ProbeRef() {
        if (probe)
            probe->release();
    }
};

// The screenshot goes through the host's own writer: whole, or the old image stays.
void WriteScreenshot(iplug::IEditorProbe& probe, iplug::os::OutputFile& file,
                     const std::string& path) {
    const auto receive = [](void* context, const uint8_t* data, uint32_t size) {
        static_cast<iplug::os::OutputFile*>(context)->Write(
            std::string_view(reinterpret_cast<const char*>(data), size));
        return true;
    };
    if (probe.encodeImage(receive, &file) != vst3::kResultOk)
        Fail("cannot write the screenshot '" + path + "': the editor gave no image");
    iplug::os::WriteFailure failure;
    if (!file.Commit(failure))
        Fail(failure.Message());
}

void WriteResults(vst3::IPlugView* view, const Options& o, iplug::os::OutputFile& screenshot) {
    const ProbeRef ref{iplug::vst3unknown::Query<iplug::IEditorProbe>(view)};
    if (!ref.probe) {
        if (!o.screenshot.empty() || o.dumpControls)
            Fail("the editor does not show its controls to this host");
        return;
    }
    if (!o.screenshot.empty())
        WriteScreenshot(*ref.probe, screenshot, o.screenshot);
    if (o.dumpControls) {
        std::string text(
            static_cast<size_t>(std::max(0, ref.probe->describeControls(nullptr, 0))) + 1, '\0');
        ref.probe->describeControls(text.data(), static_cast<int32_t>(text.size()));
        std::fputs(text.c_str(), stdout);
    }
}

} // namespace

int CommandShow(const Options& o) {
    if (o.files.size() != 1)
        Fail("show takes one audio file");
    const std::string& file = o.files[0];
    std::string error;
    AudioFileReader reader;
    if (!reader.Open(file, error))
        Fail(error);

    const std::unique_ptr<PluginHost> plugin = OpenPlugin(o.plugin);
    auto* vst3 = dynamic_cast<Vst3Host*>(plugin.get());
    if (!vst3)
        Fail("show opens the editor of a VST3 bundle; '" + o.plugin + "' is not one");
    Vst3Host& host = *vst3;
    // Opened first, so a folder that is missing is found before the file is played.
    iplug::os::OutputFile screenshot;
    iplug::os::WriteFailure failure;
    if (!o.screenshot.empty() && !screenshot.Open(o.screenshot, failure))
        Fail(failure.Message());
    EditorWindow window(host.GetRunLoop());
    if (!window.Connect(error))
        Fail(error);
    // A host's change of a parameter that cannot be automated does not reach the plug-in by
    // design; those are set in the editor, as the user would set them.
    std::vector<int> userParams;
    std::vector<Setting> editorSettings;
    for (const auto& text : o.sets) {
        const Setting s = ParseSetting(host, text);
        userParams.push_back(s.index);
        if (host.Params()[static_cast<size_t>(s.index)].canAutomate)
            host.SetParam(s.index, s.normalized);
        else
            editorSettings.push_back(s);
    }
    const ChannelRouting routing = SetLayoutOfFile(host, reader, file, userParams);
    if (!host.Start(reader.SampleRate(), routing.busChannels, o.block, error))
        Fail("'" + file + "': " + error);

    OpenEditor editor(host, window);
    EditAsTheUser(editor.View(), host, editorSettings);
    Player player(host, reader, routing, o.block);
    const auto start = Clock::now();
    player.Start();
    int reopens = 0;
    double nextReopen = kReopenIntervalSec;
    double finishedAt = -1.0;
    while (window.HandleEvents()) {
        RunOnce(host.GetRunLoop(), window, start);
        const double now = SecondsSince(start);
        if (reopens < o.reopen && now >= nextReopen) {
            editor.Reopen();
            ++reopens;
            nextReopen = now + kReopenIntervalSec;
        }
        if (finishedAt < 0.0 && player.Finished())
            finishedAt = now;
        if (o.exitAtEnd && finishedAt >= 0.0 && reopens >= o.reopen &&
            now - finishedAt >= kEndSettleSec)
            break;
    }
    player.Stop();
    // The window's end by an X error or a lost connection is one line, as every failure.
    if (!window.Failure().empty())
        Fail(window.Failure());
    WriteResults(editor.View(), o, screenshot);
    return 0;
}
