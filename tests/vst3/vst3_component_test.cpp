// The VST3 object driven as a host drives it, around a small recording plug-in.

#include "support/lock_counter.h"

#include "host/vst3/component_handler.h"
#include "host/vst3/host_application.h"
#include "host/vst3/memory_stream.h"
#include "host/vst3/parameter_changes.h"
#include "host/vst3/run_loop.h"
#include "support/allocation_counter.h"
#include "support/recording_plug.h"
#include "vst3/vst3_component.h"
#include "vst3/vst3_text.h"
#include "vst3/vst3_unknown.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace vst3;
using iplug::vst3unknown::Query;

// The recording plug-in with four parameters in three groups.
class RecordingPlug final : public testsupport::RecordingPlug {
public:
    // Static because the constructor calls it to build the base class argument, before the object
    // itself exists.
    static iplug::Config MakeConfig() {
        iplug::Config config;
        config.nParams = 4;
        // The channel pairs offered, inputs first. Three channels are absent and no pair mixes
        // counts, and the bus tests below rely on both gaps.
        config.channelIOStr = "1-1 2-2 4-4 5-5 6-6";
        config.pluginName = "Recorder";
        return config;
    }

    RecordingPlug() : testsupport::RecordingPlug(MakeConfig(), iplug::kAPIVST3) {
        // The range of 120 dB around zero gives the tests simple numbers: normalized 0.5 is 0 dB,
        // 0.75 is 0.75 * 120 - 60 = 30 dB and 0.45 is -6 dB.
        GetParam(0)->InitDouble("Gain", 0.0, -60.0, 60.0, 0.1, "dB", iplug::IParam::kFlagsNone,
                                "Processing");
        GetParam(1)->InitEnum("Mode", 0, 3, "", iplug::IParam::kFlagsNone, "Analyzer");
        GetParam(1)->SetDisplayText(0, "SUM");
        GetParam(1)->SetDisplayText(1, "AES17");
        GetParam(1)->SetDisplayText(2, "AVG");
        // Defaults to 1 and cannot be automated, so it is the one parameter of the four expected
        // without the automation flag and with a default of 1.0.
        GetParam(2)->InitEnum("Locked", 1, 2, "", iplug::IParam::kFlagCannotAutomate, "GUI");
        GetParam(2)->SetDisplayText(0, "off");
        GetParam(2)->SetDisplayText(1, "on");
        GetParam(3)->MarkWholeNumber();
        GetParam(3)->InitDouble("Reset", 0.0, 0.0, 1.0, 1.0, "", iplug::IParam::kFlagStepped,
                                "Analyzer");
    }
};

// One VST3 object around a RecordingPlug, released at the end of the test.
struct Fixture {
    Fixture() {
        auto owned = std::make_unique<RecordingPlug>();
        // Taken before the move, which empties owned. The component owns the plug-in from then on,
        // so this pointer must not be used after the object has been released.
        plug = owned.get();
        object = new iplug::IPlugVST3Component(std::move(owned));
    }
    ~Fixture() {
        // Runs even when the test has already terminated the object, so terminate has to accept
        // being repeated.
        object->terminate();
        object->release();
    }
    // Brings the object to the processing state in the order a host uses: set up, activate, start.
    // The object must be inactive on entry, because set-up is refused while it is active. A failed
    // ASSERT here leaves only this function, and the calling test goes on.
    void Setup(int32_t sampleSize, int maxBlock = 64) {
        ProcessSetup setup{kRealtime, sampleSize, maxBlock, 48000.0};
        ASSERT_EQ(object->setupProcessing(setup), kResultOk);
        ASSERT_EQ(object->setActive(1), kResultOk);
        ASSERT_EQ(object->setProcessing(1), kResultOk);
    }
    // One object serves as component, processor and controller; the three accessors only choose
    // the interface that a call goes through.
    IComponent* Component() { return object; }
    IAudioProcessor* Processor() { return object; }
    IEditController* Controller() { return object; }

    RecordingPlug* plug;
    iplug::IPlugVST3Component* object;
};

// Stereo buffers for one block in either sample size.
template <typename Sample> struct StereoBlock {
    // Inputs start at 0.5 and outputs at 7, a value the tests do not expect from processing, so an
    // output that was never written can be recognised. The buses and data point into this object's
    // own members, so a copy would still refer to the original's buffers; use a block where it was
    // built.
    explicit StereoBlock(int frames)
        : in(2, std::vector<Sample>(static_cast<size_t>(frames), Sample(0.5))),
          out(2, std::vector<Sample>(static_cast<size_t>(frames), Sample(7))) {
        inPtrs = {in[0].data(), in[1].data()};
        outPtrs = {out[0].data(), out[1].data()};
        inBus.numChannels = 2;
        outBus.numChannels = 2;
        // Only the pointer field that matches the sample type is set, in step with
        // symbolicSampleSize below.
        if constexpr (sizeof(Sample) == 8) {
            inBus.channelBuffers64 = inPtrs.data();
            outBus.channelBuffers64 = outPtrs.data();
        } else {
            inBus.channelBuffers32 = inPtrs.data();
            outBus.channelBuffers32 = outPtrs.data();
        }
        data.processMode = kRealtime;
        data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
        data.numSamples = frames;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        // The tempo is flagged as valid and set to 96, so a test can tell that this context, and
        // not some default, reached the plug-in.
        context.state = kPlaying | kTempoValid;
        context.tempo = 96.0;
        context.sampleRate = 48000.0;
        data.processContext = &context;
    }
    std::vector<std::vector<Sample>> in;
    std::vector<std::vector<Sample>> out;
    std::array<Sample*, 2> inPtrs{};
    std::array<Sample*, 2> outPtrs{};
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    vst3::ProcessContext context{};
    vst3::ProcessData data{};
};

