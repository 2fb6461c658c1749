// The UTF-8 byte-order mark before a text: left out whole, never in part.
#include "platform/utf8_bom.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

TEST(Utf8Bom, OnlyTheWholeMarkAtTheStartIsLeftOut)
{
    const struct {
        std::string text;
        size_t mark;
    } cases[] = {
        { "\xEF\xBB\xBF" "abc", 3 },
        { "\xEF\xBB\xBF", 3 },
        { "\xEF\xBB\xBF\xEF\xBB\xBF", 3 }, // only one mark
        { "\xEF\xBB", 0 },
        { "\xEF\xBB" "c", 0 },
        { "\xEF", 0 },
        { "a\xEF\xBB\xBF", 0 },
        { "\xBB\xBF\xEF", 0 },
        { "", 0 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8BomLength(c.text.data(), c.text.size()), c.mark) << c.text;
        // The same from a file: what is read after the skip is the text past the mark.
        FILE* file = tmpfile();
        ASSERT_NE(file, nullptr);
        fwrite(c.text.data(), 1, c.text.size(), file);
        rewind(file);
        SkipUtf8Bom(file);
        std::string rest;
        for (int ch; (ch = fgetc(file)) != EOF;)
            rest += (char)ch;
        fclose(file);
        EXPECT_EQ(rest, c.text.substr(c.mark)) << c.text;
    }
    EXPECT_EQ(Utf8BomLength(nullptr, 0), 0u);
    EXPECT_EQ(Utf8BomLength("\xEF\xBB\xBF", 2), 0u); // the mark cut by the size
}

} // namespace
