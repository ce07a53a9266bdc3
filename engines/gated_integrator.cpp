#include "engines/gated_integrator.h"

#include "engines/block_ring.h"
#include "engines/loudness_level.h"

#include <algorithm>

void IGatedIntegrator::Init(IGatedIntegrator& g, int32_t capacity) {
    g.capacity = std::max<int32_t>(capacity, 1);
    g.ring.assign(static_cast<size_t>(g.capacity), 0.0);
    g.ringLevel.assign(static_cast<size_t>(g.capacity), 0.0);
    g.absoluteGate = -70.0;
    g.relativeGate = -10.0;
    Reset(g);
}

void IGatedIntegrator::Reset(IGatedIntegrator& g) noexcept {
    std::fill(g.ring.begin(), g.ring.end(), 0.0);
    std::fill(g.ringLevel.begin(), g.ringLevel.end(), 0.0);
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
    // same results as before, so they are not scanned again.
    if (!(level >= g.absoluteGate))
        return;
    g.sum = ReplaceInRing(g.sum, g.ring[static_cast<size_t>(position)], full, meanSquare);
    // Each block's level is taken once when it is stored; the scan below compares these.
    g.ringLevel[static_cast<size_t>(position)] = level;
    position += 1;

    const int32_t count = full ? g.capacity : position;
    const double ungated = LevelFromMeanSquare(g.sum / static_cast<double>(count));
    const double threshold = ungated + g.relativeGate;
    double gatedSum = 0.0;
    int32_t gatedCount = 0;
    const double* ring = g.ring.data();
    const double* levels = g.ringLevel.data();
    for (int32_t i = 0; i < count; ++i) {
        if (levels[i] >= threshold) {
            gatedSum += ring[i];
            ++gatedCount;
        }
    }
    g.ungatedLevel.store(ungated, std::memory_order_relaxed);
    g.integratedLevel.store(
        gatedCount > 0 ? LevelFromMeanSquare(gatedSum / static_cast<double>(gatedCount)) : -144.0,
        std::memory_order_relaxed);
    if (position >= g.capacity) {
        position = 0;
        g.full.store(1, std::memory_order_relaxed);
    }
    g.position.store(position, std::memory_order_relaxed);
}
