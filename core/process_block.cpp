#include <algorithm>
#include <cmath>

#include "core/host_identification.h"
#include "core/nivolux5nogpu.h"
#include "engines/channel_layout.h"
#include "engines/finite_sample.h"
#include "engines/loudness_level.h"
#include "framework/pass_through.h"

namespace {

// Channels measured and written, as a bit per channel 0 .. 5; a configuration value that names
// no configuration, or an unknown type, selects none.
uint32_t SelectedChannels(int32_t type, int32_t rmsConfig, int32_t ebuConfig, int32_t dialConfig) {
    switch (type) {
    case kTypeRMS: {
        const RmsChannelConfig* config = FindRmsChannelConfig(rmsConfig);
        return config != nullptr ? ChannelMask(*config) : 0;
    }
    case kTypeEBU:
    case kTypeDIAL: {
        const LoudnessLayout* layout =
            FindLoudnessLayout(type == kTypeEBU ? ebuConfig : dialConfig);
        return layout != nullptr ? ChannelMask(*layout) : 0;
    }
    default:
        return 0;
    }
}

} // namespace

void Nivolux5nogpu::ProcessBlock(double** inputs, double** outputs, int nFrames) {
    std::lock_guard<std::mutex> lock(mPluginLock);
    const int32_t requested = mRequestedLatency.load(std::memory_order_relaxed);
    if (HostTakesLatencyInBlock(GetHost()) && requested != GetLatency())
        SetLatency(requested);

    const int32_t nIn = NInChansConnected();
    const int32_t nOut = NOutChansConnected();
    if (nIn > 0 && nOut > 0)
        ProcessMeters(inputs, outputs, nFrames, nIn, nOut);

    if (mLayoutDone.load(std::memory_order_relaxed) && NEditorControls() > 0) {
        if (mIntervals[0].Count(nFrames))
            mMetersDue.store(true, std::memory_order_relaxed);
        if (mIntervals[1].Count(nFrames))
            mValuesDue.store(true, std::memory_order_relaxed);
    }
}

