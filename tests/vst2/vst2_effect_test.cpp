// The VST2 effect driven as hosts drive it, around a small recording plug-in.

#include "host/vst2/callback_host.h"

#include "support/allocation_counter.h"
#include "support/lock_counter.h"
#include "support/recording_plug.h"
#include "vst2/vst2_effect.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vst2;
using Host = vst2host::CallbackHost;

// The recording plug-in with five parameters whose texts test every cut.
class RecordingPlug final : public testsupport::RecordingPlug {
public:
    // The I/O list has no 3-3 and no mixed layout such as 2-6. The arrangement tests rely on that
    // for their refusals, and the record test on 6-6 being the widest entry. With plugHasUI left
    // alone, the record carries no editor flag.
    static iplug::Config MakeConfig() {
        iplug::Config config;
        config.nParams = 5;
        config.nPresets = 1;
        config.channelIOStr = "1-1 2-2 4-4 5-5 6-6";
        config.pluginName = "Recorder";
        config.productName = "Recorder Product";
        config.mfrName = "Maker";
        config.vendorVersion = 0x00010203;
        config.uniqueId = iplug::FourCharCode("Rcdr");
        return config;
    }

    // The ranges fix the numbers the tests expect. Gain runs from -60 to 60, so normalized 0.5 is
    // 0 dB and 0.75 is -60 + 0.75 * 120 = 30 dB. Mode has three entries, which lie at 0, 0.5 and
    // 1.
    RecordingPlug() : testsupport::RecordingPlug(MakeConfig(), iplug::kAPIVST2) {
        GetParam(0)->InitDouble("Gain", 0.0, -60.0, 60.0, 0.1, "dB");
        GetParam(1)->InitEnum("Mode", 0, 3);
        GetParam(1)->SetDisplayText(0, "SUM");
        GetParam(1)->SetDisplayText(1, "AES17");
        GetParam(1)->SetDisplayText(2, "Durchschnitt über Kanäle");
        // The one parameter a host may not automate. It has to be missing from the automate calls
        // after a chunk is loaded and gives 0 for kEffCanBeAutomated.
        GetParam(2)->InitEnum("Locked", 1, 2, "", iplug::IParam::kFlagCannotAutomate);
        // Longer than every text field, with a two-byte character across each cut.
        GetParam(3)->InitDouble("Überlänge Meßbereich Filter Mode", 0.0, 0.0, 1000000.0, 0.000001,
                                "Einheiä");
        GetParam(4)->MarkWholeNumber();
        GetParam(4)->InitDouble("Reset", 0.0, 0.0, 1.0, 1.0, "", iplug::IParam::kFlagStepped);
    }
};

// Six channels of host buffers for one block.
template <typename Sample> struct Block {
    // At most six channels: the pointer arrays have six fixed slots and the loop that fills them
    // doesn't check. With fewer channels the remaining slots stay null.
    explicit Block(int frames, int channels = 6)
        : in(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames))),
          out(static_cast<size_t>(channels), std::vector<Sample>(static_cast<size_t>(frames))) {
        // Inputs hold 0.5 and outputs start at 7, a value no test expects as a result. A 7
        // afterwards proves a channel was never written, and 0.25 on channel 0 proves the plug-in
        // ran.
        for (auto& c : in)
            std::fill(c.begin(), c.end(), Sample(0.5));
        for (auto& c : out)
            std::fill(c.begin(), c.end(), Sample(7));
        // The pointers refer to the vectors' own storage, so the vectors must not be resized
        // later. A copied Block would still point into the one it was copied from.
        for (size_t c = 0; c < in.size(); ++c) {
            inPtrs[c] = in[c].data();
            outPtrs[c] = out[c].data();
        }
    }
    std::vector<std::vector<Sample>> in;
    std::vector<std::vector<Sample>> out;
    std::array<Sample*, 6> inPtrs{};
    std::array<Sample*, 6> outPtrs{};
};

// One effect around a RecordingPlug, closed at the end of the test as hosts close it.
struct Fixture {
    // The effect takes over the plug-in, and plug stays behind as a plain view into it. Neither
    // plug nor effect may be used after kEffClose. The host is held by reference and has to
    // outlive the fixture, so the tests declare it first.
    explicit Fixture(Host& h) : host(h) {
        auto owned = std::make_unique<RecordingPlug>();
        plug = owned.get();
        effect = host.LoadWith([&](HostCallback callback) {
            return (new iplug::IPlugVST2Effect(std::move(owned), callback))->GetAEffect();
        });
    }
    // Closing here also covers a test that stops early on a failed ASSERT. A test that sent
    // kEffClose through the fixture itself would close the same instance twice.
    ~Fixture() {
        if (effect != nullptr)
            Dispatch(kEffClose);
    }
    intptr_t Dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr,
                      float opt = 0.f) {
        return Host::Dispatch(effect, opcode, index, value, ptr, opt);
    }
    // The usual host order: rate, block size, then on. The rate travels in the float argument and
    // the block size in value. It doesn't send kEffOpen, so no idle timer runs after Resume alone.
    void Resume(float rate = 48000.f, intptr_t block = 64) {
        Dispatch(kEffSetSampleRate, 0, 0, nullptr, rate);
        Dispatch(kEffSetBlockSize, 0, block);
        Dispatch(kEffMainsChanged, 0, 1);
    }
    // The buffer is zeroed first, so an opcode that writes nothing yields an empty string instead
    // of leftover bytes.
    std::string Text(int32_t opcode, int32_t index = 0) {
        char buffer[256];
        std::memset(buffer, 0, sizeof(buffer));
        Dispatch(opcode, index, 0, buffer);
        return buffer;
    }

    Host& host;
    RecordingPlug* plug;
    AEffect* effect;
};

// Polls every 2 ms for things that happen on the timer thread. The predicate runs on the test's
// thread while that thread works, so whatever it reads must be atomic or locked.
template <typename Pred> bool WaitFor(Pred done, int timeoutMs = 3000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts.
    return done();
}