TEST(Vst3Component, AnswersItsInterfacesAndRefusesConnectionPoint) {
    Fixture f;
    auto* unknown1 = Query<FUnknown>(f.Component());
    auto* unknown2 = Query<FUnknown>(f.Controller());
    // Asking for FUnknown through different interfaces of one object must give the same pointer,
    // since hosts compare these pointers to decide whether two interfaces belong to one object.
    EXPECT_EQ(unknown1, unknown2);
    unknown1->release();
    unknown2->release();
    for (const Uid* iid : {&IComponent::kIid, &IAudioProcessor::kIid, &IEditController::kIid,
                           &IUnitInfo::kIid, &IProcessContextRequirements::kIid}) {
        void* obj = nullptr;
        ASSERT_EQ(f.Component()->queryInterface(iid->bytes, &obj), kResultOk);
        // Each successful query added a reference. Without this release the fixture's own release
        // would not be the last one and the object would leak.
        static_cast<FUnknown*>(obj)->release();
    }
    // Starts as a non-null pointer, so the null check below proves that the refused query wrote to
    // it.
    void* obj = &f;
    EXPECT_EQ(f.Component()->queryInterface(IConnectionPoint::kIid.bytes, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f.Controller()->createView(nullptr), nullptr);
}

struct ParamInfoCase {
    int index;
    const char* title;
    const char* units;
    int32_t stepCount;
    int32_t flags;
    UnitID unit;
    double defaultNormalized;
};

TEST(Vst3Component, DescribesParametersAndUnits) {
    Fixture f;
    ASSERT_EQ(f.Controller()->getParameterCount(), 5); // the four, then the bypass switch
    // Units: root, then the groups in order of first use.
    const ParamInfoCase cases[] = {
        {0, "Gain", "dB", 0, kCanAutomate, 1, 0.5},
        {1, "Mode", "", 2, kCanAutomate | kIsList, 2, 0.0},
        {2, "Locked", "", 1, kIsList, 3, 1.0},
        {3, "Reset", "", 1, kCanAutomate, 2, 0.0},
    };
    for (const ParamInfoCase& c : cases) {
        SCOPED_TRACE(c.title);
        ParameterInfo info{};
        ASSERT_EQ(f.Controller()->getParameterInfo(c.index, info), kResultOk);
        // The first four ids equal the parameter's index; the bypass switch at index 4 has an id
        // of its own.
        EXPECT_EQ(info.id, static_cast<ParamID>(c.index));
        EXPECT_EQ(iplug::vst3text::ReadUtf16(info.title, 128), c.title);
        EXPECT_EQ(iplug::vst3text::ReadUtf16(info.units, 128), c.units);
        EXPECT_EQ(info.stepCount, c.stepCount);
        EXPECT_EQ(info.flags, c.flags);
        EXPECT_EQ(info.unitId, c.unit);
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultNormalized);
    }
    ParameterInfo info{};
    ASSERT_EQ(f.Controller()->getParameterInfo(4, info), kResultOk);
    EXPECT_EQ(info.id, iplug::IPlugVST3Component::kBypassParamId);
    EXPECT_EQ(iplug::vst3text::ReadUtf16(info.title, 128), "Bypass");
    EXPECT_EQ(info.stepCount, 1);
    EXPECT_EQ(info.flags, kCanAutomate | kIsBypass | kIsList);
    EXPECT_EQ(info.unitId, kRootUnitId);
    EXPECT_EQ(info.defaultNormalizedValue, 0.0);
    // With five parameters the last valid index is 4, so 5 and -1 test the two edges of the range.
    EXPECT_EQ(f.Controller()->getParameterInfo(5, info), kInvalidArgument);
    EXPECT_EQ(f.Controller()->getParameterInfo(-1, info), kInvalidArgument);

    IUnitInfo* units = f.object;
    ASSERT_EQ(units->getUnitCount(), 4);
    const char* names[] = {"Root", "Processing", "Analyzer", "GUI"};
    for (int u = 0; u < 4; ++u) {
        UnitInfo unit{};
        ASSERT_EQ(units->getUnitInfo(u, unit), kResultOk);
        EXPECT_EQ(unit.id, u);
        // The root has no parent and the groups hang directly below it, so the tree is one level
        // deep.
        EXPECT_EQ(unit.parentUnitId, u == 0 ? kNoParentUnitId : kRootUnitId);
        EXPECT_EQ(iplug::vst3text::ReadUtf16(unit.name, 128), names[u]);
    }
    UnitInfo unit{};
    EXPECT_EQ(units->getUnitInfo(4, unit), kInvalidArgument);
    EXPECT_EQ(units->getProgramListCount(), 0);
}

