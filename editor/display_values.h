#pragma once

// How the idle refresh turns measured levels into what the channel strips and the read-outs
// show: a bar value, a peak text, a clip light and a read-out text.

#include <string>

// The bar's value (0 to 1) for a level in dB: -60 dB and below is empty, +12 dB and above is
// full; a level that is not a number shows as empty.
double MeterBarValue(double levelDb);

// The peak text under a bar: the level rounded to one decimal after a blank, or "-inf" for
// silence (a level that rounds to -144.0 or below).
std::string PeakText(double peakDb);

// The clip light is on (1) only while the clip envelope is above one half.
double ClipLightValue(double envelope);

// A read-out's text: "---" while there is nothing to show, "-inf" below the limit (compared
// before the offset), else the value, less the reference level when offsetOn, with the given
// number of decimals.
std::string ReadoutText(double value, double referenceLevel, bool offsetOn, double limit,
                        bool shown, int decimals);
