#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "plug_harness.h"

// One thread re-creates the engines with changing sample rates while another reads results as
// the idle refresh does; the reader must never see a deleted or half-built engine.
TEST(EngineReaders, ReadsStaySafeWhileResetReplacesTheEngines) {
    PlugHarness h;
    h.SetFromHost(kType, 1);
    h.SetFromHost(kWriteAutomationData, 1);
    h.Flush();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};

    std::thread reader([&] {
        while (!done.load()) {
            {
                Nivolux5nogpu::EngineReader engines(h.plug());
                const double level = ILoudnessWindow::GetLoudness(engines.EBU()->momentary);
                const double peak = GetTruePeakMax(*engines.DIAL());
                EXPECT_FALSE(std::isnan(level));
                EXPECT_FALSE(std::isnan(peak));
                EXPECT_GE(IRMSMeter::GetRMS(*engines.RMS()), -200.0);
            }
            h.host.OnIdleTick();
            reads.fetch_add(1);
        }
    });

    const double rates[] = {44100.0, 48000.0, 32000.0, 96000.0};
    auto audio = Sine(2, 256, 0.2);
    for (int round = 0; round < 12; ++round) {
        // Resets of every engine (each press of "Reset") run under the lock while the reader
        // reads.
        for (int press = 0; press < 4; ++press) {
            h.SetFromHost(kResetMeters, press % 2);
            h.Process(audio, nullptr);
        }
        h.host.SetActive(false);
        EXPECT_EQ(h.host.SetupProcessing(rates[round % 4], 256), iplug::HostSide::kOk);
        h.host.SetActive(true);
        h.Process(audio, nullptr);
    }
    // Let the reader overlap at least a few replacements before it stops.
    while (reads.load() < 5)
        std::this_thread::yield();
    done.store(true);
    reader.join();
    EXPECT_EQ(h.plug().GetIntervalSamples(0), static_cast<int>(96000 * 0.05));
}
