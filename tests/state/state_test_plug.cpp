/*
 * Builds the plug-in that the state tests work on, with its 57 parameters filled from one table.
 * The constructor passes TestConfig to the base class, sets up each parameter by its kind,
 * registers the named ones and then, if asked, makes the factory presets. SetDistinctValues and
 * Values let a test move all parameters away from their defaults and take a snapshot to compare
 * later.
 */
#include "state_test_plug.h"

namespace {

iplug::Config TestConfig() {
    iplug::Config config;
    config.nParams = 57;
    // A single slot, so slot 0 is the only one the tests can fill and recall.
    config.nPresets = 1;
    config.channelIOStr = "1-1 2-2 4-4 5-5 6-6";
    config.pluginName = "Nivolux5nogpu";
    config.productName = "Nivolux5nogpu";
    config.mfrName = "Velmorra";
    // Packs 5.2.13: 0x0005 in the upper half, then 0x02 and 0x0D, which is 13.
    config.vendorVersion = 0x0005020D;
    return config;
}

// Selects which set-up call the constructor makes for a table row.
enum Kind { kReal, kEnum, kInteger };

// One row of the table. Its position is the parameter index that tests, presets and kNamedParams
// refer to, so a row must not be moved or inserted without changing those.
struct ParamSpec {
    const char* name;
    Kind kind;
    double defaultVal;
    double minVal; // enumerations: 0
    double maxVal; // enumerations: entries - 1
    double step;
};

// The host parameter table in index order.
const ParamSpec kParams[57] = {
    {"GUI Scale", kReal, 1.0, 0.5, 3.0, 0.01},
    {"Toggle Tooltips", kEnum, 1, 0, 1, 1},
    {"Type", kEnum, 0, 0, 2, 1},
    {"Sync", kEnum, 0, 0, 1, 1},
    {"WriteAutomationData", kEnum, 0, 0, 1, 1},
    {"RMS Channel Config", kEnum, 0, 0, 4, 1},
    {"RMS Gain", kReal, 0.0, -60, 60, 0.1},
    {"RMS RefLevel", kReal, -18.0, -120, 120, 0.1},
    {"RMS Offset", kEnum, 0, 0, 1, 1},
    {"RMS Meter Mode", kEnum, 0, 0, 2, 1},
    {"RMS Window", kReal, 600.0, 10, 10000, 1},
    {"RMS Weighting Filer Mode", kEnum, 0, 0, 6, 1},
    {"OUT:RMS IL", kReal, -144.0, -144, 24, 0.1},
    {"OUT:RMS ML", kReal, -144.0, -144, 24, 0.1},
    {"OUT:RMS ML Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:RMS Peak Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:RMS TP Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:RMS Crest", kReal, 0.0, -3, 144, 0.1},
    {"EBU Channel Config", kEnum, 1, 0, 4, 1},
    {"EBU Gain", kReal, 0.0, -60, 60, 0.1},
    {"EBU RefLevel", kReal, -23.0, -60, 12, 0.1},
    {"EBU Offset", kEnum, 0, 0, 1, 1},
    {"OUT:EBU IL", kReal, -70.0, -70, 24, 0.1},
    {"OUT:EBU ML", kReal, -144.0, -144, 24, 0.1},
    {"OUT:EBU ML Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:EBU SL", kReal, -144.0, -144, 24, 0.1},
    {"OUT:EBU SL Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:EBU TP Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:EBU LRA", kReal, 0.0, 0, 144, 0.1},
    {"Dial Channel Config", kEnum, 1, 0, 4, 1},
    {"Dial Gain", kReal, 0.0, -60, 60, 0.1},
    {"Dial RefLevel", kReal, -24.0, -60, 12, 0.1},
    {"Dial Offset", kEnum, 0, 0, 1, 1},
    {"Dial S-Window", kReal, 10000.0, 10, 99999, 1},
    {"OUT:DIAL IL", kReal, -70.0, -70, 24, 0.1},
    {"OUT:DIAL LRA", kReal, 0.0, 0, 144, 0.1},
    {"OUT:DIAL Percentage", kReal, 0.0, 0, 100, 0.1},
    {"OUT:DIAL SL", kReal, -144.0, -144, 24, 0.1},
    {"OUT:DIAL SL Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:DIAL TP Max", kReal, -144.0, -144, 24, 0.1},
    {"OUT:DIAL LRAD", kReal, 0.0, 0, 144, 0.1},
    {"Reset", kInteger, 0, 0, 1, 1},
    {"Toggle TruePeak measurement", kEnum, 1, 0, 1, 1},
    {"No reset during DAW sync", kEnum, 0, 0, 1, 1},
    {"Match RMS I", kInteger, 0, 0, 1, 1},
    {"Match RMS ML Max", kInteger, 0, 0, 1, 1},
    {"Match RMS Peak Max", kInteger, 0, 0, 1, 1},
    {"Match RMS TP Max", kInteger, 0, 0, 1, 1},
    {"Match EBU I", kInteger, 0, 0, 1, 1},
    {"Match EBU SL Max", kInteger, 0, 0, 1, 1},
    {"Match EBU ML Max", kInteger, 0, 0, 1, 1},
    {"Match EBU TP Max", kInteger, 0, 0, 1, 1},
    {"Match DIAL I", kInteger, 0, 0, 1, 1},
    {"Match DIAL SL Max", kInteger, 0, 0, 1, 1},
    {"Match DIAL TP Max", kInteger, 0, 0, 1, 1},
    {"Online Update Check", kEnum, 1, 0, 1, 1},
    {"No link output to chan conf", kEnum, 0, 0, 1, 1},
};

} // namespace

