/*
 * Ties the plug-in to its framework: it fills in the static configuration, builds the parameters
 * and the three meters, and reacts to reset, activation, editor and state calls. CreateMeters
 * replaces the meters as whole records through atomic pointers, and EngineReader lets other code
 * use them without a lock while a replacement waits for it. OnReset and OnActivate serialise their
 * work on mPluginLock. A new latency goes from pending to requested and then through
 * SetLatencyChecked to the host.
 */
#include "core/nivolux5nogpu.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "core/host_identification.h"
#include "core/named_params.h"
#include "core/state_chunk.h"

#if defined(NIVOLUX_API_VST2)
static constexpr const char* kFormatWord = "VST2";
#else
static constexpr const char* kFormatWord = "VST3";
#endif

iplug::Config MakeNivoluxConfig() {
    iplug::Config c;
    c.nParams = kNumParams;
    c.nPresets = 1;
    // Each pair is inputs-outputs; every layout has as many outputs as inputs.
    c.channelIOStr = "1-1 2-2 4-4 5-5 6-6";
    c.pluginName = "Nivolux5nogpu";
    c.productName = "Nivolux5nogpu";
    c.mfrName = "Velmorra";
    // One byte per version part: 05, 02 and 0D are 5, 2 and 13, the 5.2.13 that the about text
    // spells out separately.
    c.vendorVersion = 0x0005020D;
    c.uniqueId = iplug::FourCharCode("Vx76");
    c.mfrId = iplug::FourCharCode("VxKe");
    c.latency = 0;
    c.plugDoesMidiIn = false;
    c.plugDoesMidiOut = false;
    c.plugDoesMPE = false;
    c.plugDoesChunks = true;
    c.plugType = iplug::kPlugTypeEffect;
    c.plugHasUI = true;
    c.plugWidth = 616;
    c.plugHeight = 352;
    // The size limits are half and twice the default: 616 x 352 gives 308 x 176 and 1232 x 704.
    c.plugMinWidth = 308;
    c.plugMaxWidth = 1232;
    c.plugMinHeight = 176;
    c.plugMaxHeight = 704;
    c.plugHostResize = false;
    c.bundleId = "";
    c.aaxEffectId = "com.Velmorra.aax.Nivolux5nogpu";
    // The AAX manufacturer and product codes repeat mfrId and uniqueId from above.
    c.aaxManufacturerId = iplug::FourCharCode("VxKe");
    c.aaxProductId = iplug::FourCharCode("Vx76");
    // Five ids here and five for AudioSuite, one for each layout in channelIOStr.
    c.aaxNativeTypeIds = {iplug::FourCharCode("IEF1"), iplug::FourCharCode("IEF2"),
                          iplug::FourCharCode("IEF3"), iplug::FourCharCode("IEF4"),
                          iplug::FourCharCode("IEF5")};
    c.aaxAudioSuiteTypeIds = {iplug::FourCharCode("IEA1"), iplug::FourCharCode("IEA2"),
                              iplug::FourCharCode("IEA3"), iplug::FourCharCode("IEA4"),
                              iplug::FourCharCode("IEA5")};
    return c;
}

Nivolux5nogpu::Nivolux5nogpu(const iplug::InstanceInfo& info)
    : NivoluxPlugBase(MakeNivoluxConfig(), info) {
    InitPaths(this, kFormatWord);

    mPresets.mNamedParams = kNamedParams;
    SetNamedParams(kNamedParams, true);

    // A result of 0 only switches the editor off; parameters, meters and the preset are still set
    // up.
    if (ReadPluginIni() == 0)
        SetHasUI(false);

    // CreateMeters needs the sample rate, and OnReset compares against these copies, so a first
    // reset with the same values rebuilds nothing.
    mSampleRate.store(GetSampleRate(), std::memory_order_relaxed);
    mPendingLatency.store(GetLatency(), std::memory_order_relaxed);
    mBlockSize = GetBlockSize();

    InitParams();
    CreateMeters();
    // Loaded once parameters and meters exist. The GUI scale is read back afterwards because the
    // preset may have changed it.
    LoadDefaultPreset(*this, GetFormatFolder());
    mGUIScale.store(GetParam(kGUIScale)->Value(), std::memory_order_relaxed);
    InitEditorFunctions();
}

// Does not wait for readers as CreateMeters does, so no EngineReader may be alive at this point.
Nivolux5nogpu::~Nivolux5nogpu() {
    delete mRMSMeter.exchange(nullptr);
    delete mEBUMeter.exchange(nullptr);
    delete mDIALMeter.exchange(nullptr);
    mEditorOnlyParams.Empty(true);
    mEditorOnlyParams.Compact();
}

int Nivolux5nogpu::IdentifyHost(const char* productName) {
    return IdentifyHostProduct(productName);
}

Nivolux5nogpu::EngineReader::EngineReader(const Nivolux5nogpu& plug) : mPlug(plug) {
    // Announce the reader before taking the pointers: CreateMeters swaps the pointers first
    // and then waits for the count, so either it waits for us or we see the new records.
    mPlug.mEngineReaders.fetch_add(1, std::memory_order_seq_cst);
    mRMS = mPlug.mRMSMeter.load(std::memory_order_seq_cst);
    mEBU = mPlug.mEBUMeter.load(std::memory_order_seq_cst);
    mDIAL = mPlug.mDIALMeter.load(std::memory_order_seq_cst);
}

// Ends the right to use the three pointers. CreateMeters spins until the count is 0, so keep
// readers short-lived and never call it from a thread that still holds one.
Nivolux5nogpu::EngineReader::~EngineReader() {
    mPlug.mEngineReaders.fetch_sub(1, std::memory_order_seq_cst);
}

