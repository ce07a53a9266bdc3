// The plug-in as the factory creates it: MakePlug, its parameters as a host sees them, its
// audio path and its state.

#include "support/lock_counter.h"

#include "host/vst3/component_handler.h"
#include "host/vst3/host_application.h"
#include "host/vst3/memory_stream.h"
#include "host/vst3/parameter_changes.h"
#include "host/vst3/run_loop.h"
#include "support/allocation_counter.h"
#include "support/channel_cases.h"
#include "vst3/vst3_entry.h"
#include "vst3/vst3_text.h"
#include "vst3/vst3_unknown.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vst3;
using iplug::vst3unknown::Query;

// A created plug-in, seen through the interfaces a host uses.
struct Instance {
    Instance() {
        FUnknown* created = MakePlug(nullptr);
        EXPECT_NE(created, nullptr);
        component = Query<IComponent>(created);
        processor = Query<IAudioProcessor>(created);
        controller = Query<IEditController>(created);
        created->release();
    }
    ~Instance() {
        if (component != nullptr)
            component->terminate();
        for (FUnknown* part : std::initializer_list<FUnknown*>{controller, processor, component})
            if (part != nullptr)
                part->release();
    }
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
};

TEST(Vst3Plug, ConcurrentMakePlugGivesCompleteIndependentObjects) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 2;
    std::array<std::vector<FUnknown*>, kThreads> made;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i)
                made[static_cast<size_t>(t)].push_back(MakePlug(nullptr));
        });
    for (std::thread& thread : threads)
        thread.join();
    std::set<FUnknown*> distinct;
    for (const auto& list : made)
        for (FUnknown* object : list) {
            ASSERT_NE(object, nullptr);
            distinct.insert(object);
            IEditController* controller = Query<IEditController>(object);
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(controller->getParameterCount(), 58); // with the bypass switch
            controller->release();
        }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kThreads * kPerThread));
    // Changing one object leaves the others alone.
    IEditController* first = Query<IEditController>(*distinct.begin());
    IEditController* second = Query<IEditController>(*distinct.rbegin());
    ASSERT_EQ(first->setParamNormalized(6, 1.0), kResultOk);
    EXPECT_DOUBLE_EQ(first->getParamNormalized(6), 1.0);
    EXPECT_DOUBLE_EQ(second->getParamNormalized(6), 0.5);
    first->release();
    second->release();
    for (FUnknown* object : distinct)
        object->release();
}

TEST(Vst3Plug, OnlyTheThreeSettingsParametersCannotBeAutomated) {
    Instance plug;
    ASSERT_NE(plug.controller, nullptr);
    // The 57 host parameters, then the format's bypass switch.
    ASSERT_EQ(plug.controller->getParameterCount(), 58);
    ParameterInfo bypass{};
    ASSERT_EQ(plug.controller->getParameterInfo(57, bypass), kResultOk);
    EXPECT_NE(bypass.flags & kIsBypass, 0);
    for (int i = 0; i < 57; ++i) {
        ParameterInfo info{};
        ASSERT_EQ(plug.controller->getParameterInfo(i, info), kResultOk);
        const bool locked = i == 0 || i == 1 || i == 55;
        EXPECT_EQ((info.flags & kCanAutomate) == 0, locked)
            << iplug::vst3text::ReadUtf16(info.title, 128);
        // Output parameters are written by the plug-in but are not marked apart.
        EXPECT_EQ(info.flags & (kIsReadOnly | kIsHidden), 0)
            << iplug::vst3text::ReadUtf16(info.title, 128);
    }
    ParameterInfo scale{};
    ASSERT_EQ(plug.controller->getParameterInfo(0, scale), kResultOk);
    EXPECT_EQ(iplug::vst3text::ReadUtf16(scale.title, 128), "GUI Scale");
    IUnitInfo* units = Query<IUnitInfo>(plug.controller);
    ASSERT_NE(units, nullptr);
    EXPECT_EQ(units->getUnitCount(), 6); // root and the five groups
    units->release();
}

// Every value a host may send to an automatable parameter of the plug-in: each step of a
// stepped one, both ends of a continuous one, in rising order (so that every window grows).
std::vector<std::pair<ParamID, double>> AutomationTable(IEditController& controller) {
    std::vector<std::pair<ParamID, double>> table;
    for (int32_t i = 0; i < controller.getParameterCount(); ++i) {
        ParameterInfo info{};
        controller.getParameterInfo(i, info);
        // The format's bypass switch only sets a flag; on, it would stop the processing.
        if ((info.flags & kCanAutomate) == 0 || (info.flags & kIsBypass) != 0)
            continue;
        const int32_t steps = info.stepCount > 0 ? info.stepCount : 1;
        for (int32_t step = 0; step <= steps; ++step)
            table.emplace_back(info.id, static_cast<double>(step) / steps);
    }
    return table;
}

