#include "vst3/vst3_text.h"

#include "framework/os.h"

#include <algorithm>
#include <cstring>

namespace iplug::vst3text {

void CopyChar8(char* field, std::size_t fieldSize, std::string_view text) {
    if (fieldSize == 0)
        return;
    std::memset(field, 0, fieldSize);
    std::memcpy(field, text.data(), std::min(text.size(), fieldSize - 1));
}

void CopyUtf16(char16_t* field, std::size_t fieldSize, std::string_view utf8) {
    if (fieldSize == 0)
        return;
    std::fill(field, field + fieldSize, u'\0');
    const std::optional<std::u16string> wide = os::Utf8ToUtf16(utf8);
    if (!wide)
        return;
    std::size_t n = std::min(wide->size(), fieldSize - 1);
    // Cutting between the two halves of a surrogate pair would leave an unpaired half.
    if (n > 0 && n < wide->size() && (*wide)[n - 1] >= 0xD800 && (*wide)[n - 1] <= 0xDBFF)
        --n;
    std::copy(wide->begin(), wide->begin() + static_cast<std::ptrdiff_t>(n), field);
}

std::string ReadUtf16(const char16_t* text, std::size_t maxUnits) {
    if (text == nullptr)
        return {};
    std::size_t n = 0;
    while (n < maxUnits && text[n] != u'\0')
        ++n;
    return os::Utf16ToUtf8(std::u16string_view(text, n)).value_or(std::string());
}

std::string UidText(const char* uid16) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (int i = 0; i < 16; ++i) {
        const auto byte = static_cast<unsigned char>(uid16[i]);
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

} // namespace iplug::vst3text
