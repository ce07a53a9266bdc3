#pragma once

// Our declarations of the VST2 binary interface for Linux x86-64 (System V): the effect record
// the plug-in owns, the records the two sides hand each other, and the numbers of the
// dispatcher and host-callback operations. Every number is given explicitly; the layouts are
// checked by the static_asserts at the end. Both sides (plug-in and host) include this.

#include <cstddef>
#include <cstdint>

namespace vst2 {

struct AEffect;

// Host -> plug-in and plug-in -> host calls share one form: effect, opcode, index, value,
// pointer and a float. Opcode and index are 32-bit, value is pointer-wide.
using HostCallback = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                  void* ptr, float opt);
using DispatcherProc = intptr_t (*)(AEffect* effect, int32_t opcode, int32_t index, intptr_t value,
                                    void* ptr, float opt);
using ProcessProc = void (*)(AEffect* effect, float** inputs, float** outputs, int32_t frames);
using ProcessDoubleProc = void (*)(AEffect* effect, double** inputs, double** outputs,
                                   int32_t frames);
using SetParameterProc = void (*)(AEffect* effect, int32_t index, float value);
using GetParameterProc = float (*)(AEffect* effect, int32_t index);
using EntryProc = AEffect* (*)(HostCallback host);

// Four characters packed with the first in the most significant byte.
constexpr int32_t FourCC(char a, char b, char c, char d) {
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<unsigned char>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<unsigned char>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<unsigned char>(d)));
}

inline constexpr int32_t kEffectMagic = FourCC('V', 's', 't', 'P');
inline constexpr int32_t kVstVersion = 2400;

// The plug-in's record: allocated, zeroed and filled by the plug-in, one per instance. resvd1
// and resvd2 belong to the host.
struct AEffect {
    int32_t magic;
    DispatcherProc dispatcher;
    ProcessProc process; // accumulating
    SetParameterProc setParameter;
    GetParameterProc getParameter;
    int32_t numPrograms;
    int32_t numParams;
    int32_t numInputs;
    int32_t numOutputs;
    int32_t flags;
    intptr_t resvd1;
    intptr_t resvd2;
    int32_t initialDelay;
    int32_t realQualities;
    int32_t offQualities;
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID;
    int32_t version;
    ProcessProc processReplacing;
    ProcessDoubleProc processDoubleReplacing;
    char future[56];
};

// AEffect::flags.
inline constexpr int32_t kEffFlagsHasEditor = 1 << 0;
inline constexpr int32_t kEffFlagsCanReplacing = 1 << 4;
inline constexpr int32_t kEffFlagsProgramChunks = 1 << 5;
inline constexpr int32_t kEffFlagsIsSynth = 1 << 8;
inline constexpr int32_t kEffFlagsNoSoundInStop = 1 << 9;
inline constexpr int32_t kEffFlagsCanDoubleReplacing = 1 << 12;

