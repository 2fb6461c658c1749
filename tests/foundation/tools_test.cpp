/*
 * Checks the text reader Tools and NormalizePath against small texts held in memory or written to
 * the working directory. A stream is opened with OpenString or FileOpen, drained by line, word or
 * quoted string, and closed; position and line count live in the object, so the order of reads
 * decides each result. Packed inputs are built here as a header plus a compressed stream, and must
 * read back as the plain text they came from. Refused files are checked for their return value,
 * their message on stderr and the text that was open before them.
 */
#include "foundation/tools.h"

#include <gtest/gtest.h>

#include "codec_samples.h"
#include "foundation/deflate.h"
#include "foundation/packed_block.h"
#include "platform/regular_file.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Binary mode and an explicit length keep CR, LF and zero bytes exactly as the test gave them. A
// failed ASSERT_NE returns from this helper only, so the calling test goes on.
void WriteFile(const char* path, const std::string& bytes) {
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

// Drains the stream by line until IsAtEnd. maxLength is handed to ReadLine as the buffer size, so
// it must not exceed the 512 bytes of line.
std::vector<std::string> AllLines(Tools& t, int maxLength = 512) {
    std::vector<std::string> lines;
    while (!t.IsAtEnd()) {
        // Refilled on each pass, so a ReadLine that stores nothing shows up as "unchanged" instead
        // of repeating the line before.
        char line[512] = "unchanged";
        t.ReadLine(line, maxLength);
        lines.push_back(line);
    }
    return lines;
}

// Drains the stream by word; a return of 0 from ReadWord means the end, and the buffer is not
// looked at then.
std::vector<std::string> AllWords(Tools& t) {
    std::vector<std::string> words;
    char word[512];
    while (t.ReadWord(word) != 0) words.push_back(word);
    return words;
}

}  // namespace

TEST(Tools, OpenStringTurnsLineFeedsIntoCrLfAndCountsTheTerminator) {
    Tools t;
    t.OpenString("a\nb");
    ASSERT_EQ(t.kind, 2);
    // Five bytes: the LF has become CR LF and the closing zero byte is counted, while sourceLength
    // keeps the three characters that were passed in.
    ASSERT_EQ(t.size, 5u);
    EXPECT_EQ(std::string(t.data, 5), std::string("a\r\nb\0", 5));
    EXPECT_EQ(t.sourceLength, 3);
    // The zero byte ends "b" and so adds no line of its own here; it would after a final line end.
    EXPECT_EQ(AllLines(t), (std::vector<std::string>{"a", "b"}));
    t.Close();
    EXPECT_EQ(t.kind, 0);
    EXPECT_TRUE(t.IsAtEnd());
}

// Windows, Linux and old Mac line ends read alike, line by line and in the line count.
TEST(Tools, LineEndsAtCrLfOrCrLf) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    } const cases[] = {
        {"one\r\ntwo\r\n", {"one", "two"}},
        {"one\ntwo\n", {"one", "two"}},
        {"one\rtwo", {"one", "two"}},
        {"one\r\rtwo", {"one", "", "two"}},
        {"one\n\ntwo", {"one", "", "two"}},
        {"one\r\n\r\ntwo", {"one", "", "two"}},
        {"one\r\n\ntwo", {"one", "", "two"}},  // CR LF is one end, the LF after it another
    };
    for (const Case& c : cases) {
        WriteFile("lines.txt", c.text);
        Tools t;
        ASSERT_EQ(t.FileOpen("lines.txt"), 1);
        EXPECT_EQ(AllLines(t), c.lines) << c.text;
        // Each line read counts, the last one too even without a line end: "one\rtwo" holds one CR
        // but counts 2.
        EXPECT_EQ(t.GetLineCount(), static_cast<int>(c.lines.size()));
        t.Close();
    }
}

