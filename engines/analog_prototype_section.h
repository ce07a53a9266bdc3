#pragma once

// A second-order section designed from the three gains of an analog prototype (band, low and
// high frequency) by the bilinear transform. Two of them in a row form the K-weighting used by
// the loudness engines and by the "BS1770" weighting of the RMS filter bank.
struct IAnalogPrototypeSection {
    // Guard values that the users add to input and output of every step against denormals.
    static constexpr double kBankGuard = 1e-24;   // the RMS weighting bank
    static constexpr double kEngineGuard = 1e-25; // the loudness engines

    // K-weighting, stage 1: the high-frequency shelf.
    static constexpr double kShelfF0 = 1681.974450955532;
    static constexpr double kShelfVb = 1.25872093023256;
    static constexpr double kShelfVl = 1.0;
    static constexpr double kShelfVh = 1.58486470113086;
    static constexpr double kShelfQ = 0.70717523695542;
    // K-weighting, stage 2: the high-pass. Its high-frequency gain is slightly above 1.
    static constexpr double kHighPassF0 = 38.13547087611304;
    static constexpr double kHighPassVb = 0.0;
    static constexpr double kHighPassVl = 0.0;
    static constexpr double kHighPassVh = 1.00499489871469;
    static constexpr double kHighPassQ = 0.50032703732504;

    double x1 = 0.0; // x[n-1], as stored with the guard added
    double x2 = 0.0; // x[n-2]
    double y1 = 0.0; // y[n-1]
    double y2 = 0.0; // y[n-2]
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
    // Design parameters and intermediate values, kept after the design.
    double fs = 0.0;
    double f0 = 0.0;
    double vb = 0.0;
    double vl = 0.0;
    double vh = 0.0;
    double q = 0.0;
    double k = 0.0;  // tan(pi f0 / fs)
    double k2 = 0.0; // k * k
    double d = 0.0;  // 1 + k / q + k * k

    // Clears the state, keeps the parameters and designs the section.
    static void Design(IAnalogPrototypeSection& s, double f0, double vb, double vl, double vh,
                       double q, double fs) noexcept;
    // The two K-weighting stages at fs.
    static void DesignKShelf(IAnalogPrototypeSection& s, double fs) noexcept;
    static void DesignKHighPass(IAnalogPrototypeSection& s, double fs) noexcept;
    // Clears the state; the design stays.
    static void Reset(IAnalogPrototypeSection& s) noexcept;

    // One Direct Form I step with guard g added to the input and to the output. Between two
    // chained sections 2 g therefore reaches the second one.
    static inline double Run(IAnalogPrototypeSection& s, double x, double g) noexcept {
        const double in = x + g;
        const double y =
            (s.b0 * in + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2) / s.a0 + g;
        s.x2 = s.x1;
        s.x1 = in;
        s.y2 = s.y1;
        s.y1 = y;
        return y;
    }
};