// Dispatcher operations (host -> plug-in).
enum DispatcherOpcode : int32_t {
    kEffOpen = 0,
    kEffClose = 1,
    kEffSetProgram = 2,
    kEffGetProgram = 3,
    kEffSetProgramName = 4,
    kEffGetProgramName = 5,
    kEffGetParamLabel = 6,
    kEffGetParamDisplay = 7,
    kEffGetParamName = 8,
    kEffGetVu = 9,
    kEffSetSampleRate = 10,
    kEffSetBlockSize = 11,
    kEffMainsChanged = 12,
    kEffEditGetRect = 13,
    kEffEditOpen = 14,
    kEffEditClose = 15,
    kEffEditDraw = 16,
    kEffEditMouse = 17,
    kEffEditKey = 18,
    kEffEditIdle = 19,
    kEffEditTop = 20,
    kEffEditSleep = 21,
    kEffIdentify = 22,
    kEffGetChunk = 23,
    kEffSetChunk = 24,
    kEffProcessEvents = 25,
    kEffCanBeAutomated = 26,
    kEffString2Parameter = 27,
    kEffGetNumProgramCategories = 28,
    kEffGetProgramNameIndexed = 29,
    kEffCopyProgram = 30,
    kEffConnectInput = 31,
    kEffConnectOutput = 32,
    kEffGetInputProperties = 33,
    kEffGetOutputProperties = 34,
    kEffGetPlugCategory = 35,
    kEffGetCurrentPosition = 36,
    kEffGetDestinationBuffer = 37,
    kEffOfflineNotify = 38,
    kEffOfflinePrepare = 39,
    kEffOfflineRun = 40,
    kEffProcessVarIo = 41,
    kEffSetSpeakerArrangement = 42,
    kEffSetBlockSizeAndSampleRate = 43,
    kEffSetBypass = 44,
    kEffGetEffectName = 45,
    kEffGetErrorText = 46,
    kEffGetVendorString = 47,
    kEffGetProductString = 48,
    kEffGetVendorVersion = 49,
    kEffVendorSpecific = 50,
    kEffCanDo = 51,
    kEffGetTailSize = 52,
    kEffIdle = 53,
    kEffGetIcon = 54,
    kEffSetViewPosition = 55,
    kEffGetParameterProperties = 56,
    kEffKeysRequired = 57,
    kEffGetVstVersion = 58,
    kEffEditKeyDown = 59,
    kEffEditKeyUp = 60,
    kEffSetEditKnobMode = 61,
    kEffGetMidiProgramName = 62,
    kEffGetCurrentMidiProgram = 63,
    kEffGetMidiProgramCategory = 64,
    kEffHasMidiProgramsChanged = 65,
    kEffGetMidiKeyName = 66,
    kEffBeginSetProgram = 67,
    kEffEndSetProgram = 68,
    kEffGetSpeakerArrangement = 69,
    kEffShellGetNextPlugin = 70,
    kEffStartProcess = 71,
    kEffStopProcess = 72,
    kEffSetTotalSampleToProcess = 73,
    kEffSetPanLaw = 74,
    kEffBeginLoadBank = 75,
    kEffBeginLoadProgram = 76,
    kEffSetProcessPrecision = 77,
    kEffGetNumMidiInputChannels = 78,
    kEffGetNumMidiOutputChannels = 79,
};

// Host-callback operations (plug-in -> host).
enum HostOpcode : int32_t {
    kAudioMasterAutomate = 0,
    kAudioMasterVersion = 1,
    kAudioMasterCurrentId = 2,
    kAudioMasterIdle = 3,
    kAudioMasterPinConnected = 4,
    kAudioMasterWantMidi = 6,
    kAudioMasterGetTime = 7,
    kAudioMasterProcessEvents = 8,
    kAudioMasterIOChanged = 13,
    kAudioMasterNeedIdle = 14,
    kAudioMasterSizeWindow = 15,
    kAudioMasterGetSampleRate = 16,
    kAudioMasterGetBlockSize = 17,
    kAudioMasterGetInputLatency = 18,
    kAudioMasterGetOutputLatency = 19,
    kAudioMasterGetCurrentProcessLevel = 23,
    kAudioMasterGetAutomationState = 24,
    kAudioMasterGetVendorString = 32,
    kAudioMasterGetProductString = 33,
    kAudioMasterGetVendorVersion = 34,
    kAudioMasterVendorSpecific = 35,
    kAudioMasterCanDo = 37,
    kAudioMasterGetLanguage = 38,
    kAudioMasterGetDirectory = 41,
    kAudioMasterUpdateDisplay = 42,
    kAudioMasterBeginEdit = 43,
    kAudioMasterEndEdit = 44,
};

