#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

namespace testresponse {

// Impulse response of a filter over `length` samples. Two copies of the filter run: one gets
// the impulse, the other silence, and their difference removes the constant offset that the
// denormal guards add.
template <typename Filter, typename Step>
std::vector<double> ImpulseResponse(const Filter& designed, Step step, int32_t length) {
    Filter pulsed = designed;
    Filter quiet = designed;
    std::vector<double> h(static_cast<size_t>(length));
    for (int32_t n = 0; n < length; ++n)
        h[static_cast<size_t>(n)] = step(pulsed, n == 0 ? 1.0 : 0.0) - step(quiet, 0.0);
    return h;
}

// Gain in dB at frequency f of an impulse response sampled at fs.
inline double DbAt(const std::vector<double>& h, double fs, double f) {
    const std::complex<double> rotation = std::polar(1.0, -2.0 * 3.141592653589793 * f / fs);
    std::complex<double> phasor = 1.0;
    std::complex<double> sum = 0.0;
    for (double v : h) {
        sum += v * phasor;
        phasor *= rotation;
    }
    return 20.0 * std::log10(std::abs(sum));
}

template <typename Filter, typename Step>
double ResponseDb(const Filter& designed, Step step, double fs, double f, int32_t length) {
    return DbAt(ImpulseResponse(designed, step, length), fs, f);
}

} // namespace testresponse
