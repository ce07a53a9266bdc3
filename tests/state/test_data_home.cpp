/*
 * Gives a test its own data home and creates the files it reads, including ones that are no proper
 * text files. TempDataHome points XDG_DATA_HOME at a new folder for as long as it lives, then
 * restores the variable and deletes the folder.
 */
#include "test_data_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

TempDataHome::TempDataHome() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "nivolux-state-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path is taken from it only
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr)
        ADD_FAILURE() << "mkdtemp failed";
    mPath = pattern;
    if (const char* old = std::getenv("XDG_DATA_HOME")) {
        // Kept apart from the value, so that the destructor can tell a variable that was empty
        // from one that was not set.
        mHadValue = true;
        mOldValue = old;
    }
    setenv("XDG_DATA_HOME", mPath.c_str(), 1);
}

TempDataHome::~TempDataHome() {
    std::error_code ignored;
    // The overload with an error code does not throw on a file system error, which matters in a
    // destructor.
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

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void MakeOddFile(const std::string& path, OddFile kind, const std::string& validText,
                 size_t limitBytes) {
    switch (kind) {
    case OddFile::kFifo:
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0) << path;
        break;
    case OddFile::kLinkToDevZero:
        std::filesystem::create_symlink("/dev/zero", path);
        break;
    case OddFile::kFolder:
        std::filesystem::create_directory(path);
        break;
    case OddFile::kOversize:
        // Readers stop at the first zero byte, so only the size refuses it; the padding is
        // sparse and costs no disk space.
        WriteTextFile(path, validText);
        // One byte over the limit is the smallest size that must be refused.
        std::filesystem::resize_file(path, limitBytes + 1);
        break;
    }
}

std::string OddFileName(const ::testing::TestParamInfo<OddFile>& info) {
    switch (info.param) {
    case OddFile::kFifo:
        return "Fifo";
    case OddFile::kLinkToDevZero:
        return "LinkToDevZero";
    case OddFile::kFolder:
        return "Folder";
    case OddFile::kOversize:
        return "Oversize";
    }
    return "";
}
