/*
 * Numbers the plug-in's parameters, editor actions, measurement types and control tags. Parameters
 * and actions share one number range, so the index that OnParamChange receives is enough to tell
 * them apart. The values are written out, so an entry added in the middle does not renumber those
 * behind it.
 */
#pragma once

// Host parameter indices (0 .. 56) and the editor actions that OnParamChange receives above
// them (58 .. 69).

enum EParams {
    kGUIScale = 0,
    kToggleTooltips = 1,
    kType = 2,
    kSync = 3,
    kWriteAutomationData = 4,
    kRMSChannelConfig = 5,
    kRMSGain = 6,
    kRMSRefLevel = 7,
    kRMSDelta = 8, // "RMS Offset"
    kRMSMode = 9,
    kRMSWindow = 10,
    kRMSWFilterMode = 11,
    kOutRMSIL = 12,
    kOutRMSML = 13,
    kOutRMSMLMax = 14,
    kOutRMSPeakMax = 15,
    kOutRMSTPMax = 16,
    kOutRMSCrest = 17,
    kEBUChannelConfig = 18,
    kEBUGain = 19,
    kEBURefLevel = 20,
    kEBUDelta = 21, // "EBU Offset"
    kOutEBUIL = 22,
    kOutEBUML = 23,
    kOutEBUMLMax = 24,
    kOutEBUSL = 25,
    kOutEBUSLMax = 26,
    kOutEBUTPMax = 27,
    kOutEBULRA = 28,
    kDIALChannelConfig = 29,
    kDIALGain = 30,
    kDIALRefLevel = 31,
    kDIALDelta = 32,  // "Dial Offset"
    kDIALWindow = 33, // "Dial S-Window"
    kOutDIALIL = 34,
    kOutDIALLRA = 35,
    kOutDIALPercentage = 36,
    kOutDIALSL = 37,
    kOutDIALSLMax = 38,
    kOutDIALTPMax = 39,
    kOutDIALLRAD = 40,
    kResetMeters = 41,
    kTruePeak = 42,
    kNoResetOnSync = 43,
    // The match parameters fill 44 to 54 without a gap; these eleven and kResetMeters account for
    // the twelve entries of mPushMirrors.
    kMatchRMSI = 44,
    kMatchRMSMLMax = 45,
    kMatchRMSPeakMax = 46,
    kMatchRMSTPMax = 47,
    kMatchEBUI = 48,
    kMatchEBUSLMax = 49,
    kMatchEBUMLMax = 50,
    kMatchEBUTPMax = 51,
    kMatchDIALI = 52,
    kMatchDIALSLMax = 53,
    kMatchDIALTPMax = 54,
    kOnlineUpdateCheck = 55,
    kNoOutputLink = 56,
    // One above the last index. The plug-in's mParamsSetOnAudioThread keeps one bit per index in
    // 64 bits, so indices up to 63 fit and a 65th parameter would not.
    kNumParams = 57
};

enum EEditorActions {
    kActionAbout = 58,
    kActionVersionCheck = 59,
    kActionHiddenClick = 60,
    kActionLoadPreset = 62,
    kActionSavePreset = 63,
    kActionSaveDefault = 64,
    kActionRebuildUserPresets = 65,
    kActionScaleFromEditor = 66,
    kActionResetScale = 67,
    kActionSmallestScale = 68,
    kActionFixedGUIScale = 69
};

// Measurement types ("Type").
enum EMeterType { kTypeRMS = 0, kTypeEBU = 1, kTypeDIAL = 2 };

// Tags of the editor controls that code finds by tag.
enum EControlTags { kTagHiddenClickArea = 0, kTagInfoMenu = 1, kTagPresetMenu = 3 };
