// Which controls the editor shows: the active measurement type's group, the background and
// scale label that fit the settings, the unit and channel labels, and the tooltips switch.

#include "core/nivolux5nogpu.h"
#include "engines/channel_layout.h"
#include "framework/graphics/igraphics.h"

using namespace iplug::igraphics;

namespace {

// An index without a control is skipped, so callers need not check their indices.
void HideAt(IGraphics& ui, int32_t controlIdx, bool hide) {
    if (IControl* control = ui.GetControl(controlIdx))
        control->Hide(hide);
}

void HideGroup(IGraphics* ui, const std::vector<int32_t>& group, bool hide) {
    if (!ui)
        return;
    for (int32_t controlIdx : group)
        HideAt(*ui, controlIdx, hide);
}

} // namespace

void Nivolux5nogpu::HideRMSControls(bool hide) { HideGroup(GetUI(), mControlIdx.rmsGroup, hide); }

void Nivolux5nogpu::HideEBUControls(bool hide) { HideGroup(GetUI(), mControlIdx.ebuGroup, hide); }

void Nivolux5nogpu::HideDIALControls(bool hide) { HideGroup(GetUI(), mControlIdx.dialGroup, hide); }

// The array must hold at least kStrips entries, since each strip reads one.
void Nivolux5nogpu::SetChannelLabels(const char* const* labels) {
    for (int k = 0; k < EditorControlIndices::kStrips; ++k)
        SetControlText(mControlIdx.strips[k].label, labels[k]);
}

// Brings the whole editor in line with the mirrors rather than applying a single change, so it can
// be called after any setting. It does nothing without an editor, before the layout is done or
// while there are no controls.
void Nivolux5nogpu::UpdateControlVisibility() {
    IGraphics* ui = GetUI();
    if (!ui || !mLayoutDone.load(std::memory_order_relaxed) || ui->NControls() < 1)
        return;
    const EditorControlIndices& idx = mControlIdx;

    const bool tooltips = mTooltips.load(std::memory_order_relaxed) > 0;
    if (ui->TooltipsEnabled() != tooltips)
        ui->EnableTooltips(tooltips);

    const int32_t type = mMeterType.load(std::memory_order_relaxed);
    const int32_t weighting = mRMSWFilterMode.load(std::memory_order_relaxed);
    const bool leqM = weighting == IWeightingFilter::kLeqM;
    // All groups are hidden before one is shown, so the previous type leaves nothing behind. An
    // unknown type leaves all three hidden.
    HideRMSControls(true);
    HideEBUControls(true);
    HideDIALControls(true);
    switch (type) {
    case kTypeRMS:
        HideRMSControls(false);
        // Has to follow the call that shows the group, which would otherwise bring back a
        // background that belongs to it. With Leq(M) weighting the RMS background goes, with any
        // other weighting the Leq(M) one.
        HideAt(*ui, leqM ? idx.rmsBackground : idx.leqMBackground, true);
        break;
    case kTypeEBU:
        HideEBUControls(false);
        break;
    case kTypeDIAL:
        HideDIALControls(false);
        break;
    default:
        break;
    }

    // Offset units: a level relative to the reference loses its full-scale unit.
    auto setUnits = [&](const EditorControlIndices::Readout* readouts, int count, int32_t offset,
                        const char* absolute, const char* relative) {
        // Any other offset leaves the unit texts as they are.
        if (offset != 0 && offset != 1)
            return;
        for (int i = 0; i < count; ++i)
            SetControlText(readouts[i].unit, offset == 0 ? absolute : relative);
    };
    const int32_t rmsOffset = mRMSDelta.load(std::memory_order_relaxed);
    setUnits(idx.rms, 3, rmsOffset, "dBFS", "dB");
    // Replaces the unit written just above, as Leq(M) reads the same with and without an offset.
    // Passing 0 merely satisfies the range test in setUnits.
    if ((rmsOffset == 0 || rmsOffset == 1) && leqM)
        setUnits(idx.rms, 3, 0, "Leq(M)", "Leq(M)");
    setUnits(idx.ebu, 5, mEBUDelta.load(std::memory_order_relaxed), "LUFS", "LU");
    setUnits(idx.dial, 3, mDIALDelta.load(std::memory_order_relaxed), "LKFS", "LK");

    if (type == kTypeRMS) {
        HideAt(*ui, idx.peakLabel, false);
        HideAt(*ui, idx.truePeakLabel, true);
        SetChannelLabels(kRmsChannelLabels);
    } else if (type == kTypeEBU || type == kTypeDIAL) {
        // Both labels are hidden first, so exactly one of them is left showing after the choice
        // below.
        HideAt(*ui, idx.peakLabel, true);
        HideAt(*ui, idx.truePeakLabel, true);
        const bool truePeak = mTruePeak.load(std::memory_order_relaxed) != 0;
        HideAt(*ui, truePeak ? idx.truePeakLabel : idx.peakLabel, false);
        const int32_t config = type == kTypeEBU
                                   ? mEBUChannelConfig.load(std::memory_order_relaxed)
                                   : mDIALChannelConfig.load(std::memory_order_relaxed);
        // An unknown channel configuration keeps the labels already shown.
        if (const LoudnessLayout* layout = FindLoudnessLayout(config))
            SetChannelLabels(layout->labels);
    }
}
