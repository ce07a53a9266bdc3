#include "core/host_identification.h"
#include "core/nivolux5nogpu.h"

void Nivolux5nogpu::OnIdle() {
    const int32_t requested = mRequestedLatency.load(std::memory_order_relaxed);
    if (HostTakesLatencyOnIdle(GetHost()) && requested != GetLatency())
        SetLatency(requested);

    if (mOutputParamsDue.load(std::memory_order_relaxed) &&
        mWriteAutomationData.load(std::memory_order_relaxed) != 0) {
        mOutputParamsDue.store(false, std::memory_order_relaxed);
        WriteOutputParameters();
    }

    // The rest serves the open editor; its flags wait while the editor is closed.
    if (!mUIOpen.load(std::memory_order_relaxed))
        return;
    if (mAboutRequested.exchange(false, std::memory_order_relaxed))
        ShowAboutBox();
    if (mUpdateCheckRequested.exchange(false, std::memory_order_relaxed))
        CheckForUpdate();
}

void Nivolux5nogpu::WriteOutputParameters() {
    struct Output {
        int32_t paramIdx;
        double value;
    };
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
    for (int i = 0; i < count; ++i)
        SetOutputParameter(outputs[i].value, outputs[i].paramIdx);
}

void Nivolux5nogpu::SetOutputParameter(double value, int32_t paramIdx) {
    iplug::IParam* param = GetParam(paramIdx);
    if (!param)
        return;
    const bool bracketed = HostWrapsOutputWrites(GetHost());
    if (bracketed)
        BeginInformHostOfParamChange(paramIdx);
    const double normalized = param->ToNormalized(value);
    param->SetNormalized(normalized);
    InformHostOfParamChange(paramIdx, normalized);
    if (bracketed)
        EndInformHostOfParamChange(paramIdx);
}
