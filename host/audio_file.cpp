#include "host/audio_file.h"

#include <sndfile.h>

#include <algorithm>

AudioFileReader::~AudioFileReader() {
    if (mFile)
        sf_close(static_cast<SNDFILE*>(mFile));
}

bool AudioFileReader::Open(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        error = "cannot read audio file '" + path + "': " + sf_strerror(nullptr);
        return false;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(file);
        error = "cannot read audio file '" + path + "': no audio in it";
        return false;
    }
    mFile = file;
    mChannels = info.channels;
    mSampleRate = info.samplerate;
    mFrames = info.frames;
    mSpeakers.assign(static_cast<size_t>(info.channels), SF_CHANNEL_MAP_INVALID);
    if (sf_command(file, SFC_GET_CHANNEL_MAP_INFO, mSpeakers.data(),
                   static_cast<int>(mSpeakers.size() * sizeof(int))) != SF_TRUE)
        mSpeakers.clear();
    return true;
}

namespace {

// Spreads n interleaved frames of kChannels channels (`channels` where that is 0), from frame
// `first` on, over the channel buffers from their frame `at` on; a fixed count lets the compiler
// move whole vectors.
template <int kChannels, class From, class To>
void DeinterleaveOf(const From* interleaved, int channels, int first, int n, To* const* into,
                    int at) {
    const int count = kChannels > 0 ? kChannels : channels;
    for (int c = 0; c < count; ++c) {
        if (into[c] == nullptr)
            continue;
        To* out = into[c] + at;
        const From* in = interleaved + static_cast<size_t>(first) * static_cast<size_t>(count) + c;
        for (int i = 0; i < n; ++i)
            out[i] = static_cast<To>(in[static_cast<size_t>(i) * static_cast<size_t>(count)]);
    }
}

template <class From, class To>
void Deinterleave(const From* interleaved, int channels, int first, int n, To* const* into,
                  int at) {
    if (channels == 1)
        DeinterleaveOf<1>(interleaved, channels, first, n, into, at);
    else if (channels == 2)
        DeinterleaveOf<2>(interleaved, channels, first, n, into, at);
    else if (channels == 6)
        DeinterleaveOf<6>(interleaved, channels, first, n, into, at);
    else
        DeinterleaveOf<0>(interleaved, channels, first, n, into, at);
}

sf_count_t ReadFrames(SNDFILE* file, double* to, sf_count_t frames) {
    return sf_readf_double(file, to, frames);
}
sf_count_t ReadFrames(SNDFILE* file, float* to, sf_count_t frames) {
    return sf_readf_float(file, to, frames);
}

} // namespace

int AudioFileReader::Read(std::vector<std::vector<double>>& channels, int frames) {
    if (!mFile || frames <= 0)
        return 0;
    channels.resize(static_cast<size_t>(mChannels));
    std::vector<double*> into;
    for (auto& channel : channels) {
        channel.assign(static_cast<size_t>(frames), 0.0);
        into.push_back(channel.data());
    }
    return Read(into.data(), frames);
}

// The file is read a large piece at a time, so a caller's small blocks do not each cost a read
// of the file; the pieces come in the sample size asked for.
template <class Sample>
int AudioFileReader::ReadInto(Sample* const* into, int frames, std::vector<Sample>& buffer,
                              bool floats) {
    if (!mFile || frames <= 0)
        return 0;
    int done = 0;
    while (done < frames) {
        if (mBufferedFrames == mBufferOffset) {
            buffer.resize(static_cast<size_t>(kReadFrames) * static_cast<size_t>(mChannels));
            const sf_count_t got =
                ReadFrames(static_cast<SNDFILE*>(mFile), buffer.data(), kReadFrames);
            mBufferedFrames = static_cast<int>(got > 0 ? got : 0);
            mBufferOffset = 0;
            mBufferHoldsFloats = floats;
            if (mBufferedFrames == 0)
                break;
        }
        // The other size's frames still in hand are converted as they go out.
        const int n = std::min(frames - done, mBufferedFrames - mBufferOffset);
        if (mBufferHoldsFloats)
            Deinterleave(mInterleavedFloats.data(), mChannels, mBufferOffset, n, into, done);
        else
            Deinterleave(mInterleaved.data(), mChannels, mBufferOffset, n, into, done);
        mBufferOffset += n;
        done += n;
    }
    return done;
}

int AudioFileReader::Read(double* const* into, int frames) {
    return ReadInto(into, frames, mInterleaved, false);
}

int AudioFileReader::Read(float* const* into, int frames) {
    return ReadInto(into, frames, mInterleavedFloats, true);
}