void Nivolux5nogpu::ProcessMeters(double** inputs, double** outputs, int32_t nFrames, int32_t nIn,
                                  int32_t nOut) {
    double* in[6] = {};
    double* out[6] = {};
    for (int32_t k = 0; k < 6; ++k) {
        in[k] = k < nIn ? inputs[k] : nullptr;
        out[k] = k < nOut ? outputs[k] : nullptr;
    }

    // The mirrors change between blocks (host changes come before the block, editor changes
    // at any time); one snapshot per block keeps the block consistent.
    const int32_t type = mMeterType.load(std::memory_order_relaxed);
    const int32_t sync = mSync.load(std::memory_order_relaxed);
    const int32_t noResetOnSync = mNoResetOnSync.load(std::memory_order_relaxed);
    const int32_t writeAutomation = mWriteAutomationData.load(std::memory_order_relaxed);
    const int32_t truePeakMirror = mTruePeak.load(std::memory_order_relaxed);
    const uint8_t truePeak = truePeakMirror == 1 ? 1 : 0;
    const double rmsTruePeak = truePeakMirror != 0 ? 1.0 : 0.0;
    const int32_t ebuConfig = mEBUChannelConfig.load(std::memory_order_relaxed);
    const int32_t dialConfig = mDIALChannelConfig.load(std::memory_order_relaxed);
    const int32_t rmsConfig = mRMSChannelConfig.load(std::memory_order_relaxed);
    const uint32_t selected = SelectedChannels(type, rmsConfig, ebuConfig, dialConfig);
    const int32_t weighting = mRMSWFilterMode.load(std::memory_order_relaxed);
    const int32_t weightingClass = RmsWeightingClass(weighting);
    const uint8_t loudnessMode = weighting == IWeightingFilter::kLeqM ? 1 : 0;

    double gain = 1.0;
    if (type == kTypeRMS || type == kTypeEBU || type == kTypeDIAL) {
        const double gainDb = type == kTypeRMS   ? mRMSGainDb.load(std::memory_order_relaxed)
                              : type == kTypeEBU ? mEBUGainDb.load(std::memory_order_relaxed)
                                                 : mDIALGainDb.load(std::memory_order_relaxed);
        gain = gainDb > kSilenceDb ? std::exp(gainDb * 0.11512925464970228) : 0.0;
    }

    const iplug::ITimeInfo& time = GetTimeInfo();
    const bool tempoUnknown = time.mTempo == -1.0;
    const bool transportRuns = time.mTransportIsRunning;
    bool running = mTransportRunning.load(std::memory_order_relaxed);

    IRMSMeter& rms = *mRMSMeter.load(std::memory_order_relaxed);
    IEBUMeter& ebu = *mEBUMeter.load(std::memory_order_relaxed);
    IDIALMeter& dial = *mDIALMeter.load(std::memory_order_relaxed);

    // Transport sync: a start of the host's transport restarts the measurement
    // (unless "No reset during DAW sync"), a stop holds it, an unknown tempo keeps it running.
    const auto syncStep = [&] {
        if (tempoUnknown) {
            running = true;
        } else if (transportRuns && !running) {
            running = true;
            if (noResetOnSync == 0)
                ResetEnginesLocked();
        } else {
            running = transportRuns;
        }
    };

    if (nFrames <= 0)
        return;
    // The block's transport state holds for all of its samples, so the sync step of the first
    // sample decides the whole block. The engines take whole runs, so the samples are gathered
    // channel by channel, with the same values as sample by sample.
    if (sync != 0) {
        syncStep();
        mTransportRunning.store(running, std::memory_order_relaxed);
    }
    const int32_t run = sync != 0 ? (running ? 1 : 0) : 1;
    for (int32_t start = 0; start < nFrames; start += kFramesPerRun) {
        const int32_t frames = std::min(kFramesPerRun, nFrames - start);
        const double* runs[6] = {};
        for (int32_t k = 0; k < 6; ++k) {
            const double* src = in[k] ? in[k] + start : nullptr;
            double* dst = out[k] ? out[k] + start : nullptr;
            if (selected & (1u << k)) {
                double* r = mRun[k];
                // The output carries every sample as it came; the engines measure one that
                // is not finite as silence.
                if (src && dst) {
                    for (int32_t j = 0; j < frames; ++j) {
                        const double y = src[j] * gain;
                        dst[j] = y;
                        r[j] = FiniteSample(y);
                    }
                } else if (src) {
                    for (int32_t j = 0; j < frames; ++j)
                        r[j] = FiniteSample(src[j] * gain);
                } else {
                    std::fill(r, r + frames, 0.0);
                    if (dst)
                        std::fill(dst, dst + frames, 0.0);
                }
                runs[k] = r;
            } else if (dst) {
                // An unselected channel passes unchanged, as it does when the host processes
                // in place, so a host with separate output arrays loses no channel and gets
                // no stale samples; without an input the channel is silent.
                iplug::PassChannel(src, dst, frames);
            }
        }
        if (type == kTypeEBU) {
            IEBUMeter::ProcessFrames(ebu, runs, frames, ebuConfig, truePeak, run);
        } else if (type == kTypeRMS) {
            // Only the selected channels' banks run: a change of the configuration resets
            // every bank, so the state of the others is never read.
            double* weighted[6];
            for (int32_t k = 0; k < 6; ++k)
                weighted[k] = mWeightedRun[k];
            if (run != 0)
                IWeightingFilter::ProcessFrames(mWeightingBanks, selected, runs, weighted, frames);
            IRMSMeter::ProcessFrames(rms, runs, weighted, frames, rmsConfig, weightingClass,
                                     loudnessMode, rmsTruePeak, run);
        } else if (type == kTypeDIAL) {
            IDIALMeter::ProcessFrames(dial, runs, frames, dialConfig, truePeak, run);
        }
    }
    if (mIntervals[2].Count(nFrames) && writeAutomation != 0)
        mOutputParamsDue.store(true, std::memory_order_relaxed);
}
