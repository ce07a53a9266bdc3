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

int AudioFileReader::Read(std::vector<std::vector<double>>& channels, int frames) {
    if (!mFile || frames <= 0)
        return 0;
    mInterleaved.resize(static_cast<size_t>(frames) * static_cast<size_t>(mChannels));
    const sf_count_t got =
        sf_readf_double(static_cast<SNDFILE*>(mFile), mInterleaved.data(), frames);
    const int n = static_cast<int>(got > 0 ? got : 0);
    channels.resize(static_cast<size_t>(mChannels));
    for (int c = 0; c < mChannels; ++c) {
        auto& out = channels[static_cast<size_t>(c)];
        out.resize(static_cast<size_t>(frames));
        for (int i = 0; i < n; ++i)
            out[static_cast<size_t>(i)] = mInterleaved[static_cast<size_t>(i * mChannels + c)];
        for (int i = n; i < frames; ++i)
            out[static_cast<size_t>(i)] = 0.0;
    }
    return n;
}
