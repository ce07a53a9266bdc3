#pragma once

#include <cstdio>
#include <string>

// The UTF-16 form of a UTF-8 path, which every file function of the plug-in is given.
// Holds an empty string when the path is not valid UTF-8 or does not fit twice its byte
// length plus one units.
class WidePath {
public:
    explicit WidePath(const std::string& utf8);
    // Takes the text and releases its storage once converted.
    explicit WidePath(std::string&& utf8);

    const std::u16string& Get() const { return mWide; }
    bool Empty() const { return mWide.empty(); }

    // The UTF-8 form the file system is given; empty when the holder is empty.
    std::string ToUtf8() const;

    // Opens the file in a binary mode ("rb"); null for an empty path.
    FILE* Open(const char* mode) const;

private:
    void Convert(const std::string& utf8);
    std::u16string mWide;
};