TEST(Tools, ReadLineCutsLongLinesAndCountsPastTheEnd) {
    Tools t;
    t.OpenString("abcd\nabcde\n");
    char line[16];
    // The limit includes the terminator, so 5 leaves room for four characters. "abcd" just fits,
    // and the next line loses its "e" without that turning into a line of its own.
    t.ReadLine(line, 5);
    EXPECT_STREQ(line, "abcd");
    t.ReadLine(line, 5);
    EXPECT_STREQ(line, "abcd");  // the fifth character is lost
    t.ReadLine(line, 5);         // the counted zero byte makes one more, empty line
    EXPECT_STREQ(line, "");
    ASSERT_TRUE(t.IsAtEnd());
    // At the end ReadLine leaves the buffer alone but still counts: three lines were read, and
    // this call makes 4.
    snprintf(line, sizeof line, "kept");
    t.ReadLine(line, 5);
    EXPECT_STREQ(line, "kept");
    EXPECT_EQ(t.GetLineCount(), 4);
    t.Close();

    // A stream that was never opened acts like one at its end: nothing is stored and the count
    // goes up by one.
    Tools never;
    never.ReadLine(line, 5);
    EXPECT_EQ(never.GetLineCount(), 1);
    EXPECT_STREQ(line, "kept");
}