void Nivolux5nogpu::CreateMeters() {
    const double sampleRate = mSampleRate.load(std::memory_order_relaxed);
    // An interval of 100 ms at 48000 Hz becomes 4800 samples; fractions are cut off.
    for (int i = 0; i < 3; ++i) {
        // At very low sample rates the interval would be 0 samples, and the refresh counters
        // take it modulo; one sample is the shortest interval that still counts.
        const auto samples = static_cast<int32_t>(mDisplayIntervalsMs[i] * 0.001 * sampleRate);
        mIntervals[i].intervalSamples = std::max<int32_t>(1, samples);
        mIntervals[i].counter = 0;
    }

    // The new meters are complete before any of them is published. If an allocation throws, the
    // unique_ptrs free what was built and the meters in use stay in place.
    auto rms = std::make_unique<IRMSMeter>();
    IRMSMeter::Init(*rms, 10.0, 10000.0, sampleRate);
    // Window, mode and offsets; "AES17" always measures over 600 ms with +3.0103 dB.
    IRMSMeter::ApplySettings(*rms, mRMSMode.load(std::memory_order_relaxed),
                             mRMSWindowMs.load(std::memory_order_relaxed));
    auto ebu = std::make_unique<IEBUMeter>();
    IEBUMeter::Init(*ebu, sampleRate);
    auto dial = std::make_unique<IDIALMeter>();
    IDIALMeter::Init(*dial, sampleRate, mDIALWindowMs.load(std::memory_order_relaxed));

    IRMSMeter* oldRMS = mRMSMeter.exchange(rms.release(), std::memory_order_seq_cst);
    IEBUMeter* oldEBU = mEBUMeter.exchange(ebu.release(), std::memory_order_seq_cst);
    IDIALMeter* oldDIAL = mDIALMeter.exchange(dial.release(), std::memory_order_seq_cst);
    // A reader that started before the swap may still hold the old records.
    while (mEngineReaders.load(std::memory_order_seq_cst) != 0)
        std::this_thread::yield();
    delete oldRMS;
    delete oldEBU;
    delete oldDIAL;

    // The filter banks are members initialised in place, not swapped records, so the reader count
    // does not cover them.
    const int32_t weighting = mRMSWFilterMode.load(std::memory_order_relaxed);
    for (IWeightingFilter& bank : mWeightingBanks)
        IWeightingFilter::Init(bank, weighting, sampleRate);

    // OnReset copies this 0 into the requested latency right after the rebuild.
    mPendingLatency.store(0, std::memory_order_relaxed);
}

void Nivolux5nogpu::OnReset() {
    std::lock_guard<std::mutex> lock(mPluginLock);
    const double sampleRate = GetSampleRate();
    const int32_t blockSize = GetBlockSize();
    // Returning early keeps a running measurement when the host repeats a reset with unchanged
    // values.
    if (sampleRate == mSampleRate.load(std::memory_order_relaxed) && blockSize == mBlockSize)
        return;
    mSampleRate.store(sampleRate, std::memory_order_relaxed);
    mBlockSize = blockSize;
    CreateMeters();
    mRequestedLatency.store(mPendingLatency.load(std::memory_order_relaxed),
                            std::memory_order_relaxed);
    // If the host is still unidentified the call has no effect, but mRequestedLatency keeps the
    // value for a later hand-over.
    if (GetLatency() != mRequestedLatency.load(std::memory_order_relaxed))
        SetLatencyChecked(*this, mRequestedLatency.load(std::memory_order_relaxed));
}

// The caller must hold mPluginLock. OnReset holds it too while it swaps and deletes meters, so the
// pointers stay valid here without an EngineReader.
void Nivolux5nogpu::ResetEnginesLocked() {
    IRMSMeter::Reset(*mRMSMeter.load(std::memory_order_relaxed));
    IEBUMeter::Reset(*mEBUMeter.load(std::memory_order_relaxed));
    IDIALMeter::Reset(*mDIALMeter.load(std::memory_order_relaxed));
    for (IWeightingFilter& bank : mWeightingBanks)
        IWeightingFilter::Reset(bank);
}

void Nivolux5nogpu::OnActivate(bool active) {
    std::lock_guard<std::mutex> lock(mPluginLock);
    // Deactivation changes nothing, and "No reset during DAW sync" overrides "Sync".
    if (active && HostResetsOnActivate(GetHost()) && mSync.load(std::memory_order_relaxed) == 1 &&
        mNoResetOnSync.load(std::memory_order_relaxed) == 0)
        ResetEnginesLocked();
}

void Nivolux5nogpu::OnUIOpen() {
    NivoluxPlugBase::OnUIOpen();
    // Relaxed order is enough for a flag that publishes no other data.
    mUIOpen.store(true, std::memory_order_relaxed);
}

void Nivolux5nogpu::OnUIClose() { mUIOpen.store(false, std::memory_order_relaxed); }

bool Nivolux5nogpu::SerializeState(iplug::IByteChunk& chunk) const {
    return SerializeStateChunk(*this, chunk);
}

int Nivolux5nogpu::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
    return UnserializeStateChunk(*this, chunk, startPos, mPresets);
}

// Both functions are only stored here and run later. They capture this, so they must not be called
// after the plug-in is destroyed.
void Nivolux5nogpu::InitEditorFunctions() {
    mMakeGraphicsFunc = [this] { return MakeEditorGraphics(); };
    mLayoutFunc = [this](iplug::igraphics::IGraphics* ui) { BuildEditorLayout(ui); };
}
