#pragma once

#include <cmath>

// Level conversions shared by the loudness and peak read-outs. The factors are the shortened
// forms the meters have always used, so results match to the last digit across engines.

// The silence floor: the level of a value too small to measure, and so of nothing measured yet.
// Read-outs show it as "-inf".
inline constexpr double kSilenceDb = -144.0;

// True for a level at the silence floor (or below it): nothing was measured.
constexpr bool IsSilence(double levelDb) noexcept { return levelDb <= kSilenceDb; }

// Loudness of a mean square in LUFS; the silence floor at or below 4.667e-15.
inline double LevelFromMeanSquare(double meanSquare) noexcept {
    if (std::fabs(meanSquare) <= 4.667e-15)
        return kSilenceDb;
    return std::log(meanSquare) * 4.342944819 - 0.691;
}

// 20 log10 of a linear amplitude in dB; the silence floor at or below 6.309e-8.
inline double DbFromAmplitude(double amplitude) noexcept {
    if (!(amplitude > 6.309e-8))
        return kSilenceDb;
    return std::log(amplitude) * 8.685889638065037;
}

// Read-outs show one decimal.
inline double RoundToTenth(double value) noexcept { return std::floor(value * 10.0 + 0.5) / 10.0; }
