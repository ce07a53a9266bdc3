/*
 * Carries a parameter change into the state that the rest of the plug-in reads. OnParamChange
 * copies the value into an atomic mirror and then triggers the follow-up that the setting needs:
 * an engine reset, an engine rebuild, an editor refresh or a match action. Engine resets and
 * rebuilds run under mPluginLock, and flags mark the meters and values that are due for an update.
 * A parameter that the plug-in itself sets during a host change is kept as a bit in
 * mParamsSetOnAudioThread until AnnounceParamsSetOnAudioThread reports it.
 */
#include "core/host_identification.h"
#include "core/nivolux5nogpu.h"
#include "engines/loudness_level.h"
#include "framework/graphics/igraphics.h"

namespace {

// A real value counts as changed unless it compares equal (NaN always counts as changed).
bool Changed(double mirror, double value) { return !(mirror == value); }

} // namespace

// A source outside the range kReset to kUI, or a host change to a parameter that cannot be
// automated, returns before anything is stored and so skips CommonEnd too. An index with no host
// parameter behind it goes to RunEditorAction.
void Nivolux5nogpu::OnParamChange(int paramIdx, int source, int /*sampleOffset*/) {
    if (source < iplug::kReset || source > iplug::kUI)
        return;
    const iplug::IParam* param = GetParam(paramIdx);
    if (source == iplug::kHost && param && !param->GetCanAutomate())
        return;

    if (param) {
        const double value = param->Value();
        const auto whole = static_cast<int32_t>(value); // truncated toward zero

        // A whole-number mirror that takes a changed value; true when it changed.
        auto takeWhole = [whole](std::atomic<int32_t>& mirror) {
            // A repeat of the same whole number stops here, so a host that resends a setting does
            // not clear the meters again.
            if (mirror.load(std::memory_order_relaxed) == whole)
                return false;
            mirror.store(whole, std::memory_order_relaxed);
            return true;
        };
        auto takeReal = [value](std::atomic<double>& mirror) {
            if (!Changed(mirror.load(std::memory_order_relaxed), value))
                return false;
            mirror.store(value, std::memory_order_relaxed);
            return true;
        };
        // A changed meter setting clears the meters; one that shapes the engines also
        // rebuilds them.
        auto resetIf = [this](bool changed) {
            if (changed)
                ResetEngines();
            // The flag is passed on so that the helpers can be nested. For kType, takeWhole stores
            // the mirror first, resetIf then clears the engines, and visibilityIf refreshes the
            // editor last.
            return changed;
        };
        auto reinitIf = [this](bool changed) {
            if (changed) {
                // Both calls take and release mPluginLock themselves. Holding it around them would
                // deadlock, because std::mutex is not recursive.
                ResetEngines();
                ReinitEngines();
            }
            return changed;
        };
        // A changed setting that the editor's look depends on. Host changes come with the
        // audio, on the audio thread, which must not touch the editor's controls: the idle
        // tick brings the editor up to date instead.
        auto visibilityIf = [this, source](bool changed) {
            if (!changed)
                return;
            if (source == iplug::kHost)
                mVisibilityDue.store(true, std::memory_order_relaxed);
            else
                UpdateControlVisibility();
        };
        // A push button acts when it goes down, not when it comes back up.
        auto pressed = [whole](std::atomic<int32_t>& push) {
            // The exchange stores the new state in every case, so a release arms the button again:
            // 0 to 1 acts, a repeated 1 does not, and 1 to 0 is only recorded.
            return push.exchange(whole, std::memory_order_relaxed) != whole && whole == 1;
        };

        switch (paramIdx) {
        case kGUIScale:
            if (takeReal(mGUIScale))
                mResizePending.store(true, std::memory_order_relaxed);
            break;
        case kToggleTooltips: {
            takeWhole(mTooltips);
            // An open editor follows the switch at once.
            const bool enable = value > 0.0;
            // Without an open editor only the mirror changes; UpdateControlVisibility applies it
            // later.
            if (iplug::igraphics::IGraphics* ui = GetUI(); ui && ui->TooltipsEnabled() != enable)
                ui->EnableTooltips(enable);
            break;
        }
        case kType:
            visibilityIf(resetIf(takeWhole(mMeterType)));
            break;
        case kRMSChannelConfig:
            visibilityIf(resetIf(takeWhole(mRMSChannelConfig)));
            break;
        case kEBUChannelConfig:
            visibilityIf(resetIf(takeWhole(mEBUChannelConfig)));
            break;
        case kDIALChannelConfig:
            visibilityIf(resetIf(takeWhole(mDIALChannelConfig)));
            break;
        case kRMSMode:
            visibilityIf(reinitIf(takeWhole(mRMSMode)));
            break;
        case kRMSWFilterMode:
            visibilityIf(reinitIf(takeWhole(mRMSWFilterMode)));
            break;
        case kRMSWindow:
            reinitIf(takeReal(mRMSWindowMs));
            break;
        case kDIALWindow:
            reinitIf(takeReal(mDIALWindowMs));
            break;
        case kRMSDelta:
            visibilityIf(takeWhole(mRMSDelta));
            break;
        case kEBUDelta:
            visibilityIf(takeWhole(mEBUDelta));
            break;
        case kDIALDelta:
            visibilityIf(takeWhole(mDIALDelta));
            break;
        case kTruePeak:
            visibilityIf(takeWhole(mTruePeak));
            break;
        case kSync:
            // Needs no change test, since storing the same value twice has no further effect.
            mSync.store(whole, std::memory_order_relaxed);
            break;
        case kWriteAutomationData:
            mWriteAutomationData.store(whole, std::memory_order_relaxed);
            break;
        case kRMSGain:
            mRMSGainDb.store(value, std::memory_order_relaxed);
            break;
        case kRMSRefLevel:
            mRMSRefLevel.store(value, std::memory_order_relaxed);
            break;
        case kEBUGain:
            mEBUGainDb.store(value, std::memory_order_relaxed);
            break;
        case kEBURefLevel:
            mEBURefLevel.store(value, std::memory_order_relaxed);
            break;
        case kDIALGain:
            mDIALGainDb.store(value, std::memory_order_relaxed);
            break;
        case kDIALRefLevel:
            mDIALRefLevel.store(value, std::memory_order_relaxed);
            break;
        case kNoResetOnSync:
            takeWhole(mNoResetOnSync);
            break;
        case kNoOutputLink:
            takeWhole(mNoOutputLink);
            break;
        case kResetMeters:
            if (pressed(mPushMirrors[0]))
                ResetEngines();
            break;
        default:
            // Slot 0 belongs to the reset button, so the match buttons start at slot 1: kMatchRMSI
            // + 2 uses slot 3. The range check must come first, as it keeps the index from going
            // below 1.
            if (paramIdx >= kMatchRMSI && paramIdx <= kMatchDIALTPMax &&
                pressed(mPushMirrors[1 + paramIdx - kMatchRMSI]))
                RunMatchAction(paramIdx, source);
            // Output parameters and "Online Update Check" have no reaction.
            break;
        }
    } else {
        RunEditorAction(paramIdx);
    }

    CommonEnd();
}

