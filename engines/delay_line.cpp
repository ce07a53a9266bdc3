#include "engines/delay_line.h"

#include <algorithm>

void IDelayLine::Init(IDelayLine& line) noexcept {
    line.size = kSize;
    line.delay = kSize;
    line.ring.fill(0.0);
    line.position = 0;
}

void IDelayLine::SetDelay(IDelayLine& line, int32_t n) noexcept {
    if (n != line.delay)
        line.delay = std::clamp(n, 0, line.size);
}

double IDelayLine::Process(IDelayLine& line, double x) noexcept {
    if (line.delay <= 0)
        return x;
    // A position left beyond a shortened delay wraps to the start rather than writing past it.
    if (line.position >= line.delay)
        line.position = 0;
    const double y = line.ring[static_cast<size_t>(line.position)];
    line.ring[static_cast<size_t>(line.position)] = x;
    if (++line.position >= line.delay)
        line.position = 0;
    return y;
}