StateTestPlug::StateTestPlug(bool makePresets) : iplug::IPlugVST3(TestConfig(), {}) {
    for (int i = 0; i < 57; ++i) {
        const ParamSpec& p = kParams[i];
        iplug::IParam* param = GetParam(i);
        switch (p.kind) {
        case kReal:
            param->InitDouble(p.name, p.defaultVal, p.minVal, p.maxVal, p.step);
            break;
        case kEnum:
            // InitEnum takes the number of entries rather than the highest one, so "Type" with a
            // maximum of 2 is set up with 3.
            param->InitEnum(p.name, static_cast<int>(p.defaultVal), static_cast<int>(p.maxVal) + 1);
            break;
        case kInteger:
            param->MarkWholeNumber();
            // The range is fixed at 0 to 1 with step 1 and not read from the row; the integer rows
            // in the table all carry those limits.
            param->InitDouble(p.name, p.defaultVal, 0.0, 1.0, 1.0, "", iplug::IParam::kFlagStepped);
            break;
        }
    }
    mPresets.mNamedParams = kNamedParams;
    SetNamedParams(kNamedParams, true);
    // Comes last because every factory record stores all 57 parameters, with defaults for those a
    // preset does not name, so names, ranges and defaults must be in place.
    if (makePresets)
        MakeFactoryPresets(*this, mPresets);
}

void StateTestPlug::SetDistinctValues() {
    for (int i = 0; i < NParams(); ++i) {
        iplug::IParam* param = GetParam(i);
        // A point 3/7 of the way through the range, off the step grid for real parameters.
        const double value = param->GetMin() + param->GetRange() * 3.0 / 7.0 + 0.0012345;
        // Stepped parameters need a whole entry, so they go to an end of the range, and to the
        // lower end if the upper one is the default. "Type" goes from 0 to 2, "Toggle Tooltips"
        // from 1 to 0.
        const double stepped =
            param->GetDefault() == param->GetMax() ? param->GetMin() : param->GetMax();
        param->Set(param->GetStepped() ? stepped : value);
    }
}

// The position in the result is the parameter index, so two snapshots can be compared element by
// element.
std::vector<double> StateTestPlug::Values() const {
    std::vector<double> values;
    for (int i = 0; i < NParams(); ++i)
        values.push_back(GetParam(i)->Value());
    return values;
}
