// The editor's texts file read against its keyword table: every named entry in both languages,
// including the one whose name holds another's ("TYPEBUIBUI" and "BUIBUI"), and the sub-level count.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "game/shell/editor/editor_texts.h"
#include "shell_fixtures.h"

TEST(EditorTexts, EveryEntryInBothLanguagesAndTheSubLevelCount)
{
    EnterNewFolder("editor_texts");
    std::string file = "MENU\n{\n";
    for (int i = 0; i < EDITOR_TEXT_ENTRIES; i++) {
        const std::string name = g_EditorTextNames[i];
        file += "\t" + name + "\n\t{\n\t\tLANGUE0=\"fr " + name + "\"\n\t\tLANGUE1=\"en " + name + "\"\n\t}\n";
    }
    file += "}\nEDITEUR\n{\n\tNBRESUBNIVEAUX=3\n}\n";
    WriteTextFile("editeur.txt", file);
    ASSERT_TRUE(ReadDefinitionFile(g_EditorTextKeywords, "editeur.txt"));
    for (int i = 0; i < EDITOR_TEXT_ENTRIES; i++) {
        const std::string name = g_EditorTextNames[i];
        ASSERT_NE(g_EditorTexts[i][0], nullptr) << name;
        ASSERT_NE(g_EditorTexts[i][1], nullptr) << name;
        EXPECT_EQ(std::string(g_EditorTexts[i][0]), "fr " + name);
        EXPECT_EQ(std::string(g_EditorTexts[i][1]), "en " + name);
    }
    EXPECT_EQ(g_EditorSubLevelCount, 3);
    ReleaseEditorTexts();
    EXPECT_EQ(g_EditorTexts[0][0], nullptr);
}