TEST(Vst3Plug, ProcessingAllocatesNothingAndTakesOnlyThePlugInLock) {
    for (const int32_t sampleSize : {kSample32, kSample64}) {
        SCOPED_TRACE(sampleSize);
        vst3host::HostApplication host(u"Ardour"); // outlives the object that holds it
        Instance plug;
        ASSERT_EQ(plug.component->initialize(&host), kResultOk);
        ProcessSetup setup{kRealtime, sampleSize, 512, 48000.0};
        ASSERT_EQ(plug.processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(plug.component->setActive(1), kResultOk);
        ASSERT_EQ(plug.processor->setProcessing(1), kResultOk);

        constexpr int kFrames = 512;
        std::vector<float> f32(4 * kFrames, 0.25f);
        std::vector<double> f64(4 * kFrames, 0.25);
        std::array<float*, 2> in32{f32.data(), f32.data() + kFrames};
        std::array<float*, 2> out32{f32.data() + 2 * kFrames, f32.data() + 3 * kFrames};
        std::array<double*, 2> in64{f64.data(), f64.data() + kFrames};
        std::array<double*, 2> out64{f64.data() + 2 * kFrames, f64.data() + 3 * kFrames};
        AudioBusBuffers inBus{};
        AudioBusBuffers outBus{};
        inBus.numChannels = outBus.numChannels = 2;
        if (sampleSize == kSample32) {
            inBus.channelBuffers32 = in32.data();
            outBus.channelBuffers32 = out32.data();
        } else {
            inBus.channelBuffers64 = in64.data();
            outBus.channelBuffers64 = out64.data();
        }
        vst3::ProcessContext context{};
        context.state = kPlaying | kTempoValid;
        context.tempo = 120.0;
        vst3host::ParameterChanges changes;
        changes.Add(2, 0.5);  // "Type" EBU
        changes.Add(19, 0.6); // "EBU Gain"
        vst3::ProcessData data{};
        data.symbolicSampleSize = sampleSize;
        data.numSamples = kFrames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &inBus;
        data.outputs = &outBus;
        data.inputParameterChanges = &changes;
        data.processContext = &context;

        // Every value of every automatable parameter, at the start of a block and inside one,
        // each in a block of its own; the host's change lists are made beforehand.
        std::vector<vst3host::ParameterChanges> automation;
        for (const int32_t offset : {0, kFrames / 2})
            for (const auto& [id, value] : AutomationTable(*plug.controller))
                automation.emplace_back(1).Add(id, value, offset);
        ASSERT_GT(automation.size(), 200u);
        ASSERT_EQ(plug.processor->process(data), kResultOk); // first block outside the count
        testsupport::AllocationCounter allocations;
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(plug.processor->process(data), kResultOk);
        for (vst3host::ParameterChanges& change : automation) {
            data.inputParameterChanges = &change;
            ASSERT_EQ(plug.processor->process(data), kResultOk);
        }
        EXPECT_EQ(allocations.Count(), 0u);
        // Without parameter changes the only lock is the plug-in lock, once per block.
        data.inputParameterChanges = nullptr;
        const int locksBefore = locktest::LocksTaken();
        for (int i = 0; i < 20; ++i)
            ASSERT_EQ(plug.processor->process(data), kResultOk);
        if (locktest::CountsLocks()) {
            EXPECT_EQ(locktest::LocksTaken() - locksBefore, 20);
        }
    }
}

// A host's automation of a match button runs the match on the audio thread, which must not
// call the host: the gain it sets reaches the host with the next idle tick, on the run loop.
TEST(Vst3Plug, AMatchAutomatedByTheHostIsAnnouncedByTheNextIdleTick) {
    vst3host::RunLoop loop;
    vst3host::HostApplication host(u"Ardour", &loop);
    vst3host::ComponentHandler handler;
    Instance plug;
    ASSERT_EQ(plug.component->initialize(&host), kResultOk);
    ASSERT_EQ(plug.controller->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample64, 512, 48000.0};
    ASSERT_EQ(plug.processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(plug.component->setActive(1), kResultOk);
    ASSERT_EQ(plug.processor->setProcessing(1), kResultOk);

    std::vector<double> samples(2 * 512, 0.5);
    std::array<double*, 2> channels{samples.data(), samples.data() + 512};
    AudioBusBuffers bus{};
    bus.numChannels = 2;
    bus.channelBuffers64 = channels.data();
    vst3host::ParameterChanges changes;
    vst3::ProcessData data{};
    data.symbolicSampleSize = kSample64;
    data.numSamples = 512;
    data.numInputs = data.numOutputs = 1;
    data.inputs = data.outputs = &bus;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(plug.processor->process(data), kResultOk);
    loop.RunTimers(1.0);
    handler.TakeEdits();

    constexpr ParamID kMatchRMSTPMax = 47;
    constexpr ParamID kRMSGain = 6;
    changes.Set(kMatchRMSTPMax, 1.0);
    ASSERT_EQ(plug.processor->process(data), kResultOk);
    EXPECT_TRUE(handler.TakeEdits().empty());
    // "RMS RefLevel" -18 less the true peak (above -6 dBTP where the samples start).
    const double gain = plug.controller->getParamNormalized(kRMSGain);
    EXPECT_LT(plug.controller->normalizedParamToPlain(kRMSGain, gain), -12.0);
    loop.RunTimers(2.0);
    const std::vector<vst3host::Edit> edits = handler.TakeEdits();
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].kind, 'p');
    EXPECT_EQ(edits[0].id, kRMSGain);
    EXPECT_DOUBLE_EQ(edits[0].value, gain);
    ASSERT_EQ(plug.controller->setComponentHandler(nullptr), kResultOk);
}