// Takes mPluginLock, so the caller must not hold it or have an EngineReader open.
void Nivolux5nogpu::ResetEngines() {
    std::lock_guard<std::mutex> lock(mPluginLock);
    ResetEnginesLocked();
    mMetersDue.store(true, std::memory_order_relaxed);
    mValuesDue.store(true, std::memory_order_relaxed);
}

// Reads its settings from the mirrors, so a new value has to be stored before the call, as
// takeWhole and takeReal do. The RMS meter, the weighting banks and the DIAL window are all set up
// again, whichever setting changed.
void Nivolux5nogpu::ReinitEngines() {
    std::lock_guard<std::mutex> lock(mPluginLock);
    const double sampleRate = mSampleRate.load(std::memory_order_relaxed);
    IRMSMeter::ApplySettings(*mRMSMeter.load(std::memory_order_relaxed),
                             mRMSMode.load(std::memory_order_relaxed),
                             mRMSWindowMs.load(std::memory_order_relaxed));
    const int32_t weighting = mRMSWFilterMode.load(std::memory_order_relaxed);
    for (IWeightingFilter& bank : mWeightingBanks)
        IWeightingFilter::Init(bank, weighting, sampleRate);
    IDIALMeter::InitSWindow(*mDIALMeter.load(std::memory_order_relaxed),
                            mDIALWindowMs.load(std::memory_order_relaxed), sampleRate);
    mMetersDue.store(true, std::memory_order_relaxed);
    mValuesDue.store(true, std::memory_order_relaxed);
}

