#include "wide_path.h"

#include "framework/os.h"

WidePath::WidePath(const std::string& utf8) { Convert(utf8); }

WidePath::WidePath(std::string&& utf8) {
    Convert(utf8);
    std::string().swap(utf8);
}

void WidePath::Convert(const std::string& utf8) {
    auto wide = iplug::os::Utf8ToUtf16(utf8);
    // Room for twice the byte length plus one units always suffices for well-formed text.
    if (wide && wide->size() + 1 <= 2 * utf8.size() + 1)
        mWide = std::move(*wide);
}

std::string WidePath::ToUtf8() const {
    return iplug::os::Utf16ToUtf8(mWide).value_or(std::string());
}

FILE* WidePath::Open(const char* mode) const {
    const std::string utf8 = ToUtf8();
    return utf8.empty() ? nullptr : std::fopen(utf8.c_str(), mode);
}
