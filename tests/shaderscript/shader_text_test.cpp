/*
 * Checks the text helpers that the compiler is built on, from the readers that cut a script into
 * pieces to the swizzle rules for operands. A reader gets a text and a position, moves the
 * position past what it read and returns null at the end, which lets ReadAll drive different
 * readers with one loop. The other tests call helpers directly and pin their answers for empty,
 * unclosed and overlong input, which are not the same from one helper to the next. The line
 * counter is a global and has to be zeroed before it is checked.
 */
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"
#include "shaderscript/shader_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Reads all pieces of a text with a reader until it returns null.
template <class Reader> static std::vector<std::string> ReadAll(const char* text, Reader reader)
{
    std::vector<std::string> pieces;
    int position = 0;
    // Null alone ends the loop, so an empty piece is kept as a result. Each piece is copied into a
    // string before the reader is called again.
    while (const char* piece = reader(text, &position))
        pieces.push_back(piece);
    return pieces;
}

TEST(ShaderText, ReadNextWordSkipsBlanksButKeepsCarriageReturns)
{
    EXPECT_EQ(ReadAll("  ab\tcd", ReadNextWord), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(ReadAll("ab\r\ncd", ReadNextWord), (std::vector<std::string>{"ab\r", "cd"}));
    // Only blanks left: one empty word, then the end.
    EXPECT_EQ(ReadAll("ab \n ", ReadNextWord), (std::vector<std::string>{"ab", ""}));
}

TEST(ShaderText, ReadNextLineCountsEveryLineItReturns)
{
    g_ShaderLineCounter = 0;
    EXPECT_EQ(ReadAll("a\n\nb", ReadNextLine), (std::vector<std::string>{"a", "", "b"}));
    // The empty line counts, and so does the last one, which has no line feed.
    EXPECT_EQ(g_ShaderLineCounter, 3);
}

TEST(ShaderText, ReadersCutOverlongPiecesWithoutOverrun)
{
    const std::string longWord(5000, 'x');
    int position = 0;
    const char* word = ReadNextWord(longWord.c_str(), &position);
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(std::string(word), std::string(1023, 'x'));
    // The position moves past the whole word although 1,023 characters were kept, so the cut-off
    // rest does not come back as a second word.
    EXPECT_EQ(position, 5000);
    std::string blanks(3000, 'a');
    blanks += " b";
    char buffer[4000];
    snprintf(buffer, sizeof(buffer), "%s", blanks.c_str());
    // StripBlanks works in place. The buffer holds all 3,002 characters, so the cut to 1,023 is
    // made by StripBlanks and not by snprintf.
    StripBlanks(buffer);
    EXPECT_EQ(strlen(buffer), 1023u);
}

TEST(ShaderText, ReadArgumentSplitsOnlyOutsideParentheses)
{
    EXPECT_EQ(ReadAll("f(a,b),c", ReadArgument), (std::vector<std::string>{"f(a,b)", "c"}));
    // The comma at index 3 is inside the parentheses and is passed over; the one at index 6 splits
    // the text.
    EXPECT_EQ(FindTopLevelComma("f(a,b),c"), 6);
    EXPECT_EQ(FindTopLevelComma(""), -1);
}

TEST(ShaderText, SearchesAndTests)
{
    // An empty text contains nothing for this helper, not even an empty text, while the bounded
    // one says yes, so the two cannot be swapped.
    EXPECT_FALSE(ContainsSubstring("", ""));
    EXPECT_TRUE(ContainsSubstring("a", ""));
    EXPECT_TRUE(ContainsSubstring("TEXTURE[1]", "TEXTURE["));
    EXPECT_TRUE(ContainsSubstringBounded("", ""));
    EXPECT_FALSE(ContainsSubstringBounded("ab", "abc"));
    EXPECT_EQ(FindCharIndex("", 'a'), -1);
    EXPECT_TRUE(HasPrefix("vector2(a,b)", "vec"));
    EXPECT_FALSE(HasPrefix("ve", "vec"));
    // The first parenthesis closes at index 2, so removing the outer characters would leave
    // "a)+(b".
    EXPECT_FALSE(IsWrappedInParentheses("(a)+(b)"));
    EXPECT_TRUE(IsWrappedInParentheses("((a)+(b))"));
    EXPECT_TRUE(IsWrappedInParentheses("("));
    EXPECT_FALSE(BracketsBalanced(""));
    // Opening and closing brackets are compared by number, not by order.
    EXPECT_TRUE(BracketsBalanced(")a("));
    EXPECT_EQ(CountDots("a.b.c"), 2);
}

TEST(ShaderText, Extractions)
{
    EXPECT_STREQ(ExtractQuoted("x 'word' y"), "word");
    // A missing closing quote yields the rest of the text, whereas a missing closing parenthesis
    // yields null.
    EXPECT_STREQ(ExtractQuoted("x 'rest"), "rest");
    EXPECT_EQ(ExtractQuoted("none"), nullptr);
    EXPECT_STREQ(ExtractParenthesised("f(a,(b))+c"), "a,(b)");
    EXPECT_EQ(ExtractParenthesised("f(a"), nullptr);
    EXPECT_STREQ(ExtractBracketed("t[i[2]].x"), "i[2]");
}

TEST(ShaderText, OperandClassification)
{
    struct Case
    {
        const char* text;
        bool literal;
        bool simple;
    };
    // An 'f' is part of a number as a suffix after digits, so "1f2" is a name. A minus does not
    // make an operand compound, as "1-x" shows, but '+' and '*' do. Empty text passes both tests,
    // so a caller that cares must check for it first.
    const Case cases[] = {
        {"1.5f", true, true}, {"f", false, true},    {"1f2", false, true}, {"-1.0", true, true},
        {"1-x", false, true}, {"a+b", false, false}, {"-a*b", false, false}, {"", true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsNumberLiteral(c.text), c.literal) << c.text;
        EXPECT_EQ(IsSimpleOperand(c.text), c.simple) << c.text;
    }
    // This dot belongs to the register name. In "i.t0.xy" the second dot, at index 4, starts the
    // swizzle, and dots inside brackets are skipped.
    EXPECT_EQ(FindSwizzleDot("o.p0"), -1);
    EXPECT_EQ(FindSwizzleDot("i.t0.xy"), 4);
    EXPECT_EQ(FindSwizzleDot("c[a.x].y"), 6);
}

TEST(ShaderText, SplitIndexedName)
{
    char prefix[64];
    int index = -1;
    SplitIndexedName("c[3]", prefix, sizeof(prefix), &index);
    EXPECT_STREQ(prefix, "c[");
    EXPECT_EQ(index, 3);
    // A name as index turns into relative addressing through A0.x, and the number is set to 0
    // instead of keeping the 3 from the call before.
    SplitIndexedName("c[i]", prefix, sizeof(prefix), &index);
    EXPECT_STREQ(prefix, "c[A0.x+");
    EXPECT_EQ(index, 0);
    SplitIndexedName("c", prefix, sizeof(prefix), &index);
    EXPECT_STREQ(prefix, "c[");
    EXPECT_EQ(index, 0);
}

TEST(ShaderText, ValueParsersFillMissingValuesWithZero)
{
    const float* v = ParseVector4("0.5,2");
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 2.0f);
    EXPECT_FLOAT_EQ(v[2], 0.0f);
    EXPECT_FLOAT_EQ(v[3], 0.0f);
    const float* list = ParseFloatList("1,2,x,4");
    EXPECT_FLOAT_EQ(list[1], 2.0f);
    // An unreadable entry counts as zero but still takes its place, so the 4 after it stays at
    // index 3.
    EXPECT_FLOAT_EQ(list[2], 0.0f);
    EXPECT_FLOAT_EQ(list[3], 4.0f);
    EXPECT_FLOAT_EQ(list[15], 0.0f);
}