TEST(Vst3Component, ConvertsValuesToTextAndBack) {
    Fixture f;
    struct TextCase {
        ParamID id;
        double normalized;
        const char* text;
    };
    // Each normalized value is one that its text gives back exactly. For Gain, 0.45 * 120 - 60 =
    // -6.0; for Mode, 0.5 is the middle one of three texts.
    const TextCase cases[] = {{0, 0.45, "-6.0"}, {1, 0.5, "AES17"}, {2, 0.0, "off"}, {3, 1.0, "1"}};
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        String128 text{};
        ASSERT_EQ(f.Controller()->getParamStringByValue(c.id, c.normalized, text), kResultOk);
        EXPECT_EQ(iplug::vst3text::ReadUtf16(text, 128), c.text);
        // Widening char by char is enough because the texts in the table are ASCII.
        std::u16string wide(c.text, c.text + std::strlen(c.text));
        // Lies outside the range from 0 to 1, so a call that reported success without writing a
        // value would fail the comparison.
        ParamValue back = -1.0;
        ASSERT_EQ(f.Controller()->getParamValueByString(c.id, wide.data(), back), kResultOk);
        EXPECT_NEAR(back, c.normalized, 1e-9);
    }
    std::u16string bad = u"loud";
    ParamValue value = 0.0;
    // Text that matches no entry of a known parameter gives kResultFalse, while an unknown id or a
    // value that is not a number gives kInvalidArgument.
    EXPECT_EQ(f.Controller()->getParamValueByString(1, bad.data(), value), kResultFalse);
    String128 text{};
    EXPECT_EQ(f.Controller()->getParamStringByValue(9, 0.0, text), kInvalidArgument);
    EXPECT_EQ(f.Controller()->getParamStringByValue(0, std::nan(""), text), kInvalidArgument);
    EXPECT_DOUBLE_EQ(f.Controller()->normalizedParamToPlain(0, 0.75), 30.0);
    EXPECT_DOUBLE_EQ(f.Controller()->plainParamToNormalized(0, -60.0), 0.0);
}

TEST(Vst3Component, InitialisingTwiceIdentifiesTheHostOnceThenResetsEveryParameter) {
    vst3host::HostApplication host(u"Ardour 7.3");
    Fixture f;
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    ASSERT_EQ(f.Controller()->initialize(&host), kResultOk);
    EXPECT_EQ(f.plug->hostName, "Ardour 7.3");
    EXPECT_EQ(f.plug->GetHost(), 28);
    // One change for each of the four parameters, although initialize ran twice: component and
    // controller are the same object, and a host that treats them as two must not reset it twice.
    ASSERT_EQ(f.plug->nChanges.load(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.plug->changes[static_cast<size_t>(i)].index, i);
        EXPECT_EQ(f.plug->changes[static_cast<size_t>(i)].source, iplug::kReset);
    }
    EXPECT_EQ(f.Controller()->terminate(), kResultOk);
    // The calls to terminate need not pair up with those to initialize: the third is expected to
    // succeed as well.
    EXPECT_EQ(f.Component()->terminate(), kResultOk);
    EXPECT_EQ(f.Component()->terminate(), kResultOk);
}

