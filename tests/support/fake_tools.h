#pragma once

// A folder of stand-in desktop programs (file dialogs, xdg-open) that record their argument
// vector, one argument per line, and print a fixed answer. The recording appears at once
// and whole, so a test may poll for it while a detached program is still running.

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

struct FakeTools {
    FakeTools() {
        char pattern[] = "/tmp/nivolux_tools_XXXXXX";
        dir = mkdtemp(pattern);
        const char* oldPath = std::getenv("PATH");
        savedPath = oldPath ? oldPath : "";
    }
    ~FakeTools() {
        setenv("PATH", savedPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    FakeTools(const FakeTools&) = delete;
    FakeTools& operator=(const FakeTools&) = delete;

    // The program prints the output (a line, unless empty) and exits with 0.
    void Add(const std::string& name, const std::string& output) {
        const std::string path = dir + "/" + name;
        const std::string record = dir + "/" + name + ".args";
        std::ofstream f(path);
        f << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record
          << ".part'\necho run >> '" << record << ".runs'\n/bin/mv '" << record << ".part' '"
          << record << "'\n";
        if (!output.empty())
            f << "printf '%s\\n' '" << output << "'\n";
        f.close();
        chmod(path.c_str(), 0755);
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

    std::string dir, savedPath;
};
