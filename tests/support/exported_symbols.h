#pragma once

// The names a shared library exports, as `nm -D --defined-only` lists them.

#include <cstdio>
#include <set>
#include <string>

namespace testsupport {

// Empty when nm cannot be run or fails on the file.
inline std::set<std::string> ExportedSymbols(const std::string& library) {
    const std::string command = "nm -D --defined-only '" + library + "'";
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[512];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        char address[64], kind[8], name[400];
        if (std::sscanf(line, "%63s %7s %399s", address, kind, name) == 3)
            names.insert(name);
    }
    if (pclose(pipe) != 0)
        names.clear();
    return names;
}

} // namespace testsupport