TEST(Vst2Effect, RecordIsZeroedAndFilledForHosts) {
    Host host;
    Fixture f(host);
    const AEffect& e = *f.effect;
    EXPECT_EQ(e.magic, 0x56737450);
    EXPECT_EQ(e.numParams, 5);
    EXPECT_EQ(e.numPrograms, 1);
    // The widest layout in the I/O list is 6-6, and the record announces that width before any
    // arrangement is chosen.
    EXPECT_EQ(e.numInputs, 6);
    EXPECT_EQ(e.numOutputs, 6);
    // No editor of its own: hosts show their generic controls.
    EXPECT_EQ(e.flags,
              kEffFlagsCanReplacing | kEffFlagsCanDoubleReplacing | kEffFlagsProgramChunks);
    EXPECT_EQ(e.uniqueID, iplug::FourCharCode("Rcdr"));
    EXPECT_EQ(e.version, 0x00010203); // packed: hosts read it byte by byte
    EXPECT_EQ(e.initialDelay, 0);
    EXPECT_FLOAT_EQ(e.ioRatio, 1.f);
    EXPECT_EQ(e.resvd2, 0);
    EXPECT_EQ(e.user, nullptr);
    EXPECT_NE(e.dispatcher, nullptr);
    EXPECT_NE(e.process, nullptr);
    EXPECT_NE(e.processReplacing, nullptr);
    EXPECT_NE(e.processDoubleReplacing, nullptr);
    EXPECT_NE(e.setParameter, nullptr);
    EXPECT_NE(e.getParameter, nullptr);
    // The reserved bytes have to be zero, not just unused: a host may read them as fields.
    for (char c : e.future)
        ASSERT_EQ(c, 0);
    EXPECT_EQ(e.realQualities | e.offQualities, 0);
}

struct HostNameCase {
    const char* product;
    const char* vendor;
    const char* identifiedAs;
};
class Vst2HostName : public ::testing::TestWithParam<HostNameCase> {};

// The product text wins when there is one, the vendor text is used when it is empty, and with both
// empty the name stays empty.
TEST_P(Vst2HostName, ProductTextElseVendorTextIdentifiesTheHostThenEveryParameterIsReset) {
    Host host;
    host.product = GetParam().product;
    host.vendor = GetParam().vendor;
    Fixture f(host);
    EXPECT_EQ(f.plug->hostName, GetParam().identifiedAs);
    EXPECT_EQ(f.plug->GetHost(), 28);
    // Loading alone leaves exactly five recorded changes, one per parameter in index order. That
    // is why later tests take a baseline count first and compare against it.
    ASSERT_EQ(f.plug->nChanges.load(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(f.plug->changes[static_cast<size_t>(i)].index, i);
        EXPECT_EQ(f.plug->changes[static_cast<size_t>(i)].source, iplug::kReset);
    }
}
INSTANTIATE_TEST_SUITE_P(Hosts, Vst2HostName,
                         ::testing::Values(HostNameCase{"Ardour", "Linux Audio Systems", "Ardour"},
                                           HostNameCase{"", "Cockos", "Cockos"},
                                           HostNameCase{"", "", ""}));

// Built by hand, since Fixture would supply the host's callback. Nothing closes the effect at the
// end of the scope, so the test sends kEffClose itself and checks its answer of 1.
TEST(Vst2Effect, WithoutACallbackTheHostIsUnknownAndNothingIsCalled) {
    auto owned = std::make_unique<RecordingPlug>();
    RecordingPlug* plug = owned.get();
    auto* made = new iplug::IPlugVST2Effect(std::move(owned), nullptr);
    AEffect* effect = made->GetAEffect();
    EXPECT_EQ(plug->hostName, "");
    EXPECT_EQ(Host::Dispatch(effect, kEffOpen), 0);
    Block<float> block(4);
    // Processes without any rate or block size having been given; the defaults have to be enough.
    effect->processReplacing(effect, block.inPtrs.data(), block.outPtrs.data(), 4);
    EXPECT_FLOAT_EQ(block.out[0][0], 0.25f);
    EXPECT_EQ(Host::Dispatch(effect, kEffClose), 1);
}

struct AnswerCase {
    int32_t opcode;
    intptr_t answer;
};
class Vst2FixedAnswers : public ::testing::TestWithParam<AnswerCase> {};

// All arguments besides the opcode are zero or null. That is also why kEffVendorSpecific answers 0
// here, while the same opcode with a known index, such as kVendorParamQuery, gives a real answer.
TEST_P(Vst2FixedAnswers, OpcodeGivesItsAnswer) {
    Host host;
    Fixture f(host);
    EXPECT_EQ(f.Dispatch(GetParam().opcode), GetParam().answer);
}
INSTANTIATE_TEST_SUITE_P(
    Opcodes, Vst2FixedAnswers,
    ::testing::Values(AnswerCase{kEffGetPlugCategory, kPlugCategAnalysis},
                      AnswerCase{kEffGetVstVersion, 2400},
                      AnswerCase{kEffGetVendorVersion, 0x00010203}, AnswerCase{kEffGetTailSize, 1},
                      AnswerCase{kEffSetBypass, 0}, AnswerCase{kEffGetProgram, 0},
                      AnswerCase{kEffSetProcessPrecision, 1}, AnswerCase{kEffShellGetNextPlugin, 0},
                      AnswerCase{kEffProcessEvents, 0}, AnswerCase{kEffIdentify, 0},
                      AnswerCase{kEffVendorSpecific, 0}, AnswerCase{kEffKeysRequired, 0},
                      AnswerCase{kEffEditKeyDown, 0}, AnswerCase{kEffGetCurrentMidiProgram, -1},
                      AnswerCase{80, 0}, AnswerCase{1000, 0}, AnswerCase{-1, 0}));

TEST(Vst2Effect, EveryOpcodeWithNullArgumentsIsAnsweredWithoutHarm) {
    Host host;
    Fixture f(host);
    // Covers numbers on both sides of the valid range, each with index 0 and with index 99, which
    // is no parameter. kEffClose is left out because the instance is still needed and the fixture
    // closes it. The loop also sends a sample rate of 0, which the effect refuses, so a usable
    // rate must be set before processing can be checked.
    for (int32_t opcode = -2; opcode < 128; ++opcode) {
        if (opcode == kEffClose)
            continue;
        SCOPED_TRACE(opcode);
        f.Dispatch(opcode);
        f.Dispatch(opcode, 99, 0, nullptr);
    }
    // Still whole: at a rate it takes, it processes.
    f.Dispatch(kEffSetSampleRate, 0, 0, nullptr, 48000.f);
    Block<float> block(8);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 8);
    EXPECT_FLOAT_EQ(block.out[0][0], 0.25f);
}