TEST(Vst3Component, OutOfOrderCallsGetErrorCodes) {
    Fixture f;
    StereoBlock<float> block(32);
    // Not active yet.
    EXPECT_EQ(f.Processor()->process(block.data), kNotInitialized);
    // A scanner activates without set-up: accepted, but nothing is processed.
    EXPECT_EQ(f.Component()->setActive(1), kResultOk);
    // Being active is not enough; without a sample rate and a block size process must still
    // refuse.
    EXPECT_EQ(f.Processor()->process(block.data), kNotInitialized);
    EXPECT_EQ(f.Component()->setActive(0), kResultOk);
    EXPECT_EQ(f.Processor()->setProcessing(0), kResultOk);

    // Three set-ups that each break one field: a block size of 0, a sample size that is neither 32
    // nor 64 bit, and a rate that is not a number.
    ProcessSetup bad{kRealtime, kSample32, 0, 48000.0};
    EXPECT_EQ(f.Processor()->setupProcessing(bad), kInvalidArgument);
    bad = {kRealtime, 7, 64, 48000.0};
    EXPECT_EQ(f.Processor()->setupProcessing(bad), kInvalidArgument);
    bad = {kRealtime, kSample32, 64, std::nan("")};
    EXPECT_EQ(f.Processor()->setupProcessing(bad), kInvalidArgument);
    for (const double rate : {1e6, 2e6}) { // no audio rate: refused
        bad = {kRealtime, kSample32, 64, rate};
        EXPECT_EQ(f.Processor()->setupProcessing(bad), kResultFalse);
    }

    SpeakerArrangement three = kSpeakerL | kSpeakerR | kSpeakerC;
    SpeakerArrangement stereo = kStereo;
    SpeakerArrangement surround = k51;
    // Three channels each way appear in no listed pair.
    EXPECT_EQ(f.Processor()->setBusArrangements(&three, 1, &three, 1), kResultFalse);
    // Two and six channels are both listed, but only with themselves, so the pair has to match as
    // a whole.
    EXPECT_EQ(f.Processor()->setBusArrangements(&stereo, 1, &surround, 1), kResultFalse);
    // Leaving out the input bus is refused even though the stereo output alone would fit.
    EXPECT_EQ(f.Processor()->setBusArrangements(&stereo, 0, &stereo, 1), kResultFalse);
    EXPECT_EQ(f.Processor()->setBusArrangements(&surround, 1, &surround, 1), kResultTrue);
    BusInfo bus{};
    ASSERT_EQ(f.Component()->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 6);
    EXPECT_EQ(f.Component()->getBusInfo(kAudio, kOutput, 1, bus), kInvalidArgument);
    EXPECT_EQ(f.Component()->getBusInfo(kEvent, kInput, 0, bus), kInvalidArgument);
    EXPECT_EQ(f.Component()->getBusCount(kEvent, kInput), 0);
    // Both sample sizes are offered; 2 is the first value past the two known ones.
    EXPECT_EQ(f.Processor()->canProcessSampleSize(kSample64), kResultTrue);
    EXPECT_EQ(f.Processor()->canProcessSampleSize(2), kResultFalse);

    f.Setup(kSample32);
    // Reconfiguring while active is refused.
    ProcessSetup good{kRealtime, kSample32, 64, 44100.0};
    EXPECT_EQ(f.Processor()->setupProcessing(good), kResultFalse);
    EXPECT_EQ(f.Processor()->setBusArrangements(&stereo, 1, &stereo, 1), kResultFalse);
    // A parameter flush: no samples, no buses.
    vst3::ProcessData flush{};
    flush.symbolicSampleSize = kSample32;
    // Hosts send such a block to deliver parameter changes while no audio runs, so the null buses
    // must be accepted and not read.
    EXPECT_EQ(f.Processor()->process(flush), kResultOk);
    vst3::ProcessData negative{};
    negative.numSamples = -1;
    EXPECT_EQ(f.Processor()->process(negative), kInvalidArgument);
    // Null pointers in host calls.
    EXPECT_EQ(f.Component()->getState(nullptr), kInvalidArgument);
    EXPECT_EQ(f.Component()->setState(nullptr), kInvalidArgument);
    EXPECT_EQ(f.Controller()->getParamStringByValue(0, 0.5, nullptr), kInvalidArgument);
    // None of the calls above may have reached the plug-in's processing, and that includes the
    // successful flush.
    EXPECT_EQ(f.plug->blocks.load(), 0);
}

