#pragma once

#include "engines/channel_layout.h"

#include <cstdint>

// The loudness engines build their fast paths once per class of layout values, so that channel
// counts and weights are compile-time constants: a class is a row of the layout table, -1 stands
// for every value below the list and kLoudnessLayoutCount for every value above it.
constexpr int32_t LayoutCaseOf(int32_t layout) noexcept {
    return layout < 0 ? -1 : (layout >= kLoudnessLayoutCount ? kLoudnessLayoutCount : layout);
}

// Runs Step<Case<the class of layout>>::Run(args...); Case<k> says how an engine treats the
// values of class k.
template <template <class> class Step, template <int> class Case, int kCase = -1, class... Args>
[[gnu::always_inline]] inline void ByLayoutCase(int32_t layout, Args&&... args) noexcept {
    if constexpr (kCase < kLoudnessLayoutCount) {
        if (LayoutCaseOf(layout) != kCase) {
            ByLayoutCase<Step, Case, kCase + 1>(layout, args...);
            return;
        }
    }
    Step<Case<kCase>>::Run(args...);
}