TEST(Vst3Plug, StateRoundTripsThroughAHostStream) {
    Instance a;
    ASSERT_EQ(a.controller->setParamNormalized(7, 0.75), kResultOk); // "RMS RefLevel"
    vst3host::MemoryStream stream;
    ASSERT_EQ(a.component->getState(&stream), kResultOk);
    ASSERT_GT(stream.bytes.size(), 4u);

    Instance b;
    vst3host::ComponentHandler handler;
    ASSERT_EQ(b.controller->setComponentHandler(&handler), kResultOk);
    stream.pos = 0;
    ASSERT_EQ(b.component->setState(&stream), kResultOk);
    EXPECT_NEAR(b.controller->getParamNormalized(7), 0.75, 1e-9);
    // Edits for the values the host may automate, not for the three settings; a restart
    // makes the host re-read every value.
    std::vector<uint32_t> edited;
    bool restarted = false;
    for (const vst3host::Edit& edit : handler.TakeEdits()) {
        if (edit.kind == 'p')
            edited.push_back(edit.id);
        restarted = restarted || (edit.kind == 'r' && (edit.id & kParamValuesChanged) != 0);
    }
    std::vector<uint32_t> automatable;
    for (uint32_t i = 0; i < 57; ++i)
        if (i != 0 && i != 1 && i != 55)
            automatable.push_back(i);
    EXPECT_EQ(edited, automatable);
    EXPECT_TRUE(restarted);
    vst3host::MemoryStream again;
    ASSERT_EQ(b.component->getState(&again), kResultOk);
    EXPECT_EQ(again.bytes, stream.bytes);

    // A stream that holds no state of ours is refused and tells the host nothing.
    vst3host::MemoryStream junk;
    junk.bytes = {'N', 'O', 'T', 'R', 'I', 'F', 'F', 0, 0, 0, 0, 0};
    EXPECT_EQ(b.component->setState(&junk), kResultFalse);
    EXPECT_NEAR(b.controller->getParamNormalized(7), 0.75, 1e-9);
    EXPECT_TRUE(handler.edits.empty());
    // Nor is our header around another vendor's document, which the plug-in does not take.
    vst3host::MemoryStream foreign;
    foreign.bytes = stream.bytes;
    const std::string text(foreign.bytes.begin(), foreign.bytes.end());
    const size_t vendor = text.find("Velmorra");
    ASSERT_NE(vendor, std::string::npos);
    std::copy_n("Somebody", 8, foreign.bytes.begin() + static_cast<std::ptrdiff_t>(vendor));
    EXPECT_EQ(b.component->setState(&foreign), kResultFalse);
    EXPECT_NEAR(b.controller->getParamNormalized(7), 0.75, 1e-9);
    EXPECT_TRUE(handler.edits.empty());
    ASSERT_EQ(b.controller->setComponentHandler(nullptr), kResultOk);
}

