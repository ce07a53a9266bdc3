// The peer of the whole-process speed table: reads an audio file with libsndfile and measures
// integrated loudness, loudness range and true peak with libebur128, as a command-line loudness
// tool built on it would. Prints one line: {"I": LUFS, "LRA": LU, "TP": dBTP}.
#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ebur128_measure FILE\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "cannot read '%s': %s\n", argv[1], sf_strerror(nullptr));
        return 2;
    }
    const int mode = EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_TRUE_PEAK;
    ebur128_state* state = ebur128_init(static_cast<unsigned>(info.channels),
                                        static_cast<unsigned long>(info.samplerate), mode);
    if (!state) {
        std::fprintf(stderr, "libebur128 refused %d channels at %d Hz\n", info.channels,
                     info.samplerate);
        sf_close(file);
        return 2;
    }
    constexpr sf_count_t kFrames = 4096;
    std::vector<double> buffer(static_cast<size_t>(kFrames * info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_double(file, buffer.data(), kFrames);
        if (got <= 0)
            break;
        ebur128_add_frames_double(state, buffer.data(), static_cast<size_t>(got));
    }
    sf_close(file);

    double integrated = 0.0;
    double range = 0.0;
    double peak = 0.0;
    ebur128_loudness_global(state, &integrated);
    ebur128_loudness_range(state, &range);
    for (int c = 0; c < info.channels; ++c) {
        double p = 0.0;
        ebur128_true_peak(state, static_cast<unsigned>(c), &p);
        peak = std::max(peak, p);
    }
    ebur128_destroy(&state);
    std::printf("{\"I\": %.2f, \"LRA\": %.2f, \"TP\": %.2f}\n", integrated, range,
                peak > 0.0 ? 20.0 * std::log10(peak) : -144.0);
    return 0;
}
