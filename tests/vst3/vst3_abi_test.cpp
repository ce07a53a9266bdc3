// Our binary-interface declarations against the ids and byte order Linux hosts use.

#include "vst3/vst3_abi.h"
#include "vst3/vst3_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace vst3;

struct IidCase {
    const Uid* iid;
    const char* text;
};

// Ids are stored in reading order on Linux, so the text of the raw bytes is the id's text.
TEST(Vst3Abi, InterfaceIdsAreStoredInLinuxByteOrder) {
    const IidCase cases[] = {
        {&FUnknown::kIid, "0000000000000000C000000000000046"},
        {&IComponent::kIid, "E831FF31F2D54301928EBBEE25697802"},
        {&IAudioProcessor::kIid, "42043F99B7DA453CA569E79D9AAEC33D"},
        {&IEditController::kIid, "DCD7BBE37742448DA874AACC979C759E"},
        {&IPluginFactory3::kIid, "4555A2ABC1234E579B12291036878931"},
        {&IRunLoop::kIid, "18C3536697764F1A9C5B83857A871389"},
    };
    for (const IidCase& c : cases)
        EXPECT_EQ(iplug::vst3text::UidText(c.iid->bytes), c.text);
    EXPECT_EQ(static_cast<unsigned char>(FUnknown::kIid.bytes[8]), 0xC0);
}

TEST(Vst3Abi, TextFieldsAreCutToFitAndZeroPadded) {
    char field[8];
    std::memset(field, 'x', sizeof(field));
    iplug::vst3text::CopyChar8(field, "abc");
    EXPECT_EQ(std::string(field), "abc");
    for (size_t i = 3; i < sizeof(field); ++i)
        EXPECT_EQ(field[i], '\0');
    iplug::vst3text::CopyChar8(field, "0123456789");
    EXPECT_EQ(std::string(field), "0123456");

    char16_t wide[4];
    // U+1D11E needs a surrogate pair; it does not fit beside "ab" and the NUL.
    iplug::vst3text::CopyUtf16(wide, "ab\xF0\x9D\x84\x9E");
    EXPECT_EQ(std::u16string(wide), u"ab");
    iplug::vst3text::CopyUtf16(wide, "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(iplug::vst3text::ReadUtf16(wide, 4), "\xC3\xA9t\xC3\xA9");
    iplug::vst3text::CopyUtf16(wide, "\xFF");
    EXPECT_EQ(wide[0], u'\0');
}

} // namespace
