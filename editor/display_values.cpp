/*
 * Maps levels to bar fractions, light states and texts for display; the functions keep no state,
 * so each result depends on the arguments alone.
 */
#include "editor/display_values.h"

#include <cmath>
#include <cstdio>

#include "engines/loudness_level.h"

namespace {

constexpr double kBarFloorDb = -60.0;
constexpr double kBarCeilingDb = 12.0;

} // namespace

double MeterBarValue(double levelDb) {
    // Clamping comes before scaling, which keeps the result within 0 to 1: -24 dB lies 36 dB above
    // the floor of a 72 dB range and gives 0.5.
    const double level = std::isnan(levelDb)
                             ? kBarFloorDb
                             : std::fmin(std::fmax(levelDb, kBarFloorDb), kBarCeilingDb);
    return (level - kBarFloorDb) / (kBarCeilingDb - kBarFloorDb);
}

std::string PeakText(double peakDb) {
    const double peak = RoundToTenth(peakDb);
    if (!(peak > kSilenceDb)) // the silence floor, and a level that is not a number
        return "-inf";
    char text[32];
    std::snprintf(text, sizeof text, " %.1lf", peak);
    return text;
}

double ClipLightValue(double envelope) { return envelope > 0.5 ? 1.0 : 0.0; }

std::string ReadoutText(double value, double referenceLevel, bool offsetOn, double limit,
                        bool shown, int decimals) {
    if (!shown)
        return "---";
    if (value < limit)
        return "-inf";
    // The limit was tested on the measured value; -23 with a reference of -23 prints as zero here.
    if (offsetOn)
        value -= referenceLevel;
    char text[64];
    std::snprintf(text, sizeof text, "%.*lf", decimals, value);
    return text;
}
