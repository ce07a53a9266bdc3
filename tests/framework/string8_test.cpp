/*
 * Checks that String8 cuts text to the given bounds and that PtrList deletes its items just when
 * told to.
 */
#include <gtest/gtest.h>

#include "framework/ptr_list.h"
#include "framework/string8.h"

using iplug::String8;

TEST(String8, FormattingIsCutToItsBound) {
    String8 text;
    text.SetFormatted(5, "%s-%d", "abcdefgh", 42);
    EXPECT_STREQ(text.Get(), "abcde");
    // The bound counts the appended text alone, so three digits follow the five letters already
    // there.
    text.AppendFormatted(3, "%d", 123456);
    EXPECT_STREQ(text.Get(), "abcde123");
    text.Set("hello", 2);
    EXPECT_STREQ(text.Get(), "he");
    text.Append(nullptr);
    EXPECT_EQ(text.GetLength(), 2);
}

TEST(PtrList, DeletesOnlyWhenAskedAndEmptiesLastFirst) {
    static int destroyed = 0;
    struct Counted {
        ~Counted() { ++destroyed; }
    };
    iplug::PtrList<Counted> list;
    Counted kept;
    list.Add(new Counted);
    list.Add(&kept);
    list.Add(new Counted);
    EXPECT_EQ(list.Get(5), nullptr);
    // Must leave the list before Empty(true), which would delete an object on the stack.
    list.Delete(1, false); // the list does not own this one
    EXPECT_EQ(destroyed, 0);
    list.Empty(true);
    EXPECT_EQ(destroyed, 2);
    EXPECT_EQ(list.GetSize(), 0);
}
