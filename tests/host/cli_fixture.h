#pragma once

// The fixture of the end-to-end tests of nivolux: a private folder, generated audio files and
// runs of the built program.

#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// The lines of a text: its line feeds.
inline int Lines(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CliTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(mDir / "data"); }

    std::string Path(const std::string& name) const { return (mDir / name).string(); }

    // Runs nivolux with the arguments (each single-quoted for the shell) in a private data
    // folder, so no user settings or default preset take part; in `folder` when one is given.
    RunResult Run(const std::vector<std::string>& args, const std::string& folder = "") const {
        return RunShell(folder.empty() ? "" : "cd '" + folder + "' && ", args, "");
    }

    // Runs nivolux as Run does, after the shell commands `before` (ending with "; " or
    // " && ") and with the shell redirections `redirect` (its standard error always goes to
    // the test's file).
    RunResult RunShell(const std::string& before, const std::vector<std::string>& args,
                       const std::string& redirect) const {
        std::string cmd = before;
        cmd += "XDG_DATA_HOME='" + (mDir / "data").string() + "' '" NIVOLUX_EXE "'";
        for (const auto& a : args)
            cmd += " '" + a + "'";
        cmd += " " + redirect + " 2>'" + Path("stderr.txt") + "'";
        RunResult r;
        FILE* p = popen(cmd.c_str(), "r");
        if (!p)
            return r;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            r.out.append(buf, n);
        const int status = pclose(p);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream e(Path("stderr.txt"));
        r.err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
        return r;
    }

    // Writes a 24-bit WAV whose channel c, sample i is gen(c, i).
    std::string WriteWav(const std::string& name, int channels, double rate, double seconds,
                         const std::function<double(int, long)>& gen) const {
        SF_INFO info{};
        info.samplerate = static_cast<int>(rate);
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
        const std::string path = Path(name);
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        EXPECT_NE(f, nullptr);
        const long frames = static_cast<long>(seconds * rate);
        std::vector<double> frame(static_cast<size_t>(channels));
        for (long i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c)
                frame[static_cast<size_t>(c)] = gen(c, i);
            sf_writef_double(f, frame.data(), 1);
        }
        sf_close(f);
        return path;
    }

    // A 1 kHz sine at 48 kHz on the active channels (all when none are named).
    static std::function<double(int, long)> SineOn(double peakDbfs, std::vector<int> active) {
        const double amp = std::pow(10.0, peakDbfs / 20.0);
        return [amp, active](int c, long i) {
            const bool on =
                active.empty() || std::find(active.begin(), active.end(), c) != active.end();
            return on ? amp * std::sin(2 * M_PI * 1000.0 * static_cast<double>(i) / 48000.0) : 0.0;
        };
    }

    std::string Sine(const std::string& name, int channels, double peakDbfs, double seconds,
                     const std::vector<int>& active = {}) const {
        return WriteWav(name, channels, 48000, seconds, SineOn(peakDbfs, active));
    }

    // Writes a 16-bit 48 kHz WAV with a channel mask (WAVE_FORMAT_EXTENSIBLE), channel c,
    // sample i being gen(c, i).
    std::string WriteMaskedWav(const std::string& name, int channels, uint32_t mask, double seconds,
                               const std::function<double(int, long)>& gen) const {
        const auto frames = static_cast<uint32_t>(seconds * 48000);
        std::string data;
        for (uint32_t i = 0; i < frames; ++i)
            for (int c = 0; c < channels; ++c) {
                const auto v =
                    static_cast<int16_t>(std::lround(gen(c, static_cast<long>(i)) * 32767));
                data += static_cast<char>(v & 0xFF);
                data += static_cast<char>((v >> 8) & 0xFF);
            }
        std::string out;
        const auto put = [&out](uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b)
                out += static_cast<char>((v >> (8 * b)) & 0xFF);
        };
        const auto block = static_cast<uint32_t>(channels * 2);
        out += "RIFF";
        put(static_cast<uint32_t>(4 + 8 + 40 + 8 + data.size()), 4);
        out += "WAVEfmt ";
        put(40, 4);
        put(0xFFFE, 2);
        put(static_cast<uint32_t>(channels), 2);
        put(48000, 4);
        put(48000 * block, 4);
        put(block, 2);
        put(16, 2);
        put(22, 2);
        put(16, 2);
        put(mask, 4);
        out += std::string("\x01\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 16);
        out += "data";
        put(static_cast<uint32_t>(data.size()), 4);
        std::ofstream(Path(name), std::ios::binary) << out << data;
        return Path(name);
    }

    // Starts nivolux with the arguments in the private data folder, its standard output on the
    // descriptor `out` and its standard error in the test's file, and returns at once. With
    // `ignorePipeSignal` it starts with SIGPIPE ignored, as some callers start programs.
    pid_t Start(const std::vector<std::string>& args, int out, bool ignorePipeSignal = false) {
        const std::string err = Path("stderr.txt");
        const std::string data = "XDG_DATA_HOME=" + (mDir / "data").string();
        std::vector<char*> argv{const_cast<char*>(NIVOLUX_EXE)};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> env;
        for (char** e = environ; *e != nullptr; ++e)
            if (std::strncmp(*e, "XDG_DATA_HOME=", 14) != 0)
                env.push_back(*e);
        env.push_back(const_cast<char*>(data.c_str()));
        env.push_back(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(out, STDOUT_FILENO);
            dup2(errFd, STDERR_FILENO);
            signal(SIGPIPE, ignorePipeSignal ? SIG_IGN : SIG_DFL);
            execve(NIVOLUX_EXE, argv.data(), env.data());
            _exit(127);
        }
        EXPECT_GT(pid, 0);
        return pid;
    }
    // The wait status of a program that Start started.
    static int WaitStatus(pid_t pid) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    }
    std::string Err() const { return ReadFileText(Path("stderr.txt")); }
    // The names in the test's folder that hold ".tmp-": what a write left behind.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(mDir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                names.push_back(e.path().string());
        return names;
    }

    TempFolder mFolder{"nivolux-cli"}; // removed with everything in it, also when a test fails
    fs::path mDir = mFolder.Path();
};

// The value of one output in nivolux's JSON, or NaN when it is missing.
inline double JsonValue(const std::string& json, const std::string& key) {
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted);
    if (at == std::string::npos)
        return NAN;
    const char* start = json.c_str() + at + quoted.size();
    char* end = nullptr;
    const double v = std::strtod(start, &end);
    return end == start ? NAN : v;
}

// The "layout" text of nivolux's JSON, or empty when it is missing.
inline std::string JsonLayout(const std::string& json) {
    const std::string key = "\"layout\": \"";
    const size_t at = json.find(key);
    if (at == std::string::npos)
        return {};
    return json.substr(at + key.size(), json.find('"', at + key.size()) - at - key.size());
}
