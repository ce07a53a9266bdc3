#pragma once

#include "engines/block_ring.h"

#include <atomic>
#include <cstdint>
#include <vector>

// Integrated loudness over the block means that pass an absolute gate, with a relative gate
// below their mean, over at most `capacity` stored blocks (the oldest leaves first).
struct IGatedIntegrator {
    static constexpr double kNoBlock = -141.0;

    double sum = 0.0;                           // sum of the stored block means
    std::atomic<double> ungatedLevel{kNoBlock}; // level of the mean of the stored blocks
    std::vector<double> ring;                   // stored block means
    std::vector<double> ringLevel;              // the level of each stored block
    int32_t capacity = 0;
    std::atomic<int32_t> position{0};              // next ring slot
    std::atomic<int32_t> full{0};                  // 1 once the ring has wrapped
    std::atomic<double> integratedLevel{kNoBlock}; // the gated result in LUFS
    double absoluteGate = -70.0;
    double relativeGate = -10.0;

    // The stored blocks again, sorted by level within each chunk of kChunk ring slots, so that
    // the relative gate needs one search per chunk instead of a pass over the whole ring.
    // Entry i of chunk k sits at k * kChunk + i; only its first chunkCount[k] entries are used.
    static constexpr int32_t kChunk = 512;
    std::vector<double> sortedLevel; // ascending within each chunk
    std::vector<int32_t> sortedSlot; // the ring slot of each sorted entry
    std::vector<double> sortedTail;  // the sum of the mean squares from this entry up
    std::vector<int32_t> chunkCount; // entries stored per chunk

    // The only allocation: capacity blocks. Gates -70 LUFS and -10 LU.
    static void Init(IGatedIntegrator& g, int32_t capacity);
    static void Reset(IGatedIntegrator& g) noexcept;
    // One block mean square.
    static void Push(IGatedIntegrator& g, double meanSquare) noexcept;
    // True once any block passed the gate since the last reset.
    static bool HasBlock(const IGatedIntegrator& g) noexcept {
        return RingHoldsValue(g.full, g.position);
    }
};
