// The speech detector on real audio: synthetic speech from espeak-ng and noise and tones from
// sox, made at run time (the test is skipped when either tool is missing).

#include "engines/speech_detector.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// Makes speech, noise, a tone and silence, runs each through the speech detector and checks on
// which side of one half the share of speech frames falls. The suite setup synthesizes one speech
// WAV into a temporary directory; each case then has sox write its own raw float file there,
// except silence, which is built in memory. The samples are read back and fed to a fresh detector.
// The directory path is shared by the cases and also tells whether the tools worked: when it is
// empty, they skip.
extern char** environ;

namespace {

namespace fs = std::filesystem;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    if (path == nullptr)
        return false;
    std::string dirs(path);
    std::size_t start = 0;
    // With "/a:/b" the passes take 0 to 2 and 3 to 5, then start becomes 6 and the loop ends; the
    // clamp turns a failed find into the end of the string.
    while (start <= dirs.size()) {
        const std::size_t end = std::min(dirs.find(':', start), dirs.size());
        const fs::path candidate = fs::path(dirs.substr(start, end - start)) / tool;
        std::error_code ec;
        // An empty entry has end equal to start and is passed over. The error_code overload
        // reports an unreadable directory as no match instead of throwing.
        if (end > start && fs::is_regular_file(candidate, ec))
            return true;
        start = end + 1;
    }
    return false;
}

// Runs a tool with an argument vector (no shell) and waits for it.
bool RunTool(std::vector<std::string> args) {
    // These pointers lead into the strings of args, so args must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    // Returns an error number directly rather than through errno, and looks the tool up in PATH.
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    // A tool ended by a signal counts as failed, as does a nonzero exit code.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<float> ReadRawFloats(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<float> samples;
    float x = 0.0f;
    // A short read at the end fails the condition, so 10 bytes give two samples and the last 2
    // bytes are dropped.
    while (in.read(reinterpret_cast<char*>(&x), sizeof x))
        samples.push_back(x);
    return samples;
}

// The block comes from malloc, so it must go back through free, not delete.
struct FreeDeleter {
    void operator()(SpeechDetector* p) const { std::free(p); }
};

// Share of 100 ms frames classed as speech, after priming the detector with silence until it
// gives its first decision, as the speech-gated integrator does.
double SpeechShare(const std::vector<float>& audio, int32_t rate) {
    const int32_t frame = rate / 10;
    std::unique_ptr<SpeechDetector, FreeDeleter> d(
        static_cast<SpeechDetector*>(std::malloc(SpeechDetectorBlockSize(rate, frame))));
    SpeechDetectorInit(d.get(), rate, frame);
    const std::vector<float> zeros(static_cast<std::size_t>(frame), 0.0f);
    while (SpeechDetectorProcess(d.get(), zeros.data(), frame) == -1) {
    }
    int frames = 0;
    int speech = 0;
    // Only whole frames count: at 48000 Hz a frame is 4800 samples, and a shorter tail is left
    // out.
    for (std::size_t i = 0; i + frame <= audio.size(); i += static_cast<std::size_t>(frame)) {
        ++frames;
        speech += SpeechDetectorProcess(d.get(), audio.data() + i, frame) == 1 ? 1 : 0;
    }
    // Audio shorter than one frame gives -1, which would pass an upper bound; the test's length
    // check comes first for that reason.
    return frames > 0 ? static_cast<double>(speech) / frames : -1.0;
}

enum class Source { kSpeech, kPinkNoise, kSine, kSilence };

struct AudioCase {
    const char* name;
    Source source;
    int32_t rate;
    bool speech; // what the audio is
};

class SpeechAudioTest : public ::testing::TestWithParam<AudioCase> {
protected:
    static void SetUpTestSuite() {
        if (!OnPath("espeak-ng") || !OnPath("sox"))
            return;
        // mkdtemp replaces the six X characters in place, so the string holds the real path
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "speech_audio_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        sDir = pattern;
        const std::string text =
            "The quick brown fox jumps over the lazy dog. Dialogue loudness is measured only "
            "while people are talking, so the meter has to know when speech is present. This "
            "sentence goes on for a while to give the detector enough material to work with, "
            "several seconds of ordinary spoken English at a normal pace.";
        if (!RunTool({"espeak-ng", "-w", (sDir / "speech.wav").string(), text}))
            sDir.clear();
    }
    static void TearDownTestSuite() {
        if (!sDir.empty()) {
            std::error_code ec;
            fs::remove_all(sDir, ec);
        }
        sDir.clear();
    }

    // Gives an empty vector when sox fails, which the caller's length check turns into a test
    // failure.
    static std::vector<float> Make(const AudioCase& c) {
        const std::string rate = std::to_string(c.rate);
        const fs::path out = sDir / (std::string(c.name) + ".f32");
        // Raw 32-bit float, mono, at the case's rate; sox applies these options to the file name
        // that follows them.
        const std::vector<std::string> raw = {"-t", "f32", "-c", "1", "-r", rate, out.string()};
        std::vector<std::string> args;
        switch (c.source) {
        case Source::kSilence:
            return std::vector<float>(static_cast<std::size_t>(c.rate) * 10, 0.0f);
        case Source::kSpeech:
            args = {"sox", (sDir / "speech.wav").string()};
            args.insert(args.end(), raw.begin(), raw.end());
            break;
        case Source::kPinkNoise:
        case Source::kSine:
            // There is no input file (-n), and -R keeps the generated noise the same from run to
            // run.
            args = {"sox", "-R", "-n"};
            // The output file has to precede the synth effect on the command line.
            args.insert(args.end(), raw.begin(), raw.end());
            if (c.source == Source::kPinkNoise)
                args.insert(args.end(), {"synth", "15", "pinknoise", "vol", "0.3"});
            else
                args.insert(args.end(), {"synth", "15", "sine", "1000", "vol", "0.5"});
            break;
        }
        if (!RunTool(args))
            return {};
        return ReadRawFloats(out);
    }

    static fs::path sDir;
};

fs::path SpeechAudioTest::sDir;

// The detector is judged, not tuned: the bounds only catch a detector that has gone badly
// wrong (speech taken for noise or the other way round).
TEST_P(SpeechAudioTest, ShareOfSpeechFitsTheAudio) {
    const AudioCase& c = GetParam();
    if (sDir.empty())
        GTEST_SKIP() << "espeak-ng or sox not available";
    const std::vector<float> audio = Make(c);
    ASSERT_GT(audio.size(), static_cast<std::size_t>(c.rate) * 5) << "no audio made";
    const double share = SpeechShare(audio, c.rate);
    RecordProperty("speech_share", std::to_string(share));
    std::cout << "speech share of " << c.name << ": " << share << "\n";
    // A share of exactly one half fails either way.
    if (c.speech)
        EXPECT_GT(share, 0.5);
    else
        EXPECT_LT(share, 0.5);
}

// Each name also becomes the case's .f32 file name, so names must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Audio, SpeechAudioTest,
    ::testing::Values(AudioCase{"speech_48000", Source::kSpeech, 48000, true},
                      AudioCase{"speech_44100", Source::kSpeech, 44100, true},
                      AudioCase{"speech_32000", Source::kSpeech, 32000, true},
                      AudioCase{"pink_48000", Source::kPinkNoise, 48000, false},
                      AudioCase{"pink_44100", Source::kPinkNoise, 44100, false},
                      AudioCase{"sine_48000", Source::kSine, 48000, false},
                      AudioCase{"silence_48000", Source::kSilence, 48000, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
