#pragma once

// A folder of stand-in desktop programs (file dialogs, xdg-open) that record their argument
// vector, one argument per line, and print a fixed answer, at once or after a while. The
// recording appears at once and whole, so a test may poll for it while a detached program is
// still running.

#include "support/temp_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

struct FakeTools {
    FakeTools() {
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath ? oldPath : "";
    }
    ~FakeTools() { setenv("PATH", savedPath.c_str(), 1); }
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // The program prints the output (a line, unless empty) and exits with exitCode. With a
    // delay it first waits that long in a program of its own (sleep), as a dialog open on the
    // screen does; the pids of both are recorded (Pid).
    void Add(const std::string& name, const std::string& output, double delaySec = 0.0,
             int exitCode = 0) {
        const std::string path = dir + "/" + name;
        const std::string record = dir + "/" + name + ".args";
        std::ofstream f(path);
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
          << ".part'\necho run >> '" << record << ".runs'\n/bin/mv '" << record << ".part' '"
          << record << "'\n";
        if (delaySec > 0.0)
            f << "/bin/sleep " << delaySec << " &\necho $! > '" << dir << "/" << name
              << ".sleep.pid'\necho $$ > '" << dir << "/" << name << ".pid'\nwait\n";
        if (!output.empty())
            f << "printf '%s\\n' '" << output << "'\n";
        f << "exit " << exitCode << "\n";
        f.close();
        chmod(path.c_str(), 0755);
    }
    // The pid of a delayed program ("NAME") or of its sleep ("NAME.sleep"), waiting up to
    // waitMs for it to start; 0 when it never did.
    int Pid(const std::string& name, int waitMs = 10000) const {
        for (int waited = 0; waited <= waitMs; waited += 20) {
            std::ifstream f(dir + "/" + name + ".pid");
            int pid = 0;
            if (f >> pid && pid > 0)
                return pid;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return 0;
    }
    // PATH holds only the stand-ins.
    void UseOnly() { setenv("PATH", dir.c_str(), 1); }
    // The stand-ins come first, then the programs of the old PATH.
    void UseFirst() { setenv("PATH", (dir + ":" + savedPath).c_str(), 1); }

    // The arguments of the last run, waiting up to waitMs for a detached program.
    std::string Args(const std::string& name, int waitMs = 0) const {
        const std::string path = dir + "/" + name + ".args";
        for (int waited = 0; waited <= waitMs; waited += 20) {
            std::ifstream f(path);
            if (f) {
                std::stringstream s;
                s << f.rdbuf();
                return s.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }
    // How often the program ran.
    int Runs(const std::string& name) const {
        std::ifstream f(dir + "/" + name + ".args.runs");
        int runs = 0;
        for (std::string line; std::getline(f, line);)
            ++runs;
        return runs;
    }

    TempFolder folder{"nivolux_tools"}; // removed with the programs and their recordings
    std::string dir = folder.Path().string();
    std::string savedPath;
};

// The state letter of a process in /proc ('R', 'S', 'Z' for one that ended and waits to be
// reaped, ...), 0 when there is no such process.
inline char ProcessState(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (pid <= 0 || !std::getline(f, line))
        return 0;
    // The name in parentheses may hold blanks; the state follows the last ")".
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}
