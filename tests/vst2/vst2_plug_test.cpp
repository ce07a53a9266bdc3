// The plug-in as VSTPluginMain makes it: its record, program slot, parameters as a host sees
// them, its state chunk, and its output parameters written with no editor open.

#include "host/vst2/callback_host.h"

#include "support/allocation_counter.h"

#include "core/param_ids.h"
#include "support/channel_cases.h"
#include "vst2/vst2_entry.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vst2;
using Host = vst2host::CallbackHost;

// One instance made by the entry, closed at the end of the test.
struct Instance {
    // The entry runs inside this constructor, so whatever the host should show the plug-in has to
    // be set on it beforehand. Only a reference is kept: declare the host ahead of the instance,
    // since locals are destroyed in reverse order and the close in the destructor comes while the
    // host still exists.
    explicit Instance(Host& h) : host(h), effect(h.Load(&VSTPluginMain)) {}
    ~Instance() {
        // Null when the entry gave no effect; a test's own null assert then fails without a close
        // being sent to nothing.
        if (effect != nullptr)
            Dispatch(kEffClose);
    }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return Host::Dispatch(effect, opcode, index, value, ptr, opt);
    }
    // Opens the effect and starts its processing at 48 kHz.
    void Start(intptr_t blockSize) {
        // The order matters: the rate and block size are given while processing is still off, and
        // the last call, with value 1, switches it on. The rate travels in the float argument, the
        // block size in the integer one.
        Dispatch(kEffOpen);
        Dispatch(kEffSetSampleRate, 0, 0, nullptr, 48000.f);
        Dispatch(kEffSetBlockSize, 0, blockSize);
        Dispatch(kEffMainsChanged, 0, 1);
    }
    // A snapshot of the normalized values, where element i is parameter i. Tests compare whole
    // snapshots exactly, so a change to a single parameter shows.
    std::vector<float> Values() const {
        std::vector<float> values;
        for (int i = 0; i < effect->numParams; ++i)
            values.push_back(effect->getParameter(effect, i));
        return values;
    }
    // A plain value set as our hosts set it, through the query, in double precision.
    void SetPlain(int32_t index, double plain) {
        // Two calls on one record: the first, with setValue still zero, turns the plain value into
        // normalizedOut; the second feeds that back as normalizedIn with setValue at 1 to store
        // it. No step goes through the float of setParameter.
        VendorParamQuery query{};
        query.param = index;
        query.plainIn = plain;
        Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &query);
        query.setValue = 1;
        query.normalizedIn = query.normalizedOut;
        Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &query);
    }
    // The reverse of SetPlain: the first call fetches the current normalized value, the second
    // converts it to plain. setValue stays zero in both, so reading writes nothing.
    double Plain(int32_t index) {
        VendorParamQuery query{};
        query.param = index;
        Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &query);
        query.normalizedIn = query.current;
        Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &query);
        return query.plainOut;
    }
    std::vector<char> Chunk() {
        void* data = nullptr;
        // The call hands back a pointer to memory the plug-in owns, so the bytes are copied out at
        // once and nothing is freed here. A size of zero or less gives an empty vector, and the
        // pointer is not read.
        const intptr_t size = Dispatch(kEffGetChunk, 0, 0, &data);
        return size > 0
                   ? std::vector<char>(static_cast<char*>(data), static_cast<char*>(data) + size)
                   : std::vector<char>();
    }
    Host& host;
    AEffect* effect;
};

