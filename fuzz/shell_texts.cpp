// The text files of a language: the same bytes read as a menu-text table, a help table and a
// language list; the help lines classified by kind and the menu lines upper-cased.
#include <cstdint>
#include <string>

#include "fuzz_temp_file.h"
#include "game/level/menu_texts.h"
#include "game/shell/screens/help_screen.h"
#include "game/shell/screens/upper_case.h"
#include "game/shell/window/text_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = FuzzTempPath("fuzz_shell_texts.txt");
    if (!WriteFuzzFile(path, data, size))
        return 0;
    LoadMenuTexts(path.c_str());
    for (int line = 0; line < 100; line++)
        (void)UpperCaseStatic(MenuText(line))[0];
    LoadHelpTexts(path.c_str());
    for (int line = 0; line < g_HelpTextCount; line++) {
        int slot = 0;
        if (g_HelpTexts[line])
            ClassifyHelpLine(g_HelpTexts[line], &slot);
    }
    FreeMenuTexts();
    FreeHelpTexts();
    ParseLanguageList(std::string(reinterpret_cast<const char*>(data), size).c_str());
    ClampLanguage(g_LanguageCount);
    return 0;
}
