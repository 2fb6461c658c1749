/*
 * Loads a language's menu and help texts and the list of languages into global tables. Menu and
 * help entries are separate heap blocks owned by their table: a load frees the old ones, fills the
 * slots from 0 and sets the count last, so a pointer kept from a table is dead after the next
 * load. Language names are copied into fixed slots instead, and ClampLanguage tests against their
 * count, so the list has to be loaded first.
 */
#include "game/shell/window/text_tables.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"
#include "game/level/menu_texts.h"
#include "platform/file_paths.h"
#include "platform/utf8_bom.h"

// The list of the languages the text tables come in.
static const char* const LANGUAGE_LIST_PATH = "data/scripts/languages.txt";

char* g_HelpTexts[HELP_TEXT_CAPACITY];
int g_HelpTextCount = 0;
int g_LanguageCount = 0;
char g_LanguageNames[LANGUAGE_CAPACITY][LANGUAGE_NAME_SIZE];
char g_EditorFilePrefix[512];

void FreeMenuTexts()
{
    // The whole capacity is walked, not just the count: unused slots hold null, which free
    // ignores.
    for (int i = 0; i < MENU_TEXT_CAPACITY; i++) {
        free(g_MenuTexts[i]);
        g_MenuTexts[i] = nullptr;
    }
    g_MenuTextCount = 0;
}

void FreeHelpTexts()
{
    for (int i = 0; i < HELP_TEXT_CAPACITY; i++) {
        free(g_HelpTexts[i]);
        g_HelpTexts[i] = nullptr;
    }
    g_HelpTextCount = 0;
}

// True when the stream holds another word (the position is kept).
static bool HasAnotherWord(Tools* stream)
{
    stream->SavePosition();
    char word[512];
    word[0] = 0;
    const bool more = stream->ReadWord(word) != 0 && word[0] != 0;
    stream->RestorePosition();
    return more;
}

int LoadMenuTexts(const char* path)
{
    FreeMenuTexts();
    Tools stream;
    if (!stream.FileOpen(path)) {
        g_EditorFilePrefix[0] = 0;
        return 0;
    }
    int count = 0;
    bool ended = false;
    while (count < MENU_TEXT_CAPACITY && HasAnotherWord(&stream)) {
        char* text = stream.ReadQuotedString();
        if (!text)
            break;
        g_MenuTexts[count++] = text;
        // The closing entry is already stored and counted here, while LoadHelpTexts drops its END
        // line. The entries "Play", "Quit", "END" give a count of 3.
        if (strcmp(text, "END") == 0) {
            ended = true;
            break;
        }
    }
    stream.Close();
    g_MenuTextCount = count;
    if (!ended)
        fprintf(stderr, "%s: no \"END\" entry after %d texts\n", path, count);
    snprintf(g_EditorFilePrefix, sizeof(g_EditorFilePrefix), "%s", MenuText(27));
    return 1;
}

int LoadHelpTexts(const char* path)
{
    FreeHelpTexts();
    Tools stream;
    if (!stream.FileOpen(path))
        return 0;
    int count = 0;
    bool ended = false;
    while (count < HELP_TEXT_CAPACITY && !stream.IsAtEnd()) {
        char* line = static_cast<char*>(calloc(HELP_TEXT_SIZE, 1));
        if (!line)
            break;
        stream.ReadLine(line, HELP_TEXT_SIZE);
        if (strcmp(line, "END") == 0) {
            free(line);
            ended = true;
            break;
        }
        g_HelpTexts[count++] = line;
    }
    stream.Close();
    g_HelpTextCount = count;
    if (!ended)
        fprintf(stderr, "%s: no END line after %d lines\n", path, count);
    return 1;
}

void ParseLanguageList(const char* text)
{
    g_LanguageCount = 0;
    int declared = 0;
    int used = 0;
    text += Utf8BomLength(text, strnlen(text, 3));
    // %n stores the characters consumed without adding to sscanf's result, so 1 means the number
    // was read. The value counts from the pointer passed in: for "2 fr en" it is 1 here, then 3
    // for " fr" in the loop, which is why p moves on by it each time.
    if (sscanf(text, " %d%n", &declared, &used) != 1 || declared < 0) {
        fprintf(stderr, "%s: no language count\n", LANGUAGE_LIST_PATH);
        return;
    }
    if (declared > LANGUAGE_CAPACITY) {
        fprintf(stderr, "%s: %d languages; keeping %d\n", LANGUAGE_LIST_PATH, declared, LANGUAGE_CAPACITY);
        declared = LANGUAGE_CAPACITY;
    }
    const char* p = text + used;
    for (int i = 0; i < declared; i++) {
        // The width of 255 leaves one byte of the 256-byte slot for the terminator.
        if (sscanf(p, " %255s%n", g_LanguageNames[i], &used) != 1) {
            fprintf(stderr, "%s: %d names of %d\n", LANGUAGE_LIST_PATH, i, declared);
            break;
        }
        p += used;
        g_LanguageCount = i + 1;
    }
}

void LoadLanguageList()
{
    g_LanguageCount = 0;
    FILE* file = OpenDataFile(LANGUAGE_LIST_PATH, "rb");
    if (!file)
        return;
    static char text[LANGUAGE_CAPACITY * LANGUAGE_NAME_SIZE + 64];
    const size_t n = fread(text, 1, sizeof(text) - 1, file);
    text[n] = 0;
    fclose(file);
    ParseLanguageList(text);
}

int ClampLanguage(int language)
{
    // With no list loaded the count is 0, so every number gives 0.
    if (language < 0 || language >= g_LanguageCount)
        return 0;
    return language;
}
