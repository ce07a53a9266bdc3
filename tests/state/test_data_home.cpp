#include "test_data_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

TempDataHome::TempDataHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nivolux-state-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    mPath = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        mHadValue = true;
        mOldValue = old;
    }
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
}

TempDataHome::~TempDataHome() {
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
    if (mHadValue)
        setenv("XDG_DATA_HOME", mOldValue.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

void WriteTextFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}
