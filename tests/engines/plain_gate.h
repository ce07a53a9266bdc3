/*
 * Keeps the blocks that pass the absolute gate in a ring and recomputes the integrated level from
 * all of them on each push. A first mean sets the relative threshold, and a second one covers only
 * the blocks at or above it.
 */
#pragma once

// The gated integration as a plain pass over every stored block in ring order, for the tests that
// compare the integrator's results with it.

#include "engines/loudness_level.h"

#include <cstddef>
#include <vector>

struct PlainGate {
    std::vector<double> meanSquares;
    size_t next = 0;
    size_t capacity;
    double absoluteGate;
    double relativeGate;

    PlainGate(size_t slots, double absolute, double relative)
        : capacity(slots), absoluteGate(absolute), relativeGate(relative) {}

    double Push(double meanSquare) {
        // Written as a negated comparison so that a NaN level is dropped too.
        if (!(LevelFromMeanSquare(meanSquare) >= absoluteGate))
            return Integrated();
        if (meanSquares.size() < capacity)
            meanSquares.push_back(meanSquare);
        else
            meanSquares[next] = meanSquare;
        // Also advances while the ring grows, so it is back at 0, the oldest block, when the ring
        // is full. The capacity must not be zero.
        next = (next + 1) % capacity;
        return Integrated();
    }

    double Integrated() const {
        if (meanSquares.empty())
            return -144.0;
        double sum = 0.0;
        for (double m : meanSquares)
            sum += m;
        // The relative gate is added, so a gate below the mean has to be negative.
        const double threshold =
            LevelFromMeanSquare(sum / static_cast<double>(meanSquares.size())) + relativeGate;
        double gated = 0.0;
        int count = 0;
        for (double m : meanSquares)
            if (LevelFromMeanSquare(m) >= threshold) {
                gated += m;
                ++count;
            }
        return count > 0 ? LevelFromMeanSquare(gated / count) : -144.0;
    }
};
