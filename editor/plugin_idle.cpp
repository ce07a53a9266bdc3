/*
 * Carries measurement results from the engines to the host and the open editor, in small steps
 * driven by the idle timer. Other code raises atomic flags, and OnIdle picks them up, clears them
 * and does the work. Host duties come first and run with the editor closed; editor duties follow
 * and keep their flags until it opens. Engine values are read only while an EngineReader is alive,
 * then turned into control values, display texts or normalised parameters. The current measurement
 * type decides which engine is read and which controls or output parameters receive its results.
 */
#include "core/host_identification.h"
#include "core/nivolux5nogpu.h"
#include "editor/display_values.h"
#include "engines/loudness_level.h"
#include "framework/graphics/igraphics.h"

void Nivolux5nogpu::OnIdle() {
    const int32_t requested = mRequestedLatency.load(std::memory_order_relaxed);
    // The latency is passed on only when it differs from the current one, so an unchanged request
    // costs the host nothing on later idle calls.
    if (HostTakesLatencyOnIdle(GetHost()) && requested != GetLatency())
        SetLatency(requested);

    // Stands ahead of the early return below, so it also runs while no editor is open.
    AnnounceParamsSetOnAudioThread();

    // Both conditions are tested before the flag is cleared. While automation writing is off the
    // flag therefore stays set, and one write follows on the first idle after it is switched on.
    if (mOutputParamsDue.load(std::memory_order_relaxed) &&
        mWriteAutomationData.load(std::memory_order_relaxed) != 0) {
        // Cleared before the write, so that a request raised while the values are being written
        // survives for the next idle call.
        mOutputParamsDue.store(false, std::memory_order_relaxed);
        WriteOutputParameters();
    }

    // The rest serves the open editor; its flags wait while the editor is closed.
    if (!mUIOpen.load(std::memory_order_relaxed))
        return;
    // The open flag does not replace the null test: the resize checks this pointer, and the two
    // refresh methods below ask GetUI() again for themselves.
    iplug::igraphics::IGraphics* ui = GetUI();
    // The exchange reads and clears in one step; a request that arrives between a separate load
    // and store would be lost.
    if (mVisibilityDue.exchange(false, std::memory_order_relaxed))
        UpdateControlVisibility();
    // A drawn popup menu would be left where the old size put it: the resize waits for it.
    if (ui && mResizePending.load(std::memory_order_relaxed) && !ui->IsPopupMenuOpen()) {
        // Cleared only here, inside the branch, so a resize held back by an open popup menu is
        // retried on each later idle call.
        mResizePending.store(false, std::memory_order_relaxed);
        ui->Resize(GetEditorWidth(), GetEditorHeight(),
                   static_cast<float>(mGUIScale.load(std::memory_order_relaxed)));
    }
    // RunEditorAction only raises this flag and the next one, so the work starts here and not
    // inside the action that asked for it.
    if (mAboutRequested.exchange(false, std::memory_order_relaxed))
        ShowAboutBox();
    if (mUpdateCheckRequested.exchange(false, std::memory_order_relaxed))
        CheckForUpdate();
    if (mMetersDue.exchange(false, std::memory_order_relaxed))
        UpdateChannelMeters();
    if (mValuesDue.exchange(false, std::memory_order_relaxed))
        UpdateValueDisplays();
}

void Nivolux5nogpu::UpdateChannelMeters() {
    if (!GetUI())
        return;
    // Read once and reused, so the engine that is read and the controls that are written belong to
    // the same type even if the setting changes meanwhile.
    const int32_t type = mMeterType.load(std::memory_order_relaxed);
    // An unknown type leaves before the engines are touched. This is also what lets the default
    // case of the switch below stand for DIAL.
    if (type != kTypeRMS && type != kTypeEBU && type != kTypeDIAL)
        return;
    // Has to live until the loop ends, because the two pointers below refer to arrays inside the
    // engine.
    EngineReader engines(*this);
    const IPeakBallistics* ballistics = nullptr;
    const IEnvelopeFollower* clip = nullptr;
    switch (type) {
    case kTypeRMS:
        ballistics = engines.RMS()->ballistics;
        clip = engines.RMS()->clip;
        break;
    case kTypeEBU:
        ballistics = engines.EBU()->ballistics;
        clip = engines.EBU()->clip;
        break;
    default:
        ballistics = engines.DIAL()->ballistics;
        clip = engines.DIAL()->clip;
        break;
    }
    for (int k = 0; k < EditorControlIndices::kStrips; ++k) {
        const EditorControlIndices::Strip& strip = mControlIdx.strips[k];
        const bool dial = type == kTypeDIAL;
        // The held peak drives the bar and the overall maximum the text, both in decibels; the
        // clip envelope is passed on as it is. DIAL has its own bar and light, but the peak text
        // is shared by all types.
        SetChannelMeter(DbFromAmplitude(ballistics[k].heldPeak.load(std::memory_order_relaxed)),
                        DbFromAmplitude(ballistics[k].maximum.load(std::memory_order_relaxed)),
                        clip[k].envelope.load(std::memory_order_relaxed),
                        dial ? strip.dialMeterBar : strip.meterBar, strip.peak,
                        dial ? strip.dialClipLight : strip.clipLight);
    }
}

