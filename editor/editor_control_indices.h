#pragma once

// The numbers of the editor controls that the plug-in reaches after the layout: the controls
// that visibility switches and relabels, and those that the idle refresh fills. The layout
// writes every entry (-1 until then); the numbers are valid only while the editor that the
// layout built is open, and a new editor rebuilds them.

#include <cstdint>
#include <vector>

struct EditorControlIndices {
    struct Readout {
        int32_t value = -1;
        int32_t unit = -1; // the unit label beside the value
    };
    struct Strip {
        int32_t label = -1;
        int32_t clipLight = -1;     // "clip.png" (RMS and EBU)
        int32_t dialClipLight = -1; // "clip1.png"
        int32_t meterBar = -1;      // "meter0.png" (RMS and EBU)
        int32_t dialMeterBar = -1;  // "meter1.png"
        int32_t peak = -1;          // the peak text under the bar
    };

    static constexpr int kRMSReadouts = 6;
    static constexpr int kEBUReadouts = 7;
    static constexpr int kDIALReadouts = 7;
    static constexpr int kStrips = 6;

    int32_t peakLabel = -1;
    int32_t truePeakLabel = -1;
    int32_t rmsBackground = -1;
    int32_t leqMBackground = -1;
    // Every control shown only for its measurement type, in attachment order.
    std::vector<int32_t> rmsGroup;
    std::vector<int32_t> ebuGroup;
    std::vector<int32_t> dialGroup;
    // RMS: integrated, momentary, momentary maximum, peak maximum, true-peak maximum, crest.
    Readout rms[kRMSReadouts];
    // EBU: integrated, short-term, short-term maximum, momentary, momentary maximum,
    // true-peak maximum, loudness range.
    Readout ebu[kEBUReadouts];
    // DIAL: integrated, S-window, S-window maximum, speech loudness range, speech share,
    // true-peak maximum, loudness range.
    Readout dial[kDIALReadouts];
    Strip strips[kStrips];
    int32_t updateIcon = -1;
};