// In VST2 the answer 1 means yes, -1 means no and 0 means don't know. An unknown or empty feature
// therefore gets 0, not -1.
struct CanDoCase {
    const char* what;
    intptr_t answer;
};
class Vst2CanDo : public ::testing::TestWithParam<CanDoCase> {};

TEST_P(Vst2CanDo, AnswersForAMeter) {
    Host host;
    Fixture f(host);
    // Copied into a string because the dispatcher takes a pointer to writable memory and the case
    // holds a literal.
    std::string what = GetParam().what;
    EXPECT_EQ(f.Dispatch(kEffCanDo, 0, 0, what.data()), GetParam().answer);
}
INSTANTIATE_TEST_SUITE_P(Features, Vst2CanDo,
                         ::testing::Values(CanDoCase{"receiveVstTimeInfo", 1},
                                           CanDoCase{"receiveVstMidiEvent", -1},
                                           CanDoCase{"sendVstEvents", -1}, CanDoCase{"offline", -1},
                                           CanDoCase{"bypass", 0},
                                           CanDoCase{"hasCockosExtensions", 0}, CanDoCase{"", 0}));

struct TextCase {
    int32_t opcode;
    int32_t index;
    std::size_t field; // bytes including the NUL
    const char* text;
    // Needed where the text under test isn't the default one: setting Mode to 1.0 selects its
    // third entry, whose long text has to be cut.
    float value = -1.f; // set first when not negative
};
class Vst2Texts : public ::testing::TestWithParam<TextCase> {};

// Each answer fits its field with its NUL, never splits a character, and writes nothing past
// the NUL.
TEST_P(Vst2Texts, FitTheirFieldsCutOnWholeCharacters) {
    Host host;
    Fixture f(host);
    if (GetParam().value >= 0.f)
        f.effect->setParameter(f.effect, GetParam().index, GetParam().value);
    char buffer[256];
    // Every byte gets a non-zero mark. After the NUL all of them must still be there, which also
    // catches code that pads the rest of the field with zeros.
    std::memset(buffer, 0x7F, sizeof(buffer));
    f.Dispatch(GetParam().opcode, GetParam().index, 0, buffer);
    // Bounded, so an answer without a NUL gives 256 and fails the next check before std::string
    // reads past the buffer.
    const std::size_t length = strnlen(buffer, sizeof(buffer));
    ASSERT_LT(length, GetParam().field);
    EXPECT_EQ(std::string(buffer), GetParam().text);
    for (std::size_t i = length + 1; i < sizeof(buffer); ++i)
        ASSERT_EQ(buffer[i], 0x7F) << i;
}
// Byte counts behind the cuts: "Überlänge Me" is 14 bytes, as Ü and ä take two each, and ß would
// need bytes 15 and 16 where only 15 are free. "Einhei" is 6 and its ä would need 7 and 8.
// "Durchschnitt über Kan" is 22 and its ä would need 23 and 24.
INSTANTIATE_TEST_SUITE_P(
    Fields, Vst2Texts,
    ::testing::Values(
        TextCase{kEffGetParamName, 0, 16, "Gain"}, TextCase{kEffGetParamLabel, 0, 8, "dB"},
        TextCase{kEffGetParamDisplay, 0, 24, "0.0"}, TextCase{kEffGetParamDisplay, 1, 24, "SUM"},
        // The cuts at 15, 7 and 23 bytes fall inside "ß", "ä" and "ä".
        TextCase{kEffGetParamName, 3, 16, "Überlänge Me"},
        TextCase{kEffGetParamLabel, 3, 8, "Einhei"},
        TextCase{kEffGetParamDisplay, 1, 24, "Durchschnitt über Kan", 1.f},
        TextCase{kEffGetParamDisplay, 3, 24, "0.000000"},
        TextCase{kEffGetEffectName, 0, 32, "Recorder"},
        TextCase{kEffGetProductString, 0, 64, "Recorder Product"},
        TextCase{kEffGetVendorString, 0, 64, "Maker"}, TextCase{kEffGetProgramName, 0, 24, "empty"},
        TextCase{kEffGetProgramNameIndexed, 0, 24, "empty"}));

TEST(Vst2Effect, ProgramNamesAreCutAndProgramsOutsideTheListChangeNothing) {
    Host host;
    Fixture f(host);
    std::string name = "A program name of more than twenty-four bytes";
    f.Dispatch(kEffSetProgramName, 0, 0, name.data());
    // The whole name is stored; the cut happens when it is read back. "A program name of more " is
    // 23 bytes with its trailing space, which with the NUL fills the field of 24.
    EXPECT_STREQ(f.plug->GetPresetName(0), name.c_str());
    EXPECT_EQ(f.Text(kEffGetProgramName), "A program name of more ");
    EXPECT_EQ(f.Text(kEffGetProgramNameIndexed, 0), "A program name of more ");
    char buffer[64] = "untouched";
    // There is one program, so index 1 is already outside the list. The answer is 0 and the host's
    // buffer must not be touched, not even emptied.
    EXPECT_EQ(f.Dispatch(kEffGetProgramNameIndexed, 1, 0, buffer), 0);
    EXPECT_STREQ(buffer, "untouched");

    // Choosing the current program again keeps every value set since.
    f.effect->setParameter(f.effect, 0, 0.75f);
    // Recalling the program's stored values here would throw away the 0.75 the host has just set.
    // A host may send this opcode at times when the program doesn't change.
    f.Dispatch(kEffSetProgram, 0, 0);
    EXPECT_FLOAT_EQ(f.effect->getParameter(f.effect, 0), 0.75f);
    // Neither 3 nor -1 is a program: the current number stays 0 and the values stay as they are.
    f.Dispatch(kEffSetProgram, 0, 3);
    f.Dispatch(kEffSetProgram, 0, -1);
    EXPECT_EQ(f.Dispatch(kEffGetProgram), 0);
    EXPECT_FLOAT_EQ(f.effect->getParameter(f.effect, 0), 0.75f);
}

