/*
 * Checks AudioFileReader against audio files written with libsndfile. The first test uses samples
 * with a known formula, the second compares with what libsndfile itself reads from the same file.
 * The reader splits the interleaved audio into one buffer per channel, as doubles or floats, and
 * Read returns the number of frames delivered, 0 at the end. The comparisons are exact, without a
 * tolerance.
 */
#include "host/audio_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdint>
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
    // libsndfile takes full-range 32-bit integers and keeps the upper 24 bits here. The shift by 8
    // puts the steps there, so nothing is lost to rounding. The limit of 8000000 stays below 2^23,
    // so each value is positive and fits.
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            samples[static_cast<size_t>(i * channels + c)] = ((i * 7 + c * 1000) % 8000000) << 8;
    sf_writef_int(f, samples.data(), frames);
    sf_close(f);
    return path;
}

// Dividing by 2^23 is exact, and a value below 2^23 fits the 24-bit precision of a float, so both
// sample sizes can be compared for equality.
double Step(int c, int i) { return ((i * 7 + c * 1000) % 8000000) / 8388608.0; }

// Blocks of odd sizes, one channel left out: every read sample lands in its own channel's
// buffer, as a double, as a float or alternating between both, and the skipped channel's buffer
// stays untouched.
TEST(AudioFileReader, ReadsEachChannelStraightIntoItsBufferInEitherSampleSize) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    for (int channels : {1, 3}) {
        const std::string path = WriteSteps(dir, channels, 20000);
        for (int sizes : {0, 1, 2}) { // doubles, floats, alternating
            AudioFileReader reader;
            std::string error;
            ASSERT_TRUE(reader.Open(path, error)) << error;
            // The written samples are never negative, so -1 marks a place that nothing has written
            // to.
            std::vector<std::vector<double>> d(3, std::vector<double>(333, -1.0));
            std::vector<std::vector<float>> f(3, std::vector<float>(333, -1.0f));
            // A null pointer tells the reader to skip that channel. With a single channel the
            // other entries are mere spares.
            double* intoD[3] = {d[0].data(), channels > 1 ? nullptr : d[1].data(), d[2].data()};
            float* intoF[3] = {f[0].data(), channels > 1 ? nullptr : f[1].data(), f[2].data()};
            int done = 0;
            bool floats = sizes == 1;
            // The read happens in the condition and the switch of sample size in the step, so the
            // body still sees the size that this block was read in. 333 does not divide 20000: 60
            // full blocks give 19980 frames, and the last one brings 20.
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
                // The skipped channel had buffers here but was passed as null, so their marks must
                // still stand.
                EXPECT_EQ(d[1][0], -1.0);
                EXPECT_EQ(f[1][0], -1.0f);
            }
        }
    }
}

