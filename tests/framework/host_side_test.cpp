/*
 * Drives a plug-in through HostSide as a host would, checking both the returned codes and what
 * reaches the plug-in. RecordingPlug notes its callbacks, passing blocks and most state chunks on
 * to IPlugVST3, while Notices catches what travels the other way, from plug-in to host. The
 * fixture joins the two, so a test acts on host and then reads the recorded calls, tempos,
 * counters or notices. Order matters: SetupProcessing has to succeed before SetActive(true) is
 * accepted, and the test that runs audio does both first.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/host_side.h"
#include "framework/iplug_vst3.h"

using iplug::HostSide;

namespace {

iplug::Config TestConfig() {
    iplug::Config c;
    // The constructor of RecordingPlug sets up indices 0 and 1, so this count has to match it; the
    // tests use 7 and 9 as indices out of range.
    c.nParams = 2;
    c.nPresets = 1;
    // One in and one out, or two in and two out. A block with three inputs is therefore wider than
    // any configuration.
    c.channelIOStr = "1-1 2-2";
    c.pluginName = "Test";
    c.vendorVersion = 0x0005020D;
    return c;
}

struct Call {
    int idx;
    int source;
};

// Records what the framework calls, in order.
class RecordingPlug : public iplug::IPlugVST3 {
public:
    RecordingPlug() : IPlugVST3(TestConfig(), iplug::InstanceInfo{}) {
        // Stepped by 1 over 0 to 10, so a normalised 0.34 becomes 3.4 and then 3. The second
        // parameter has no stepped flag, and its step of 0.01 gives its display two decimals.
        GetParam(0)->InitDouble("A", 0.0, 0.0, 10.0, 1.0, "", iplug::IParam::kFlagStepped, "G1");
        GetParam(1)->InitDouble("B", 0.0, 0.0, 1.0, 0.01, "", 0, "G2");
    }
    std::vector<Call> calls;
    std::vector<double> blockTempos;
    int resets = 0;
    int idles = 0;

protected:
    // The third argument is dropped. The list keeps growing, so a test that cares about one action
    // clears it just before.
    void OnParamChange(int idx, int source, int) override { calls.push_back({idx, source}); }
    void OnReset() override { ++resets; }
    void OnIdle() override { ++idles; }
    void ProcessBlock(double** in, double** out, int n) override {
        // Read at the moment the audio runs, which shows whether the block's time info was already
        // in place. The length of the list also tells how many blocks got through to the plug-in.
        blockTempos.push_back(GetTempo());
        IPlugVST3::ProcessBlock(in, out, n);
    }
    // The first letter alone decides: "Reaper" gives 1, "x" and "Other" give 0. Both differ from
    // the -1 that GetHost() gives before a name is set.
    int IdentifyHost(const char* name) override { return name[0] == 'R' ? 1 : 0; }
    // A chunk starting with 'H' stands for a header the reader stops at: a position, nothing
    // applied.
    int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override {
        // GetBytes fails with a negative number past the end, so an empty chunk goes on to the
        // base class instead of being taken for a header.
        char first = 0;
        if (chunk.GetBytes(&first, 1, startPos) >= 0 && first == 'H')
            return startPos + 12;
        return IPlugVST3::UnserializeState(chunk, startPos);
    }
};

class Notices : public iplug::HostNotifications {
public:
    std::vector<int> edits;
    // Starts at -1 so that a reported latency of 0 could still be told from no report.
    int latency = -1;
    void PerformEdit(int idx, double) override { edits.push_back(idx); }
    void LatencyChanged(int samples) override { latency = samples; }
};

} // namespace

class HostSideTest : public ::testing::Test {
protected:
    // The notifications are attached in the body because notices is declared after host and does
    // not exist yet while host is being initialised.
    HostSideTest() : host(std::make_unique<RecordingPlug>()) { host.SetNotifications(&notices); }
    // The downcast holds because the fixture itself made the plug-in as a RecordingPlug.
    RecordingPlug& plug() { return static_cast<RecordingPlug&>(host.Plug()); }
    HostSide host;
    Notices notices;
};

TEST_F(HostSideTest, HostNameIdentifiesOnceThenResetsEveryParameterInOrder) {
    EXPECT_EQ(host.Plug().GetHost(), -1);
    EXPECT_EQ(host.SetHostName("Reaper"), HostSide::kOk);
    EXPECT_EQ(host.Plug().GetHost(), 1);
    ASSERT_EQ(plug().calls.size(), 2u);
    EXPECT_EQ(plug().calls[0].idx, 0);
    EXPECT_EQ(plug().calls[1].idx, 1);
    EXPECT_EQ(plug().calls[1].source, iplug::kReset);
    // A second name is refused whole: "Other" would identify as 0, yet the host stays 1 and no
    // further resets are recorded.
    EXPECT_EQ(host.SetHostName("Other"), HostSide::kErrWrongState);
    EXPECT_EQ(host.Plug().GetHost(), 1);
    EXPECT_EQ(plug().calls.size(), 2u);
}

TEST_F(HostSideTest, OutOfOrderAndBadCallsGetErrors) {
    HostSide::ProcessData data;
    EXPECT_EQ(host.ProcessBlock(data), HostSide::kErrWrongState);
    EXPECT_EQ(host.SetActive(true), HostSide::kErrWrongState);
    EXPECT_EQ(host.SetupProcessing(0.0, 512), HostSide::kErrBadArgument);
    EXPECT_EQ(host.SetupProcessing(1e9, 512), HostSide::kErrBadArgument);
    EXPECT_EQ(host.SetupProcessing(48000.0, 0), HostSide::kErrBadArgument);
    // The three refused set-ups must not reach OnReset; the accepted one below reaches it exactly
    // once.
    EXPECT_EQ(plug().resets, 0);
    EXPECT_EQ(host.SetupProcessing(48000.0, 512), HostSide::kOk);
    EXPECT_EQ(plug().resets, 1);
    EXPECT_EQ(host.SetActive(true), HostSide::kOk);
    // While active, the sample rate cannot change, so the 48000 from the first set-up stays in
    // force.
    EXPECT_EQ(host.SetupProcessing(44100.0, 512), HostSide::kErrWrongState);
    EXPECT_DOUBLE_EQ(host.Plug().GetSampleRate(), 48000.0);

    data.nFrames = 4;
    data.nInChans = 1;
    EXPECT_EQ(host.ProcessBlock(data), HostSide::kErrBadArgument); // no input arrays
    double buffer[4] = {};
    // Three real pointers back the three channels claimed below, so the refusal comes from the
    // channel count and not from a null array.
    double* chans[3] = {buffer, buffer, buffer};
    data.inputs = chans;
    data.outputs = chans;
    data.nInChans = 3; // more than the widest configuration
    data.nOutChans = 1;
    EXPECT_EQ(host.ProcessBlock(data), HostSide::kErrBadArgument);
    EXPECT_TRUE(plug().blockTempos.empty());
}

TEST_F(HostSideTest, BlockChangesRunBeforeTheAudioWithTheHostSource) {
    host.SetHostName("x");
    // Setting the host name has already recorded a reset of each parameter; clearing leaves just
    // the block's own changes to count.
    plug().calls.clear();
    host.SetupProcessing(48000.0, 64);
    host.SetActive(true);
    double in[2] = {1.0, 2.0};
    double out[2] = {0.0, 0.0};
    double* ins[1] = {in};
    double* outs[1] = {out};
    // Each entry starts with the parameter index and the normalised value. Index 7 does not exist
    // and sits in the middle, so the entry after it shows that the rest is still applied.
    HostSide::ParamChange changes[3] = {{0, 0.34, 0}, {7, 0.5, 0}, {1, 0.5, 1}};
    HostSide::ProcessData data;
    data.inputs = ins;
    data.outputs = outs;
    data.nFrames = 2;
    data.nInChans = 1;
    data.nOutChans = 1;
    data.timeInfo.mTempo = 97.0;
    data.changes = changes;
    data.nChanges = 3;
    // The error code does not mean that the block was dropped: the two valid changes arrive, the
    // audio runs and the output is filled.
    EXPECT_EQ(host.ProcessBlock(data), HostSide::kErrBadArgument); // index 7 skipped
    ASSERT_EQ(plug().calls.size(), 2u);
    EXPECT_EQ(plug().calls[0].source, iplug::kHost);
    EXPECT_DOUBLE_EQ(host.Plug().GetParam(0)->Value(), 3.0);
    ASSERT_EQ(plug().blockTempos.size(), 1u);
    EXPECT_DOUBLE_EQ(plug().blockTempos[0], 97.0);
    EXPECT_DOUBLE_EQ(out[1], 2.0);
    EXPECT_EQ(host.Plug().NInChansConnected(), 1);
}

TEST_F(HostSideTest, StateRoundTripRecallsEveryParameterAndInformsTheHost) {
    host.Plug().GetParam(0)->Set(4.0);
    iplug::IByteChunk chunk;
    EXPECT_EQ(host.GetState(chunk), HostSide::kOk);
    host.Plug().GetParam(0)->Set(9.0);
    plug().calls.clear();
    // A value that no read would return, so the check below proves that the position was written.
    int endPos = -5;
    EXPECT_EQ(host.SetState(chunk, &endPos), HostSide::kOk);
    EXPECT_EQ(endPos, chunk.Size());
    EXPECT_DOUBLE_EQ(host.Plug().GetParam(0)->Value(), 4.0);
    // Both parameters are announced although just the first one differs from the chunk.
    ASSERT_EQ(plug().calls.size(), 2u);
    EXPECT_EQ(plug().calls[0].source, iplug::kPresetRecall);
    // The list was not cleared, so a count of two also shows that the direct Set calls above told
    // the host nothing.
    EXPECT_EQ(notices.edits.size(), 2u);
    iplug::IByteChunk shortChunk;
    // Three zero bytes do not start with 'H', so they reach the base class, which refuses them.
    shortChunk.Resize(3);
    EXPECT_EQ(host.SetState(shortChunk), HostSide::kErrRefused);
    iplug::IByteChunk stoppedAtHeader;
    stoppedAtHeader.PutBytes("HEADER ONLY!", 12);
    int stoppedAt = 0;
    // Starts as true so that the false expected below must have been written by SetState. The
    // position of 12 is the length of the text in the chunk.
    bool applied = true;
    host.SetState(stoppedAtHeader, &stoppedAt, &applied);
    EXPECT_EQ(stoppedAt, 12);
    EXPECT_FALSE(applied);
    EXPECT_DOUBLE_EQ(host.Plug().GetParam(0)->Value(), 4.0);
    EXPECT_EQ(host.SetState(chunk, nullptr, &applied), HostSide::kOk);
    EXPECT_TRUE(applied);
}

TEST_F(HostSideTest, PresetSlotIsRefilledAndRestored) {
    EXPECT_EQ(host.RestorePreset(0), HostSide::kErrRefused); // never filled
    EXPECT_EQ(host.RestorePreset(1), HostSide::kErrBadArgument);
    host.Plug().GetParam(0)->Set(6.0);
    // Stores the current values in the slot together with the name, so the later change to 1.0 is
    // undone by the restore.
    EXPECT_TRUE(host.Plug().ModifyCurrentPreset("Six"));
    EXPECT_STREQ(host.Plug().GetPresetName(0), "Six");
    host.Plug().GetParam(0)->Set(1.0);
    EXPECT_EQ(host.RestorePreset(0), HostSide::kOk);
    EXPECT_DOUBLE_EQ(host.Plug().GetParam(0)->Value(), 6.0);
}

TEST_F(HostSideTest, LongPresetNamesAreCutAtWholeUtf8Characters) {
    struct Case {
        std::string name;
        size_t kept;
    };
    const std::string e = "\xC3\xA9";        // two bytes
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    // At most 255 bytes are kept. With 254 letters plus a two-byte character the total is 256, and
    // a plain cut would split the character, so 254 remain; 253 plus two fits exactly. In the last
    // case 252 plus three makes 255 and just the "b" is lost.
    for (const Case& c :
         {Case{std::string(255, 'a'), 255}, Case{std::string(300, 'a'), 255},
          Case{std::string(254, 'a') + e, 254}, Case{std::string(253, 'a') + e, 255},
          Case{std::string(253, 'a') + euro, 253}, Case{std::string(252, 'a') + euro + "b", 255}}) {
        ASSERT_TRUE(host.Plug().ModifyCurrentPreset(c.name.c_str()));
        EXPECT_EQ(std::string(host.Plug().GetPresetName(0)), c.name.substr(0, c.kept))
            << c.name.size();
    }
}

TEST_F(HostSideTest, GroupsLatencyAndIdle) {
    EXPECT_EQ(host.NParamGroups(), 2);
    EXPECT_STREQ(host.GetParamGroupName(host.GetParamGroupIdx(1)), "G2");
    // Set on the plug-in's side, the latency must both be pushed to the host and be there when the
    // host asks.
    host.Plug().SetLatency(32);
    EXPECT_EQ(notices.latency, 32);
    EXPECT_EQ(host.GetLatency(), 32);
    host.OnIdleTick();
    EXPECT_EQ(plug().idles, 1);
    std::string text;
    EXPECT_EQ(host.GetParamDisplay(1, 0.5, text), HostSide::kOk);
    EXPECT_EQ(text, "0.50");
    EXPECT_EQ(host.GetParamDisplay(9, 0.5, text), HostSide::kErrBadArgument);
}

namespace {

class FakeView : public iplug::IEditorView {
public:
    std::vector<int> updated;
    void SetControlValueFromDelegate(int paramIdx, double) override { updated.push_back(paramIdx); }
    // Differs from the two parameters, so NEditorControls() can be seen to take its number from
    // the view.
    int NControls() const override { return 3; }
};

// Stands in for the graphics context; the framework only passes its address around.
iplug::igraphics::IGraphics* FakeContext(FakeView& view) {
    // The result is good for null checks and comparing addresses; calling anything through it
    // would be undefined, as no graphics object lies there.
    return reinterpret_cast<iplug::igraphics::IGraphics*>(&view);
}

} // namespace

TEST_F(HostSideTest, EditorOpenSendsValuesAndEditorChangesReachThePlugin) {
    FakeView view;
    EXPECT_EQ(host.OpenEditor(nullptr, &view), HostSide::kErrBadArgument);
    host.Plug().SetHasUI(false);
    EXPECT_EQ(host.OpenEditor(FakeContext(view), &view), HostSide::kErrRefused);
    host.Plug().SetHasUI(true);
    ASSERT_EQ(host.OpenEditor(FakeContext(view), &view), HostSide::kOk);
    EXPECT_EQ(host.OpenEditor(FakeContext(view), &view), HostSide::kErrWrongState);
    // One update per parameter, in index order; the refused second opening has added none.
    EXPECT_EQ(view.updated, (std::vector<int>{0, 1}));
    EXPECT_EQ(host.Plug().NEditorControls(), 3);

    host.Plug().SendParameterValueFromUI(0, 0.5);
    EXPECT_DOUBLE_EQ(host.Plug().GetParam(0)->Value(), 5.0);
    // Opening the editor therefore records no parameter change in the plug-in; the single entry is
    // the edit from the UI, where 0.5 of the range 0 to 10 gives 5.
    ASSERT_EQ(plug().calls.size(), 1u);
    EXPECT_EQ(plug().calls[0].source, iplug::kUI);
    EXPECT_EQ(notices.edits, (std::vector<int>{0}));
    host.Plug().SendParameterValueFromAPI(1, 0.25, true);
    EXPECT_EQ(view.updated.back(), 1);

    EXPECT_EQ(host.CloseEditor(), HostSide::kOk);
    // Closing detaches the view, so the count falls from 3 to 0 and a second close has nothing to
    // act on.
    EXPECT_EQ(host.Plug().NEditorControls(), 0);
    EXPECT_EQ(host.Plug().GetUI(), nullptr);
    EXPECT_EQ(host.CloseEditor(), HostSide::kErrWrongState);
}
