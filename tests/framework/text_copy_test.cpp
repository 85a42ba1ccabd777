// copyTextCut: texts cut to a host's buffer at a character boundary, always terminated.
#include "framework/core/TextCopy.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace iplug;

TEST(TextCopy, CutToTheBufferAtACharacterBoundary) {
    struct Case {
        const char* text;
        int size;
        const char* expected;
    };
    const Case cases[] = {{"compression amnt", 8, "compres"},
                          {"post \xCE\x94", 8, "post \xCE\x94"},
                          {"post \xCE\x94", 7, "post "}, // the cut would split the Greek letter
                          {"\xE2\x82\xAC", 3, ""},
                          {"", 8, ""},
                          {nullptr, 8, ""},
                          {"abc", 1, ""}};
    for (const Case& c : cases) {
        char buf[16];
        std::memset(buf, 'x', sizeof buf);
        copyTextCut(buf, c.text, c.size);
        EXPECT_STREQ(buf, c.expected);
        for (int k = c.size; k < 16; ++k) EXPECT_EQ(buf[k], 'x');
    }
    copyTextCut(nullptr, "abc", 8);
    char untouched = 'x';
    copyTextCut(&untouched, "abc", 0);
    EXPECT_EQ(untouched, 'x');
}