// Hosts that take the declared bus as it is get the largest listed count; hosts that ask get
// any arrangement of a listed count.
TEST(Vst3Component, BusesStartWithTheLargestListedCountAndTakeEveryListedArrangement) {
    Fixture f;
    BusInfo bus{};
    ASSERT_EQ(f.Component()->getBusInfo(kAudio, kInput, 0, bus), kResultOk);
    EXPECT_EQ(bus.channelCount, 6);
    // Starts out empty so that the comparison fails if the call succeeds without writing an
    // arrangement.
    SpeakerArrangement arrangement = kEmpty;
    ASSERT_EQ(f.Processor()->getBusArrangement(kOutput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, k51);
    // k41Music and k50 both have five channels, so reading the arrangement back shows that the
    // speakers themselves are remembered and not only their number.
    for (SpeakerArrangement listed : {kMono, kStereo, k40Music, k41Music, k50, k51}) {
        SCOPED_TRACE(listed);
        EXPECT_EQ(f.Processor()->setBusArrangements(&listed, 1, &listed, 1), kResultTrue);
        ASSERT_EQ(f.Component()->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
        // Each speaker is one bit of the arrangement, so the number of set bits is the channel
        // count: stereo has two bits and 5.1 has six.
        EXPECT_EQ(bus.channelCount, std::popcount(listed));
        ASSERT_EQ(f.Processor()->getBusArrangement(kInput, 0, arrangement), kResultOk);
        EXPECT_EQ(arrangement, listed);
    }
}

TEST(Vst3Component, HostChangesReachOnParamChangeWithTheHostSourceBeforeTheBlock) {
    Fixture f;
    f.Setup(kSample64);
    StereoBlock<double> block(16);
    vst3host::ParameterChanges changes;
    changes.Add(1, 1.0);
    // Puts a point of 0.0 ahead of the 1.0 just added. The queue then holds two points for one
    // parameter, and only the last may be delivered.
    changes.queues.back().points.insert(changes.queues.back().points.begin(), {0, 0.0});
    // The point lies at sample 8 of 16, yet the change is expected before the block starts: the
    // block is not split at the offset.
    changes.Add(0, 0.75, 8);
    changes.Add(99, 0.5); // not a parameter: ignored
    block.data.inputParameterChanges = &changes;
    // The set-up may already have recorded changes, so the new ones are counted and indexed from
    // here.
    const int before = f.plug->nChanges.load();
    ASSERT_EQ(f.Processor()->process(block.data), kResultOk);

    // Four points in three queues shrink to two changes: the earlier Mode point and the whole
    // queue for id 99 are dropped.
    ASSERT_EQ(f.plug->nChanges.load() - before, 2);
    const testsupport::RecordingPlug::Change& mode = f.plug->changes[static_cast<size_t>(before)];
    const testsupport::RecordingPlug::Change& gain =
        f.plug->changes[static_cast<size_t>(before + 1)];
    EXPECT_EQ(mode.index, 1);
    EXPECT_EQ(mode.source, iplug::kHost);
    EXPECT_EQ(mode.blocksBefore, 0);
    EXPECT_DOUBLE_EQ(mode.value, 2.0); // the queue's last point
    EXPECT_EQ(gain.index, 0);
    EXPECT_EQ(gain.source, iplug::kHost);
    EXPECT_EQ(gain.blocksBefore, 0);
    EXPECT_DOUBLE_EQ(gain.value, 30.0);
    EXPECT_EQ(f.plug->blocks.load(), 1);
    // The block's transport reached the processing.
    EXPECT_DOUBLE_EQ(f.plug->lastTempo, 96.0);
    EXPECT_TRUE(f.plug->lastPlaying);
    EXPECT_EQ(f.plug->lastIns, 2);
    EXPECT_EQ(f.plug->lastOuts, 2);
    // The controller reports the value the processor received.
    EXPECT_DOUBLE_EQ(f.Controller()->getParamNormalized(0), 0.75);
}

TEST(Vst3Component, SingleSamplesAreConvertedAndUntouchedChannelsKeepTheHostBuffer) {
    Fixture f;
    const int maxBlock = 64;
    f.Setup(kSample32, maxBlock);
    // A block longer than the set-up size is processed in parts.
    const int frames = maxBlock * 2 + maxBlock / 2;
    StereoBlock<float> block(frames);
    // Marks the very last frame. The output is expected at half the input, so 0.125 there and 0.25
    // elsewhere shows that the final part was read and written at the right offset.
    block.in[0][frames - 1] = 0.25f;
    ASSERT_EQ(f.Processor()->process(block.data), kResultOk);
    EXPECT_EQ(f.plug->blocks.load(), 3);
    for (int i = 0; i < frames - 1; ++i)
        ASSERT_FLOAT_EQ(block.out[0][static_cast<size_t>(i)], 0.25f) << i;
    EXPECT_FLOAT_EQ(block.out[0][static_cast<size_t>(frames - 1)], 0.125f);
    // The second output is expected to keep the 7 it was filled with: a channel the plug-in leaves
    // alone must not be overwritten by the conversion from double to float.
    for (int i = 0; i < frames; ++i)
        ASSERT_FLOAT_EQ(block.out[1][static_cast<size_t>(i)], 7.0f) << i;
    EXPECT_EQ(block.outBus.silenceFlags, 0u);

    // An inactive input bus gives the processing no input channels.
    ASSERT_EQ(f.Component()->activateBus(kAudio, kInput, 0, 0), kResultOk);
    ASSERT_EQ(f.Processor()->process(block.data), kResultOk);
    EXPECT_EQ(f.plug->lastIns, 0);
    // There is one input bus, so index 1 is out of range.
    EXPECT_EQ(f.Component()->activateBus(kAudio, kInput, 1, 0), kInvalidArgument);
}

TEST(Vst3Component, AudioPathAllocatesNothingAndTakesNoLock) {
    for (const int32_t sampleSize : {kSample32, kSample64}) {
        SCOPED_TRACE(sampleSize);
        vst3host::HostApplication host(u"Host"); // outlives the object that holds it
        Fixture f;
        ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
        f.Setup(sampleSize, 128);
        // Both blocks are built, whichever one is used, and before counting starts, so that their
        // allocations are not counted. With 300 frames against a set-up size of 128, each call
        // also goes through the splitting into 128, 128 and 44.
        StereoBlock<float> block32(300);
        StereoBlock<double> block64(300);
        vst3::ProcessData& data = sampleSize == kSample32 ? block32.data : block64.data;
        vst3host::ParameterChanges changes;
        // The changes are sent again with each of the four calls, so delivering parameters is
        // measured along with the audio.
        changes.Add(0, 0.25);
        changes.Add(1, 0.5);
        data.inputParameterChanges = &changes;

        const int locksBefore = locktest::LocksTaken();
        // Counting starts with this object, so anything the test itself allocates has to come
        // before it.
        testsupport::AllocationCounter allocations;
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(f.Processor()->process(data), kResultOk);
        EXPECT_EQ(allocations.Count(), 0u);
        // The lock check applies only where locks can be counted; elsewhere the allocation check
        // stands alone.
        if (locktest::CountsLocks()) {
            EXPECT_EQ(locktest::LocksTaken() - locksBefore, 0);
        }
    }
}

// Bypassed, the outputs are the inputs and the plug-in's processing does not run; the block's
// parameter changes still reach it.
template <typename Sample> void CheckBypass(int32_t sampleSize) {
    constexpr ParamID kBypass = iplug::IPlugVST3Component::kBypassParamId;
    Fixture f;
    f.Setup(sampleSize);
    StereoBlock<Sample> block(64);
    // A ramp with a different slope in each channel, 0.001, 0.002 and so on in the first and
    // 0.002, 0.004 in the second, so swapped channels or shifted frames would show in the
    // comparison.
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < 64; ++i)
            block.in[c][i] = static_cast<Sample>(0.001 * static_cast<double>((i + 1) * (c + 1)));
    vst3host::ParameterChanges changes;
    changes.Add(kBypass, 1.0);
    changes.Add(0, 0.75);
    block.data.inputParameterChanges = &changes;
    ASSERT_EQ(f.Processor()->process(block.data), kResultOk);
    // Compared exactly and not within a tolerance: bypass has to copy samples, not compute them.
    EXPECT_EQ(block.out, block.in);
    EXPECT_EQ(f.plug->blocks.load(), 0);
    EXPECT_EQ(f.plug->ChangesOf(0, iplug::kHost), 1);
    EXPECT_EQ(f.Controller()->getParamNormalized(kBypass), 1.0);

    // In place the samples stay; without an input bus the outputs are silent.
    block.data.inputParameterChanges = nullptr;
    // The input is about to serve as the output too, so a copy is needed to see whether it was
    // altered.
    const std::vector<std::vector<Sample>> before = block.in;
    if constexpr (sizeof(Sample) == 8)
        block.outBus.channelBuffers64 = block.inPtrs.data();
    else
        block.outBus.channelBuffers32 = block.inPtrs.data();
    ASSERT_EQ(f.Processor()->process(block.data), kResultOk);
    EXPECT_EQ(block.in, before);
    StereoBlock<Sample> noInput(8);
    // The object must be stopped and made inactive first, because the set-up that follows is
    // refused while it is active.
    f.Processor()->setProcessing(0);
    f.Component()->setActive(0);
    ASSERT_EQ(f.Component()->activateBus(kAudio, kInput, 0, 0), kResultOk);
    f.Setup(sampleSize);
    ASSERT_EQ(f.Processor()->process(noInput.data), kResultOk);
    // The outputs were filled with 7, so zeros prove that silence was written. The bypass set
    // earlier is still on here, after the second set-up and without a new change.
    EXPECT_EQ(noInput.out, std::vector<std::vector<Sample>>(2, std::vector<Sample>(8, 0)));
    EXPECT_EQ(f.plug->blocks.load(), 0);

    // Switched off from the controller, the processing runs again.
    ASSERT_EQ(f.Controller()->setParamNormalized(kBypass, 0.0), kResultOk);
    ASSERT_EQ(f.Processor()->process(noInput.data), kResultOk);
    EXPECT_EQ(f.plug->blocks.load(), 1);
    EXPECT_EQ(f.Controller()->getParamNormalized(kBypass), 0.0);
}

TEST(Vst3Component, BypassPassesTheInputsThroughAndRunsNoProcessing) {
    CheckBypass<float>(kSample32);
    CheckBypass<double>(kSample64);
}

TEST(Vst3Component, BypassSwitchReadsAsOffOrOn) {
    constexpr ParamID kBypass = iplug::IPlugVST3Component::kBypassParamId;
    Fixture f;
    String128 text{};
    ASSERT_EQ(f.Controller()->getParamStringByValue(kBypass, 1.0, text), kResultOk);
    EXPECT_EQ(iplug::vst3text::ReadUtf16(text, 128), "On");
    // Values between the two ends snap to a side: 0.2 reads as off, and further down 0.7 becomes a
    // plain value of 1.
    ASSERT_EQ(f.Controller()->getParamStringByValue(kBypass, 0.2, text), kResultOk);
    EXPECT_EQ(iplug::vst3text::ReadUtf16(text, 128), "Off");
    // Starts at neither end of the switch, so the 1.0 expected below must come from the text.
    ParamValue value = 0.5;
    iplug::vst3text::CopyUtf16(text, 128, "On");
    ASSERT_EQ(f.Controller()->getParamValueByString(kBypass, text, value), kResultOk);
    EXPECT_EQ(value, 1.0);
    iplug::vst3text::CopyUtf16(text, 128, "maybe");
    EXPECT_EQ(f.Controller()->getParamValueByString(kBypass, text, value), kResultFalse);
    EXPECT_EQ(f.Controller()->normalizedParamToPlain(kBypass, 0.7), 1.0);
    EXPECT_EQ(f.Controller()->plainParamToNormalized(kBypass, 0.0), 0.0);
}

TEST(Vst3Component, StateIsTheChunkFollowedByTheBypassFlag) {
    vst3host::ComponentHandler handler;
    Fixture f;
    ASSERT_EQ(f.Controller()->setComponentHandler(&handler), kResultOk);
    ASSERT_EQ(f.Controller()->setParamNormalized(0, 0.75), kResultOk);
    vst3host::MemoryStream saved;
    ASSERT_EQ(f.Component()->getState(&saved), kResultOk);
    ASSERT_GE(saved.bytes.size(), 4u);
    const size_t size = saved.bytes.size();
    // The flag takes the last four bytes of the stream, and they are zero while bypass is off.
    EXPECT_EQ(std::vector<uint8_t>(saved.bytes.end() - 4, saved.bytes.end()),
              (std::vector<uint8_t>{0, 0, 0, 0}));
    vst3host::MemoryStream controllerState;
    // The controller keeps no state of its own; all of it goes through the component's stream, and
    // nothing may be written here.
    EXPECT_NE(f.Controller()->getControllerState(&controllerState), kResultOk);
    EXPECT_TRUE(controllerState.bytes.empty());

    // Restore into a fresh object, with the host's bypass flag set.
    Fixture g;
    ASSERT_EQ(g.Controller()->setComponentHandler(&handler), kResultOk);
    // Sets the lowest byte of the little-endian flag, turning 0 0 0 0 into 1 0 0 0, which reads as
    // 1.
    saved.bytes[size - 4] = 1;
    saved.pos = 0;
    // Both objects share the handler, so it is emptied here to make sure that the last edit found
    // below comes from this setState.
    handler.edits.clear();
    ASSERT_EQ(g.Component()->setState(&saved), kResultOk);
    EXPECT_DOUBLE_EQ(g.Controller()->getParamNormalized(0), 0.75);
    ASSERT_FALSE(handler.edits.empty());
    EXPECT_EQ(handler.edits.back().kind, 'r');
    // The host is told to read the parameter values again, because a restore changes them without
    // its doing.
    EXPECT_EQ(handler.edits.back().id, static_cast<uint32_t>(kParamValuesChanged));
    EXPECT_EQ(g.Controller()->getParamNormalized(iplug::IPlugVST3Component::kBypassParamId), 1.0);
    // Rewound because the host passes the same stream to the controller as well; the controller
    // has to accept it although the component has already applied it.
    saved.pos = 0;
    EXPECT_EQ(g.Controller()->setComponentState(&saved), kResultOk);
    vst3host::MemoryStream again;
    ASSERT_EQ(g.Component()->getState(&again), kResultOk);
    // Saving again must give back the flag that was restored, as the bytes 1 0 0 0.
    EXPECT_EQ(again.bytes.back(), 0);
    EXPECT_EQ(again.bytes[again.bytes.size() - 4], 1);

    // Unreadable streams are refused and change nothing.
    for (const std::vector<uint8_t>& junk :
         {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3}, std::vector<uint8_t>(3, 0xFF)}) {
        vst3host::MemoryStream bad;
        bad.bytes = junk;
        EXPECT_EQ(g.Component()->setState(&bad), kResultFalse);
        EXPECT_DOUBLE_EQ(g.Controller()->getParamNormalized(0), 0.75);
    }
    ASSERT_EQ(f.Controller()->setComponentHandler(nullptr), kResultOk);
    ASSERT_EQ(g.Controller()->setComponentHandler(nullptr), kResultOk);
    // Giving each object a null handler must drop the reference it took, which leaves only the
    // test's own.
    EXPECT_EQ(handler.refs, 1);
}