TEST(Tools, ReadWordSplitsOnBlanksAndCountsSkippedLineEnds) {
    WriteFile("words.txt", "  ab\tcd\r\nef");
    Tools t;
    ASSERT_EQ(t.FileOpen("words.txt"), 1);
    EXPECT_EQ(AllWords(t), (std::vector<std::string>{"ab", "cd", "ef"}));
    EXPECT_EQ(t.GetLineCount(), 0);  // the CR ends "cd" and its LF belongs to it
    t.Close();

    // The first line end belongs to "a"; the other two are passed over on the way to "b" and
    // counted, which gives 2 for all three styles of line end.
    for (const char* text : {"a\r\n\r\n\r\nb", "a\n\n\nb", "a\r\r\rb"}) {
        WriteFile("words.txt", text);
        ASSERT_EQ(t.FileOpen("words.txt"), 1);
        EXPECT_EQ(AllWords(t), (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(t.GetLineCount(), 2) << text;
        t.Close();
    }
}

TEST(Tools, ReadWordIsBoundedByItsBufferAndSkipsTheRest) {
    Tools t;
    t.OpenString("abcdefghij next");
    // Five bytes hold four characters and the terminator. The rest of the long word, "efghij", is
    // dropped, so the next call starts at "next" and not in the middle of a word.
    char word[5];
    EXPECT_NE(t.ReadWord(word), 0);
    EXPECT_STREQ(word, "abcd");
    EXPECT_NE(t.ReadWord(word), 0);
    EXPECT_STREQ(word, "next");
    char untouched[8] = "same";
    // Only the counted zero byte is left: an empty word, then the end.
    t.ReadWord(untouched);
    EXPECT_EQ(t.ReadWord(untouched), 0);
    t.Close();
}

TEST(Tools, ReadQuotedStringJoinsWordsWithSingleSpaces) {
    struct Case {
        const char* text;
        const char* result;
        const char* next;  // the word read after the string
    } const cases[] = {
        {"\"Hello   big world\" next", "Hello big world", "next"},
        {"\"\" next", "", "next"},
        {"\"abc\" next", "abc", "next"},
        {"\"two\nlines\" next", "two lines", "next"},
    };
    // Runs of blanks and line ends inside the quotes come out as one space. Reading the following
    // word shows that the closing quote was consumed and nothing after it was.
    for (const Case& c : cases) {
        Tools t;
        t.OpenString(c.text);
        char* s = t.ReadQuotedString();
        EXPECT_STREQ(s, c.result) << c.text;
        // The string is allocated for the caller, who has to free it, even when it is empty.
        free(s);
        char word[64] = "";
        t.ReadWord(word);
        EXPECT_STREQ(word, c.next);
        t.Close();
    }
}

TEST(Tools, ReadQuotedStringAtTheEndOrUnterminatedStaysInsideItsBuffer) {
    // With no text open the result is still an allocated empty string, not null, so callers can
    // free it without a check.
    Tools t;
    char* s = t.ReadQuotedString();
    EXPECT_STREQ(s, "");
    free(s);

    // A string that never closes gathers words up to 511 characters and stops at the end.
    std::string text = "\"";
    // 200 times "word " is 1000 characters, well past the 511 that fit, so the limit is really
    // reached.
    for (int i = 0; i < 200; i++) text += "word ";
    t.OpenString(text.c_str());
    s = t.ReadQuotedString();
    EXPECT_LE(strlen(s), 511u);
    EXPECT_EQ(std::string(s, 9), "word word");
    free(s);
    // Words that no longer fit are still consumed, so the stream ends up at its end and not where
    // the buffer filled.
    EXPECT_TRUE(t.IsAtEnd());
    t.Close();
}

TEST(Tools, SaveAndRestorePositionRereadsALine) {
    Tools t;
    t.OpenString("first\nsecond\nthird");
    char line[64];
    t.ReadLine(line, 64);
    // The line count is saved along with the position: it is 1 here, reaches 3 after two more
    // lines, and is 1 again once restored, so the next line read is "second".
    t.SavePosition();
    t.ReadLine(line, 64);
    t.ReadLine(line, 64);
    EXPECT_STREQ(line, "third");
    EXPECT_EQ(t.GetLineCount(), 3);
    t.RestorePosition();
    EXPECT_EQ(t.GetLineCount(), 1);
    t.ReadLine(line, 64);
    EXPECT_STREQ(line, "second");
    t.Close();
}

TEST(Tools, FileOpenOfAMissingFileLeavesTheStreamAsItWas) {
    Tools t;
    t.OpenString("keep");
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.FileOpen("no/such/file.txt"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "no/such/file.txt: missing; not read\n");
    // The failed open must not have closed or replaced the string: its kind stays 2 and its first
    // word can still be read.
    EXPECT_EQ(t.kind, 2);
    char word[16];
    t.ReadWord(word);
    EXPECT_STREQ(word, "keep");
    t.Close();

    Tools closed;
    testing::internal::CaptureStderr();
    closed.FileOpen("no/such/file.txt");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(closed.IsAtEnd());
}

// A text saved with a UTF-8 byte-order mark reads from its first word; one larger than any text
// of the program (1 GiB) is not read.
TEST(Tools, FileOpenLeavesOutTheMarkAndRefusesHugeFiles) {
    // The hex escape of the third byte stops at N, which is no hex digit; a letter from A to F in
    // that place would be taken into the escape.
    WriteFile("marked.txt", "\xEF\xBB\xBFNBRE 12");
    Tools t;
    ASSERT_EQ(t.FileOpen("marked.txt"), 1);
    EXPECT_EQ(AllWords(t), (std::vector<std::string>{"NBRE", "12"}));
    t.Close();

    FILE* f = fopen("huge.txt", "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fseek(f, 1L << 30, SEEK_SET), 0);  // sparse: one byte past 1 GiB
    fputc('x', f);
    fclose(f);
    testing::internal::CaptureStderr();
    EXPECT_EQ(t.FileOpen("huge.txt"), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("larger than a text file may be"), std::string::npos);
    // Removed at once so that a file with a length over 1 GiB is not left in the working
    // directory.
    remove("huge.txt");
}

TEST(Tools, PlainFileOfFourZsIsReadUnchanged) {
    // A container begins with "zzz" and a zero byte. Here the fourth byte is another z, so all
    // four bytes have to be compared before a file is treated as packed.
    WriteFile("zzzz.txt", "zzzz text");
    Tools t;
    ASSERT_EQ(t.FileOpen("zzzz.txt"), 1);
    // For a file the size is that of its text, 9 here, with no terminator counted as OpenString
    // does.
    EXPECT_EQ(std::string(t.data, t.size), "zzzz text");
    t.Close();
}

TEST(Tools, NormalizePathLowersLettersAndTurnsBackslashes) {
    EXPECT_STREQ(NormalizePath("DATA\\Scripts\\Niveau1.TXT"), "data/scripts/niveau1.txt");
    // The byte C9 lies outside ASCII and must pass through unchanged.
    EXPECT_STREQ(NormalizePath("caf\xC9/x"), "caf\xC9/x");
    const std::string longPath(3000, 'A');
    // A path that is too long is cut to 1023 characters and still terminated.
    EXPECT_EQ(strlen(NormalizePath(longPath.c_str())), 1023u);
}

namespace {

// Low byte first, whatever the byte order of the host: 300 is 0x12C and becomes 2C 01 00 00.
std::string Le32(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Twelve header bytes (magic, unpacked size, packed size) and then the stream. The sizes are
// parameters of their own so that a test can announce wrong ones. The length 4 is needed because
// the magic contains a zero byte, where a plain C string would stop.
std::string Container(const char* magic, uint32_t rawSize, const Bytes& packed, uint32_t packedSize) {
    return std::string(magic, 4) + Le32(rawSize) + Le32(packedSize) + std::string(packed.begin(), packed.end());
}

// The mode-1 filter: deltas at distance 2 as two byte planes, an odd last byte after them.
Bytes FilterMode1(const std::string& text) {
    const size_t n = text.size();
    Bytes delta(n), planes(n);
    // The first two bytes have nothing before them and are kept as they are; differences wrap
    // modulo 256. Bytes 97 98 99 100 give 97 98 2 2, which the planes below turn into 97 2 98 2.
    for (size_t i = 0; i < n; i++) delta[i] = static_cast<uint8_t>(text[i] - (i >= 2 ? text[i - 2] : 0));
    for (size_t i = 0; i < n / 2; i++) {
        planes[i] = delta[2 * i];
        planes[n / 2 + i] = delta[2 * i + 1];
    }
    if (n & 1) planes[n - 1] = delta[n - 1];
    return planes;
}

}  // namespace

TEST(Tools, PackedContainersOpenAsTheirText) {
    const std::string text = "FICHIER niveau1.niv\r\nNBRE 12\r\n\"a quoted string\"\r\nend!";  // odd length
    const Bytes bytes(text.begin(), text.end());
    const Bytes zzz = ZlibCompress(bytes, 9, true);
    // The filter runs before the compression, so FileOpen has to inflate first and then undo the
    // planes and the deltas.
    const Bytes zzw = ZlibCompress(FilterMode1(text), 9, true);
    for (const std::string& file : {Container("zzz\0", static_cast<uint32_t>(text.size()), zzz,
                                              static_cast<uint32_t>(zzz.size())),
                                    Container("zzw\0", static_cast<uint32_t>(text.size()), zzw,
                                              static_cast<uint32_t>(zzw.size()))}) {
        WriteFile("packed.txt", file);
        Tools t;
        ASSERT_EQ(t.FileOpen("packed.txt"), 1) << file.substr(0, 3);
        ASSERT_EQ(t.size, text.size());
        EXPECT_EQ(std::string(t.data, t.size), text);
        EXPECT_EQ(AllLines(t), (std::vector<std::string>{"FICHIER niveau1.niv", "NBRE 12", "\"a quoted string\"", "end!"}));
        t.Close();
    }
}

namespace {
// The hook is a plain function without a context argument, so its count has to live outside the
// test.
int s_ToolsOpens = 0;
void CountToolsOpen(const char*) { s_ToolsOpens++; }
}  // namespace

// A text, plain or packed, is read through its one open.
TEST(Tools, FileOpenOpensTheFileOnce) {
    const std::string text = "NBRE 12\r\n";
    const Bytes zzz = ZlibCompress(Bytes(text.begin(), text.end()), 9, true);
    WriteFile("once.txt", text);
    WriteFile("once_packed.txt",
              Container("zzz\0", static_cast<uint32_t>(text.size()), zzz, static_cast<uint32_t>(zzz.size())));
    // The second name is in capitals though the file was written in small letters, so the name has
    // to be normalized before the open.
    for (const char* name : {"once.txt", "ONCE_PACKED.TXT"}) {
        Tools t;
        s_ToolsOpens = 0;
        // Installed around the one call and taken out before the checks, so that opens made
        // elsewhere are not counted.
        SetRegularFileOpenHook(CountToolsOpen);
        EXPECT_EQ(t.FileOpen(name), 1) << name;
        SetRegularFileOpenHook(nullptr);
        EXPECT_EQ(s_ToolsOpens, 1) << name;
        EXPECT_EQ(std::string(t.data, t.size), text) << name;
        t.Close();
    }
}

// Containers made by the engine's own packers open the same way.
TEST(Tools, ContainersFromOurPackersOpen) {
    const Bytes text = TextSample(9999, 12);  // odd size
    PackedBlock* filtered = PackBlockMode1(text.data(), static_cast<int>(text.size()));
    // The length of the stream comes back in g_DeflateOutputSize, not with the pointer, and the
    // bytes are copied before raw is freed.
    unsigned char* raw = DeflateNormal(text.data(), static_cast<unsigned int>(text.size()));
    const Bytes rawStream(raw, raw + g_DeflateOutputSize);
    free(raw);
    const Bytes filteredStream(filtered->data, filtered->data + filtered->packedSize);
    // The block and its data are separate allocations; data goes first because its pointer is
    // stored in the block.
    free(filtered->data);
    free(filtered);
    for (const std::string& file :
         {Container("zzz\0", static_cast<uint32_t>(text.size()), rawStream, static_cast<uint32_t>(rawStream.size())),
          Container("zzw\0", static_cast<uint32_t>(text.size()), filteredStream,
                    static_cast<uint32_t>(filteredStream.size()))}) {
        WriteFile("ours.txt", file);
        Tools t;
        ASSERT_EQ(t.FileOpen("ours.txt"), 1);
        EXPECT_EQ(Bytes(t.data, t.data + t.size), text);
        t.Close();
    }
}

TEST(Tools, DamagedContainersFailToOpen) {
    const std::string text(300, 'x');
    const Bytes packed = ZlibCompress(Bytes(text.begin(), text.end()), 9, true);
    const uint32_t n = static_cast<uint32_t>(packed.size());
    // The header of this case announces n - 2 as well, so the sizes agree with the file and only
    // decoding can find the damage.
    const Bytes cut(packed.begin(), packed.end() - 2);
    const std::string cases[] = {
        std::string("zzz\0\1\0", 6),                  // shorter than its header
        Container("zzz\0", 300, packed, n + 1),       // packed size beyond the file
        Container("zzz\0", 301, packed, n),           // decodes to fewer bytes than announced
        Container("zzz\0", 299, packed, n),           // to more
        Container("zzz\0", 0xFFFFFFF0u, packed, n),   // a size no stream of this length reaches
        Container("zzz\0", 0xFFFFFFFEu, packed, n),   // one whose buffer size would wrap to 0
        Container("zzz\0", 300, cut, n - 2),          // truncated stream
        Container("zzw\0", 300, Bytes(n, 0xFF), n),   // not a deflate stream at all
    };
    for (const std::string& file : cases) {
        WriteFile("damaged.txt", file);
        Tools t;
        // A text is already open, so each refusal must also leave that text and its reading
        // position as they were.
        t.OpenString("previous");
        testing::internal::CaptureStderr();
        EXPECT_EQ(t.FileOpen("damaged.txt"), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tools::FileOpen(damaged.txt): damaged packed file\n");
        char word[32];
        t.ReadWord(word);
        EXPECT_STREQ(word, "previous");
        t.Close();
    }
}