// Files of every PCM size in the containers whose samples are read as they stand, and some that
// libsndfile decodes, with a comment chunk after the audio: the reader gives the very values of
// libsndfile's own reads, in doubles and in floats, and stops at the end of the audio.
TEST(AudioFileReader, GivesLibsndfilesValuesForEverySampleSizeAndContainer) {
    const TempFolder folder("nivolux-host");
    const std::filesystem::path& dir = folder.Path();
    const int formats[] = {
        SF_FORMAT_WAV | SF_FORMAT_PCM_16,  SF_FORMAT_WAV | SF_FORMAT_PCM_24,
        SF_FORMAT_WAV | SF_FORMAT_PCM_32,  SF_FORMAT_WAVEX | SF_FORMAT_PCM_24,
        SF_FORMAT_W64 | SF_FORMAT_PCM_32,  SF_FORMAT_RF64 | SF_FORMAT_PCM_16,
        SF_FORMAT_WAV | SF_FORMAT_FLOAT,   SF_FORMAT_WAV | SF_FORMAT_PCM_U8,
        SF_FORMAT_AIFF | SF_FORMAT_PCM_24,
    };
    constexpr int kChannels = 3;
    constexpr int kFrames = 20000; // more than one piece of the reader
    std::vector<int> samples(static_cast<size_t>(kFrames * kChannels));
    uint32_t state = 12345;
    for (size_t i = 0; i < samples.size(); ++i) {
        // Unsigned arithmetic wraps by definition, so the fixed start value gives the same samples
        // on each run.
        state = state * 1664525u + 1013904223u;
        samples[i] = static_cast<int>(state);
    }
    // The two extremes test the scaling at both ends of the range, where rounding or overflow
    // would show first.
    samples[0] = INT32_MIN;
    samples[1] = INT32_MAX;
    for (int format : formats) {
        SCOPED_TRACE(format);
        // The name ends in .wav for each container, AIFF and W64 included, so the type has to be
        // found from the content.
        const std::string path = (dir / ("sizes-" + std::to_string(format) + ".wav")).string();
        SF_INFO info{};
        info.samplerate = 48000;
        info.channels = kChannels;
        info.format = format;
        SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
        ASSERT_EQ(sf_writef_int(out, samples.data(), kFrames), kFrames);
        // Set after the audio, the comment goes after it.
        sf_set_string(out, SF_STR_COMMENT, "a chunk after the audio");
        sf_close(out);

        SF_INFO expectInfo{};
        SNDFILE* in = sf_open(path.c_str(), SFM_READ, &expectInfo);
        ASSERT_NE(in, nullptr);
        std::vector<double> expectD(samples.size());
        std::vector<float> expectF(samples.size());
        ASSERT_EQ(sf_readf_double(in, expectD.data(), kFrames), kFrames);
        // Back to the first frame, so that the floats cover the same audio as the doubles.
        sf_seek(in, 0, SEEK_SET);
        ASSERT_EQ(sf_readf_float(in, expectF.data(), kFrames), kFrames);
        sf_close(in);

        for (bool floats : {false, true}) {
            AudioFileReader reader;
            std::string error;
            ASSERT_TRUE(reader.Open(path, error)) << error;
            // Ten frames more than the file holds, filled with -9, to reveal a write past the end
            // of the audio.
            std::vector<std::vector<double>> d(kChannels, std::vector<double>(kFrames + 10, -9.0));
            std::vector<std::vector<float>> f(kChannels, std::vector<float>(kFrames + 10, -9.0f));
            double* intoD[kChannels];
            float* intoF[kChannels];
            int done = 0;
            // Starts at 1 just to enter the loop; the body then sets n, and the final empty read
            // adds 0 to done.
            for (int n = 1; n > 0; done += n) {
                for (int c = 0; c < kChannels; ++c) {
                    intoD[c] = d[static_cast<size_t>(c)].data() + done;
                    intoF[c] = f[static_cast<size_t>(c)].data() + done;
                }
                // After 25 blocks, 19425 frames are done and 575 remain, while 777 are requested.
                // The buffers have room for 585 more, so the reader may write just the frames that
                // exist, and none of the comment chunk behind them.
                n = floats ? reader.Read(intoF, 777) : reader.Read(intoD, 777);
            }
            ASSERT_EQ(done, kFrames);
            for (int i = 0; i < kFrames; ++i)
                for (int c = 0; c < kChannels; ++c) {
                    // The reference is interleaved: channel 2 of frame 5 is at 5 * 3 + 2 = 17.
                    const size_t k = static_cast<size_t>(i * kChannels + c);
                    const size_t ci = static_cast<size_t>(c);
                    const size_t ii = static_cast<size_t>(i);
                    if (floats)
                        ASSERT_EQ(f[ci][ii], expectF[k]) << "frame " << i << ", channel " << c;
                    else
                        ASSERT_EQ(d[ci][ii], expectD[k]) << "frame " << i << ", channel " << c;
                }
            // The first spare frame keeps its mark. The buffers of the sample size not in use hold
            // it in any case, so one check matters in each pass.
            EXPECT_EQ(d[0][kFrames], -9.0);
            EXPECT_EQ(f[0][kFrames], -9.0f);
        }
    }
}

} // namespace
