// Menu texts, help texts and the language list.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "game/level/menu_texts.h"
#include "game/shell/window/text_tables.h"
#include "shell_fixtures.h"

namespace {

TEST(TextTables, MenuEntriesJoinWordsKeepEmptyEntriesAndCountEnd)
{
    EnterNewFolder("menu");
    WriteTextFile("data/textes1.txt", "\"New  game\"\r\n\"\"\n\"High\nscores\" \"x\" \"END\"\n\"after\"\n");
    // Five entries come out: the joined words, the empty pair of quotes, the text broken across
    // two lines, x and END itself. The text after END is not read.
    ASSERT_EQ(LoadMenuTexts("data/textes1.txt"), 1);
    ASSERT_EQ(g_MenuTextCount, 5);
    EXPECT_STREQ(g_MenuTexts[0], "New game");
    EXPECT_STREQ(g_MenuTexts[1], "");
    EXPECT_STREQ(g_MenuTexts[2], "High scores");
    EXPECT_STREQ(g_MenuTexts[4], "END");
    EXPECT_STREQ(MenuText(5), ""); // past the table: empty, never null
    EXPECT_STREQ(MenuText(-1), "");

    // No END: filled as far as the file goes. Line 27 is copied for the editor.
    WriteTextFile("data/textes2.txt", MenuTextFile("Text", 40).substr(0, MenuTextFile("Text", 40).size() - 7));
    ASSERT_EQ(LoadMenuTexts("data/textes2.txt"), 1);
    EXPECT_EQ(g_MenuTextCount, 40);
    EXPECT_STREQ(g_EditorFilePrefix, "Text 27");

    // A missing file leaves an empty table.
    EXPECT_EQ(LoadMenuTexts("data/textes9.txt"), 0);
    EXPECT_EQ(g_MenuTextCount, 0);
    EXPECT_STREQ(MenuText(0), "");
}

TEST(TextTables, HelpLinesUpToEnd)
{
    EnterNewFolder("help");
    WriteTextFile("data/aide0.txt", "First\r\n\r\n" + std::string(700, 'w') + "\nLast\nEND\nignored\n");
    ASSERT_EQ(LoadHelpTexts("data/aide0.txt"), 1);
    // The blank line counts as an entry of its own, while END and what follows it do not: First,
    // empty, the long line, Last.
    ASSERT_EQ(g_HelpTextCount, 4);
    EXPECT_STREQ(g_HelpTexts[0], "First");
    EXPECT_STREQ(g_HelpTexts[1], "");
    // The 700 characters are cut to 511, and the rest of that line does not spill into the next
    // entry.
    EXPECT_EQ(strlen(g_HelpTexts[2]), 511u);
    EXPECT_STREQ(g_HelpTexts[3], "Last");

    WriteTextFile("data/aide1.txt", "only\n");
    ASSERT_EQ(LoadHelpTexts("data/aide1.txt"), 1);
    // Without an END line the end of the file closes the list.
    EXPECT_EQ(g_HelpTextCount, 1);
    FreeHelpTexts();
    EXPECT_EQ(g_HelpTextCount, 0);
}

TEST(TextTables, LanguageListAndClamp)
{
    EnterNewFolder("languages");
    LoadLanguageList();
    EXPECT_EQ(g_LanguageCount, 0);
    // With no languages loaded even index 1 falls back to 0, so 0 is returned although no name
    // stands behind it.
    EXPECT_EQ(ClampLanguage(1), 0);

    WriteTextFile("data/scripts/languages.txt", "2\nFrancais English\n");
    LoadLanguageList();
    ASSERT_EQ(g_LanguageCount, 2);
    EXPECT_STREQ(g_LanguageNames[1], "English");
    struct Case {
        int in, out;
    };
    // Valid indices run from 0 to count - 1. Anything outside goes to 0, not to the nearest end:
    // with two languages, 2 gives 0 and not 1.
    for (Case c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 0 }, Case { -3, 0 } })
        EXPECT_EQ(ClampLanguage(c.in), c.out) << c.in;

    // A count larger than the names given, or than the table holds.
    ParseLanguageList("5 a b");
    // The count follows the names really read: 5 announced with two given makes 2.
    EXPECT_EQ(g_LanguageCount, 2);
    ParseLanguageList("100000 x");
    EXPECT_EQ(g_LanguageCount, 1);
    ParseLanguageList(("1 " + std::string(400, 'L')).c_str());
    EXPECT_EQ(strlen(g_LanguageNames[0]), 255u);
    ParseLanguageList("-4");
    // A negative count empties the list left by the call before.
    EXPECT_EQ(g_LanguageCount, 0);
}

} // namespace