TEST(Vst3Component, HostRunLoopDrivesIdleWithEditsAndLatencyRestarts) {
    // Loop, host and handler are declared before the fixture, so they are still alive when its
    // destructor terminates and releases the object.
    vst3host::RunLoop loop;
    vst3host::HostApplication host(u"Host", &loop);
    vst3host::ComponentHandler handler;
    Fixture f;
    // Set ahead of the set-up, after which the object is expected to report 64 samples and to owe
    // the host one restart.
    f.plug->latencyOnReset = 64;
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    ASSERT_EQ(f.Controller()->setComponentHandler(&handler), kResultOk);
    ASSERT_EQ(loop.timers.size(), 1u);
    ASSERT_EQ(loop.timers[0].handler, static_cast<ITimerHandler*>(f.object));
    EXPECT_EQ(loop.timers[0].intervalMs, 20u);
    // With a run loop on offer the object must rely on the host's timer alone; a thread of its own
    // would tick as well.
    EXPECT_FALSE(f.object->UsesOwnIdleThread());

    f.Setup(kSample32);
    EXPECT_EQ(f.Processor()->getLatencySamples(), 64u);
    f.plug->sendOutputEdit = true;
    // The test plays the host's timer, so the tick runs on this thread and its results can be
    // checked as soon as the call returns.
    loop.timers[0].handler->onTimer();
    EXPECT_EQ(f.plug->idleTicks.load(), 1);
    EXPECT_EQ(f.plug->idleThread.load(), std::this_thread::get_id());
    // One output edit makes three entries, begin, perform and end, and the latency restart is the
    // fourth.
    ASSERT_EQ(handler.edits.size(), 4u);
    EXPECT_EQ(handler.edits[0].kind, 'b');
    EXPECT_EQ(handler.edits[1].kind, 'p');
    EXPECT_DOUBLE_EQ(handler.edits[1].value, 0.25);
    EXPECT_EQ(handler.edits[2].kind, 'e');
    EXPECT_EQ(handler.edits[3].kind, 'r');
    EXPECT_EQ(handler.edits[3].id, static_cast<uint32_t>(kLatencyChanged));
    loop.timers[0].handler->onTimer();
    EXPECT_EQ(handler.edits.size(), 4u); // the restart is sent once

    ASSERT_EQ(f.Component()->terminate(), kResultOk);
    // Terminating must take the timer off the loop, or the host would go on calling an object that
    // may be gone.
    EXPECT_TRUE(loop.timers.empty());
}