std::string TextOf(IEditController& controller, ParamID id, double normalized) {
    String128 text{};
    EXPECT_EQ(controller.getParamStringByValue(id, normalized, text), kResultOk);
    return iplug::vst3text::ReadUtf16(text, 128);
}

// A generic parameter form that keeps the value of a parameter with steps as a whole number of
// the range 0..1 (the nearest, halves to even), as Qtractor's does. It shows the text of the
// value it keeps; it takes the default from the description, the plug-in's values after it
// hands the state back and after a restart that says values changed, and every value of an
// edit.
struct WholeStepsForm {
    explicit WholeStepsForm(IEditController& c) : controller(c) {
        infos.resize(static_cast<size_t>(c.getParameterCount()));
        for (size_t i = 0; i < infos.size(); ++i) {
            EXPECT_EQ(c.getParameterInfo(static_cast<int32_t>(i), infos[i]), kResultOk);
            kept.push_back(Keep(i, infos[i].defaultNormalizedValue));
        }
    }
    double Keep(size_t i, double value) const {
        return infos[i].stepCount > 0 ? std::nearbyint(value) : value;
    }
    void ReadValues() {
        for (size_t i = 0; i < infos.size(); ++i)
            kept[i] = Keep(i, controller.getParamNormalized(infos[i].id));
    }
    void Take(const std::vector<vst3host::Edit>& edits) {
        for (const vst3host::Edit& edit : edits) {
            if (edit.kind == 'r' && (edit.id & kParamValuesChanged) != 0)
                ReadValues();
            if (edit.kind == 'p')
                for (size_t i = 0; i < infos.size(); ++i)
                    if (infos[i].id == edit.id)
                        kept[i] = Keep(i, edit.value);
        }
    }
    void ExpectShowsThePlugInsValues() {
        for (size_t i = 0; i < infos.size(); ++i) {
            const ParamID id = infos[i].id;
            EXPECT_EQ(TextOf(controller, id, kept[i]),
                      TextOf(controller, id, controller.getParamNormalized(id)))
                << iplug::vst3text::ReadUtf16(infos[i].title, 128);
        }
    }
    IEditController& controller;
    std::vector<ParameterInfo> infos;
    std::vector<double> kept;
};

// Qtractor's calls on inserting the plug-in, on choosing each entry of each list in its form,
// and on a state that the plug-in loads; its view of every parameter stays the plug-in's own.
TEST(Vst3Plug, AHostThatKeepsStepsAsWholeNumbersShowsAndSetsEveryEntryOfEveryList) {
    // The lists as a host that honours steps sees them.
    std::vector<ParameterInfo> lists;
    {
        vst3host::HostApplication ardour(u"Ardour");
        Instance plug;
        ASSERT_EQ(plug.component->initialize(&ardour), kResultOk);
        for (int32_t i = 0; i < plug.controller->getParameterCount(); ++i) {
            ParameterInfo info{};
            ASSERT_EQ(plug.controller->getParameterInfo(i, info), kResultOk);
            if (info.stepCount > 1) {
                EXPECT_NE(info.flags & kIsList, 0);
                lists.push_back(info);
            }
        }
    }
    ASSERT_EQ(lists.size(), 6u); // "Type", the three channel configurations, mode and weighting

    vst3host::HostApplication qtractor(u"qtractorVst3PluginHost");
    vst3host::ComponentHandler handler;
    Instance plug;
    ASSERT_EQ(plug.component->initialize(&qtractor), kResultOk);
    ASSERT_EQ(plug.controller->setComponentHandler(&handler), kResultOk);
    WholeStepsForm form(*plug.controller);
    form.ExpectShowsThePlugInsValues();
    vst3host::MemoryStream state;
    ASSERT_EQ(plug.component->getState(&state), kResultOk);
    state.pos = 0;
    ASSERT_EQ(plug.component->setState(&state), kResultOk);
    state.pos = 0;
    ASSERT_EQ(plug.controller->setComponentState(&state), kResultOk);
    form.Take(handler.TakeEdits());
    form.ReadValues();
    form.ExpectShowsThePlugInsValues();

    for (const ParameterInfo& list : lists) {
        SCOPED_TRACE(iplug::vst3text::ReadUtf16(list.title, 128));
        for (int32_t entry = 0; entry <= list.stepCount; ++entry) {
            const double value = static_cast<double>(entry) / list.stepCount;
            const double kept = form.Keep(static_cast<size_t>(list.id), value);
            ASSERT_EQ(plug.controller->setParamNormalized(list.id, kept), kResultOk);
            EXPECT_DOUBLE_EQ(plug.controller->getParamNormalized(list.id), value);
            EXPECT_EQ(TextOf(*plug.controller, list.id, kept),
                      TextOf(*plug.controller, list.id, value));
        }
    }

    // Entries inside the lists, loaded from a state.
    Instance other;
    for (const ParameterInfo& list : lists)
        ASSERT_EQ(other.controller->setParamNormalized(list.id, 1.0 / list.stepCount), kResultOk);
    vst3host::MemoryStream loaded;
    ASSERT_EQ(other.component->getState(&loaded), kResultOk);
    loaded.pos = 0;
    ASSERT_EQ(plug.component->setState(&loaded), kResultOk);
    form.Take(handler.TakeEdits());
    form.ExpectShowsThePlugInsValues();
    for (const ParameterInfo& list : lists)
        EXPECT_DOUBLE_EQ(plug.controller->getParamNormalized(list.id), 1.0 / list.stepCount);
    ASSERT_EQ(plug.controller->setComponentHandler(nullptr), kResultOk);
}

