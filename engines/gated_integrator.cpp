#include "engines/gated_integrator.h"

#include "engines/block_ring.h"
#include "engines/loudness_level.h"

#include <algorithm>
#include <cstring>

namespace {

// Takes the entry of `slot` out of its sorted chunk, if it holds one, and puts the block
// stored there now in at its level; then sums the chunk's mean squares again from the loudest
// down, so that every tail is the plain sum of the entries above it.
void Resort(IGatedIntegrator& g, int32_t slot, bool replacing, double oldLevel) noexcept {
    const int32_t chunk = slot / IGatedIntegrator::kChunk;
    const size_t base = static_cast<size_t>(chunk) * IGatedIntegrator::kChunk;
    double* levels = g.sortedLevel.data() + base;
    int32_t* slots = g.sortedSlot.data() + base;
    double* tails = g.sortedTail.data() + base;
    int32_t& count = g.chunkCount[static_cast<size_t>(chunk)];
    if (replacing) {
        int32_t i =
            static_cast<int32_t>(std::lower_bound(levels, levels + count, oldLevel) - levels);
        while (i < count && slots[i] != slot)
            ++i;
        if (i < count) {
            const size_t after = static_cast<size_t>(count - i - 1);
            std::memmove(levels + i, levels + i + 1, after * sizeof(double));
            std::memmove(slots + i, slots + i + 1, after * sizeof(int32_t));
            --count;
        }
    }
    const double level = g.ringLevel[static_cast<size_t>(slot)];
    const int32_t at =
        static_cast<int32_t>(std::upper_bound(levels, levels + count, level) - levels);
    const size_t after = static_cast<size_t>(count - at);
    std::memmove(levels + at + 1, levels + at, after * sizeof(double));
    std::memmove(slots + at + 1, slots + at, after * sizeof(int32_t));
    levels[at] = level;
    slots[at] = slot;
    ++count;
    double tail = 0.0;
    for (int32_t i = count - 1; i >= 0; --i) {
        tail += g.ring[static_cast<size_t>(slots[i])];
        tails[i] = tail;
    }
}

} // namespace

void IGatedIntegrator::Init(IGatedIntegrator& g, int32_t capacity) {
    g.capacity = std::max<int32_t>(capacity, 1);
    const auto slots = static_cast<size_t>(g.capacity);
    g.ring.assign(slots, 0.0);
    g.ringLevel.assign(slots, 0.0);
    g.sortedLevel.assign(slots, 0.0);
    g.sortedSlot.assign(slots, 0);
    g.sortedTail.assign(slots, 0.0);
    g.chunkCount.assign(static_cast<size_t>((g.capacity + kChunk - 1) / kChunk), 0);
    g.absoluteGate = -70.0;
    g.relativeGate = -10.0;
    Reset(g);
}

void IGatedIntegrator::Reset(IGatedIntegrator& g) noexcept {
    std::fill(g.ring.begin(), g.ring.end(), 0.0);
    std::fill(g.ringLevel.begin(), g.ringLevel.end(), 0.0);
    std::fill(g.chunkCount.begin(), g.chunkCount.end(), 0);
    g.sum = 0.0;
    g.ungatedLevel.store(kNoBlock, std::memory_order_relaxed);
    g.integratedLevel.store(kNoBlock, std::memory_order_relaxed);
    g.position.store(0, std::memory_order_relaxed);
    g.full.store(0, std::memory_order_relaxed);
}

void IGatedIntegrator::Push(IGatedIntegrator& g, double meanSquare) noexcept {
    const double level = LevelFromMeanSquare(meanSquare);
    int32_t position = g.position.load(std::memory_order_relaxed);
    const bool full = g.full.load(std::memory_order_relaxed) != 0;
    // A block below the gate (or a NaN level) is not stored, and the stored blocks give the
    // same results as before, so they are not searched again.
    if (!(level >= g.absoluteGate))
        return;
    const double oldLevel = g.ringLevel[static_cast<size_t>(position)];
    g.sum = ReplaceInRing(g.sum, g.ring[static_cast<size_t>(position)], full, meanSquare);
    // Each block's level is taken once when it is stored; the gate compares these.
    g.ringLevel[static_cast<size_t>(position)] = level;
    Resort(g, position, full, oldLevel);
    position += 1;

    const int32_t count = full ? g.capacity : position;
    const double ungated = LevelFromMeanSquare(g.sum / static_cast<double>(count));
    const double threshold = ungated + g.relativeGate;
    // The blocks at or above the threshold are the top of each sorted chunk; their sum is the
    // tail where that top begins. A NaN threshold passes no block.
    double gatedSum = 0.0;
    int32_t gatedCount = 0;
    const auto below = [threshold](double l) { return !(l >= threshold); };
    for (size_t k = 0; k < g.chunkCount.size(); ++k) {
        const int32_t n = g.chunkCount[k];
        if (n == 0)
            continue;
        const double* levels = g.sortedLevel.data() + k * kChunk;
        const auto first =
            static_cast<int32_t>(std::partition_point(levels, levels + n, below) - levels);
        if (first < n) {
            gatedSum += g.sortedTail[k * kChunk + static_cast<size_t>(first)];
            gatedCount += n - first;
        }
    }
    g.ungatedLevel.store(ungated, std::memory_order_relaxed);
    g.integratedLevel.store(gatedCount > 0
                                ? LevelFromMeanSquare(gatedSum / static_cast<double>(gatedCount))
                                : kSilenceDb,
                            std::memory_order_relaxed);
    if (position >= g.capacity) {
        position = 0;
        g.full.store(1, std::memory_order_relaxed);
    }
    g.position.store(position, std::memory_order_relaxed);
}