// The audio thread may not call the host: what the plug-in tells it there waits for the next
// idle tick, which brackets the edit.
TEST(Vst3Component, AnEditSentOnTheAudioThreadReachesTheHostWithTheNextIdleTick) {
    vst3host::RunLoop loop;
    vst3host::HostApplication host(u"Host", &loop);
    vst3host::ComponentHandler handler;
    Fixture f;
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    ASSERT_EQ(f.Controller()->setComponentHandler(&handler), kResultOk);
    f.Setup(kSample32);
    StereoBlock<float> block(16);
    f.plug->sendEditInBlock = true;
    // A thread of its own stands in for the audio thread, so the object sees a caller other than
    // the thread that initialized it. Joining it before looking at the edits makes the order
    // certain.
    std::thread audio([&] { f.Processor()->process(block.data); });
    audio.join();
    // Nothing may have arrived yet. The loop does not tick by itself, so the edit stays pending
    // until onTimer is called below.
    EXPECT_TRUE(handler.TakeEdits().empty());
    loop.timers[0].handler->onTimer();
    const std::vector<vst3host::Edit> edits = handler.TakeEdits();
    ASSERT_EQ(edits.size(), 3u);
    EXPECT_EQ(edits[0].kind, 'b');
    EXPECT_EQ(edits[1].kind, 'p');
    EXPECT_EQ(edits[1].id, 0u);
    EXPECT_DOUBLE_EQ(edits[1].value, 0.75);
    EXPECT_EQ(edits[2].kind, 'e');
    ASSERT_EQ(f.Controller()->setComponentHandler(nullptr), kResultOk);
}