TEST(Vst2Effect, PropertiesGiveFullNamesAndTheStepsOfSteppedParameters) {
    Host host;
    Fixture f(host);
    VstParameterProperties props;
    // Filled with a non-zero pattern, so the zeros checked below must have been written by the
    // effect.
    std::memset(&props, 0x55, sizeof(props));
    ASSERT_EQ(f.Dispatch(kEffGetParameterProperties, 3, 0, &props), 1);
    EXPECT_STREQ(props.label, "Überlänge Meßbereich Filter Mode");
    // Flags of 0 mean no step information, because this parameter is continuous. The name comes
    // back whole, unlike the one from kEffGetParamName.
    EXPECT_EQ(props.flags, 0);
    EXPECT_EQ(props.future[0], 0);

    ASSERT_EQ(f.Dispatch(kEffGetParameterProperties, 1, 0, &props), 1);
    EXPECT_STREQ(props.label, "Mode");
    EXPECT_EQ(props.flags, kVstParameterUsesFloatStep);
    // Three entries are two steps apart from end to end, so one step is 1 / 2 = 0.5 of the
    // normalized range.
    EXPECT_FLOAT_EQ(props.stepFloat, 0.5f);
    EXPECT_FLOAT_EQ(props.largeStepFloat, 0.5f);

    ASSERT_EQ(f.Dispatch(kEffGetParameterProperties, 4, 0, &props), 1);
    // Two positions make a single step of 1 / 1 = 1, and a parameter with one step is also flagged
    // as a switch.
    EXPECT_EQ(props.flags, kVstParameterUsesFloatStep | kVstParameterIsSwitch);
    EXPECT_FLOAT_EQ(props.stepFloat, 1.f);

    // Index 5 is one past the last parameter. Refusal is an answer of 0, as it is for a negative
    // index or a null pointer.
    EXPECT_EQ(f.Dispatch(kEffGetParameterProperties, 5, 0, &props), 0);
    EXPECT_EQ(f.Dispatch(kEffGetParameterProperties, -1, 0, &props), 0);
    EXPECT_EQ(f.Dispatch(kEffGetParameterProperties, 0, 0, nullptr), 0);

    for (const auto& [index, automatable] :
         {std::pair{0, 1}, std::pair{1, 1}, std::pair{2, 0}, std::pair{5, 0}})
        EXPECT_EQ(f.Dispatch(kEffCanBeAutomated, index), automatable) << index;
}

TEST(Vst2Effect, TextBecomesAValueOnlyWhenItMeansOne) {
    Host host;
    Fixture f(host);
    std::string aes = "AES17";
    EXPECT_EQ(f.Dispatch(kEffString2Parameter, 1, 0, aes.data()), 1);
    // "AES17" is entry 1 of 0 to 2, so its normalized value is 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(f.effect->getParameter(f.effect, 1), 0.5f);
    EXPECT_EQ(f.Text(kEffGetParamDisplay, 1), "AES17");
    std::string number = "-12.5";
    EXPECT_EQ(f.Dispatch(kEffString2Parameter, 0, 0, number.data()), 1);
    EXPECT_EQ(f.Text(kEffGetParamDisplay, 0), "-12.5");
    // Refused text must leave the value alone. The display read at the end still shows the -12.5
    // set before, not a zero from a failed number conversion.
    std::string nonsense = "loud";
    EXPECT_EQ(f.Dispatch(kEffString2Parameter, 0, 0, nonsense.data()), 0);
    EXPECT_EQ(f.Dispatch(kEffString2Parameter, 9, 0, number.data()), 0);
    EXPECT_EQ(f.Dispatch(kEffString2Parameter, 0, 0, nullptr), 0);
    EXPECT_EQ(f.Text(kEffGetParamDisplay, 0), "-12.5");
}

TEST(Vst2Effect, HostValuesReachOnParamChangeBeforeTheNextBlockOnce) {
    Host host;
    Fixture f(host);
    f.Resume();
    // kEffOpen isn't sent in this test, so no idle tick can hand the values over and the count
    // stays put until the first block.
    const int before = f.plug->nChanges.load();
    f.effect->setParameter(f.effect, 0, 0.75f);
    f.effect->setParameter(f.effect, 1, 1.0f);
    f.effect->setParameter(f.effect, 1, 1.0f);                   // unchanged: no second call
    f.effect->setParameter(f.effect, 9, 0.5f);                   // not a parameter
    f.effect->setParameter(f.effect, 0, std::nanf(""));          // not a value
    EXPECT_FLOAT_EQ(f.effect->getParameter(f.effect, 0), 0.75f); // stored at once
    EXPECT_FLOAT_EQ(f.effect->getParameter(f.effect, 9), 0.f);
    EXPECT_EQ(f.plug->nChanges.load(), before);

    Block<float> block(16);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 16);
    // Five calls give two changes: the repeated value, the unknown index and the NaN add nothing.
    ASSERT_EQ(f.plug->nChanges.load() - before, 2);
    const testsupport::RecordingPlug::Change& gain = f.plug->changes[static_cast<size_t>(before)];
    const testsupport::RecordingPlug::Change& mode =
        f.plug->changes[static_cast<size_t>(before + 1)];
    EXPECT_EQ(gain.index, 0);
    EXPECT_EQ(gain.source, iplug::kHost);
    // Zero blocks had run when the change arrived, so the plug-in had the new value before it
    // processed its first sample.
    EXPECT_EQ(gain.blocksBefore, 0);
    // -60 + 0.75 * 120 = 30. For Mode below, 1.0 over two steps is entry 2.
    EXPECT_DOUBLE_EQ(gain.value, 30.0);
    EXPECT_EQ(mode.index, 1);
    EXPECT_DOUBLE_EQ(mode.value, 2.0);
    // A second block with no new host value must not deliver the old ones again.
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 16);
    EXPECT_EQ(f.plug->nChanges.load() - before, 2);
}

