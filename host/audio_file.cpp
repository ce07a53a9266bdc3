#include "host/audio_file.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cstring>

AudioFileReader::~AudioFileReader() {
    if (mFile)
        sf_close(static_cast<SNDFILE*>(mFile));
}

namespace {

// The bytes per sample of a file whose samples can be read as they stand: 16-, 24- or 32-bit
// PCM in a little-endian container; 0 for every other file.
int RawSampleBytes(int format) {
    const int major = format & SF_FORMAT_TYPEMASK;
    const int endian = format & SF_FORMAT_ENDMASK;
    const bool little = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX ||
                        major == SF_FORMAT_W64 || major == SF_FORMAT_RF64;
    if (!little || (endian != SF_ENDIAN_FILE && endian != SF_ENDIAN_LITTLE))
        return 0;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_16:
        return 2;
    case SF_FORMAT_PCM_24:
        return 3;
    case SF_FORMAT_PCM_32:
        return 4;
    default:
        return 0;
    }
}

} // namespace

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
    mRawBytes = RawSampleBytes(info.format);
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

// One little-endian sample of kBytes bytes as libsndfile's integer reads give it, scaled to
// full scale as its double and float reads scale it: the sample's bits at the top of an int,
// times 2^-31 (2^-15 for 16 bits). A 24-bit sample is loaded with the byte after it (the raw
// buffer holds one byte more than its frames), which the shift drops.
template <int kBytes, class To> To RawSample(const unsigned char* b) {
    static_assert(std::endian::native == std::endian::little);
    if constexpr (kBytes == 2) {
        int16_t v;
        std::memcpy(&v, b, sizeof v);
        return static_cast<To>(v) * (To(1) / To(32768));
    } else {
        uint32_t bits;
        std::memcpy(&bits, b, sizeof bits);
        if constexpr (kBytes == 3)
            bits <<= 8;
        return static_cast<To>(static_cast<int32_t>(bits)) * (To(1) / To(2147483648.0));
    }
}

// Spreads n frames of kChannels channels (`channels` where that is 0) of raw samples over the
// channel buffers from their frame `at` on.
template <int kChannels, int kBytes, class To>
void SpreadRawOf(const unsigned char* raw, int channels, int n, To* const* into, int at) {
    const int count = kChannels > 0 ? kChannels : channels;
    const size_t stride = static_cast<size_t>(count) * kBytes;
    for (int c = 0; c < count; ++c) {
        if (into[c] == nullptr)
            continue;
        To* out = into[c] + at;
        const unsigned char* in = raw + static_cast<size_t>(c) * kBytes;
        for (int i = 0; i < n; ++i)
            out[i] = RawSample<kBytes, To>(in + static_cast<size_t>(i) * stride);
    }
}

template <int kBytes, class To>
void SpreadRawBytes(const unsigned char* raw, int channels, int n, To* const* into, int at) {
    if (channels == 1)
        SpreadRawOf<1, kBytes>(raw, channels, n, into, at);
    else if (channels == 2)
        SpreadRawOf<2, kBytes>(raw, channels, n, into, at);
    else if (channels == 6)
        SpreadRawOf<6, kBytes>(raw, channels, n, into, at);
    else
        SpreadRawOf<0, kBytes>(raw, channels, n, into, at);
}

template <class To>
void SpreadRaw(const unsigned char* raw, int bytes, int channels, int n, To* const* into, int at) {
    if (bytes == 2)
        SpreadRawBytes<2>(raw, channels, n, into, at);
    else if (bytes == 3)
        SpreadRawBytes<3>(raw, channels, n, into, at);
    else
        SpreadRawBytes<4>(raw, channels, n, into, at);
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

// Hands out up to `frames` frames of the piece in hand, reading the next piece with `refill`
// (which returns its frames, 0 at the end of the file) whenever the piece runs out;
// spread(offset, n, at) moves n frames of the piece from its frame `offset` into the channel
// buffers from their frame `at`.
template <class Refill, class Spread>
int AudioFileReader::HandOut(int frames, Refill refill, Spread spread) {
    int done = 0;
    while (done < frames) {
        if (mBufferedFrames == mBufferOffset) {
            mBufferedFrames = refill();
            mBufferOffset = 0;
            if (mBufferedFrames == 0)
                break;
        }
        const int n = std::min(frames - done, mBufferedFrames - mBufferOffset);
        spread(mBufferOffset, n, done);
        mBufferOffset += n;
        done += n;
    }
    return done;
}

// The file is read a large piece at a time, so a caller's small blocks do not each cost a read
// of the file; the pieces come in the sample size asked for.
template <class Sample>
int AudioFileReader::ReadInto(Sample* const* into, int frames, std::vector<Sample>& buffer,
                              bool floats) {
    if (!mFile || frames <= 0)
        return 0;
    if (mRawBytes > 0)
        return ReadRawInto(into, frames);
    const auto refill = [&] {
        buffer.resize(static_cast<size_t>(kReadFrames) * static_cast<size_t>(mChannels));
        const sf_count_t got = ReadFrames(static_cast<SNDFILE*>(mFile), buffer.data(), kReadFrames);
        mBufferHoldsFloats = floats;
        return static_cast<int>(got > 0 ? got : 0);
    };
    // The other size's frames still in hand are converted as they go out.
    const auto spread = [&](int offset, int n, int at) {
        if (mBufferHoldsFloats)
            Deinterleave(mInterleavedFloats.data(), mChannels, offset, n, into, at);
        else
            Deinterleave(mInterleaved.data(), mChannels, offset, n, into, at);
    };
    return HandOut(frames, refill, spread);
}

// The raw piece's frames are converted to the size asked for as they go out; a read never asks
// for more than the file's frames, so nothing past its audio is taken for samples.
template <class Sample> int AudioFileReader::ReadRawInto(Sample* const* into, int frames) {
    const size_t frameBytes = static_cast<size_t>(mChannels) * static_cast<size_t>(mRawBytes);
    const auto refill = [&] {
        const int64_t left = std::max<int64_t>(mFrames - mRawFramesRead, 0);
        const int piece = static_cast<int>(std::min<int64_t>(kReadFrames, left));
        mRaw.resize(static_cast<size_t>(kReadFrames) * frameBytes + 1);
        const sf_count_t got =
            piece > 0
                ? sf_read_raw(static_cast<SNDFILE*>(mFile), mRaw.data(),
                              static_cast<sf_count_t>(piece) * static_cast<sf_count_t>(frameBytes))
                : 0;
        const int pieceFrames =
            static_cast<int>(got > 0 ? got / static_cast<sf_count_t>(frameBytes) : 0);
        mRawFramesRead += pieceFrames;
        return pieceFrames;
    };
    const auto spread = [&](int offset, int n, int at) {
        SpreadRaw(mRaw.data() + static_cast<size_t>(offset) * frameBytes, mRawBytes, mChannels, n,
                  into, at);
    };
    return HandOut(frames, refill, spread);
}

int AudioFileReader::Read(double* const* into, int frames) {
    return ReadInto(into, frames, mInterleaved, false);
}

int AudioFileReader::Read(float* const* into, int frames) {
    return ReadInto(into, frames, mInterleavedFloats, true);
}