// Sets the gain of one measurement type so that the chosen reading would land on its reference
// level. It works in three steps: read the engines, pick the gain and reference that belong to the
// reading, then set the gain and clear the meters. An ignored reading changes nothing.
void Nivolux5nogpu::RunMatchAction(int paramIdx, int source) {
    double measured = 0.0;
    bool ignored = false;
    int gainIdx = -1;
    double reference = 0.0;
    {
        // Only the read-out needs the engines; the reader ends before the engine reset
        // takes the plug-in lock.
        EngineReader engines(*this);
        const IRMSMeter& rms = *engines.RMS();
        const IEBUMeter& ebu = *engines.EBU();
        const IDIALMeter& dial = *engines.DIAL();
        switch (paramIdx) {
        case kMatchRMSI:
            measured = IRMSMeter::GetIntegrated(rms, 1);
            ignored = IsSilence(measured);
            break;
        case kMatchRMSMLMax:
            measured = IRMSMeter::GetRMSMax(rms);
            ignored = IsSilence(measured);
            break;
        case kMatchRMSPeakMax:
            measured = IRMSMeter::GetSamplePeakMax(rms);
            break;
        case kMatchRMSTPMax:
            measured = IRMSMeter::GetPeakMax(rms);
            break;
        case kMatchEBUI:
            measured = IEBUMeter::GetIntegrated(ebu);
            // A reading of exactly -70.0 is ignored as well, and so is any reading taken before
            // the integrator holds a block.
            ignored = measured <= -70.0 || !IGatedIntegrator::HasBlock(ebu.integrator);
            break;
        case kMatchEBUSLMax:
        case kMatchEBUMLMax: {
            const ILoudnessWindow& w = paramIdx == kMatchEBUSLMax ? ebu.shortTerm : ebu.momentary;
            measured = ILoudnessWindow::GetMaxLoudness(w);
            ignored = IsSilence(measured) || !ILoudnessWindow::HasBlock(w);
            break;
        }
        case kMatchEBUTPMax:
            measured = GetTruePeakMax(ebu);
            break;
        case kMatchDIALI:
            measured = IDIALMeter::GetIntegrated(dial);
            ignored = measured <= -70.0 || !ISpeechGatedIntegrator::HasSpeechFrame(dial.speech);
            break;
        case kMatchDIALSLMax:
            measured = ILoudnessWindow::GetMaxLoudness(dial.sWindow);
            ignored = IsSilence(measured) || !ILoudnessWindow::HasBlock(dial.sWindow);
            break;
        case kMatchDIALTPMax:
            measured = GetTruePeakMax(dial);
            break;
        default:
            return;
        }
    }
    if (ignored)
        return;

    std::atomic<double>* gainMirror = nullptr;
    // These comparisons rely on the match parameters being numbered in the order RMS, EBU, DIAL,
    // with the TPMax entry last in the first two groups.
    if (paramIdx <= kMatchRMSTPMax) {
        gainIdx = kRMSGain;
        reference = mRMSRefLevel.load(std::memory_order_relaxed);
        gainMirror = &mRMSGainDb;
    } else if (paramIdx <= kMatchEBUTPMax) {
        gainIdx = kEBUGain;
        reference = mEBURefLevel.load(std::memory_order_relaxed);
        gainMirror = &mEBUGainDb;
    } else {
        gainIdx = kDIALGain;
        reference = mDIALRefLevel.load(std::memory_order_relaxed);
        gainMirror = &mDIALGainDb;
    }
    const double gain = gainMirror->load(std::memory_order_relaxed);
    // The current gain is taken out of the reading before the difference is formed. With reference
    // -23, reading -20 and gain 2, the level without gain is -22 and the new gain is -1. Leaving
    // the old gain in would give -3.
    SetParamFromPlugin(gainIdx, reference - (measured - gain), source);
    // Read back from the parameter because Constrain may have limited the requested gain; the
    // mirror must hold what the parameter really has.
    gainMirror->store(GetParam(gainIdx)->Value(), std::memory_order_relaxed);
    ResetEngines();
}

// An unknown index or an unchanged value returns early, and nobody is notified. Otherwise the
// value is constrained and set at once; only the notification of host and editor depends on the
// source.
void Nivolux5nogpu::SetParamFromPlugin(int paramIdx, double value, int source) {
    iplug::IParam* param = GetParam(paramIdx);
    if (!param || param->Value() == value)
        return;
    const double normalized = param->ToNormalized(param->Constrain(value));
    param->SetNormalized(normalized);
    if (source == iplug::kHost) {
        // Only the index is kept, not the value: parameter 5 sets bit 5 (32). Several changes
        // before the next announcement merge into one. The 64-bit constant is needed because
        // shifting a plain int would fail for the higher indices.
        mParamsSetOnAudioThread.fetch_or(uint64_t{1} << paramIdx, std::memory_order_relaxed);
        return;
    }
    InformHostOfParamChange(paramIdx, normalized);
    SendParameterValueFromAPI(paramIdx, normalized, true);
}

static_assert(kNumParams <= 64, "a bit per host parameter");

void Nivolux5nogpu::AnnounceParamsSetOnAudioThread() {
    // Fetching and clearing in one atomic step means that a bit set during the loop stays for the
    // next call instead of being lost.
    uint64_t due = mParamsSetOnAudioThread.exchange(0, std::memory_order_relaxed);
    // The mask moves right until it is empty, so 10 (binary 1010) announces parameters 1 and 3.
    // The value is read at this point, which makes it the latest one.
    for (int paramIdx = 0; due != 0; ++paramIdx, due >>= 1) {
        if ((due & 1) == 0)
            continue;
        const double normalized = GetParam(paramIdx)->GetNormalized();
        InformHostOfParamChange(paramIdx, normalized);
        SendParameterValueFromAPI(paramIdx, normalized, true);
    }
}

// Closes every change that OnParamChange accepts, even one that left its mirror as it was.
void Nivolux5nogpu::CommonEnd() {
    mMetersDue.store(true, std::memory_order_relaxed);
    mValuesDue.store(true, std::memory_order_relaxed);
    const int32_t pending = mPendingLatency.load(std::memory_order_relaxed);
    mRequestedLatency.store(pending, std::memory_order_relaxed);
    // The comparison avoids telling the host about a latency that it already has.
    if (HostTakesLatencyAtParamChange(GetHost(), GetAPI()) && GetLatency() != pending)
        SetLatency(pending);
}
