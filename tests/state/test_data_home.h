#pragma once

// Test helpers for files: a private $XDG_DATA_HOME and whole-file reads and writes.

#include <string>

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