TEST(Vst2Effect, HostValuesWhileNothingIsProcessedReachOnParamChangeOnTheIdleTick) {
    Host host;
    Fixture f(host);
    // Opening starts the idle timer. No block is processed here, so the tick is what carries the
    // value to the plug-in.
    f.Dispatch(kEffOpen);
    const int before = f.plug->ChangesOf(0, iplug::kHost);
    f.effect->setParameter(f.effect, 0, 0.25f);
    ASSERT_TRUE(WaitFor([&] { return f.plug->ChangesOf(0, iplug::kHost) == before + 1; }));
}

struct OrderCase {
    bool rateAndBlockBeforeOpen;
    bool resumed;
};
class Vst2SetUpOrder : public ::testing::TestWithParam<OrderCase> {};

// Rate and block size may come before or after effOpen; processing may come without the host
// ever resuming.
TEST_P(Vst2SetUpOrder, ProcessingUsesTheRateAndBlockSizeGiven) {
    Host host;
    Fixture f(host);
    if (GetParam().rateAndBlockBeforeOpen) {
        f.Dispatch(kEffSetSampleRate, 0, 0, nullptr, 96000.f);
        f.Dispatch(kEffSetBlockSize, 0, 32);
        f.Dispatch(kEffOpen);
    } else {
        f.Dispatch(kEffOpen);
        f.Dispatch(kEffSetSampleRate, 0, 0, nullptr, 96000.f);
        f.Dispatch(kEffSetBlockSize, 0, 32);
    }
    if (GetParam().resumed)
        f.Dispatch(kEffMainsChanged, 0, 1);
    Block<float> block(100);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 100);
    EXPECT_DOUBLE_EQ(f.plug->GetSampleRate(), 96000.0);
    EXPECT_EQ(f.plug->GetBlockSize(), 32);
    // 100 frames in parts of at most 32.
    EXPECT_EQ(f.plug->blocks.load(), 4);
    // 100 = 32 + 32 + 32 + 4, so there are four parts and the last one has 4 frames.
    EXPECT_EQ(f.plug->lastFrames, 4);
    // Checks every frame: if a later part were written at the start of the buffer again, the 7s
    // would remain further on.
    for (float x : block.out[0])
        ASSERT_FLOAT_EQ(x, 0.25f);
}
INSTANTIATE_TEST_SUITE_P(Orders, Vst2SetUpOrder,
                         ::testing::Values(OrderCase{true, true}, OrderCase{false, true},
                                           OrderCase{true, false}, OrderCase{false, false}));

TEST(Vst2Effect, BadBlockSizesAreIgnored) {
    Host host;
    Fixture f(host);
    f.Dispatch(kEffSetBlockSize, 0, 0);
    f.Dispatch(kEffSetBlockSize, 0, -5);
    // Neither 0 nor -5 was taken and no rate was given, so switching on sets the plug-in up with
    // the defaults.
    f.Dispatch(kEffMainsChanged, 0, 1);
    EXPECT_DOUBLE_EQ(f.plug->GetSampleRate(), 44100.0);
    EXPECT_EQ(f.plug->GetBlockSize(), iplug::IPlugVST2Effect::kDefaultBlockSize);
}

struct RefusedRateCase {
    float rate;
    bool resumed; // or processing without effMainsChanged
};
class Vst2RefusedRate : public ::testing::TestWithParam<RefusedRateCase> {};

// The interface cannot refuse a rate. At one the plug-in cannot measure at, it is never set up:
// every entry passes the audio through untouched until the host gives a rate it takes.
TEST_P(Vst2RefusedRate, PassesAudioThroughAndProcessesNothingUntilAGoodRate) {
    Host host;
    Fixture f(host);
    f.Dispatch(kEffSetSampleRate, 0, 0, nullptr, GetParam().rate);
    // The host's way to learn of the refusal, since kEffSetSampleRate itself has no answer for it.
    EXPECT_EQ(f.Dispatch(kEffVendorSpecific, kVendorRateRefused), 1);
    if (GetParam().resumed)
        f.Dispatch(kEffMainsChanged, 0, 1);
    Block<float> b32(16);
    Block<double> b64(16);
    f.effect->processReplacing(f.effect, b32.inPtrs.data(), b32.outPtrs.data(), 16);
    f.effect->processDoubleReplacing(f.effect, b64.inPtrs.data(), b64.outPtrs.data(), 16);
    // Whole channels are compared, all six of them, including those the plug-in would leave alone
    // when it runs. Passing through means copying input to output on each.
    for (size_t c = 0; c < 6; ++c) {
        EXPECT_EQ(b32.out[c], b32.in[c]) << c;
        EXPECT_EQ(b64.out[c], b64.in[c]) << c;
    }
    f.effect->process(f.effect, b32.inPtrs.data(), b32.outPtrs.data(), 16); // adds
    // The replacing call left 0.5 in the output and the adding entry puts the input's 0.5 on top:
    // 1.0.
    EXPECT_FLOAT_EQ(b32.out[0][15], 1.f);
    EXPECT_EQ(f.plug->blocks.load(), 0);
    EXPECT_EQ(f.plug->GetBlockSize(), 0); // never set up

    // Goes off and on again, as a host does to change the rate. The good rate then ends the
    // refusal and sets the plug-in up for the first time.
    f.Dispatch(kEffMainsChanged, 0, 0);
    f.Resume(48000.f);
    EXPECT_EQ(f.Dispatch(kEffVendorSpecific, kVendorRateRefused), 0);
    f.effect->processReplacing(f.effect, b32.inPtrs.data(), b32.outPtrs.data(), 16);
    EXPECT_FLOAT_EQ(b32.out[0][0], 0.25f);
    // The count is one, so none of the earlier calls at the refused rate reached the plug-in.
    EXPECT_EQ(f.plug->blocks.load(), 1);
    EXPECT_DOUBLE_EQ(f.plug->GetSampleRate(), 48000.0);
}
// Covers rates that are too high, too low, zero, negative and not a number, with and without the
// host switching on first.
INSTANTIATE_TEST_SUITE_P(Rates, Vst2RefusedRate,
                         ::testing::Values(RefusedRateCase{1e6f, true},
                                           RefusedRateCase{2e6f, false},
                                           RefusedRateCase{0.5f, true}, RefusedRateCase{0.f, true},
                                           RefusedRateCase{-1.f, false},
                                           RefusedRateCase{std::nanf(""), true},
                                           RefusedRateCase{1e9f, true}));