void Nivolux5nogpu::SetChannelMeter(double barDb, double peakDb, double clipValue, int32_t barIdx,
                                    int32_t peakIdx, int32_t clipIdx) {
    SetControlValue(barIdx, MeterBarValue(barDb));
    SetControlText(peakIdx, PeakText(peakDb).c_str());
    SetControlValue(clipIdx, ClipLightValue(clipValue));
}

// The position in each index array must match the row order of that type's read-out table in the
// layout: idx.rms[3] is the fourth row, the sample-peak maximum. Reordering a table without
// changing this method puts values in the wrong boxes.
void Nivolux5nogpu::UpdateValueDisplays() {
    if (!GetUI())
        return;
    const EditorControlIndices& idx = mControlIdx;
    EngineReader engines(*this);
    switch (mMeterType.load(std::memory_order_relaxed)) {
    case kTypeRMS: {
        const IRMSMeter& m = *engines.RMS();
        const double ref = mRMSRefLevel.load(std::memory_order_relaxed);
        const bool offset = mRMSDelta.load(std::memory_order_relaxed) == 1;
        SetValueDisplay(idx.rms[0].value, IRMSMeter::GetIntegrated(m, 1), ref, offset, -143.0, true,
                        1);
        SetValueDisplay(idx.rms[1].value, IRMSMeter::GetRMS(m), ref, offset, -143.0, true, 1);
        SetValueDisplay(idx.rms[2].value, IRMSMeter::GetRMSMax(m), ref, offset, -143.0, true, 1);
        // Peak maxima and crest pass false in place of the offset switch, so only the loudness
        // values follow it.
        SetValueDisplay(idx.rms[3].value, IRMSMeter::GetSamplePeakMax(m), ref, false, -143.0, true,
                        1);
        SetValueDisplay(idx.rms[4].value, IRMSMeter::GetPeakMax(m), ref, false, -143.0, true, 1);
        SetValueDisplay(idx.rms[5].value, IRMSMeter::GetCrest(m), ref, false, -143.0, true, 1);
        break;
    }
    case kTypeEBU: {
        const IEBUMeter& m = *engines.EBU();
        const double ref = mEBURefLevel.load(std::memory_order_relaxed);
        const bool offset = mEBUDelta.load(std::memory_order_relaxed) == 1;
        // The integrated value counts as shown only once the integrator holds a block; the range
        // further down has the same condition on its own blocks.
        SetValueDisplay(idx.ebu[0].value, IEBUMeter::GetIntegrated(m), ref, offset, -70.0,
                        IGatedIntegrator::HasBlock(m.integrator), 1);
        SetValueDisplay(idx.ebu[1].value, ILoudnessWindow::GetLoudness(m.shortTerm), ref, offset,
                        -70.0, true, 1);
        SetValueDisplay(idx.ebu[2].value, ILoudnessWindow::GetMaxLoudness(m.shortTerm), ref, offset,
                        -70.0, true, 1);
        SetValueDisplay(idx.ebu[3].value, ILoudnessWindow::GetLoudness(m.momentary), ref, offset,
                        -70.0, true, 1);
        SetValueDisplay(idx.ebu[4].value, ILoudnessWindow::GetMaxLoudness(m.momentary), ref, offset,
                        -70.0, true, 1);
        SetValueDisplay(idx.ebu[5].value, GetTruePeakMax(m), ref, false, -143.0, true, 1);
        SetValueDisplay(idx.ebu[6].value, m.range.lra.load(std::memory_order_relaxed), ref, false,
                        0.0, ILoudnessRange::HasBlock(m.range), 1);
        break;
    }
    case kTypeDIAL: {
        const IDIALMeter& m = *engines.DIAL();
        const double ref = mDIALRefLevel.load(std::memory_order_relaxed);
        const bool offset = mDIALDelta.load(std::memory_order_relaxed) == 1;
        const bool hasSpeech = ISpeechGatedIntegrator::HasSpeechFrame(m.speech);
        SetValueDisplay(idx.dial[0].value, IDIALMeter::GetIntegrated(m), ref, offset, -70.0,
                        hasSpeech, 1);
        SetValueDisplay(idx.dial[1].value, ILoudnessWindow::GetLoudness(m.sWindow), ref, offset,
                        -70.0, true, 1);
        SetValueDisplay(idx.dial[2].value, ILoudnessWindow::GetMaxLoudness(m.sWindow), ref, offset,
                        -70.0, true, 1);
        // Two ranges are displayed: the speech range here and the general loudness range in the
        // last row. The output parameters keep the same pair apart as kOutDIALLRA and
        // kOutDIALLRAD.
        SetValueDisplay(idx.dial[3].value, m.speechRange.lra.load(std::memory_order_relaxed), ref,
                        false, 0.0, ILoudnessRange::HasBlock(m.speechRange), 1);
        // The share is the one read-out formatted without decimals, and it depends on the same
        // speech test as the integrated value.
        SetValueDisplay(idx.dial[4].value, ISpeechGatedIntegrator::GetSpeechShare(m.speech), ref,
                        false, 0.0, hasSpeech, 0);
        SetValueDisplay(idx.dial[5].value, GetTruePeakMax(m), ref, false, -143.0, true, 1);
        SetValueDisplay(idx.dial[6].value, m.loudnessRange.lra.load(std::memory_order_relaxed), ref,
                        false, 0.0, ILoudnessRange::HasBlock(m.loudnessRange), 1);
        break;
    }
    default:
        break;
    }
}