// One block of the case's settings through process, in place or into separate outputs.
template <typename Sample>
void ProcessCase(Instance& plug, const channelcases::Case& c, int noLink, bool inPlace) {
    vst3host::ParameterChanges changes;
    using Setting = std::pair<int, double>;
    for (const auto& [id, plain] :
         {Setting{kType, c.type}, Setting{channelcases::ConfigParam(c.type), c.config},
          Setting{channelcases::GainParam(c.type), c.gainDb}, Setting{kNoOutputLink, noLink}})
        changes.Add(static_cast<ParamID>(id),
                    plug.controller->plainParamToNormalized(static_cast<ParamID>(id), plain));
    channelcases::Buffers<Sample> b(c.channels);
    AudioBusBuffers inBus{};
    AudioBusBuffers outBus{};
    inBus.numChannels = outBus.numChannels = c.channels;
    Sample** outPtrs = inPlace ? b.inPtrs.data() : b.outPtrs.data();
    if constexpr (sizeof(Sample) == 8) {
        inBus.channelBuffers64 = b.inPtrs.data();
        outBus.channelBuffers64 = outPtrs;
    } else {
        inBus.channelBuffers32 = b.inPtrs.data();
        outBus.channelBuffers32 = outPtrs;
    }
    vst3::ProcessData data{};
    data.symbolicSampleSize = sizeof(Sample) == 8 ? kSample64 : kSample32;
    data.numSamples = channelcases::Buffers<Sample>::kFrames;
    data.numInputs = data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    data.inputParameterChanges = &changes;
    ASSERT_EQ(plug.processor->process(data), kResultOk);
    const ParamID gain = static_cast<ParamID>(channelcases::GainParam(c.type));
    const double gainDb =
        plug.controller->normalizedParamToPlain(gain, plug.controller->getParamNormalized(gain));
    channelcases::ExpectOutputs(c, inPlace ? b.in : b.out, gainDb);
}

class Vst3ChannelCases : public ::testing::TestWithParam<channelcases::Case> {};

// Both sample sizes, in place and with separate outputs, "No link output to chan conf" off
// and on.
TEST_P(Vst3ChannelCases, ProcessPassesEveryUnselectedChannel) {
    const channelcases::Case& c = GetParam();
    for (const int32_t sampleSize : {kSample32, kSample64}) {
        Instance plug;
        SpeakerArrangement bus = c.channels == 6 ? k51 : kStereo;
        ASSERT_EQ(plug.processor->setBusArrangements(&bus, 1, &bus, 1), kResultTrue);
        ProcessSetup setup{kRealtime, sampleSize, 512, 48000.0};
        ASSERT_EQ(plug.processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(plug.component->setActive(1), kResultOk);
        for (const int noLink : {0, 1})
            for (const bool inPlace : {true, false}) {
                SCOPED_TRACE(::testing::Message() << "sample size " << sampleSize << " no link "
                                                  << noLink << " in place " << inPlace);
                if (sampleSize == kSample64)
                    ProcessCase<double>(plug, c, noLink, inPlace);
                else
                    ProcessCase<float>(plug, c, noLink, inPlace);
            }
        plug.component->setActive(0);
    }
}
INSTANTIATE_TEST_SUITE_P(Layouts, Vst3ChannelCases, ::testing::ValuesIn(channelcases::kCases),
                         [](const ::testing::TestParamInfo<channelcases::Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