TEST(Vst3Component, WithoutRunLoopOwnTimerThreadRunsIdleUntilTerminate) {
    vst3host::HostApplication host(u"Host");
    Fixture f;
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    EXPECT_TRUE(f.object->UsesOwnIdleThread());
    // The wait normally ends after three ticks; the limit only keeps a timer that never runs from
    // hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Controller calls keep coming while the timer runs; idle never overlaps them.
    while (f.plug->idleTicks.load() < 3 && std::chrono::steady_clock::now() < deadline) {
        ParameterInfo info{};
        f.Controller()->getParameterInfo(0, info);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(f.plug->idleTicks.load(), 3);
    // The ticks must come from the object's own thread, since there is no run loop for the host to
    // drive.
    EXPECT_NE(f.plug->idleThread.load(), std::this_thread::get_id());
    EXPECT_FALSE(f.plug->idleOverlap.load());
    ASSERT_EQ(f.Component()->terminate(), kResultOk);
    EXPECT_FALSE(f.object->UsesOwnIdleThread());
    const int ticks = f.plug->idleTicks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Once terminate has returned no further tick may happen, so the count has to be exactly the
    // same after the pause.
    EXPECT_EQ(f.plug->idleTicks.load(), ticks);
}

// A host that terminates from inside an edit the idle thread sent it.
class TerminatingHandler final : public vst3host::Unowned<IComponentHandler> {
public:
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override {
        // Called on the idle thread itself, in the middle of its tick. Waiting for that thread to
        // finish here would mean waiting for itself, so terminate has to cope without doing so.
        component->terminate();
        // Set only after terminate has returned, so a test that sees it knows that the call did
        // not hang.
        terminated.store(true);
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32_t) override { return kResultOk; }
    IComponent* component = nullptr;
    // Atomic because the idle thread writes it while the test thread polls it.
    std::atomic<bool> terminated{false};
};

TEST(Vst3Component, TerminateFromInsideAnIdleTickEndsTheTimerCleanly) {
    vst3host::HostApplication host(u"Host");
    TerminatingHandler handler;
    Fixture f;
    // The handler, its component pointer and the pending edit are all in place before initialize,
    // because the idle thread may tick as soon as it exists.
    handler.component = f.Component();
    f.plug->sendOutputEdit = true;
    ASSERT_EQ(f.Controller()->setComponentHandler(&handler), kResultOk);
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!handler.terminated.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(handler.terminated.load());
    const int ticks = f.plug->idleTicks.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    // Unlike a terminate from another thread, this one cannot wait for the running tick, so one
    // more may still be counted after the reading above.
    EXPECT_LE(f.plug->idleTicks.load(), ticks + 1); // at most the tick that was running
    // Initialising again starts a fresh timer.
    ASSERT_EQ(f.Component()->initialize(&host), kResultOk);
    EXPECT_TRUE(f.object->UsesOwnIdleThread());
    // The test never clears the handler, so a count of 1 shows that terminate gave up the
    // reference and that initialising again did not take it back.
    EXPECT_EQ(handler.refs, 1);
}

} // namespace
