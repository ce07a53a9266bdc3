/*
 * Keeps text in a std::string that grows by appending; the setters clear it first and then share
 * the append path, so null text or a null format leaves it empty.
 */
#include "framework/string8.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace iplug {

void String8::Set(const char* text, int maxLen) {
    mText.clear();
    Append(text, maxLen);
}

void String8::Append(const char* text, int maxLen) {
    if (!text)
        return;
    size_t len = std::strlen(text);
    // A negative maxLen means no limit; the cut counts bytes and may split a UTF-8 sequence.
    if (maxLen >= 0 && len > static_cast<size_t>(maxLen))
        len = static_cast<size_t>(maxLen);
    mText.append(text, len);
}

void String8::AppendFormattedV(int maxLen, const char* format, va_list args) {
    if (!format || maxLen <= 0)
        return;
    std::vector<char> buffer(static_cast<size_t>(maxLen) + 1, '\0');
    const int written = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (written < 0)
        return;
    // vsnprintf returns the uncut length, so the buffer is measured instead: "12345" with maxLen 4
    // returns 5, but "1234" is appended.
    mText.append(buffer.data(), std::strlen(buffer.data()));
}

void String8::SetFormatted(int maxLen, const char* format, ...) {
    mText.clear();
    va_list args;
    va_start(args, format);
    AppendFormattedV(maxLen, format, args);
    va_end(args);
}

void String8::AppendFormatted(int maxLen, const char* format, ...) {
    va_list args;
    va_start(args, format);
    AppendFormattedV(maxLen, format, args);
    va_end(args);
}

void String8::SetLength(int len) { mText.resize(len > 0 ? static_cast<size_t>(len) : 0u, '\0'); }

} // namespace iplug
