// Script line searches. Script lines are compared in a prepared form: blanks removed, letters
// in upper case, everything from '#' on cut off, so that the compiler's normalised statement
// texts can be found in the script as its author wrote it.
#include "renderer/shader_line_search.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "shaderscript/shader_compiler.h"

// Longest line the searches read; longer lines are cut.
constexpr size_t LINE_LIMIT = 1023;
// Longest assignment target or operand that the compound-assignment rewrite handles.
constexpr size_t OPERAND_LIMIT = 63;

// The lines of a text, split at LF; a CR before the LF belongs to the line end (kept in the
// line, it would end each joined message line in CR CR LF). A final line without LF counts; the
// empty rest after a final LF does not.
static std::vector<std::string_view> SplitLines(const char* text)
{
    std::vector<std::string_view> lines;
    if (text == nullptr) {
        return lines;
    }
    const std::string_view all(text);
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find('\n', start);
        const size_t next = end == std::string_view::npos ? all.size() : end + 1;
        if (end == std::string_view::npos) {
            end = all.size();
        }
        std::string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line.substr(0, LINE_LIMIT));
        start = next;
    }
    return lines;
}

static std::string Prepare(std::string_view line)
{
    std::string out;
    for (const char c : line) {
        if (c == '#') {
            break;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            continue;
        }
        out.push_back(c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c);
    }
    return out;
}

// The two search forms of a statement: upper case, and the same with X=X+Y written X+=Y (and
// X+=Y written X=X+Y), so either spelling in the script matches either report: with the first
// rewrite alone, a statement written in full that the compiler reports in compound form would be
// named at no line. The statement is prepared as the script lines are (blanks out, '#' on cut):
// a blank left in it could never match a prepared line.
struct SearchForms {
    std::string first;
    std::string second;
};

static SearchForms MakeForms(const char* text)
{
    SearchForms forms;
    forms.first = Prepare(text != nullptr ? std::string_view(text).substr(0, LINE_LIMIT) : std::string_view());
    forms.second = forms.first;
    const std::string& t = forms.first;
    const size_t equals = t.find('=');
    if (equals == std::string::npos || equals == 0) {
        return forms;
    }
    const char before = t[equals - 1];
    if ((before == '+' || before == '-') && equals >= 2) {
        // X+=Y -> X=X+Y
        const std::string x = t.substr(0, equals - 1);
        if (x.size() <= OPERAND_LIMIT) {
            forms.second = x + "=" + x + before + t.substr(equals + 1);
        }
        return forms;
    }
    // X=X+Y -> X+=Y
    const std::string x = t.substr(0, equals);
    const std::string right = t.substr(equals + 1);
    const size_t op = right.find_first_of("+-");
    if (x.size() <= OPERAND_LIMIT && op != std::string::npos && right.compare(0, op, x) == 0) {
        forms.second = x + right[op] + "=" + right.substr(op + 1);
    }
    return forms;
}

static bool Holds(const std::string& line, const std::string& part)
{
    return !part.empty() && line.find(part) != std::string::npos;
}

static bool HoldsEither(const std::string& line, const SearchForms& forms)
{
    return Holds(line, forms.first) || Holds(line, forms.second);
}

int FindStatementLine(const char* script, const char* statement)
{
    const SearchForms forms = MakeForms(statement);
    const std::vector<std::string_view> lines = SplitLines(script);
    std::string previous;
    int previousIndex = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string line = Prepare(lines[i]);
        if (HoldsEither(line, forms)) {
            return (int)i;
        }
        if (previousIndex >= 0 && Holds(previous + line, forms.first)) {
            return previousIndex;
        }
        if (!line.empty()) {
            previous = line;
            previousIndex = (int)i;
        }
    }
    return -1;
}

int FindLineFrom(const char* script, const char* text, int from)
{
    const SearchForms forms = MakeForms(text);
    const std::vector<std::string_view> lines = SplitLines(script);
    for (size_t i = from > 0 ? (size_t)from : 0; i < lines.size(); ++i) {
        if (HoldsEither(Prepare(lines[i]), forms)) {
            return (int)i;
        }
    }
    return -1;
}

int FindLineInPass(const char* script, const char* text, int pass)
{
    const SearchForms forms = MakeForms(text);
    const std::vector<std::string_view> lines = SplitLines(script);
    int counter = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string line = Prepare(lines[i]);
        if (line.find("PASS") != std::string::npos) {
            ++counter;
        }
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            line.resize(equals);
        }
        if (counter == pass && HoldsEither(line, forms)) {
            return (int)i;
        }
    }
    return -1;
}

