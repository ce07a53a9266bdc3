#pragma once

// Cutting UTF-8 text to fit fixed-size 8-bit fields.

#include <cstddef>
#include <cstring>
#include <string_view>

namespace iplug {

// The length of the longest start of the text that has at most maxBytes bytes and does not
// end inside a UTF-8 sequence that the cut would split.
inline std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return text.size();
    std::size_t n = maxBytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// Copies text into a field of fieldSize bytes: cut as Utf8CutLength does to leave room for
// the NUL, which is always written. Nothing past the NUL is touched.
inline void CopyUtf8Cut(char* field, std::size_t fieldSize, std::string_view text) {
    if (field == nullptr || fieldSize == 0)
        return;
    const std::size_t n = Utf8CutLength(text, fieldSize - 1);
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

} // namespace iplug
