#pragma once

#include <cmath>

// Level conversions shared by the loudness and peak read-outs. The factors are the shortened
// forms the meters have always used, so results match to the last digit across engines.

// Loudness of a mean square in LUFS; -144 stands for silence.
inline double LevelFromMeanSquare(double meanSquare) noexcept {
    if (std::fabs(meanSquare) <= 4.667e-15)
        return -144.0;
    return std::log(meanSquare) * 4.342944819 - 0.691;
}

// 20 log10 of a linear amplitude in dB; -144 at or below 6.309e-8.
inline double DbFromAmplitude(double amplitude) noexcept {
    if (!(amplitude > 6.309e-8))
        return -144.0;
    return std::log(amplitude) * 8.685889638065037;
}

// Read-outs show one decimal.
inline double RoundToTenth(double value) noexcept { return std::floor(value * 10.0 + 0.5) / 10.0; }