// String limits, each including the terminating NUL.
inline constexpr std::size_t kVstMaxProgNameLen = 24;
inline constexpr std::size_t kVstMaxEffectNameLen = 32;
inline constexpr std::size_t kVstMaxVendorStrLen = 64;
inline constexpr std::size_t kVstMaxProductStrLen = 64;
inline constexpr std::size_t kVstMaxLabelLen = 64;
inline constexpr std::size_t kVstMaxShortLabelLen = 8;
inline constexpr std::size_t kVstMaxCategLabelLen = 24;
inline constexpr std::size_t kVstMaxNameLen = 64;

// Plug-in categories (effGetPlugCategory).
enum PlugCategory : int32_t {
    kPlugCategUnknown = 0,
    kPlugCategEffect = 1,
    kPlugCategSynth = 2,
    kPlugCategAnalysis = 3,
    kPlugCategShell = 10,
};

// The editor's rectangle, in pixels.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// Transport and tempo of the current block; the host owns it.
struct VstTimeInfo {
    double samplePos;
    double sampleRate;
    double nanoSeconds;
    double ppqPos;
    double tempo;
    double barStartPos;
    double cycleStartPos;
    double cycleEndPos;
    int32_t timeSigNumerator;
    int32_t timeSigDenominator;
    int32_t smpteOffset;
    int32_t smpteFrameRate;
    int32_t samplesToNextClock;
    int32_t flags;
};

// VstTimeInfo::flags, and the request mask of audioMasterGetTime (bits 8 .. 15).
inline constexpr int32_t kVstTransportChanged = 1 << 0;
inline constexpr int32_t kVstTransportPlaying = 1 << 1;
inline constexpr int32_t kVstTransportCycleActive = 1 << 2;
inline constexpr int32_t kVstTransportRecording = 1 << 3;
inline constexpr int32_t kVstNanosValid = 1 << 8;
inline constexpr int32_t kVstPpqPosValid = 1 << 9;
inline constexpr int32_t kVstTempoValid = 1 << 10;
inline constexpr int32_t kVstBarsValid = 1 << 11;
inline constexpr int32_t kVstCyclePosValid = 1 << 12;
inline constexpr int32_t kVstTimeSigValid = 1 << 13;

// One parameter's description (effGetParameterProperties); the host owns it.
struct VstParameterProperties {
    float stepFloat;
    float smallStepFloat;
    float largeStepFloat;
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t minInteger;
    int32_t maxInteger;
    int32_t stepInteger;
    int32_t largeStepInteger;
    char shortLabel[kVstMaxShortLabelLen];
    int16_t displayIndex;
    int16_t category;
    int16_t numParametersInCategory;
    int16_t reserved;
    char categoryLabel[kVstMaxCategLabelLen];
    char future[16];
};

// VstParameterProperties::flags.
inline constexpr int32_t kVstParameterIsSwitch = 1 << 0;
inline constexpr int32_t kVstParameterUsesIntegerMinMax = 1 << 1;
inline constexpr int32_t kVstParameterUsesFloatStep = 1 << 2;
inline constexpr int32_t kVstParameterUsesIntStep = 1 << 3;

// One audio pin's description (effGetInputProperties, effGetOutputProperties).
struct VstPinProperties {
    char label[kVstMaxLabelLen];
    int32_t flags;
    int32_t arrangementType;
    char shortLabel[kVstMaxShortLabelLen];
    char future[48];
};

inline constexpr int32_t kVstPinIsActive = 1 << 0;
inline constexpr int32_t kVstPinIsStereo = 1 << 1;
inline constexpr int32_t kVstPinUseSpeaker = 1 << 2;

struct VstSpeakerProperties {
    float azimuth;
    float elevation;
    float radius;
    float reserved;
    char name[kVstMaxNameLen];
    int32_t type;
    char future[28];
};

// A speaker arrangement; numChannels says how many of the records are in use.
struct VstSpeakerArrangement {
    int32_t type;
    int32_t numChannels;
    VstSpeakerProperties speakers[8];
};

