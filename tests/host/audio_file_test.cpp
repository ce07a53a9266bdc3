#include "host/audio_file.h"
#include "host_test_files.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <string>
#include <vector>

namespace {

// A 24-bit WAV whose sample i of channel c is (i * 7 + c * 1000) steps of 2^-23, wrapping.
std::string WriteSteps(const std::filesystem::path& dir, int channels, int frames) {
    const std::string path = (dir / ("steps-" + std::to_string(channels) + ".wav")).string();
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    EXPECT_NE(f, nullptr);
    std::vector<int> samples(static_cast<size_t>(frames * channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = ((i * 7 + c * 1000) % 8000000) << 8;
    sf_writef_int(f, samples.data(), frames);
    sf_close(f);
    return path;
}

double Step(int c, int i) { return ((i * 7 + c * 1000) % 8000000) / 8388608.0; }

// Blocks of odd sizes, one channel left out: every read sample lands in its own channel's
// buffer, as a double, as a float or alternating between both, and the skipped channel's buffer
// stays untouched.
TEST(AudioFileReader, ReadsEachChannelStraightIntoItsBufferInEitherSampleSize) {
    const auto dir = hosttest::TempDir();
    for (int channels : {1, 3}) {
        const std::string path = WriteSteps(dir, channels, 20000);
        for (int sizes : {0, 1, 2}) { // doubles, floats, alternating
            AudioFileReader reader;
            std::string error;
            ASSERT_TRUE(reader.Open(path, error)) << error;
            std::vector<std::vector<double>> d(3, std::vector<double>(333, -1.0));
            std::vector<std::vector<float>> f(3, std::vector<float>(333, -1.0f));
            double* intoD[3] = {d[0].data(), channels > 1 ? nullptr : d[1].data(), d[2].data()};
            float* intoF[3] = {f[0].data(), channels > 1 ? nullptr : f[1].data(), f[2].data()};
            int done = 0;
            bool floats = sizes == 1;
            for (int n = 0; (n = floats ? reader.Read(intoF, 333) : reader.Read(intoD, 333)) > 0;
                 floats = sizes == 2 ? !floats : floats) {
                for (int c = 0; c < channels; ++c) {
                    if (channels > 1 && c == 1)
                        continue;
                    for (int i = 0; i < n; ++i) {
                        const double got = floats
                                               ? f[static_cast<size_t>(c)][static_cast<size_t>(i)]
                                               : d[static_cast<size_t>(c)][static_cast<size_t>(i)];
                        ASSERT_EQ(got, Step(c, done + i))
                            << channels << " channels, channel " << c << ", frame " << done + i;
                    }
                }
                done += n;
            }
            EXPECT_EQ(done, 20000);
            if (channels > 1) {
                EXPECT_EQ(d[1][0], -1.0);
                EXPECT_EQ(f[1][0], -1.0f);
            }
        }
    }
}

} // namespace