bool ValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The top bits of the lead byte give the length of the sequence: 0xC3 >> 5 is 6, so two
        // bytes; 0xE2 >> 4 is 14, so three. Each byte after the lead has to look like 10xxxxxx.
        const std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        // Catches a character cut in half at the end of a field: with "ab" followed by a lone
        // 0xC3, i is 2 and n is 2, and 4 is past the size of 3.
        if (i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

TEST(Vst2Plug, EntryGivesTheRecordWithOneInitProgramAndTheHostKnown) {
    Host host;
    // Set before the instance exists, because the entry is called while p is being constructed.
    host.product = "Ardour";
    Instance p(host);
    ASSERT_NE(p.effect, nullptr);
    const AEffect& e = *p.effect;
    EXPECT_EQ(e.magic, kEffectMagic);
    EXPECT_EQ(e.uniqueID, FourCC('V', 'x', '7', '6'));
    EXPECT_EQ(e.version, 0x0005020D);
    // The version asked for through the dispatcher has to agree with the one in the record.
    EXPECT_EQ(p.Dispatch(kEffGetVendorVersion), 0x0005020D);
    EXPECT_EQ(e.numParams, kNumParams);
    EXPECT_EQ(e.numPrograms, 1);
    // The processing tests below size their buffer and pointer arrays for six channels each way,
    // so they have to follow if these counts change.
    EXPECT_EQ(e.numInputs, 6);
    EXPECT_EQ(e.numOutputs, 6);
    EXPECT_EQ(e.initialDelay, 0);
    // The tests below call both replacing entries and the chunk opcodes without looking at the
    // flags again; this is where the record is held to announcing them.
    EXPECT_NE(e.flags & kEffFlagsCanReplacing, 0);
    EXPECT_NE(e.flags & kEffFlagsCanDoubleReplacing, 0);
    EXPECT_NE(e.flags & kEffFlagsProgramChunks, 0);
    char name[256] = {};
    ASSERT_EQ(p.Dispatch(kEffGetProgramNameIndexed, 0, 0, name), 1);
    EXPECT_STREQ(name, "Init");
    ASSERT_EQ(p.Dispatch(kEffGetEffectName, 0, 0, name), 1);
    EXPECT_STREQ(name, "Nivolux5nogpu");
    ASSERT_EQ(p.Dispatch(kEffGetVendorString, 0, 0, name), 1);
    EXPECT_STREQ(name, "Velmorra");
    // The plug-in keeps its default preset in its own format folder.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Has to be an assert: building a std::string from a null pointer on the next line would be
    // undefined.
    ASSERT_NE(dataHome, nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(std::string(dataHome) + "/Nivolux5nogpu/VST2"));
}

TEST(Vst2Plug, InstancesMadeAtOnceFromTwoThreadsAreComplete) {
    Host host;
    // Starts as nulls, so an entry that gives nothing is seen by the asserts after the join.
    std::array<AEffect*, 2> made{};
    std::array<std::thread, 2> threads;
    // Each thread writes only its own element, and t is captured by value because the loop goes on
    // changing it. The host is shared, so both loads may call into it at the same time.
    for (size_t t = 0; t < made.size(); ++t)
        threads[t] = std::thread([&made, &host, t] { made[t] = host.Load(&VSTPluginMain); });
    // Joined before any assert: the results may be read only once the threads are done, and an
    // assert that returned earlier would destroy a joinable thread, which ends the process.
    for (std::thread& thread : threads)
        thread.join();
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    EXPECT_NE(made[0], made[1]);
    std::vector<char> chunks[2];
    for (size_t t = 0; t < made.size(); ++t) {
        AEffect* e = made[t];
        EXPECT_EQ(e->magic, kEffectMagic);
        EXPECT_EQ(e->numParams, kNumParams);
        EXPECT_EQ(e->numPrograms, 1);
        void* data = nullptr;
        const intptr_t size = Host::Dispatch(e, kEffGetChunk, 0, 0, &data);
        ASSERT_GT(size, 0);
        chunks[t].assign(static_cast<char*>(data), static_cast<char*>(data) + size);
    }
    // Two untouched instances have to save byte for byte the same state, so nothing specific to an
    // instance may enter the chunk.
    EXPECT_EQ(chunks[0], chunks[1]);
    // Independent: a value set on one stays there.
    made[0]->setParameter(made[0], kRMSGain, 0.75f);
    EXPECT_FLOAT_EQ(made[0]->getParameter(made[0], kRMSGain), 0.75f);
    // 0.5 is the value the second instance was made with, as nothing in this test sets it.
    EXPECT_FLOAT_EQ(made[1]->getParameter(made[1], kRMSGain), 0.5f);
    for (AEffect* e : made)
        Host::Dispatch(e, kEffClose);
}

// Every text of every parameter fits the field the host reads, with its NUL.
TEST(Vst2Plug, EveryParameterTextFitsItsFieldAndTheFullNameComesWithTheProperties) {
    Host host;
    Instance p(host);
    for (int32_t i = 0; i < p.effect->numParams; ++i) {
        SCOPED_TRACE(i);
        // Each size counts the NUL, so a name may have at most 15 bytes, a label 7 and a display
        // text 23.
        for (const auto& [opcode, field] : {std::pair{kEffGetParamName, std::size_t{16}},
                                            std::pair{kEffGetParamLabel, std::size_t{8}},
                                            std::pair{kEffGetParamDisplay, std::size_t{24}}}) {
            char buffer[128];
            // Filled with a non-zero byte so that a NUL found later was written by the plug-in.
            // With none, strnlen gives 128 and the length assert fails.
            std::memset(buffer, 0x7F, sizeof(buffer));
            p.Dispatch(opcode, i, 0, buffer);
            const std::size_t length = strnlen(buffer, sizeof(buffer));
            ASSERT_LT(length, field) << opcode;
            EXPECT_TRUE(ValidUtf8(std::string(buffer, length))) << opcode;
        }
        VstParameterProperties props{};
        ASSERT_EQ(p.Dispatch(kEffGetParameterProperties, i, 0, &props), 1);
        char name[128] = {};
        p.Dispatch(kEffGetParamName, i, 0, name);
        // rfind with position 0 matches only at the very start, so this asks that the short name
        // be a prefix of the full label.
        EXPECT_EQ(std::string(props.label).rfind(name, 0), 0u) << props.label;
        // Hosts store the short name as it is: no blank left at the end of a cut.
        EXPECT_NE(std::string(name).back(), ' ') << props.label;
    }
    // The cut at its limits: "RMS Channel Con" fills all 15 bytes, while the other two names stop
    // at 14.
    for (const auto& [index, shortName] :
         {std::pair{kMatchRMSPeakMax, "Match RMS Peak"}, std::pair{kNoOutputLink, "No link output"},
          std::pair{kRMSChannelConfig, "RMS Channel Con"}}) {
        char name[128] = {};
        p.Dispatch(kEffGetParamName, index, 0, name);
        EXPECT_STREQ(name, shortName);
    }
    VstParameterProperties props{};
    ASSERT_EQ(p.Dispatch(kEffGetParameterProperties, kTruePeak, 0, &props), 1);
    EXPECT_STREQ(props.label, "Toggle TruePeak measurement");
    // Compared for equality, not masked, so any further flag on this switch fails too.
    EXPECT_EQ(props.flags, kVstParameterUsesFloatStep | kVstParameterIsSwitch);
    ASSERT_EQ(p.Dispatch(kEffGetParameterProperties, kType, 0, &props), 1);
    // A step of 0.5 means three choices, at 0, 0.5 and 1.
    EXPECT_FLOAT_EQ(props.stepFloat, 0.5f);
    // Only the three settings parameters cannot be automated.
    for (int32_t i = 0; i < p.effect->numParams; ++i) {
        const bool setting = i == kGUIScale || i == kToggleTooltips || i == kOnlineUpdateCheck;
        EXPECT_EQ(p.Dispatch(kEffCanBeAutomated, i), setting ? 0 : 1) << i;
    }
}

TEST(Vst2Plug, StateChunkRoundTripsWithNothingBehindIt) {
    Host host;
    Instance a(host);
    // Moved away from the 0.5 a new instance has, so the second instance can match only if the
    // restore really took effect.
    a.effect->setParameter(a.effect, kRMSGain, 0.25f);
    a.effect->setParameter(a.effect, kType, 1.f);
    const std::vector<char> chunk = a.Chunk();
    ASSERT_GT(chunk.size(), 28u);
    // The chunk is the state chunk alone: its outer size (with its pad byte) ends it.
    int32_t outer = 0;
    // The outer size sits in bytes 4 to 7, read in the machine's own byte order; memcpy avoids any
    // demand on alignment.
    std::memcpy(&outer, chunk.data() + 4, 4);
    // The 8 bytes of tag and size are not counted in the outer size, and an odd size is padded to
    // even: 100 gives 108 bytes, 101 gives 110.
    EXPECT_EQ(chunk.size(), static_cast<size_t>(8 + outer + (outer & 1)));
    void* program = nullptr;
    // Index 1 asks for the program rather than the bank. With one program both have the same
    // length; only the length is compared here.
    EXPECT_EQ(a.Dispatch(kEffGetChunk, 1, 0, &program), static_cast<intptr_t>(chunk.size()));

    // A host of its own, so the calls recorded on it come from the second instance alone.
    Host other;
    Instance b(other);
    // The dispatcher takes a plain void pointer, hence the cast. A result of 1 means the chunk was
    // taken; the test of bad chunks expects 0.
    EXPECT_EQ(b.Dispatch(kEffSetChunk, 0, static_cast<intptr_t>(chunk.size()),
                         const_cast<char*>(chunk.data())),
              1);
    EXPECT_EQ(b.Values(), a.Values());
    // The restore announces the values the host may automate, not the three settings; the
    // host re-reads every value on the closing notice.
    std::vector<int32_t> announced;
    for (const vst2host::Call& call : other.Calls(kAudioMasterAutomate))
        announced.push_back(call.index);
    std::vector<int32_t> automatable;
    for (int32_t i = 0; i < kNumParams; ++i)
        if (i != kGUIScale && i != kToggleTooltips && i != kOnlineUpdateCheck)
            automatable.push_back(i);
    // Comparing the vectors fixes the order as well: one announcement per automatable parameter,
    // by rising index.
    EXPECT_EQ(announced, automatable);
    EXPECT_EQ(other.Count(kAudioMasterUpdateDisplay), 1);
    char display[64] = {};
    b.Dispatch(kEffGetParamDisplay, kType, 0, display);
    EXPECT_STREQ(display, "DIAL");
}

TEST(Vst2Plug, ForeignOrTruncatedChunksAreRefusedAndChangeNothing) {
    Host host;
    Instance source(host);
    source.effect->setParameter(source.effect, kRMSGain, 0.25f);
    const std::vector<char> good = source.Chunk();
    // Makes the fixed cuts below, up to 40 bytes, real truncations that stay inside the chunk.
    ASSERT_GT(good.size(), 40u);

    Instance p(host);
    // A different parameter from the one changed in the source. Falling back to defaults would
    // lose this value, and a partial restore could bring in the source's gain, so either would
    // show against the snapshot.
    p.effect->setParameter(p.effect, kEBUGain, 0.75f);
    const std::vector<float> before = p.Values();
    std::vector<std::vector<char>> bad;
    for (const std::size_t cut : {std::size_t{4}, std::size_t{12}, std::size_t{27}, std::size_t{40},
                                  good.size() / 2, good.size() - 4})
        bad.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
    const std::string foreign = "VstW not our state at all, but long enough to look like one";
    bad.emplace_back(foreign.begin(), foreign.end());
    std::vector<char> otherTags = good;
    // Only these four bytes change: the outer header and the length stay right, so a check of the
    // size alone would let this chunk through.
    for (std::size_t i = 12; i < 16 && i < otherTags.size(); ++i)
        otherTags[i] = 'X'; // another maker's inner tag
    bad.push_back(otherTags);
    for (const std::vector<char>& chunk : bad) {
        SCOPED_TRACE(chunk.size());
        std::vector<char> copy = chunk;
        EXPECT_EQ(p.Dispatch(kEffSetChunk, 0, static_cast<intptr_t>(copy.size()), copy.data()), 0);
        EXPECT_EQ(p.Values(), before);
    }
}

// With "WriteAutomationData" on, the idle timer writes the results to the host every 50 ms of
// audio, without an editor.
// A host's setParameter of every value of every automatable parameter (each step of a stepped
// one, both ends of a continuous one, rising), before a block and between the two halves of
// one, as the host applies automation on its audio thread: nothing there allocates.
TEST(Vst2Plug, AutomationOfEveryParameterAllocatesNothingOnTheAudioThread) {
    Host host;
    Instance p(host);
    p.Start(512);
    std::vector<std::pair<int32_t, float>> table;
    for (int32_t i = 0; i < p.effect->numParams; ++i) {
        if (p.Dispatch(kEffCanBeAutomated, i) != 1)
            continue;
        VstParameterProperties props{};
        p.Dispatch(kEffGetParameterProperties, i, 0, &props);
        // Rounded, not truncated: a float step of 0.1 is slightly above a tenth, so 1.0 divided by
        // it falls just under 10 and a cast would give 9. A step of 0.5 yields the values 0, 0.5
        // and 1; a continuous parameter yields 0 and 1.
        const int steps = (props.flags & kVstParameterUsesFloatStep) != 0
                              ? static_cast<int>(std::lround(1.0 / props.stepFloat))
                              : 1;
        for (int step = 0; step <= steps; ++step)
            table.emplace_back(i, static_cast<float>(step) / static_cast<float>(steps));
    }
    // Keeps the test from passing on an empty or nearly empty table.
    ASSERT_GT(table.size(), 100u);
    // The record's six channels.
    std::vector<std::vector<double>> in(6, std::vector<double>(512, 0.25));
    std::vector<std::vector<double>> out(6, std::vector<double>(512));
    // The pointer arrays live on the stack and the sample buffers are made beforehand, so the
    // helper adds no allocation of its own to the count. The offset lets one 512-frame block be
    // played as two halves.
    const auto process = [&](size_t first, int32_t frames) {
        std::array<double*, 6> ins{}, outs{};
        for (size_t c = 0; c < 6; ++c) {
            ins[c] = in[c].data() + first;
            outs[c] = out[c].data() + first;
        }
        p.effect->processDoubleReplacing(p.effect, ins.data(), outs.data(), frames);
    };
    process(0, 512); // the first block outside the count

    // Made only after the table, the buffers and the first block, whose allocations do not matter
    // here.
    testsupport::AllocationCounter allocations;
    for (const auto& [index, value] : table) {
        p.effect->setParameter(p.effect, index, value);
        process(0, 512);
    }
    // The second pass changes the value in mid-block: frames 0 to 255 run with the old value, 256
    // to 511 with the new one.
    for (const auto& [index, value] : table) {
        process(0, 256);
        p.effect->setParameter(p.effect, index, value);
        process(256, 256);
    }
    EXPECT_EQ(allocations.Count(), 0u);
}

TEST(Vst2Plug, OutputParametersReachTheHostWithTheEditorClosed) {
    Host host;
    Instance p(host);
    p.Start(480);
    p.effect->setParameter(p.effect, kWriteAutomationData, 1.f);
    std::vector<std::vector<float>> in(6, std::vector<float>(480));
    std::vector<std::vector<float>> out(6, std::vector<float>(480));
    // The first two channels carry the same sine; the other four stay silent.
    for (size_t i = 0; i < 480; ++i)
        in[0][i] = in[1][i] = 0.125f * static_cast<float>(std::sin(0.13 * static_cast<double>(i)));
    std::array<float*, 6> ins{}, outs{};
    for (size_t c = 0; c < 6; ++c) {
        ins[c] = in[c].data();
        outs[c] = out[c].data();
    }
    // Counts only announcements inside the output range, both ends included, so other parameters'
    // edits do not satisfy the test. It relies on the output ids being contiguous.
    const auto outputEdits = [&] {
        int n = 0;
        for (const vst2host::Call& call : host.Calls(kAudioMasterAutomate))
            n += call.index >= kOutRMSIL && call.index <= kOutRMSCrest;
        return n;
    };
    // A deadline on the steady clock, which changes to the system time do not move.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Ends at the first output edit. One pass plays 480 frames, 10 ms of audio at 48 kHz, so 50 ms
    // are reached after five passes; the sleep leaves time for work outside this thread.
    while (outputEdits() == 0 && std::chrono::steady_clock::now() < end) {
        p.effect->processReplacing(p.effect, ins.data(), outs.data(), 480);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GT(outputEdits(), 0);
}

// At the rates the VST3 set-up refuses, the library measures nothing: the audio passes untouched
// and every output parameter keeps its "nothing measured" value, with the idle timer running and
// "WriteAutomationData" on.
TEST(Vst2Plug, AtARateItRefusesTheAudioPassesAndNothingIsMeasured) {
    for (const float rate : {1e6f, 2e6f}) {
        SCOPED_TRACE(rate);
        Host host;
        Instance p(host);
        Host freshHost;
        // The reference values come from a second, untouched instance, which is closed at the end
        // of this statement; the snapshot is a copy and outlives it.
        const std::vector<float> fresh = Instance(freshHost).Values();
        p.Dispatch(kEffOpen);
        // Start is not used here because it fixes the rate at 48 kHz.
        p.Dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
        p.Dispatch(kEffSetBlockSize, 0, 480);
        p.Dispatch(kEffMainsChanged, 0, 1);
        p.SetPlain(kType, 1); // EBU
        p.SetPlain(kWriteAutomationData, 1);
        std::vector<std::vector<float>> in(6, std::vector<float>(480));
        for (auto& channel : in)
            for (size_t i = 0; i < channel.size(); ++i)
                channel[i] = 0.5f * static_cast<float>(std::sin(0.05 * static_cast<double>(i)));
        std::array<float*, 6> ins{};
        for (size_t c = 0; c < 6; ++c)
            ins[c] = in[c].data();
        for (int block = 0; block < 30; ++block) {
            // Prefilled with -1, which the input sine of amplitude 0.5 never reaches, so an output
            // left unwritten cannot pass for a copy.
            std::vector<std::vector<float>> out(6, std::vector<float>(480, -1.f));
            std::array<float*, 6> outs{};
            for (size_t c = 0; c < 6; ++c)
                outs[c] = out[c].data();
            p.effect->processReplacing(p.effect, ins.data(), outs.data(), 480);
            ASSERT_EQ(out, in) << "block " << block;
            // Over the 30 blocks this leaves at least 150 ms of real time for a wrong measurement
            // to turn up.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const std::vector<float> values = p.Values();
        for (int i = 0; i < kNumParams; ++i) {
            // These two were set by the test itself; the rest must equal the fresh instance
            // exactly.
            if (i != kType && i != kWriteAutomationData) {
                EXPECT_EQ(values[static_cast<size_t>(i)], fresh[static_cast<size_t>(i)]) << i;
            }
        }
        for (const vst2host::Call& call : host.Calls(kAudioMasterAutomate))
            EXPECT_TRUE(call.index == kType || call.index == kWriteAutomationData) << call.index;
    }
}

class Vst2ChannelCases : public ::testing::TestWithParam<channelcases::Case> {};

// Both replacing entries, in place and with separate outputs (as Ardour processes), with "No
// link output to chan conf" off and on.
TEST_P(Vst2ChannelCases, ReplacingEntriesPassEveryUnselectedChannel) {
    const channelcases::Case& c = GetParam();
    Host host;
    Instance p(host);
    // The same arrangement serves for input, passed as an address in the integer argument, and for
    // output, passed in the pointer.
    VstSpeakerArrangement bus{};
    bus.numChannels = c.channels;
    ASSERT_EQ(p.Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&bus), &bus), 1);
    p.Dispatch(kEffSetSampleRate, 0, 0, nullptr, 48000.f);
    p.Dispatch(kEffSetBlockSize, 0, channelcases::Buffers<float>::kFrames);
    p.Dispatch(kEffMainsChanged, 0, 1);
    p.SetPlain(kType, c.type);
    // Which configuration and gain parameters are used depends on the type of the case.
    p.SetPlain(channelcases::ConfigParam(c.type), c.config);
    p.SetPlain(channelcases::GainParam(c.type), c.gainDb);
    // Read back rather than taken from the case, so the expected output follows the gain the
    // plug-in actually holds after conversion.
    const double gainDb = p.Plain(channelcases::GainParam(c.type));
    for (const int noLink : {0, 1})
        for (const bool inPlace : {true, false}) {
            SCOPED_TRACE(::testing::Message() << "no link " << noLink << " in place " << inPlace);
            p.SetPlain(kNoOutputLink, noLink);
            // New buffers for each run, since processing in place overwrites the input.
            channelcases::Buffers<float> b32(c.channels);
            // In place, the input pointers are also the output pointers, so the result is then
            // looked for in the input buffers.
            p.effect->processReplacing(p.effect, b32.inPtrs.data(),
                                       inPlace ? b32.inPtrs.data() : b32.outPtrs.data(),
                                       channelcases::Buffers<float>::kFrames);
            channelcases::ExpectOutputs(c, inPlace ? b32.in : b32.out, gainDb);
            channelcases::Buffers<double> b64(c.channels);
            p.effect->processDoubleReplacing(p.effect, b64.inPtrs.data(),
                                             inPlace ? b64.inPtrs.data() : b64.outPtrs.data(),
                                             channelcases::Buffers<double>::kFrames);
            channelcases::ExpectOutputs(c, inPlace ? b64.in : b64.out, gainDb);
        }
}
INSTANTIATE_TEST_SUITE_P(Layouts, Vst2ChannelCases, ::testing::ValuesIn(channelcases::kCases),
                         [](const ::testing::TestParamInfo<channelcases::Case>& info) {
                             // GoogleTest builds the test name from this, so case names have to be
                             // unique and made of letters, digits and underscores.
                             return std::string(info.param.name);
                         });

} // namespace