// VstSpeakerArrangement::type.
enum SpeakerArrangementType : int32_t {
    kSpeakerArrUserDefined = -2,
    kSpeakerArrEmpty = -1,
    kSpeakerArrMono = 0,
    kSpeakerArrStereo = 1,
    kSpeakerArr40Music = 11, // L R Ls Rs
    kSpeakerArr41Music = 13, // L R Lfe Ls Rs
    kSpeakerArr51 = 15,      // L R C Lfe Ls Rs
};

// VstSpeakerProperties::type.
enum SpeakerType : int32_t {
    kSpeakerM = 0,
    kSpeakerL = 1,
    kSpeakerR = 2,
    kSpeakerC = 3,
    kSpeakerLfe = 4,
    kSpeakerLs = 5,
    kSpeakerRs = 6,
};

// Our own query through effVendorSpecific (index = kVendorParamQuery, ptr = a
// VendorParamQuery): what the float interface cannot carry about one parameter, in double
// precision, for hosts of ours. Answered with 1; other plug-ins answer 0.
inline constexpr int32_t kVendorParamQuery = FourCC('N', 'x', 'P', 'Q');

// Our own question through effVendorSpecific (index = kVendorRateRefused): answered with 1
// when the plug-in refuses the sample rate it was last given, in which case it passes the audio
// through and measures nothing. Other plug-ins answer 0.
inline constexpr int32_t kVendorRateRefused = FourCC('N', 'x', 'R', 'R');

struct VendorParamQuery {
    int32_t param;         // in
    int32_t setValue;      // in: 1 sets normalizedIn as the host's value, as setParameter does
    int32_t steps;         // out: discrete steps, 0 for a continuous parameter
    int32_t isList;        // out: 1 when its values are named by display texts
    double normalizedIn;   // in
    double plainIn;        // in
    const char* text;      // in: a text to read as a value, or null
    double plainOut;       // out: normalizedIn as a plain value
    double normalizedOut;  // out: plainIn as a normalised value
    double textNormalized; // out: text as a normalised value, when textValid
    int32_t textValid;     // out
    int32_t reserved;
    double current;           // out: the current normalised value
    double minPlain;          // out
    double maxPlain;          // out
    double defaultNormalized; // out
    char display[64];         // out: normalizedIn as the parameter's display text
};

static_assert(sizeof(AEffect) == 192);
static_assert(offsetof(AEffect, dispatcher) == 8);
static_assert(offsetof(AEffect, setParameter) == 24);
static_assert(offsetof(AEffect, numPrograms) == 40);
static_assert(offsetof(AEffect, flags) == 56);
static_assert(offsetof(AEffect, resvd1) == 64);
static_assert(offsetof(AEffect, initialDelay) == 80);
static_assert(offsetof(AEffect, ioRatio) == 92);
static_assert(offsetof(AEffect, object) == 96);
static_assert(offsetof(AEffect, uniqueID) == 112);
static_assert(offsetof(AEffect, processReplacing) == 120);
static_assert(offsetof(AEffect, processDoubleReplacing) == 128);
static_assert(offsetof(AEffect, future) == 136);
static_assert(sizeof(ERect) == 8);
static_assert(sizeof(VstTimeInfo) == 88);
static_assert(offsetof(VstTimeInfo, timeSigNumerator) == 64);
static_assert(offsetof(VstTimeInfo, flags) == 84);
static_assert(sizeof(VstParameterProperties) == 152);
static_assert(offsetof(VstParameterProperties, label) == 12);
static_assert(offsetof(VstParameterProperties, flags) == 76);
static_assert(offsetof(VstParameterProperties, shortLabel) == 96);
static_assert(offsetof(VstParameterProperties, categoryLabel) == 112);
static_assert(sizeof(VstPinProperties) == 128);
static_assert(offsetof(VstPinProperties, shortLabel) == 72);
static_assert(sizeof(VstSpeakerProperties) == 112);
static_assert(offsetof(VstSpeakerProperties, type) == 80);
static_assert(sizeof(VstSpeakerArrangement) == 904);

} // namespace vst2