TEST(Vst2Effect, FloatPathsReplaceOrAddAndLeaveUntouchedChannels) {
    Host host;
    host.time.tempo = 96.0;
    host.time.flags = kVstTransportPlaying | kVstTempoValid;
    Fixture f(host);
    f.Resume();
    Block<float> block(16);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 16);
    EXPECT_FLOAT_EQ(block.out[0][0], 0.25f);
    // The plug-in writes nothing to channel 1, so what the host had in that buffer stays there.
    EXPECT_FLOAT_EQ(block.out[1][0], 7.f);
    EXPECT_EQ(f.plug->lastIns, 6);
    EXPECT_DOUBLE_EQ(f.plug->lastTempo, 96.0);
    EXPECT_TRUE(f.plug->lastPlaying);
    // The deprecated accumulating entry adds its result.
    f.effect->process(f.effect, block.inPtrs.data(), block.outPtrs.data(), 16);
    // 0.25 from the first call plus 0.25 from this one. Channel 1 stays at 7 because a channel the
    // plug-in doesn't write adds nothing.
    EXPECT_FLOAT_EQ(block.out[0][0], 0.5f);
    EXPECT_FLOAT_EQ(block.out[1][0], 7.f);
    // A host without time information: the defaults.
    host.givesTime = false;
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 16);
    EXPECT_DOUBLE_EQ(f.plug->lastTempo, 120.0);
    EXPECT_FALSE(f.plug->lastPlaying);
    // Missing buffers or no frames: nothing processed, no crash.
    const int blocks = f.plug->blocks.load();
    f.effect->processReplacing(f.effect, nullptr, nullptr, 16);
    EXPECT_EQ(f.plug->lastIns, 0);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 0);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), -3);
    // The one extra block is the call with null buffers and 16 frames, which reaches the plug-in
    // with no channels. The calls with 0 and -3 frames add none.
    EXPECT_EQ(f.plug->blocks.load(), blocks + 1);
}

TEST(Vst2Effect, DoublePathWorksInPlace) {
    Host host;
    Fixture f(host);
    f.Resume(48000.f, 8);
    Block<double> block(20);
    // The same pointers serve as input and output, so the effect mustn't clear or write the output
    // before the input has been read.
    f.effect->processDoubleReplacing(f.effect, block.inPtrs.data(), block.inPtrs.data(), 20);
    // All 20 frames arrive as one block although the block size is 8. The float entry, by
    // contrast, hands over parts no longer than the block size.
    EXPECT_EQ(f.plug->lastFrames, 20);
    EXPECT_DOUBLE_EQ(block.in[0][19], 0.25);
    EXPECT_DOUBLE_EQ(block.in[1][0], 0.5);
}

TEST(Vst2Effect, AudioPathAllocatesNothingAndTakesNoLock) {
    for (const bool doubles : {false, true}) {
        SCOPED_TRACE(doubles);
        Host host;
        Fixture f(host);
        // 300 frames are more than the block size of 128, so the float entry has to go through its
        // splitting while being counted.
        f.Resume(48000.f, 128);
        Block<float> block32(300);
        Block<double> block64(300);
        const int locksBefore = locktest::LocksTaken();
        // Starts after the buffers and the instance exist, so their allocations aren't counted.
        testsupport::AllocationCounter allocations;
        for (int i = 0; i < 4; ++i) {
            // Gain starts at 0.5 and goes to 0, 0.25, 0.5 and 0.75. Each is a real change, so
            // every round also measures the delivery of a host value.
            f.effect->setParameter(f.effect, 0, i * 0.25f);
            if (doubles)
                f.effect->processDoubleReplacing(f.effect, block64.inPtrs.data(),
                                                 block64.outPtrs.data(), 300);
            else
                f.effect->processReplacing(f.effect, block32.inPtrs.data(), block32.outPtrs.data(),
                                           300);
        }
        EXPECT_EQ(allocations.Count(), 0u);
        // Checked just where locks can be counted; elsewhere the difference would say nothing.
        if (locktest::CountsLocks()) {
            EXPECT_EQ(locktest::LocksTaken() - locksBefore, 0);
        }
        // Proves the measured path included the question to the host for the time.
        EXPECT_GT(host.timeRequests.load(), 0);
    }
}

