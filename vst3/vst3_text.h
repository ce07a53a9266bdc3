#pragma once

// Text helpers for the fixed-size fields of the VST3 structs.

#include "vst3/vst3_abi.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace iplug::vst3text {

// Copies 8-bit text into a field, cut to fit with its NUL; the rest of the field is zeroed.
void CopyChar8(char* field, std::size_t fieldSize, std::string_view text);

template <std::size_t N> void CopyChar8(char (&field)[N], std::string_view text) {
    CopyChar8(field, N, text);
}

// The text of a fixed-size 8-bit field: up to its first NUL, or the whole field without one.
template <std::size_t N> std::string_view FieldText(const char (&field)[N]) {
    std::size_t n = 0;
    while (n < N && field[n] != '\0')
        ++n;
    return std::string_view(field, n);
}

// Copies UTF-8 text into a UTF-16 field, cut to fit with its NUL (never inside a surrogate
// pair); the rest of the field is zeroed. Malformed UTF-8 gives an empty field.
void CopyUtf16(char16_t* field, std::size_t fieldSize, std::string_view utf8);

template <std::size_t N> void CopyUtf16(char16_t (&field)[N], std::string_view utf8) {
    CopyUtf16(field, N, utf8);
}

// Reads a NUL-terminated UTF-16 text of at most maxUnits code units as UTF-8; malformed
// UTF-16 gives an empty text.
std::string ReadUtf16(const char16_t* text, std::size_t maxUnits);

// The 32 upper-case hex digits of an id, as hosts store it in projects.
std::string UidText(const char* uid16);

} // namespace iplug::vst3text
