/*
 * Sorts each block mean square that passes the absolute gate into a histogram bin and derives a
 * percentile spread from the counts. Push keeps three views of the stored blocks in step: the bin
 * ring tells which block leaves, the histogram counts the blocks per level, and powerSum gives the
 * mean that sets the relative gate. The histogram has a fixed size, so the work of a push does not
 * grow with the capacity. Init must run before the first Push because it sizes both vectors.
 */
#include "engines/loudness_range.h"

#include "engines/loudness_level.h"

#include <algorithm>
#include <cmath>

namespace {

double BinLevel(const ILoudnessRange& r, int32_t bin) noexcept {
    return static_cast<double>(bin) / 10.0 + r.absoluteGate;
}

// A bin's power is taken at its lower edge, so the mean follows the quantised levels.
double BinPower(const ILoudnessRange& r, int32_t bin) noexcept {
    // Inverts LevelFromMeanSquare, including its floor, where the power is 0. Bin 470 with a gate
    // of -70 is -23.0, so its power is exp(-22.309 / 4.3429), about 0.00588.
    const double level = BinLevel(r, bin);
    if (!(level > kSilenceDb))
        return 0.0;
    return std::exp((level + 0.691) / 4.342944819);
}

// The level at index `index` of the ascending list of counted blocks, found by walking the
// histogram instead of writing the list out.
double LevelAt(const ILoudnessRange& r, int32_t firstBin, int64_t index) noexcept {
    // With 3 blocks in the first bin and 2 in the next, index 2 stops at the first (3 > 2) and
    // index 3 at the next (5 > 3). An index past the last block gives kNone.
    int64_t seen = 0;
    for (int32_t b = firstBin; b < r.binCount; ++b) {
        seen += r.histogram[static_cast<size_t>(b)];
        if (seen > index)
            return BinLevel(r, b);
    }
    return ILoudnessRange::kNone;
}

} // namespace

void ILoudnessRange::Init(ILoudnessRange& r, int32_t capacity, double absoluteGate,
                          double relativeGate, double lowPercentile, double highPercentile) {
    // At least one slot, since Push writes slot 0 before it tests for the wrap.
    r.capacity = std::max<int32_t>(capacity, 1);
    r.binCount = kBinCount;
    r.binRing.assign(static_cast<size_t>(r.capacity), 0);
    r.histogram.assign(static_cast<size_t>(r.binCount), 0);
    r.absoluteGate = absoluteGate;
    r.relativeGate = relativeGate;
    r.lowPercentile = lowPercentile;
    r.highPercentile = highPercentile;
    Reset(r);
}

void ILoudnessRange::Reset(ILoudnessRange& r) noexcept {
    std::fill(r.binRing.begin(), r.binRing.end(), 0);
    std::fill(r.histogram.begin(), r.histogram.end(), 0);
    r.position.store(0, std::memory_order_relaxed);
    r.full.store(0, std::memory_order_relaxed);
    r.lra.store(kNone, std::memory_order_relaxed);
    r.powerSum = 0.0;
    r.meanLevel.store(kNone, std::memory_order_relaxed);
    r.relativeThreshold.store(kNone, std::memory_order_relaxed);
    r.lowLevel.store(kNone, std::memory_order_relaxed);
    r.highLevel.store(kNone, std::memory_order_relaxed);
}

void ILoudnessRange::Push(ILoudnessRange& r, double meanSquare) noexcept {
    const double level = LevelFromMeanSquare(meanSquare);
    int32_t position = r.position.load(std::memory_order_relaxed);
    const bool full = r.full.load(std::memory_order_relaxed) != 0;
    // A NaN level fails the gate like a quiet one, so it can never pick a bin.
    if (!(level >= r.absoluteGate)) {
        // A gated-out block takes no slot and evicts nothing; the range and the mean keep their
        // last values.
        r.relativeThreshold.store(kNone, std::memory_order_relaxed);
    } else {
        // The oldest block must leave before its slot is overwritten. Its power is recomputed from
        // the bin, so the same amount goes out as came in.
        if (full) {
            const int32_t oldBin = r.binRing[static_cast<size_t>(position)];
            r.powerSum -= BinPower(r, oldBin);
            r.histogram[static_cast<size_t>(oldBin)] -= 1;
        }
        const double clamped = std::clamp(level, -70.0, 30.0);
        // The cast truncates towards the lower edge: -23.04 with a gate of -70 gives 469.6, so bin
        // 469, which reads back as -23.1.
        const int32_t bin =
            std::clamp(static_cast<int32_t>((clamped - r.absoluteGate) * 10.0), 0, kBinCount - 1);
        r.powerSum += BinPower(r, bin);
        r.binRing[static_cast<size_t>(position)] = bin;
        r.histogram[static_cast<size_t>(bin)] += 1;
        position += 1;

        // The position has already moved on, so it equals the number of stored blocks until the
        // ring wraps.
        const int32_t stored = full ? r.capacity : position;
        const double mean = LevelFromMeanSquare(r.powerSum / static_cast<double>(stored));
        const double threshold = mean + r.relativeGate;
        r.meanLevel.store(mean, std::memory_order_relaxed);
        r.relativeThreshold.store(threshold, std::memory_order_relaxed);

        // Bins below the relative threshold do not count; the first counting bin and the
        // number of counted blocks locate both percentiles.
        int32_t firstBin = 0;
        if (!(r.relativeGate < -140.0)) {
            while (firstBin < r.binCount && !(BinLevel(r, firstBin) >= threshold))
                ++firstBin;
        }
        int64_t counted = 0;
        for (int32_t b = firstBin; b < r.binCount; ++b)
            counted += r.histogram[static_cast<size_t>(b)];
        if (counted > 0) {
            // Nearest-rank percentiles: with 11 counted blocks last is 10, so 10 % gives index 1
            // and 95 % gives floor(9.5 + 0.5) = 10.
            const double last = static_cast<double>(counted - 1);
            const auto lowIndex =
                static_cast<int64_t>(std::floor(last * r.lowPercentile / 100.0 + 0.5));
            const auto highIndex =
                static_cast<int64_t>(std::floor(last * r.highPercentile / 100.0 + 0.5));
            const double low = LevelAt(r, firstBin, lowIndex);
            const double high = LevelAt(r, firstBin, highIndex);
            r.lowLevel.store(low, std::memory_order_relaxed);
            r.highLevel.store(high, std::memory_order_relaxed);
            r.lra.store(std::floor(std::max(high - low, 0.0) * 10.0 + 0.5) / 10.0,
                        std::memory_order_relaxed);
        }
    }
    // After the wrap position 0 no longer means empty; the full flag tells the two apart.
    if (position >= r.capacity) {
        position = 0;
        r.full.store(1, std::memory_order_relaxed);
    }
    r.position.store(position, std::memory_order_relaxed);
}
