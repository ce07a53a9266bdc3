#pragma once

// Test helpers for files: a private $XDG_DATA_HOME and whole-file reads and writes.

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

// A fresh folder that is $XDG_DATA_HOME while the object lives; removed afterwards.
class TempDataHome {
public:
    TempDataHome();
    ~TempDataHome();
    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
    std::string mOldValue;
    bool mHadValue = false;
};

void WriteTextFile(const std::string& path, const std::string& text);
std::string ReadTextFile(const std::string& path);

// Things at a settings or preset path that a reader must take as "no file".
enum class OddFile {
    kFifo,          // a FIFO with no writer: opening it for reading waits for one
    kLinkToDevZero, // endless zero bytes
    kFolder,
    kOversize, // a valid file padded with zero bytes to one byte over the reader's limit
};

inline constexpr OddFile kOddFiles[] = {OddFile::kFifo, OddFile::kLinkToDevZero, OddFile::kFolder,
                                        OddFile::kOversize};

// Puts the odd thing at the path; `validText` and the reader's limit make kOversize.
void MakeOddFile(const std::string& path, OddFile kind, const std::string& validText,
                 size_t limitBytes);
// The kind as a test name, for ::testing::ValuesIn(kOddFiles).
std::string OddFileName(const ::testing::TestParamInfo<OddFile>& info);
