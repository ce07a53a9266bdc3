#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads an audio file (WAV, FLAC, AIFF, ... as libsndfile knows them) block by block into one
// buffer per channel, of doubles or of floats.
class AudioFileReader {
public:
    AudioFileReader() = default;
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    // Opens the file; on failure returns false and sets `error` to one readable line.
    bool Open(const std::string& path, std::string& error);

    int Channels() const { return mChannels; }
    double SampleRate() const { return mSampleRate; }
    int64_t Frames() const { return mFrames; }
    // The speaker of each channel as libsndfile names it (SF_CHANNEL_MAP_...), from the file's
    // channel mask; empty when the file has none.
    const std::vector<int>& Speakers() const { return mSpeakers; }

    // Reads up to `frames` frames into channels[c][0..], zeros after the end of the file;
    // returns the number of frames read (0 at the end of the file).
    int Read(std::vector<std::vector<double>>& channels, int frames);
    // Reads up to `frames` frames straight into buffers in the sample size they hold: channel c
    // of the file into into[c], skipped where that is nullptr. Returns the number of frames read
    // (0 at the end of the file).
    int Read(double* const* into, int frames);
    int Read(float* const* into, int frames);

private:
    static constexpr int kReadFrames = 8192;

    template <class Sample>
    int ReadInto(Sample* const* into, int frames, std::vector<Sample>& buffer, bool floats);
    template <class Sample> int ReadRawInto(Sample* const* into, int frames);
    template <class Refill, class Spread> int HandOut(int frames, Refill refill, Spread spread);

    void* mFile = nullptr; // SNDFILE*
    int mChannels = 0;
    double mSampleRate = 0.0;
    int64_t mFrames = 0;
    std::vector<int> mSpeakers;
    // Frames read from the file and not yet handed out: mBufferOffset .. mBufferedFrames of
    // one buffer, the float one when mBufferHoldsFloats.
    std::vector<double> mInterleaved;
    std::vector<float> mInterleavedFloats;
    int mBufferedFrames = 0;
    int mBufferOffset = 0;
    bool mBufferHoldsFloats = false;
    // Little-endian 16-, 24- and 32-bit PCM is read as the file holds it and converted on the
    // way out, in one pass and to the same values libsndfile gives: the bytes per sample, or 0
    // where libsndfile decodes.
    int mRawBytes = 0;
    std::vector<unsigned char> mRaw;
    int64_t mRawFramesRead = 0;
};
