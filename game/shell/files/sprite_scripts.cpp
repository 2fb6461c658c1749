/*
 * Turns a sprite script into a table of integer boxes plus a picture name, and such a table back
 * into script text. Both read entries run the definition reader over one keyword table, which
 * fills file-wide statics; TakeBoxes then copies these out for the caller. Since those statics and
 * the reader's rectangle settings are shared, two reads must not overlap. Writing builds the whole
 * text in memory first, so refused names never reach the file.
 */
#include "game/shell/files/sprite_scripts.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/saved_file.h"
#include "scripts/definition_file.h"
#include "foundation/tools.h"

namespace {

constexpr int READ_CAPACITY = 256;

char* s_Texture = nullptr;
// Handed to the reader by the BOX entry, so it has to be set before each read.
int s_Capacity = READ_CAPACITY;
SpriteFrame s_Frames[READ_CAPACITY];

const DefinitionKeyword SPRITE_SCRIPT_KEYWORDS[] = {
    { DEFKEY_BLOCK, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_STRING, "TEXTURE", &s_Texture, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_SUBBLOCK, "BOX", nullptr, &s_Capacity, nullptr, nullptr, nullptr },
    { DEFKEY_RECT, "DEF", nullptr, nullptr, s_Frames, nullptr, nullptr },
    { DEFKEY_SUBBLOCK_END, "BOX", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_BLOCK_END, "DEFSPRITE", nullptr, nullptr, nullptr, nullptr, nullptr },
    { DEFKEY_END, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// A coordinate read as a float, as an int (huge values and NaN would not convert).
int ToPixel(float v)
{
    // NaN is the one value unequal to itself; it becomes 0.
    if (!(v == v))
        return 0;
    if (v > 1.0e6f)
        return 1000000;
    if (v < -1.0e6f)
        return -1000000;
    // The cast drops the fraction toward zero: 12.9 gives 12, -3.7 gives -3.
    return (int)v;
}

// The reader's rectangle settings are shared with the game's loaders: the boxes are read as
// written (no scale, no end offset) and the settings put back afterwards.
struct ReaderSettings {
    // These initialisers run before the constructor body, so they catch the caller's values before
    // it overwrites them.
    int endX = g_DefRectEndOffsetX;
    int endY = g_DefRectEndOffsetY;
    float scale = g_DefRectScale;
    ReaderSettings()
    {
        g_DefRectEndOffsetX = 0;
        g_DefRectEndOffsetY = 0;
        g_DefRectScale = 1.0f;
        // Cleared so that a box left by the previous script cannot pass the slot test in
        // TakeBoxes.
        memset(s_Frames, 0, sizeof s_Frames);
        free(s_Texture);
        s_Texture = nullptr;
    }
    ~ReaderSettings()
    {
        g_DefRectEndOffsetX = endX;
        g_DefRectEndOffsetY = endY;
        g_DefRectScale = scale;
    }
};

// Run after ReaderSettings is gone: its destructor restores only the rectangle settings and leaves
// the frames and texture name for this step, which also frees the name.
void TakeBoxes(SpriteBox* boxes, int count, char* picture, int pictureSize)
{
    for (int i = 0; i < count; i++) {
        boxes[i] = SpriteBox {};
        if (i < READ_CAPACITY && s_Frames[i].slot == 1) {
            const SpriteFrame& f = s_Frames[i];
            boxes[i] = SpriteBox { ToPixel(f.u0), ToPixel(f.v0), ToPixel(f.u1), ToPixel(f.v1), 1 };
        }
    }
    if (picture != nullptr && pictureSize > 0)
        snprintf(picture, (size_t)pictureSize, "%s", s_Texture ? s_Texture : "");
    free(s_Texture);
    s_Texture = nullptr;
}

bool Printable(const char* text)
{
    for (const char* p = text; *p; p++) {
        // Unsigned, so that bytes above 127, as in UTF-8 names, are not taken for negative values
        // below 32.
        const unsigned char c = (unsigned char)*p;
        if (c < 32 || c == 127 || c == '"')
            return false;
    }
    return true;
}

} // namespace

bool ReadSpriteScript(const char* path, SpriteBox* boxes, int count, char* picture, int pictureSize)
{
    bool opened;
    {
        ReaderSettings settings;
        // A count of 40 gives 40; a count of 300 gives 256, and TakeBoxes leaves boxes 256 to 299
        // cleared.
        s_Capacity = count < READ_CAPACITY ? count : READ_CAPACITY;
        opened = ReadDefinitionFile(SPRITE_SCRIPT_KEYWORDS, path);
    }
    TakeBoxes(boxes, count, picture, pictureSize);
    return opened;
}

void ReadSpriteScriptText(const char* text, size_t size, SpriteBox* boxes, int count, char* picture, int pictureSize)
{
    {
        ReaderSettings settings;
        s_Capacity = count < READ_CAPACITY ? count : READ_CAPACITY;
        // A memory stream as the file reader makes one: the text, a line end and a zero.
        char* const buffer = static_cast<char*>(malloc(size + 2));
        if (buffer == nullptr)
            return;
        if (size)
            memcpy(buffer, text, size);
        buffer[size] = '\n';
        buffer[size + 1] = 0;
        Tools stream;
        stream.kind = 2;
        stream.data = buffer;
        stream.pos = 0;
        // The size leaves out the two added bytes: a text of 10 has its line end at index 10 and
        // its zero at 11.
        stream.size = (unsigned int)size;
        stream.lineCount = 0;
        ReadDefinitionStream(&stream, SPRITE_SCRIPT_KEYWORDS);
        stream.Close();
    }
    TakeBoxes(boxes, count, picture, pictureSize);
}

// On success the caller owns *text and releases it with free; a refusal leaves *text untouched.
bool FormatSpriteScript(const char* firstLine, const char* picture, const SpriteBox* boxes, int count, char** text)
{
    // A quote would end the TEXTURE string early, and a line break in the first line would spill
    // into the script.
    if (!Printable(picture) || !Printable(firstLine))
        return false;
    std::string out;
    char line[256];
    out += firstLine;
    out += "\nDEFSPRITE\n{\n   TEXTURE=\"";
    out += picture;
    out += "\"\n\n";
    for (int n = 0; n < count; n++) {
        const SpriteBox& b = boxes[n];
        // Skipped boxes leave a gap in the numbering: with only 0 and 2 defined, BOX:0 and BOX:2
        // are written, so each keeps its index when read back.
        if (b.defined != 1)
            continue;
        snprintf(line, sizeof line, "   BOX:%d\n   {\n      DEF=(%d,%d),(%d,%d)\n      COLOR=(1,1,1,1)\n   }\n\n", n,
            b.x0, b.y0, b.x1, b.y1);
        out += line;
    }
    out += "}\n";
    *text = strdup(out.c_str());
    return *text != nullptr;
}

int WriteSpriteScriptFile(const char* path, const char* firstLine, const char* picture, const SpriteBox* boxes, int count)
{
    char* text = nullptr;
    if (!FormatSpriteScript(firstLine, picture, boxes, count, &text)) {
        fprintf(stderr, "sprite script: %s not written: the picture name or comment holds a quote or a control "
                        "character\n",
            path);
        return 0;
    }
    const int saved = SaveWholeFile(path, text, strlen(text));
    free(text);
    return saved;
}
