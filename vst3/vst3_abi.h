/*
 * Spells out the ids, result codes, flag bits, plain records and abstract call tables through
 * which a VST3 host and a plug-in talk. Each interface carries its own kIid, and a caller reaches
 * a further interface by passing such an id to queryInterface, which hands the pointer back as
 * void*. Audio travels as one ProcessData per block, which points at the bus buffers, the
 * parameter queues, the event lists and the transport record. Field order, field types and the
 * order of the virtual functions are all part of the contract, so nothing may be inserted between
 * existing members.
 */
#pragma once

// Our declarations of the VST3 binary interface for Linux x86-64 (System V, Itanium C++ ABI).
// Each interface is a struct of pure virtual functions without a destructor, so that its vtable
// slots are exactly the ones hosts and plug-ins call; structs use the natural layout, checked by
// the static_asserts at the end. Both sides of the interface (plug-in and host) include this.

#include <cstddef>
#include <cstdint>

namespace vst3 {

using tresult = int32_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16_t;
using String128 = char16_t[128];
using TUID = char[16];
using FIDString = const char*;
using CString = const char*;
using ParamID = uint32_t;
using ParamValue = double;
using SpeakerArrangement = uint64_t;
using Sample32 = float;
using Sample64 = double;
using SampleRate = double;
using TSamples = int64_t;
using MediaType = int32_t;
using BusDirection = int32_t;
using BusType = int32_t;
using IoMode = int32_t;
using UnitID = int32_t;
using ProgramListID = int32_t;
using KnobMode = int32_t;
using FileDescriptor = int;
using TimerInterval = uint64_t;

// Linux uses the small non-COM result numbers; success is 0.
inline constexpr tresult kResultOk = 0;
// "Yes" is 0, the same number as success. A bare if on a tresult therefore takes the wrong branch;
// compare with kResultTrue or kResultOk instead.
inline constexpr tresult kResultTrue = 0;
inline constexpr tresult kResultFalse = 1;
// The one negative code. The other failures are positive, so a test for "less than zero" would
// miss kInvalidArgument (2) and the rest; anything but 0 has to count as not done.
inline constexpr tresult kNoInterface = -1;
inline constexpr tresult kInvalidArgument = 2;
inline constexpr tresult kNotImplemented = 3;
inline constexpr tresult kInternalError = 4;
inline constexpr tresult kNotInitialized = 5;
inline constexpr tresult kOutOfMemory = 6;

// A 16-byte id. On Linux the four 32-bit words are stored big-endian in reading order, so the
// bytes are the 32 hex digits of the text form.
struct Uid {
    // Plain char, to match TUID: uid.bytes can then be passed where a const TUID is expected,
    // without a cast.
    char bytes[16];
};

// The words are cut up by shifting values, not by copying memory, so the result does not depend on
// the byte order of the machine. For example, l1 = 0x22888DDB gives bytes[0] to bytes[3] = 22 88
// 8D DB, and l2 starts at bytes[4].
constexpr Uid MakeUid(uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4) {
    Uid uid{};
    const uint32_t words[4] = {l1, l2, l3, l4};
    for (int w = 0; w < 4; ++w)
        for (int b = 0; b < 4; ++b)
            uid.bytes[w * 4 + b] = static_cast<char>((words[w] >> (24 - 8 * b)) & 0xFFu);
    return uid;
}

// Byte-wise comparison of two ids, as hosts do it.
constexpr bool UidEquals(const char* a, const char* b) {
    // The length is fixed at 16 because ids may contain zero bytes. FUnknown::kIid starts with
    // eight of them, and a string comparison would stop at the first.
    for (int i = 0; i < 16; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// ---- Enumerations and flags ----

inline constexpr int32_t kFactoryUnicode = 1 << 4; // PFactoryInfo::flags
// For the cardinality field of the class records: the largest int32_t, meaning that the number of
// instances is not limited.
inline constexpr int32_t kManyInstances = 0x7FFFFFFF;
inline constexpr uint32_t kDistributable = 1;
inline constexpr uint32_t kSimpleModeSupported = 2;

inline constexpr MediaType kAudio = 0;
inline constexpr MediaType kEvent = 1;
inline constexpr BusDirection kInput = 0;
inline constexpr BusDirection kOutput = 1;
inline constexpr BusType kMain = 0;
inline constexpr BusType kAux = 1;
inline constexpr uint32_t kDefaultActive = 1; // BusInfo::flags
inline constexpr IoMode kSimple = 0;
inline constexpr IoMode kAdvanced = 1;
inline constexpr IoMode kOfflineProcessing = 2;

// The largest 32-bit value stands for "no parameter", since 0 is an ordinary id. A real parameter
// may not use it.
inline constexpr ParamID kNoParamId = 0xFFFFFFFFu;
inline constexpr UnitID kRootUnitId = 0;
// Unit 0 is the root, so "no parent" needs a value of its own. A cleared UnitInfo would name the
// root as its own parent unless this is stored explicitly.
inline constexpr UnitID kNoParentUnitId = -1;
inline constexpr ProgramListID kNoProgramListId = -1;
inline constexpr uint32_t kNoTail = 0;

inline constexpr int32_t kRealtime = 0;
inline constexpr int32_t kPrefetch = 1;
inline constexpr int32_t kOffline = 2;
inline constexpr int32_t kSample32 = 0;
inline constexpr int32_t kSample64 = 1;

// Speaker bits and the arrangements used here; channel order is ascending bit order.
inline constexpr SpeakerArrangement kSpeakerL = 1u << 0;
inline constexpr SpeakerArrangement kSpeakerR = 1u << 1;
inline constexpr SpeakerArrangement kSpeakerC = 1u << 2;
// A speaker's channel index is the number of set bits below its own, so it depends on the
// arrangement. In k51 (0x3F) this bit has L, R and C below it and is channel 3; in k41Music (0x3B)
// the C bit is missing and it is channel 2.
inline constexpr SpeakerArrangement kSpeakerLfe = 1u << 3;
inline constexpr SpeakerArrangement kSpeakerLs = 1u << 4;
inline constexpr SpeakerArrangement kSpeakerRs = 1u << 5;
// Mono has a speaker bit of its own and is not the left speaker alone. kSpeakerL and kSpeakerM are
// both one channel wide, yet they are different arrangements.
inline constexpr SpeakerArrangement kSpeakerM = 1u << 19;
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = kSpeakerM;
inline constexpr SpeakerArrangement kStereo = 0x3;
// 0x33 sets bits 0, 1, 4 and 5: L, R, Ls and Rs, without C and Lfe.
inline constexpr SpeakerArrangement k40Music = 0x33;
inline constexpr SpeakerArrangement k41Music = 0x3B;
inline constexpr SpeakerArrangement k50 = 0x37;
inline constexpr SpeakerArrangement k51 = 0x3F;

// The usual arrangement of a bus of 1, 2, 4, 5 or 6 channels; kEmpty for other counts.
inline constexpr SpeakerArrangement ArrangementForChannels(int channels) {
    switch (channels) {
    case 1:
        return kMono;
    case 2:
        return kStereo;
    case 4:
        return k40Music;
    // Two of the constants above have five channels, k41Music and k50. A count alone cannot tell
    // them apart, and this function settles on the one with Lfe instead of C.
    case 5:
        return k41Music;
    case 6:
        return k51;
    // Three channels end up here too, as does any count above six. Callers have to test for kEmpty
    // before they offer the result to a host.
    default:
        return kEmpty;
    }
}

// ProcessContext::state
inline constexpr uint32_t kPlaying = 1u << 1;
inline constexpr uint32_t kCycleActive = 1u << 2;
inline constexpr uint32_t kRecording = 1u << 3;
inline constexpr uint32_t kSystemTimeValid = 1u << 8;
// From here on the bits do not describe the transport but say which fields of ProcessContext hold
// data. A field whose bit is clear must not be read as a value: a tempo without kTempoValid may be
// anything.
inline constexpr uint32_t kProjectTimeMusicValid = 1u << 9;
inline constexpr uint32_t kTempoValid = 1u << 10;
inline constexpr uint32_t kBarPositionValid = 1u << 11;
// Separate from kCycleActive: this bit says that the two cycle positions are filled in, the other
// that looping is switched on. Either can be set without the other.
inline constexpr uint32_t kCycleValid = 1u << 12;
inline constexpr uint32_t kTimeSigValid = 1u << 13;
inline constexpr uint32_t kSmpteValid = 1u << 14;
inline constexpr uint32_t kClockValid = 1u << 15;
inline constexpr uint32_t kContTimeValid = 1u << 17;
inline constexpr uint32_t kChordValid = 1u << 18;

// IProcessContextRequirements flags
inline constexpr uint32_t kNeedSystemTime = 1u << 0;
// These bits sit at other positions than the validity bits of ProcessContext::state, so the two
// sets cannot be exchanged: kNeedTempo is bit 6 while kTempoValid is bit 10.
inline constexpr uint32_t kNeedContinousTimeSamples = 1u << 1;
inline constexpr uint32_t kNeedProjectTimeMusic = 1u << 2;
inline constexpr uint32_t kNeedBarPositionMusic = 1u << 3;
inline constexpr uint32_t kNeedCycleMusic = 1u << 4;
inline constexpr uint32_t kNeedSamplesToNextClock = 1u << 5;
inline constexpr uint32_t kNeedTempo = 1u << 6;
inline constexpr uint32_t kNeedTimeSignature = 1u << 7;
inline constexpr uint32_t kNeedChord = 1u << 8;
inline constexpr uint32_t kNeedFrameRate = 1u << 9;
inline constexpr uint32_t kNeedTransportState = 1u << 10;

// IComponentHandler::restartComponent flags
inline constexpr int32_t kReloadComponent = 1 << 0;
// The values are single bits, so several reasons can be joined with | in one restartComponent
// call.
inline constexpr int32_t kIoChanged = 1 << 1;
inline constexpr int32_t kParamValuesChanged = 1 << 2;
inline constexpr int32_t kLatencyChanged = 1 << 3;
inline constexpr int32_t kParamTitlesChanged = 1 << 4;

// ParameterInfo::flags
inline constexpr int32_t kNoFlags = 0;
inline constexpr int32_t kCanAutomate = 1 << 0;
inline constexpr int32_t kIsReadOnly = 1 << 1;
inline constexpr int32_t kIsWrapAround = 1 << 2;
inline constexpr int32_t kIsList = 1 << 3;
inline constexpr int32_t kIsHidden = 1 << 4;
inline constexpr int32_t kIsProgramChange = 1 << 15;
inline constexpr int32_t kIsBypass = 1 << 16;

// IBStream::seek modes
inline constexpr int32_t kIBSeekSet = 0;
inline constexpr int32_t kIBSeekCur = 1;
inline constexpr int32_t kIBSeekEnd = 2;

// View and platform types are passed as C strings. Compare their contents, for example with
// strcmp, because the other side has its own copy at another address.
inline constexpr const char* kEditorViewType = "editor";
inline constexpr const char* kPlatformTypeX11EmbedWindowID = "X11EmbedWindowID";

// ---- Structs ----

struct PFactoryInfo {
    // The text arrays here and in the class records have a fixed size that includes the
    // terminating zero, so 64 bytes hold at most 63 characters.
    char8 vendor[64];
    char8 url[256];
    char8 email[128];
    int32_t flags;
};

struct PClassInfo {
    TUID cid;
    int32_t cardinality;
    char8 category[32];
    char8 name[64];
};

// Repeats the fields of PClassInfo in the same order and then appends to them. The common part
// keeps its offsets, with name at 52 in both.
struct PClassInfo2 {
    TUID cid;
    int32_t cardinality;
    char8 category[32];
    char8 name[64];
    uint32_t classFlags;
    char8 subCategories[128];
    char8 vendor[64];
    char8 version[64];
    char8 sdkVersion[64];
};

// Only name, vendor, version and sdkVersion are UTF-16 here; category and subCategories stay
// 8-bit. The wider name moves classFlags from offset 116 in PClassInfo2 to 180, so the two records
// are not interchangeable.
struct PClassInfoW {
    TUID cid;
    int32_t cardinality;
    char8 category[32];
    char16 name[64];
    uint32_t classFlags;
    char8 subCategories[128];
    char16 vendor[64];
    char16 version[64];
    char16 sdkVersion[64];
};

struct BusInfo {
    MediaType mediaType;
    BusDirection direction;
    int32_t channelCount;
    String128 name;
    BusType busType;
    uint32_t flags;
};

struct RoutingInfo {
    MediaType mediaType;
    int32_t busIndex;
    int32_t channel;
};

struct ProcessSetup {
    int32_t processMode;
    int32_t symbolicSampleSize;
    int32_t maxSamplesPerBlock;
    SampleRate sampleRate;
};

// One bus of a block. The channel pointers and the samples behind them belong to the caller of
// process() and count for that call only.
struct AudioBusBuffers {
    int32_t numChannels;
    // One bit per channel, with bit 0 for channel 0. A set bit declares the channel silent, so a
    // plug-in that has written sound must clear it.
    uint64_t silenceFlags;
    // Nothing in this struct says which member is live. ProcessData::symbolicSampleSize decides it
    // for all buses of the block: kSample32 means the float pointers, kSample64 the double ones.
    union {
        Sample32** channelBuffers32;
        Sample64** channelBuffers64;
    };
};

struct FrameRate {
    uint32_t framesPerSecond;
    uint32_t flags;
};

struct Chord {
    uint8_t keyNote;
    uint8_t rootNote;
    int16_t chordMask;
};

// The host fills this for each block, and state tells which of the optional fields to believe.
// Positions named Music count quarter notes, whereas projectTimeSamples counts samples.
struct ProcessContext {
    uint32_t state;
    double sampleRate;
    TSamples projectTimeSamples;
    int64_t systemTime;
    TSamples continousTimeSamples;
    double projectTimeMusic;
    double barPositionMusic;
    double cycleStartMusic;
    double cycleEndMusic;
    double tempo;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    Chord chord;
    int32_t smpteOffsetSubframes;
    FrameRate frameRate;
    int32_t samplesToNextClock;
};

// Declared early because ProcessData holds only pointers to these two, for which an incomplete
// type is enough. Their full definitions follow further down.
struct IParameterChanges;
struct IEventList;

struct ProcessData {
    int32_t processMode;
    int32_t symbolicSampleSize;
    // May be 0: hosts send such blocks to deliver parameter changes without audio, and the buffer
    // pointers may then be absent.
    int32_t numSamples;
    int32_t numInputs;
    int32_t numOutputs;
    AudioBusBuffers* inputs;
    AudioBusBuffers* outputs;
    IParameterChanges* inputParameterChanges;
    IParameterChanges* outputParameterChanges;
    IEventList* inputEvents;
    IEventList* outputEvents;
    ProcessContext* processContext;
};

struct ParameterInfo {
    ParamID id;
    String128 title;
    String128 shortTitle;
    String128 units;
    // Counts the steps, not the states: 0 is a continuous parameter, 1 a switch with two states,
    // and 3 a choice of four.
    int32_t stepCount;
    ParamValue defaultNormalizedValue;
    UnitID unitId;
    int32_t flags;
};

struct UnitInfo {
    UnitID id;
    UnitID parentUnitId;
    String128 name;
    ProgramListID programListId;
};

struct ProgramListInfo {
    ProgramListID id;
    String128 name;
    int32_t programCount;
};

// Holds edges, not a size. The width is right - left, so left 10 and right 410 make a view 400
// wide.
struct ViewRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Events are not used by this plug-in; the payload union is kept as raw bytes.
struct Event {
    int32_t busIndex;
    int32_t sampleOffset;
    double ppqPosition;
    uint16_t flags;
    uint16_t type;
    alignas(8) uint8_t payload[24];
};

// ---- Interfaces ----

struct FUnknown {
    // Each interface declares a kIid that hides the one of its base. An interface added without
    // its own would still compile, but would silently answer to the id of its base.
    static constexpr Uid kIid = MakeUid(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
    // The first three slots of each interface. An object found through queryInterface is held by
    // reference count: whoever receives the pointer owes one release().
    virtual tresult queryInterface(const TUID iid, void** obj) = 0;
    virtual uint32_t addRef() = 0;
    virtual uint32_t release() = 0;
};

struct IPluginBase : FUnknown {
    static constexpr Uid kIid = MakeUid(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;
};

// The three factory versions form a single chain, each adding slots after those of its base. One
// object with one vtable can thus serve old and new hosts: getClassInfo2 follows createInstance,
// and the Unicode calls follow that.
struct IPluginFactory : FUnknown {
    static constexpr Uid kIid = MakeUid(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
    virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
    virtual int32_t countClasses() = 0;
    virtual tresult getClassInfo(int32_t index, PClassInfo* info) = 0;
    virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

struct IPluginFactory2 : IPluginFactory {
    static constexpr Uid kIid = MakeUid(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
    virtual tresult getClassInfo2(int32_t index, PClassInfo2* info) = 0;
};

struct IPluginFactory3 : IPluginFactory2 {
    static constexpr Uid kIid = MakeUid(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
    virtual tresult getClassInfoUnicode(int32_t index, PClassInfoW* info) = 0;
    virtual tresult setHostContext(FUnknown* context) = 0;
};

struct IBStream : FUnknown {
    static constexpr Uid kIid = MakeUid(0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B);
    virtual tresult read(void* buffer, int32_t numBytes, int32_t* numBytesRead) = 0;
    virtual tresult write(void* buffer, int32_t numBytes, int32_t* numBytesWritten) = 0;
    virtual tresult seek(int64_t pos, int32_t mode, int64_t* result) = 0;
    virtual tresult tell(int64_t* pos) = 0;
};

struct ISizeableStream : FUnknown {
    static constexpr Uid kIid = MakeUid(0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F);
    // A reference is passed as an address in this ABI. Turning it into a value parameter, here or
    // in the other calls that take one, would change the binary call although the source still
    // compiled.
    virtual tresult getStreamSize(int64_t& size) = 0;
    virtual tresult setStreamSize(int64_t size) = 0;
};

struct IComponent : IPluginBase {
    static constexpr Uid kIid = MakeUid(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
    virtual tresult getControllerClassId(TUID classId) = 0;
    virtual tresult setIoMode(IoMode mode) = 0;
    virtual int32_t getBusCount(MediaType type, BusDirection dir) = 0;
    virtual tresult getBusInfo(MediaType type, BusDirection dir, int32_t index, BusInfo& bus) = 0;
    virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
    virtual tresult activateBus(MediaType type, BusDirection dir, int32_t index, TBool state) = 0;
    virtual tresult setActive(TBool state) = 0;
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;
};

struct IAudioProcessor : FUnknown {
    static constexpr Uid kIid = MakeUid(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
    virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32_t numIns,
                                       SpeakerArrangement* outputs, int32_t numOuts) = 0;
    virtual tresult getBusArrangement(BusDirection dir, int32_t index, SpeakerArrangement& arr) = 0;
    virtual tresult canProcessSampleSize(int32_t symbolicSampleSize) = 0;
    virtual uint32_t getLatencySamples() = 0;
    virtual tresult setupProcessing(ProcessSetup& setup) = 0;
    virtual tresult setProcessing(TBool state) = 0;
    // Runs on the audio thread, so implementations must not block or allocate here.
    virtual tresult process(ProcessData& data) = 0;
    virtual uint32_t getTailSamples() = 0;
};

struct IProcessContextRequirements : FUnknown {
    static constexpr Uid kIid = MakeUid(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);
    virtual uint32_t getProcessContextRequirements() = 0;
};

struct IComponentHandler : FUnknown {
    static constexpr Uid kIid = MakeUid(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
    virtual tresult beginEdit(ParamID id) = 0;
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    virtual tresult endEdit(ParamID id) = 0;
    virtual tresult restartComponent(int32_t flags) = 0;
};

struct IComponentHandler2 : FUnknown {
    static constexpr Uid kIid = MakeUid(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
    virtual tresult setDirty(TBool state) = 0;
    virtual tresult requestOpenEditor(FIDString name) = 0;
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;
};

struct IPlugView;

// The controller's own state slots (6 and 7) carry distinct names here, so that a
// single-component object can give them behaviour apart from IComponent's setState/getState.
struct IEditController : IPluginBase {
    static constexpr Uid kIid = MakeUid(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
    virtual tresult setComponentState(IBStream* state) = 0;
    virtual tresult setControllerState(IBStream* state) = 0;
    virtual tresult getControllerState(IBStream* state) = 0;
    virtual int32_t getParameterCount() = 0;
    virtual tresult getParameterInfo(int32_t paramIndex, ParameterInfo& info) = 0;
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                          String128 string) = 0;
    virtual tresult getParamValueByString(ParamID id, TChar* string,
                                          ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    virtual IPlugView* createView(FIDString name) = 0;
};

// Extends FUnknown and not IEditController, so an object offering both has a separate vtable for
// each and has to hand out the matching pointer for each id.
struct IEditController2 : FUnknown {
    static constexpr Uid kIid = MakeUid(0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038);
    virtual tresult setKnobMode(KnobMode mode) = 0;
    virtual tresult openHelp(TBool onlyCheck) = 0;
    virtual tresult openAboutBox(TBool onlyCheck) = 0;
};

struct IUnitInfo : FUnknown {
    static constexpr Uid kIid = MakeUid(0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1);
    virtual int32_t getUnitCount() = 0;
    virtual tresult getUnitInfo(int32_t unitIndex, UnitInfo& info) = 0;
    virtual int32_t getProgramListCount() = 0;
    virtual tresult getProgramListInfo(int32_t listIndex, ProgramListInfo& info) = 0;
    virtual tresult getProgramName(ProgramListID listId, int32_t programIndex, String128 name) = 0;
    virtual tresult getProgramInfo(ProgramListID listId, int32_t programIndex, CString attributeId,
                                   String128 attributeValue) = 0;
    virtual tresult hasProgramPitchNames(ProgramListID listId, int32_t programIndex) = 0;
    virtual tresult getProgramPitchName(ProgramListID listId, int32_t programIndex,
                                        int16_t midiPitch, String128 name) = 0;
    virtual UnitID getSelectedUnit() = 0;
    virtual tresult selectUnit(UnitID unitId) = 0;
    virtual tresult getUnitByBus(MediaType type, BusDirection dir, int32_t busIndex,
                                 int32_t channel, UnitID& unitId) = 0;
    virtual tresult setUnitProgramData(int32_t listOrUnitId, int32_t programIndex,
                                       IBStream* data) = 0;
};

struct IAttributeList : FUnknown {
    using AttrID = const char*;
    static constexpr Uid kIid = MakeUid(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
    virtual tresult setInt(AttrID id, int64_t value) = 0;
    virtual tresult getInt(AttrID id, int64_t& value) = 0;
    virtual tresult setFloat(AttrID id, double value) = 0;
    virtual tresult getFloat(AttrID id, double& value) = 0;
    virtual tresult setString(AttrID id, const TChar* string) = 0;
    // The size is in bytes, not characters: a String128 buffer has room for 256.
    virtual tresult getString(AttrID id, TChar* string, uint32_t sizeInBytes) = 0;
    virtual tresult setBinary(AttrID id, const void* data, uint32_t sizeInBytes) = 0;
    virtual tresult getBinary(AttrID id, const void*& data, uint32_t& sizeInBytes) = 0;
};

struct IMessage : FUnknown {
    static constexpr Uid kIid = MakeUid(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
    virtual FIDString getMessageID() = 0;
    virtual void setMessageID(FIDString id) = 0;
    virtual IAttributeList* getAttributes() = 0;
};

struct IConnectionPoint : FUnknown {
    static constexpr Uid kIid = MakeUid(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
    virtual tresult connect(IConnectionPoint* other) = 0;
    virtual tresult disconnect(IConnectionPoint* other) = 0;
    virtual tresult notify(IMessage* message) = 0;
};

struct IHostApplication : FUnknown {
    static constexpr Uid kIid = MakeUid(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
    virtual tresult getName(String128 name) = 0;
    virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

// The changes of one parameter within one block, as points of sample offset and normalised value.
// Offsets count from the start of the block, and the last point holds the value in force at its
// end.
struct IParamValueQueue : FUnknown {
    static constexpr Uid kIid = MakeUid(0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA);
    virtual ParamID getParameterId() = 0;
    virtual int32_t getPointCount() = 0;
    virtual tresult getPoint(int32_t index, int32_t& sampleOffset, ParamValue& value) = 0;
    virtual tresult addPoint(int32_t sampleOffset, ParamValue value, int32_t& index) = 0;
};

struct IParameterChanges : FUnknown {
    static constexpr Uid kIid = MakeUid(0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D);
    virtual int32_t getParameterCount() = 0;
    virtual IParamValueQueue* getParameterData(int32_t index) = 0;
    virtual IParamValueQueue* addParameterData(const ParamID& id, int32_t& index) = 0;
};

struct IEventList : FUnknown {
    static constexpr Uid kIid = MakeUid(0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44);
    virtual int32_t getEventCount() = 0;
    virtual tresult getEvent(int32_t index, Event& e) = 0;
    virtual tresult addEvent(Event& e) = 0;
};

struct IPlugFrame;

struct IPlugView : FUnknown {
    static constexpr Uid kIid = MakeUid(0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29);
    virtual tresult isPlatformTypeSupported(FIDString type) = 0;
    // On Linux `parent` is an X11 window id cast to a pointer.
    virtual tresult attached(void* parent, FIDString type) = 0;
    virtual tresult removed() = 0;
    virtual tresult onWheel(float distance) = 0;
    virtual tresult onKeyDown(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult onKeyUp(char16 key, int16_t keyCode, int16_t modifiers) = 0;
    virtual tresult getSize(ViewRect* size) = 0;
    virtual tresult onSize(ViewRect* newSize) = 0;
    virtual tresult onFocus(TBool state) = 0;
    virtual tresult setFrame(IPlugFrame* frame) = 0;
    // Answers with a tresult, so a view that can be resized returns 0 and a fixed one returns
    // kResultFalse.
    virtual tresult canResize() = 0;
    virtual tresult checkSizeConstraint(ViewRect* rect) = 0;
};

struct IPlugFrame : FUnknown {
    static constexpr Uid kIid = MakeUid(0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3);
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;
};

struct IPlugViewContentScaleSupport : FUnknown {
    static constexpr Uid kIid = MakeUid(0x65ED9690, 0x8AC44525, 0x8AADEF7A, 0x72EA703F);
    virtual tresult setContentScaleFactor(float factor) = 0;
};

// Linux run loop: the host's event loop, for timers and file-descriptor events.
struct IEventHandler : FUnknown {
    static constexpr Uid kIid = MakeUid(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

struct ITimerHandler : FUnknown {
    static constexpr Uid kIid = MakeUid(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
    virtual void onTimer() = 0;
};

struct IRunLoop : FUnknown {
    static constexpr Uid kIid = MakeUid(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    // Takes the handler alone, without the descriptor it was registered for.
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

// Module entry points exported by a VST3 library on Linux.
using GetFactoryProc = IPluginFactory* (*)();
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();

// ---- Layout checks (x86-64 Linux) ----

static_assert(sizeof(void*) == 8, "these declarations are for 64-bit targets");
// The expected numbers follow from the field sizes: 64 + 256 + 128 = 448 for the offset of flags,
// plus its 4 bytes gives 452. When one of these checks fails, the struct has to be put right, not
// the number.
static_assert(sizeof(PFactoryInfo) == 452 && offsetof(PFactoryInfo, flags) == 448);
static_assert(sizeof(PClassInfo) == 116 && offsetof(PClassInfo, name) == 52);
static_assert(sizeof(PClassInfo2) == 440 && offsetof(PClassInfo2, classFlags) == 116 &&
              offsetof(PClassInfo2, subCategories) == 120 && offsetof(PClassInfo2, vendor) == 248 &&
              offsetof(PClassInfo2, version) == 312 && offsetof(PClassInfo2, sdkVersion) == 376);
static_assert(sizeof(PClassInfoW) == 696 && offsetof(PClassInfoW, name) == 52 &&
              offsetof(PClassInfoW, classFlags) == 180 &&
              offsetof(PClassInfoW, subCategories) == 184 && offsetof(PClassInfoW, vendor) == 312 &&
              offsetof(PClassInfoW, version) == 440 && offsetof(PClassInfoW, sdkVersion) == 568);
static_assert(sizeof(BusInfo) == 276 && offsetof(BusInfo, name) == 12 &&
              offsetof(BusInfo, busType) == 268 && offsetof(BusInfo, flags) == 272);
static_assert(sizeof(RoutingInfo) == 12);
// The three int32_t fields end at 12, and sampleRate needs a multiple of 8. The gap of 4 bytes is
// part of the interface, so packing the struct would break it.
static_assert(sizeof(ProcessSetup) == 24 && offsetof(ProcessSetup, sampleRate) == 16);
static_assert(sizeof(AudioBusBuffers) == 24 && offsetof(AudioBusBuffers, silenceFlags) == 8 &&
              offsetof(AudioBusBuffers, channelBuffers32) == 16);
// Five int32_t fields take 20 bytes, padding brings the first pointer to 24, and seven pointers of
// 8 bytes end at 80.
static_assert(sizeof(ProcessData) == 80 && offsetof(ProcessData, inputs) == 24 &&
              offsetof(ProcessData, inputParameterChanges) == 40 &&
              offsetof(ProcessData, processContext) == 72);
static_assert(sizeof(FrameRate) == 8 && sizeof(Chord) == 4);
// The last field ends at 108; the size is rounded up to 112 because of the 8-byte alignment of the
// doubles.
static_assert(sizeof(ProcessContext) == 112 && offsetof(ProcessContext, sampleRate) == 8 &&
              offsetof(ProcessContext, projectTimeMusic) == 40 &&
              offsetof(ProcessContext, tempo) == 72 && offsetof(ProcessContext, chord) == 88 &&
              offsetof(ProcessContext, frameRate) == 96 &&
              offsetof(ProcessContext, samplesToNextClock) == 104);
static_assert(sizeof(ParameterInfo) == 792 && offsetof(ParameterInfo, title) == 4 &&
              offsetof(ParameterInfo, shortTitle) == 260 && offsetof(ParameterInfo, units) == 516 &&
              offsetof(ParameterInfo, stepCount) == 772 &&
              offsetof(ParameterInfo, defaultNormalizedValue) == 776 &&
              offsetof(ParameterInfo, unitId) == 784 && offsetof(ParameterInfo, flags) == 788);
static_assert(sizeof(UnitInfo) == 268 && offsetof(UnitInfo, name) == 8 &&
              offsetof(UnitInfo, programListId) == 264);
static_assert(sizeof(ProgramListInfo) == 264 && offsetof(ProgramListInfo, programCount) == 260);
static_assert(sizeof(ViewRect) == 16);
static_assert(sizeof(Event) == 48 && offsetof(Event, payload) == 24);
static_assert(sizeof(Uid) == 16);

} // namespace vst3
