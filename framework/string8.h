#pragma once

// Growable 8-bit text. Formatting is always bounded: a caller names the most bytes a
// formatted piece may add, so a hostile format argument cannot grow the text without limit.

#include <cstdarg>
#include <string>

namespace iplug {

class String8 {
public:
    String8() = default;
    explicit String8(const char* text) { Set(text); }

    // Replaces the text; maxLen >= 0 keeps at most that many bytes of it.
    void Set(const char* text, int maxLen = -1);
    void Append(const char* text, int maxLen = -1);
    // printf-style; the formatted piece is cut to maxLen bytes.
    void SetFormatted(int maxLen, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AppendFormatted(int maxLen, const char* format, ...) __attribute__((format(printf, 3, 4)));
    // Cuts the text to len bytes (or pads with zero bytes up to len).
    void SetLength(int len);
    void Clear() { mText.clear(); }

    const char* Get() const { return mText.c_str(); }
    int GetLength() const { return static_cast<int>(mText.size()); }
    bool Empty() const { return mText.empty(); }
    const std::string& Str() const { return mText; }

private:
    void AppendFormattedV(int maxLen, const char* format, va_list args);
    std::string mText;
};

} // namespace iplug