void Nivolux5nogpu::SetValueDisplay(int32_t controlIdx, double value, double referenceLevel,
                                    bool offsetOn, double limit, bool shown, int32_t decimals) {
    SetControlText(controlIdx,
                   ReadoutText(value, referenceLevel, offsetOn, limit, shown, decimals).c_str());
}

// Writes the outputs of the current type only; the parameters of the other two keep their last
// values. The reference level and offset used for the read-outs play no part here.
void Nivolux5nogpu::WriteOutputParameters() {
    struct Output {
        int32_t paramIdx;
        double value;
    };
    // Sized for the longest list: EBU and DIAL fill seven entries, RMS six. Another output for
    // either of those two needs a larger array, since the count is not checked.
    Output outputs[7];
    int count = 0;
    {
        // Read every value first: the host notifications below may take time, and the
        // engines must not be held meanwhile.
        EngineReader engines(*this);
        switch (mMeterType.load(std::memory_order_relaxed)) {
        case kTypeRMS: {
            const IRMSMeter& m = *engines.RMS();
            outputs[count++] = {kOutRMSIL, IRMSMeter::GetIntegrated(m, 1)};
            outputs[count++] = {kOutRMSML, IRMSMeter::GetRMS(m)};
            outputs[count++] = {kOutRMSMLMax, IRMSMeter::GetRMSMax(m)};
            outputs[count++] = {kOutRMSPeakMax, IRMSMeter::GetSamplePeakMax(m)};
            outputs[count++] = {kOutRMSTPMax, IRMSMeter::GetPeakMax(m)};
            outputs[count++] = {kOutRMSCrest, IRMSMeter::GetCrest(m)};
            break;
        }
        case kTypeEBU: {
            const IEBUMeter& m = *engines.EBU();
            outputs[count++] = {kOutEBUIL, IEBUMeter::GetIntegrated(m)};
            outputs[count++] = {kOutEBUML, ILoudnessWindow::GetLoudness(m.momentary)};
            outputs[count++] = {kOutEBUMLMax, ILoudnessWindow::GetMaxLoudness(m.momentary)};
            outputs[count++] = {kOutEBUSL, ILoudnessWindow::GetLoudness(m.shortTerm)};
            outputs[count++] = {kOutEBUSLMax, ILoudnessWindow::GetMaxLoudness(m.shortTerm)};
            outputs[count++] = {kOutEBUTPMax, GetTruePeakMax(m)};
            outputs[count++] = {kOutEBULRA, m.range.lra.load()};
            break;
        }
        case kTypeDIAL: {
            const IDIALMeter& m = *engines.DIAL();
            outputs[count++] = {kOutDIALIL, IDIALMeter::GetIntegrated(m)};
            outputs[count++] = {kOutDIALLRA, m.speechRange.lra.load()};
            outputs[count++] = {kOutDIALPercentage,
                                ISpeechGatedIntegrator::GetSpeechShare(m.speech)};
            outputs[count++] = {kOutDIALSL, ILoudnessWindow::GetLoudness(m.sWindow)};
            outputs[count++] = {kOutDIALSLMax, ILoudnessWindow::GetMaxLoudness(m.sWindow)};
            outputs[count++] = {kOutDIALTPMax, GetTruePeakMax(m)};
            outputs[count++] = {kOutDIALLRAD, m.loudnessRange.lra.load()};
            break;
        }
        default:
            break;
        }
    }
    // The reader's scope has ended, so only copied numbers are used from here on. For an unknown
    // type the count is 0 and nothing is sent.
    for (int i = 0; i < count; ++i)
        SetOutputParameter(outputs[i].value, outputs[i].paramIdx);
}

void Nivolux5nogpu::SetOutputParameter(double value, int32_t paramIdx) {
    iplug::IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    // Asked once, so that a begin notification is always matched by its end.
    const bool bracketed = HostWrapsOutputWrites(GetHost());
    if (bracketed)
        BeginInformHostOfParamChange(paramIdx);
    const double normalized = param->ToNormalized(value);
    // The parameter is updated before the host is told, so a host that reads it back during the
    // notification finds the new value.
    param->SetNormalized(normalized);
    InformHostOfParamChange(paramIdx, normalized);
    if (bracketed)
        EndInformHostOfParamChange(paramIdx);
}
