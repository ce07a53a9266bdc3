/*
 * Describes the plug-in's parameters to the framework: name, range, step, unit, group and default.
 * Small helpers reduce each kind (real value, list, switch, button, output reading) to one
 * framework call plus its texts. Defaults are read from the plug-in's members at the moment
 * InitParams runs, so those members must hold their start values by then. The constructor
 * therefore calls it after reading the ini file and before it creates the meters and loads the
 * default preset. Factory presets and the one editor-only parameter follow once the host
 * parameters are set up.
 */
#include <cstddef>
#include <initializer_list>

#include "core/nivolux5nogpu.h"
#include "engines/channel_layout.h"
#include "engines/loudness_level.h"

namespace {

using iplug::IParam;

// Used for the three settings of the "GUI" group; the analyser and processing parameters are set
// up without it.
constexpr int kCannotAutomate = IParam::kFlagCannotAutomate;

// Buttons and output readings go through here as well, so all of them get the linear shape: the
// middle of a -60 to 60 dB range is 0 dB.
void InitReal(IParam* p, const char* name, double defaultVal, double minVal, double maxVal,
              double step, const char* label, int flags, const char* group) {
    p->InitDouble(name, defaultVal, minVal, maxVal, step, label, flags, group,
                  IParam::ShapeLinear{});
}

// A list value is the position of its text, counted from 0: with "RMS", "EBU", "DIAL" the value 2
// means "DIAL". Reordering the texts or inserting one in the middle changes the meaning of values
// a host has already stored.
void InitList(IParam* p, const char* name, int defaultVal, int flags, const char* group,
              std::initializer_list<const char*> texts) {
    p->InitEnum(name, defaultVal, static_cast<int>(texts.size()), "", flags, group);
    int value = 0;
    for (const char* text : texts)
        p->SetDisplayText(value++, text);
}

// A list whose texts are the names of a table's rows, in value order.
template <class Row, size_t kCount>
void InitListOfRows(IParam* p, const char* name, int defaultVal, int flags, const char* group,
                    const Row (&rows)[kCount]) {
    // The row count is deduced from the array type, so the list grows with its table and cannot
    // get out of step with it. Each row type needs a member called name.
    p->InitEnum(name, defaultVal, static_cast<int>(kCount), "", flags, group);
    for (size_t value = 0; value < kCount; ++value)
        p->SetDisplayText(static_cast<int>(value), rows[value].name);
}

// The order of the texts fixes 0 as off and 1 as on, which is what code testing such a setting for
// 0 or 1 relies on.
void InitOnOff(IParam* p, const char* name, int defaultVal, int flags, const char* group) {
    InitList(p, name, defaultVal, flags, group, {"Off", "On"});
}

// A momentary button: a whole number from 0 to 1.
void InitButton(IParam* p, const char* name, int defaultVal, const char* group) {
    // The range is set up through the real-number helper, so the whole-number kind has to be
    // marked separately.
    p->MarkWholeNumber();
    InitReal(p, name, defaultVal, 0.0, 1.0, 1.0, "", IParam::kFlagStepped, group);
}

// Output readings share a step of 0.1 and the "Automation" group; only range, default and unit
// differ.
void InitOutput(IParam* p, const char* name, double defaultVal, double minVal, double maxVal,
                const char* label) {
    InitReal(p, name, defaultVal, minVal, maxVal, 0.1, label, IParam::kFlagsNone, "Automation");
}

} // namespace