TEST(Vst2Effect, SpeakerArrangementsSetTheChannelsWhileSuspended) {
    Host host;
    Fixture f(host);
    VstSpeakerArrangement two{}, three{}, six{};
    two.numChannels = 2;
    three.numChannels = 3;
    six.numChannels = 6;
    // The input arrangement travels in value and the output in ptr. Three channels aren't in the
    // I/O list, 2 in with 6 out isn't either, and a null arrangement is refused too.
    EXPECT_EQ(f.Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&three), &three),
              0);
    EXPECT_EQ(f.Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&two), &six), 0);
    EXPECT_EQ(f.Dispatch(kEffSetSpeakerArrangement, 0, 0, &two), 0);
    EXPECT_EQ(f.Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&two), &two), 1);
    VstSpeakerArrangement* in = nullptr;
    VstSpeakerArrangement* out = nullptr;
    // Both arguments are addresses of pointers, which the effect sets to arrangements. The test
    // reads them and frees nothing.
    ASSERT_EQ(f.Dispatch(kEffGetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&in), &out), 1);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->type, kSpeakerArrStereo);
    EXPECT_EQ(in->numChannels, 2);
    EXPECT_EQ(in->speakers[1].type, kSpeakerR);
    EXPECT_EQ(out->numChannels, 2);
    EXPECT_EQ(f.Dispatch(kEffGetSpeakerArrangement, 0, 0, &out), 0);

    f.Resume();
    // 6-6 is a listed layout, so the refusal comes from the effect being switched on. The next
    // block must still see two channels, although the buffers offer six.
    EXPECT_EQ(f.Dispatch(kEffSetSpeakerArrangement, 0, reinterpret_cast<intptr_t>(&six), &six), 0);
    Block<float> block(8);
    f.effect->processReplacing(f.effect, block.inPtrs.data(), block.outPtrs.data(), 8);
    EXPECT_EQ(f.plug->lastIns, 2);
    EXPECT_EQ(f.plug->lastOuts, 2);

    VstPinProperties pin;
    // The pins follow the six channels of the record, not the two chosen above: all six exist and
    // are active.
    for (int32_t p = 0; p < 6; ++p) {
        ASSERT_EQ(f.Dispatch(kEffGetInputProperties, p, 0, &pin), 1);
        EXPECT_EQ(pin.flags, kVstPinIsActive);
    }
    EXPECT_STREQ(pin.label, "Input 6");
    ASSERT_EQ(f.Dispatch(kEffGetOutputProperties, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.shortLabel, "Out 1");
    EXPECT_EQ(f.Dispatch(kEffGetInputProperties, 6, 0, &pin), 0);
    EXPECT_EQ(f.Dispatch(kEffGetOutputProperties, -1, 0, &pin), 0);
}

TEST(Vst2Effect, ChunkIsTheStateAndBadChunksAreRefused) {
    Host host;
    Fixture f(host);
    f.effect->setParameter(f.effect, 0, 0.75f);
    void* data = nullptr;
    const intptr_t size = f.Dispatch(kEffGetChunk, 0, 0, &data);
    // 5 parameters at 8 bytes each make 40 bytes.
    ASSERT_EQ(size, 5 * 8); // one double per parameter
    ASSERT_NE(data, nullptr);
    // Copied out, because the next query writes data again and the bytes are needed for the second
    // instance.
    std::vector<char> saved(static_cast<const char*>(data), static_cast<const char*>(data) + size);
    EXPECT_EQ(f.Dispatch(kEffGetChunk, 1, 0, &data), size); // program: the same state
    EXPECT_EQ(f.Dispatch(kEffGetChunk, 0, 0, nullptr), 0);

    // A second host and instance, so the 0.75 found there can have come only from the chunk; its
    // own default is 0.5.
    Host other;
    Fixture g(other);
    const int before = g.plug->ChangesOf(0, iplug::kPresetRecall);
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, size, saved.data()), 1);
    EXPECT_FLOAT_EQ(g.effect->getParameter(g.effect, 0), 0.75f);
    // The host hears of every value it may automate ("Locked" it may not) and re-reads the
    // displays.
    std::vector<int32_t> announced;
    for (const vst2host::Call& call : other.Calls(kAudioMasterAutomate))
        announced.push_back(call.index);
    // Index 2 is missing because that parameter is flagged as not automatable. Its value is still
    // part of the chunk.
    EXPECT_EQ(announced, (std::vector<int32_t>{0, 1, 3, 4}));
    EXPECT_EQ(other.Count(kAudioMasterUpdateDisplay), 1);
    EXPECT_EQ(g.plug->ChangesOf(0, iplug::kPresetRecall), before + 1);

    // 37 bytes end inside the fifth double. Such a chunk is refused as a whole.
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, size - 3, saved.data()), 0); // cut short
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, 0, saved.data()), 0);
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, -1, saved.data()), 0);
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, size, nullptr), 0);
    // The size claimed is far more than the 40 bytes behind the pointer, so it must be refused
    // before anything is read.
    EXPECT_EQ(g.Dispatch(kEffSetChunk, 0, iplug::IPlugVST2Effect::kMaxStateBytes + 1, saved.data()),
              0);
}

TEST(Vst2Effect, LatencyGoesIntoTheRecordAndTheIdleTickTellsTheHost) {
    Host host;
    Fixture f(host);
    // Set before Resume, because the plug-in reports its latency when it is reset.
    f.plug->latencyOnReset = 256;
    f.Resume();
    EXPECT_EQ(f.effect->initialDelay, 256);
    // The record is up to date at once, but the host hasn't been told: without kEffOpen there is
    // no timer to do it.
    EXPECT_EQ(host.Count(kAudioMasterIOChanged), 0);
    f.Dispatch(kEffOpen);
    ASSERT_TRUE(WaitFor([&] { return host.Count(kAudioMasterIOChanged) == 1; }));
}

TEST(Vst2Effect, IdleRunsEvery20MsOnOneThreadFromOpenToCloseWritingEdits) {
    Host host;
    // Held by pointer so that the test can close the instance while the host is still there.
    auto f = std::make_unique<Fixture>(host);
    // Three periods of 20 ms, long enough for a timer started too early to show itself.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(f->plug->idleTicks.load(), 0) << "no idle before effOpen";
    f->Dispatch(kEffOpen);
    f->Dispatch(kEffOpen); // a second open keeps the one timer
    ASSERT_TRUE(WaitFor([&] { return f->plug->idleTicks.load() >= 5; }));
    f->plug->sendOutputEdit.store(true);
    // The end of the edit is the last of the three calls, so once it has arrived the begin and the
    // value can be checked without waiting.
    ASSERT_TRUE(WaitFor([&] { return host.Count(kAudioMasterEndEdit) == 1; }));
    EXPECT_EQ(host.Count(kAudioMasterBeginEdit), 1);
    const std::vector<vst2host::Call> edits = host.Calls(kAudioMasterAutomate);
    ASSERT_EQ(edits.size(), 1u);
    EXPECT_EQ(edits[0].index, 0);
    EXPECT_FLOAT_EQ(edits[0].opt, 0.25f);
    EXPECT_FALSE(f->plug->idleOverlap.load());
    // effEditIdle without an editor drives nothing; the timer thread does it all.
    for (int i = 0; i < 3; ++i)
        f->Dispatch(kEffEditIdle);
    EXPECT_EQ(f->plug->idleOnCreator.load(), 0);
    f.reset(); // effClose stops the timer; nothing runs on a closed instance (ASan)
}

