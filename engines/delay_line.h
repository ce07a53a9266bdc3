#pragma once

#include <array>
#include <cstdint>

// Holds values back by a fixed number of calls. The speech-gated integrator uses two of them so
// that the loudness of a frame meets the detector decision that describes it, which arrives later.
struct IDelayLine {
    static constexpr int32_t kSize = 128;

    std::array<double, kSize> ring{}; // fixed size, so constructing a line never allocates
    int32_t size = kSize;
    int32_t delay = 0; // 0 .. size; 0 passes values straight through
    int32_t position = 0;

    // Empties the ring and sets the longest delay.
    static void Init(IDelayLine& line) noexcept;
    // Clamps to the ring size; position and contents stay, so a changed delay keeps old values.
    static void SetDelay(IDelayLine& line, int32_t n) noexcept;
    // Returns the value given `delay` calls earlier (0.0 until the ring has filled once).
    static double Process(IDelayLine& line, double x) noexcept;
};