void Nivolux5nogpu::InitParams() {
    // The two lambdas turn an atomic member into a plain value. The default is a snapshot: a later
    // change of the member does not move it.
    const auto i32 = [](const std::atomic<int32_t>& m) { return m.load(); };
    const auto f64 = [](const std::atomic<double>& m) { return m.load(); };

    InitReal(GetParam(kGUIScale), "GUI Scale", f64(mGUIScale), 0.5, 3.0, 0.01, "", kCannotAutomate,
             "GUI");
    // Written out as a list because its texts are lower case, unlike those of InitOnOff.
    InitList(GetParam(kToggleTooltips), "Toggle Tooltips", i32(mTooltips), kCannotAutomate, "GUI",
             {"off", "on"});
    InitOnOff(GetParam(kOnlineUpdateCheck), "Online Update Check", mOnlineUpdateCheckDefault,
              kCannotAutomate, "GUI");
    InitList(GetParam(kType), "Type", i32(mMeterType), 0, "Analyzer", {"RMS", "EBU", "DIAL"});
    InitOnOff(GetParam(kSync), "Sync", i32(mSync), 0, "DAW");
    InitOnOff(GetParam(kWriteAutomationData), "WriteAutomationData", i32(mWriteAutomationData), 0,
              "Automation");
    InitListOfRows(GetParam(kRMSChannelConfig), "RMS Channel Config", i32(mRMSChannelConfig), 0,
                   "Analyzer", kRmsChannelConfigs);
    InitReal(GetParam(kRMSGain), "RMS Gain", f64(mRMSGainDb), -60.0, 60.0, 0.1, "dB", 0,
             "Processing");
    InitReal(GetParam(kRMSRefLevel), "RMS RefLevel", f64(mRMSRefLevel), -120.0, 120.0, 0.1, "dBFS",
             0, "Analyzer");
    InitOnOff(GetParam(kRMSDelta), "RMS Offset", i32(mRMSDelta), 0, "Analyzer");
    InitList(GetParam(kRMSMode), "RMS Meter Mode", i32(mRMSMode), 0, "Analyzer",
             {"SUM", "AES17", "AVG"});
    // The limits of 10 and 10000 ms are the same ones CreateMeters passes to IRMSMeter::Init;
    // change both places together.
    InitReal(GetParam(kRMSWindow), "RMS Window", f64(mRMSWindowMs), 10.0, 10000.0, 1.0, "ms", 0,
             "Analyzer");
    // CreateMeters hands this value unchanged to IWeightingFilter::Init, so the order of the texts
    // must agree with the filter's mode numbers.
    InitList(GetParam(kRMSWFilterMode), "RMS Weighting Filer Mode", i32(mRMSWFilterMode), 0,
             "Analyzer", {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"});
    // The EBU and the Dial list take their texts from the same table, so a new layout row appears
    // in both.
    InitListOfRows(GetParam(kEBUChannelConfig), "EBU Channel Config", i32(mEBUChannelConfig), 0,
                   "Analyzer", kLoudnessLayouts);
    InitReal(GetParam(kEBUGain), "EBU Gain", f64(mEBUGainDb), -60.0, 60.0, 0.1, "LU", 0,
             "Processing");
    InitReal(GetParam(kEBURefLevel), "EBU RefLevel", f64(mEBURefLevel), -60.0, 12.0, 0.1, "LUFS", 0,
             "Analyzer");
    InitOnOff(GetParam(kEBUDelta), "EBU Offset", i32(mEBUDelta), 0, "Analyzer");
    InitListOfRows(GetParam(kDIALChannelConfig), "Dial Channel Config", i32(mDIALChannelConfig), 0,
                   "Analyzer", kLoudnessLayouts);
    InitReal(GetParam(kDIALGain), "Dial Gain", f64(mDIALGainDb), -60.0, 60.0, 0.1, "LK", 0,
             "Processing");
    InitReal(GetParam(kDIALRefLevel), "Dial RefLevel", f64(mDIALRefLevel), -60.0, 12.0, 0.1, "LKFS",
             0, "Analyzer");
    InitOnOff(GetParam(kDIALDelta), "Dial Offset", i32(mDIALDelta), 0, "Analyzer");
    InitReal(GetParam(kDIALWindow), "Dial S-Window", f64(mDIALWindowMs), 10.0, 99999.0, 1.0, "ms",
             0, "Analyzer");

    // The readings start at the lower end of their range, except the crest, which starts at 0 in a
    // range from -3 to 144. The integrated EBU and Dial values end at -70, whereas the RMS one
    // goes down to kSilenceDb.
    InitOutput(GetParam(kOutRMSIL), "OUT:RMS IL", kSilenceDb, kSilenceDb, 24.0, "dBFS");
    InitOutput(GetParam(kOutRMSML), "OUT:RMS ML", kSilenceDb, kSilenceDb, 24.0, "dBFS");
    InitOutput(GetParam(kOutRMSMLMax), "OUT:RMS ML Max", kSilenceDb, kSilenceDb, 24.0, "dBFS");
    InitOutput(GetParam(kOutRMSPeakMax), "OUT:RMS Peak Max", kSilenceDb, kSilenceDb, 24.0, "dBFS");
    InitOutput(GetParam(kOutRMSTPMax), "OUT:RMS TP Max", kSilenceDb, kSilenceDb, 24.0, "dBTP");
    InitOutput(GetParam(kOutRMSCrest), "OUT:RMS Crest", 0.0, -3.0, 144.0, "dB");
    InitOutput(GetParam(kOutEBUIL), "OUT:EBU IL", -70.0, -70.0, 24.0, "LUFS");
    InitOutput(GetParam(kOutEBUML), "OUT:EBU ML", kSilenceDb, kSilenceDb, 24.0, "LUFS");
    InitOutput(GetParam(kOutEBUMLMax), "OUT:EBU ML Max", kSilenceDb, kSilenceDb, 24.0, "LUFS");
    InitOutput(GetParam(kOutEBUSL), "OUT:EBU SL", kSilenceDb, kSilenceDb, 24.0, "LUFS");
    InitOutput(GetParam(kOutEBUSLMax), "OUT:EBU SL Max", kSilenceDb, kSilenceDb, 24.0, "LUFS");
    InitOutput(GetParam(kOutEBUTPMax), "OUT:EBU TP Max", kSilenceDb, kSilenceDb, 24.0, "dBTP");
    InitOutput(GetParam(kOutEBULRA), "OUT:EBU LRA", 0.0, 0.0, 144.0, "LU");
    InitOutput(GetParam(kOutDIALIL), "OUT:DIAL IL", -70.0, -70.0, 24.0, "LKFS");
    InitOutput(GetParam(kOutDIALLRA), "OUT:DIAL LRA", 0.0, 0.0, 144.0, "LK");
    InitOutput(GetParam(kOutDIALPercentage), "OUT:DIAL Percentage", 0.0, 0.0, 100.0, "%");
    InitOutput(GetParam(kOutDIALSL), "OUT:DIAL SL", kSilenceDb, kSilenceDb, 24.0, "LKFS");
    InitOutput(GetParam(kOutDIALSLMax), "OUT:DIAL SL Max", kSilenceDb, kSilenceDb, 24.0, "LKFS");
    InitOutput(GetParam(kOutDIALTPMax), "OUT:DIAL TP Max", kSilenceDb, kSilenceDb, 24.0, "dBTP");
    InitOutput(GetParam(kOutDIALLRAD), "OUT:DIAL LRAD", 0.0, 0.0, 144.0, "LK");

    InitOnOff(GetParam(kTruePeak), "Toggle TruePeak measurement", i32(mTruePeak), 0, "Analyzer");
    InitOnOff(GetParam(kNoResetOnSync), "No reset during DAW sync", i32(mNoResetOnSync), 0,
              "Analyzer");
    // Entry 0 of the push mirrors belongs to this button; the match buttons below use entries 1 to
    // 11.
    InitButton(GetParam(kResetMeters), "Reset", i32(mPushMirrors[0]), "Analyzer");
    static constexpr const char* kMatchNames[11] = {
        "Match RMS I",  "Match RMS ML Max",  "Match RMS Peak Max", "Match RMS TP Max",
        "Match EBU I",  "Match EBU SL Max",  "Match EBU ML Max",   "Match EBU TP Max",
        "Match DIAL I", "Match DIAL SL Max", "Match DIAL TP Max"};
    // Needs the eleven match parameters to have consecutive indices in the order of the names: k =
    // 4 sets up kMatchRMSI + 4 as "Match EBU I" with push mirror 5.
    for (int k = 0; k < 11; ++k)
        InitButton(GetParam(kMatchRMSI + k), kMatchNames[k], i32(mPushMirrors[1 + k]), "Analyzer");
    InitOnOff(GetParam(kNoOutputLink), "No link output to chan conf", i32(mNoOutputLink), 0,
              "Processing");

    // Comes after the host parameters, so their ranges and defaults are in place for whatever the
    // preset code reads through the plug-in.
    MakeFactoryPresets(*this, mPresets);

    mFirstEditorOnlyAction = kActionFixedGUIScale;
    // Not one of the parameters reached through GetParam. The list takes ownership, and the
    // destructor frees the object with Empty(true).
    auto* fixedScale = new IParam();
    // The texts rise by 25% from 50%, so value i means 50 + 25 * i percent and the default 2 is
    // 100%.
    InitList(
        fixedScale, "Fixed GUI Scale", 2, IParam::kFlagsNone, "",
        {"50%", "75%", "100%", "125%", "150%", "175%", "200%", "225%", "250%", "275%", "300%"});
    mEditorOnlyParams.Add(fixedScale);
}
