#pragma once

#include <cmath>
#include <complex>
#include <cstdint>

namespace testresponse {

// Gain in dB of a filter at frequency f, measured from its impulse response over `length`
// samples. Two copies of the filter run: one gets the impulse, the other silence, and their
// difference removes the constant offset that the denormal guards add.
template <typename Filter, typename Step>
double ResponseDb(const Filter& designed, Step step, double fs, double f, int32_t length) {
    Filter pulsed = designed;
    Filter quiet = designed;
    std::complex<double> sum = 0.0;
    const double w = 2.0 * 3.141592653589793 * f / fs;
    for (int32_t n = 0; n < length; ++n) {
        const double h = step(pulsed, n == 0 ? 1.0 : 0.0) - step(quiet, 0.0);
        sum += h * std::polar(1.0, -w * n);
    }
    return 20.0 * std::log10(std::abs(sum));
}

} // namespace testresponse