// A host that gives idle time with effIdle (on its own clock) drives OnIdle while it keeps
// doing so; the timer thread holds back meanwhile.
TEST(Vst2Effect, HostIdleCallsTakeOverFromTheTimer) {
    Host host;
    Fixture f(host);
    f.Dispatch(kEffOpen);
    ASSERT_TRUE(WaitFor([&] { return f.plug->idleTicks.load() > 0; }));
    EXPECT_EQ(f.plug->idleOnCreator.load(), 0);
    // Runs OnIdle directly on this thread. idleOnCreator counts such ticks, which tells them from
    // the timer's.
    f.Dispatch(kEffIdle);
    const int ticks = f.plug->idleTicks.load();
    EXPECT_EQ(f.plug->idleOnCreator.load(), 1);
    // Four timer periods without a tick show that the timer is holding back.
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    EXPECT_EQ(f.plug->idleTicks.load(), ticks);
    for (int i = 0; i < 3; ++i)
        f.Dispatch(kEffIdle);
    // One tick for each call, with none from the timer in between.
    EXPECT_EQ(f.plug->idleTicks.load(), ticks + 3);
    EXPECT_EQ(f.plug->idleOnCreator.load(), 4);
    // A host that stops giving idle time gets the timer back.
    EXPECT_TRUE(WaitFor([&] { return f.plug->idleTicks.load() > ticks + 3; }, 5000));
    // Still 1 + 3 = 4: the ticks that came after the wait ran on the timer thread.
    EXPECT_EQ(f.plug->idleOnCreator.load(), 4);
}

TEST(Vst2Effect, BlockOfNoFramesHandsTheHostValuesToThePlugIn) {
    Host host;
    Fixture f(host);
    f.Resume();
    const int before = f.plug->ChangesOf(0, iplug::kHost);
    f.effect->setParameter(f.effect, 0, 0.25f);
    // Null buffers are fine here because there are no frames to read. kEffOpen wasn't sent, so it
    // is this call, not an idle tick, that delivers the value, and it doesn't count as a block.
    f.effect->processDoubleReplacing(f.effect, nullptr, nullptr, 0);
    EXPECT_EQ(f.plug->ChangesOf(0, iplug::kHost), before + 1);
    EXPECT_EQ(f.plug->blocks.load(), 0);
}

// Our hosts' query carries what the float interface cannot, in double precision.
TEST(Vst2Effect, VendorQueryConvertsSetsAndDescribesInDoublePrecision) {
    Host host;
    Fixture f(host);
    VendorParamQuery q{};
    q.param = 0;
    // The query converts several values at once. 1/3 becomes -60 + 120 / 3 = -20, and the text
    // -7.25 becomes 52.75 / 120, about 0.44. A float could not hold these results to the precision
    // checked below.
    q.normalizedIn = 1.0 / 3.0;
    q.plainIn = -12.345678901;
    const std::string text = "-7.25";
    q.text = text.c_str();
    ASSERT_EQ(f.Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &q), 1);
    EXPECT_DOUBLE_EQ(q.plainOut, -20.0);
    EXPECT_DOUBLE_EQ(q.normalizedOut, (-12.345678901 + 60.0) / 120.0);
    EXPECT_EQ(q.textValid, 1);
    EXPECT_DOUBLE_EQ(q.textNormalized, (-7.25 + 60.0) / 120.0);
    // Still the default: without setValue the query converts and leaves the parameter alone.
    EXPECT_DOUBLE_EQ(q.current, 0.5);
    EXPECT_DOUBLE_EQ(q.minPlain, -60.0);
    EXPECT_DOUBLE_EQ(q.maxPlain, 60.0);
    EXPECT_DOUBLE_EQ(q.defaultNormalized, 0.5);
    // The text belongs to normalizedIn, not to the parameter's current value, which is 0 dB.
    EXPECT_STREQ(q.display, "-20.0");
    EXPECT_EQ(q.steps, 0);
    EXPECT_EQ(q.isList, 0);

    VendorParamQuery list{};
    list.param = 1;
    // 0.5 over two steps is entry 1, "AES17". As setValue is on, the parameter takes this value
    // too, and the ordinary display opcode shows it afterwards.
    list.normalizedIn = 0.5;
    list.setValue = 1; // as setParameter, unrounded
    ASSERT_EQ(f.Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &list), 1);
    EXPECT_EQ(list.steps, 2);
    EXPECT_EQ(list.isList, 1);
    EXPECT_STREQ(list.display, "AES17");
    // No text was given, as the braces leave the pointer null, so there is none to convert.
    EXPECT_EQ(list.textValid, 0);
    EXPECT_DOUBLE_EQ(list.current, 0.5);
    EXPECT_EQ(f.Text(kEffGetParamDisplay, 1), "AES17");

    VendorParamQuery bad{};
    bad.param = 5;
    EXPECT_EQ(f.Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, &bad), 0);
    EXPECT_EQ(f.Dispatch(kEffVendorSpecific, kVendorParamQuery, 0, nullptr), 0);
    // An index the effect doesn't know gives 0, even with a valid query behind the pointer.
    EXPECT_EQ(f.Dispatch(kEffVendorSpecific, FourCC('P', 'r', 'e', 'S'), 0, &q, 2.f), 0);
}

TEST(Vst2Effect, EditorOpcodesWithoutAnEditorGiveNothing) {
    Host host;
    Fixture f(host);
    ERect* rect = nullptr;
    // The answer 0 comes with the host's pointer left as it was, so a host can't pick up a
    // rectangle by mistake.
    EXPECT_EQ(f.Dispatch(kEffEditGetRect, 0, 0, &rect), 0);
    EXPECT_EQ(rect, nullptr);
    EXPECT_EQ(f.Dispatch(kEffEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(f.Dispatch(kEffEditClose), 0);
    EXPECT_EQ(host.Count(kAudioMasterSizeWindow), 0);
}

} // namespace