TEST(ShaderText, LastingScratchTextsSurviveAResetAndNeverRunPastThePool)
{
    char* first = NextLastingScratchText();
    snprintf(first, 64, "kept");
    ResetScratchTexts();
    char* second = NextLastingScratchText();
    EXPECT_NE(first, second);
    EXPECT_STREQ(first, "kept");
    char* last = second;
    for (int i = 0; i < SCRATCH_TEXT_COUNT + 2; i++)
        last = NextLastingScratchText();
    // Once the pool is used up, further requests return its last text again. They do not wrap
    // round, so the first text stays intact.
    EXPECT_EQ(last, NextLastingScratchText());
    EXPECT_STREQ(first, "kept");
}

// An unswizzled register takes the destination's mask, and a single component is repeated to the
// destination's width, four when there is no mask. A source with several components stays as it
// is, and the dot of a number is not a swizzle.
TEST(ShaderShapes, MatchSourceSwizzleFitsASourceToItsDestination)
{
    const struct
    {
        const char* destination;
        const char* source;
        const char* expected;
    } cases[] = {
        {"r1.xy", "c2", "c2.xy"},     {"r1.xyzw", "c2", "c2.xyzw"}, {"r0", "c2", "c2"},
        {"r1.xy", "c2.z", "c2.zz"},   {"r0.xyz", "c3.w", "c3.www"}, {"r0", "c3.w", "c3.wwww"},
        {"r1.x", "c2.xy", "c2.xy"},   {"r1.xy", "0.5", "0.5"},      {"r0", "0.5", "0.5"},
    };
    for (const auto& c : cases)
    {
        // The source is rewritten in place and may grow, from "c3.w" to "c3.wwww", so it needs a
        // writable buffer with spare room.
        char source[SCRATCH_TEXT_SIZE];
        snprintf(source, sizeof(source), "%s", c.source);
        MatchSourceSwizzle(c.destination, source);
        EXPECT_STREQ(source, c.expected) << c.destination << " " << c.source;
    }
}

TEST(ShaderShapes, ComponentCountsReadOnlyComponentLetters)
{
    CShaderCompiler c;
    c.Reset();
    const struct
    {
        const char* operand;
        int count;   // OperandComponentCount
        int countOf; // ComponentCountOf
    } cases[] = {
        {"o.p0", 4, 4}, {"r0.xy", 2, 2}, {"1.0", 0, 1}, {"i.t0.xyz", 3, 3}, {"c[4+a0.x].w", 1, 1},
        {"r1.rgb", 3, 3}, {"fragment.color", 4, 4}, {"fragment.texcoord[0]", 4, 4}, {"fragment.texcoord[1].xy", 2, 2},
    };
    // The two counts part at a number: "1.0" has no components as an operand but is one value
    // wide. Names such as "fragment.color" count as four, because the text after their dot is not
    // a swizzle.
    for (const auto& test : cases)
    {
        EXPECT_EQ(OperandComponentCount(test.operand), test.count) << test.operand;
        EXPECT_EQ(c.ComponentCountOf(test.operand), test.countOf) << test.operand;
    }
}