int EffectErrorLine(const char* message)
{
    if (message == nullptr) {
        return -1;
    }
    const char* open = strchr(message, '(');
    const char* comma = strchr(message, ',');
    if (open == nullptr || comma == nullptr || comma < open || comma - open - 1 > 127) {
        return -1;
    }
    char number[128];
    snprintf(number, sizeof(number), "%.*s", (int)(comma - open - 1), open + 1);
    char* end = nullptr;
    const long value = strtol(number, &end, 10);
    // A number beyond the range of an int would be cut down to some unrelated line: it counts as
    // unreadable, like no number at all.
    if (end == number || value < -1000000000L || value > 1000000000L) {
        return -1;
    }
    return (int)value;
}

std::string JoinLines(const char* text, bool numbered)
{
    std::string out;
    int number = 1;
    for (const std::string_view line : SplitLines(text)) {
        if (numbered) {
            char digits[16];
            snprintf(digits, sizeof(digits), "%04d", number);
            out.append(digits, 4);
            out.push_back('\t');
        }
        out.append(line);
        out.append("\r\n");
        ++number;
    }
    return out;
}

int MapEffectLine(const char* script, CShaderCompiler* compiler, int n, const char* effectText)
{
    if (compiler == nullptr) {
        return -1;
    }
    const std::vector<std::string_view> lines = SplitLines(effectText);
    const int lineCount = (int)lines.size();
    int passCount = compiler->passCount;
    passCount = passCount < 0 ? 0 : passCount > SHADER_MAX_PASS_LISTS ? SHADER_MAX_PASS_LISTS : passCount;
    auto clampCount = [](int count) { return count < 0 ? 0 : count > SHADER_MAX_FUNCTIONS ? SHADER_MAX_FUNCTIONS : count; };

    // Each pass's table is completed with the start of its program after its last function.
    for (int p = 0; p < passCount; ++p) {
        compiler->vertexFunctionLineEnds[clampCount(compiler->vertexFunctionCounts[p])][p]
            = compiler->passVertexFunctionLine[p];
        compiler->pixelFunctionLineEnds[clampCount(compiler->pixelFunctionCounts[p])][p]
            = compiler->passPixelFunctionLine[p];
    }
    int c = compiler->vertexFunctionLineEnds[0][0];
    for (int p = 0; p < passCount; ++p) {
        const int vsCount = clampCount(compiler->vertexFunctionCounts[p]);
        const int psCount = clampCount(compiler->pixelFunctionCounts[p]);
        const int vertexProgram = compiler->vertexFunctionLineEnds[vsCount][p];
        int pixelProgram = compiler->pixelFunctionLineEnds[psCount][p];
        int firstPixelFunction = compiler->pixelFunctionLineEnds[0][p];

        int end = lineCount;
        if (p + 1 < passCount) {
            for (int k = c > 0 ? c : 0; k < lineCount; ++k) {
                if (lines[k].find('}') != std::string_view::npos) {
                    end = k + 1;
                    break;
                }
            }
        }
        c = end;
        if (pixelProgram < vertexProgram) {
            pixelProgram = end;
            if (psCount == 0) {
                firstPixelFunction = end;
            }
        }
        if (n <= compiler->vertexFunctionLineEnds[0][p]) {
            continue;
        }
        if (n < vertexProgram) {
            for (int j = 0; j < vsCount; ++j) {
                if (compiler->vertexFunctionLineEnds[j][p] < n && n < compiler->vertexFunctionLineEnds[j + 1][p]) {
                    char name[65];
                    snprintf(name, sizeof(name), "%s", compiler->vertexFunctionLabels[j][p]);
                    return FindLineInPass(script, name, p);
                }
            }
        } else if (n < firstPixelFunction) {
            char name[32];
            snprintf(name, sizeof(name), "[PASS%d]", p);
            return FindLineInPass(script, name, p);
        } else if (n < pixelProgram) {
            for (int j = 0; j < psCount; ++j) {
                const int start = j == 0 ? firstPixelFunction : compiler->pixelFunctionLineEnds[j][p];
                const int next = j + 1 == psCount ? pixelProgram : compiler->pixelFunctionLineEnds[j + 1][p];
                if (start < n && n < next) {
                    char name[65];
                    snprintf(name, sizeof(name), "%s", compiler->pixelFunctionLabels[j][p]);
                    return FindLineInPass(script, name, p);
                }
            }
        }
        if (n < end) {
            return FindLineInPass(script, "[SHADER]", p);
        }
    }
    return -1;
}
