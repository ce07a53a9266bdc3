#include "host/audio_file.h"

#include <sndfile.h>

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

// Spreads n interleaved frames of kChannels channels (`channels` where that is 0) over the
// channel buffers; a fixed count lets the compiler move whole vectors.
template <int kChannels, class Sample>
void DeinterleaveOf(const Sample* interleaved, int channels, int n, Sample* const* into) {
    const int count = kChannels > 0 ? kChannels : channels;
    for (int c = 0; c < count; ++c) {
        Sample* out = into[c];
        if (out == nullptr)
            continue;
        const Sample* in = interleaved + c;
        for (int i = 0; i < n; ++i)
            out[i] = in[static_cast<size_t>(i) * static_cast<size_t>(count)];
    }
}

template <class Sample>
void Deinterleave(const Sample* interleaved, int channels, int n, Sample* const* into) {
    if (channels == 2)
        DeinterleaveOf<2>(interleaved, channels, n, into);
    else if (channels == 6)
        DeinterleaveOf<6>(interleaved, channels, n, into);
    else
        DeinterleaveOf<0>(interleaved, channels, n, into);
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

int AudioFileReader::Read(double* const* into, int frames) {
    if (!mFile || frames <= 0)
        return 0;
    // One channel needs no spreading: it is read where it goes.
    if (mChannels == 1 && into[0] != nullptr) {
        const sf_count_t got = sf_readf_double(static_cast<SNDFILE*>(mFile), into[0], frames);
        return static_cast<int>(got > 0 ? got : 0);
    }
    mInterleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(mChannels));
    const sf_count_t got =
        sf_readf_double(static_cast<SNDFILE*>(mFile), mInterleaved.data(), frames);
    const int n = static_cast<int>(got > 0 ? got : 0);
    Deinterleave(mInterleaved.data(), mChannels, n, into);
    return n;
}

int AudioFileReader::Read(float* const* into, int frames) {
    if (!mFile || frames <= 0)
        return 0;
    if (mChannels == 1 && into[0] != nullptr) {
        const sf_count_t got = sf_readf_float(static_cast<SNDFILE*>(mFile), into[0], frames);
        return static_cast<int>(got > 0 ? got : 0);
    }
    mInterleavedFloats.resize(static_cast<size_t>(frames) * static_cast<size_t>(mChannels));
    const sf_count_t got =
        sf_readf_float(static_cast<SNDFILE*>(mFile), mInterleavedFloats.data(), frames);
    const int n = static_cast<int>(got > 0 ? got : 0);
    Deinterleave(mInterleavedFloats.data(), mChannels, n, into);
    return n;
}
