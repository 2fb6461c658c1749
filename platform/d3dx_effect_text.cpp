// Recursive-descent parser of effect texts. Keywords and state names are matched without case;
// program blocks are cut out by brace matching and handed to the assembly parser with their
// line numbers, so every message points into the effect text.
#include "platform/d3dx_effect_text.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Turns an effect text into a ParsedEffect: parameters, techniques with their passes and state
// lines, and shader programs. ParseEffectText sets up an EffectParser, whose Run reads
// declarations and techniques; a grammar method starts with its first token in current and, on
// success, leaves the token after its construct there. State lines refer to parameters and shaders
// by index, so a parameter must be declared before a pass uses it. The first error sets failed and
// travels up as false, and the caller's output stays untouched unless the whole text parses.
enum TokenKind { TK_END, TK_IDENT, TK_NUMBER, TK_PUNCT };

// text is a view into the source buffer, so it stays readable after Next moves on but must not
// outlive that buffer. It is empty for TK_END. offset lets RawBlock return to the raw characters
// behind a brace.
struct Token {
    TokenKind kind = TK_END;
    std::string_view text;
    size_t offset = 0;
    int line = 1;
    int column = 1;
};

// Underscores count here, unlike in the state tables. The length test comes first and keeps a[i]
// in range.
bool EqualNoCase(std::string_view a, const char* b) {
    const size_t n = strlen(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; i++) {
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) {
            return false;
        }
    }
    return true;
}

// Scanner and parser in one, with a single token of lookahead. Between calls pos stands just past
// current, because Next skips blanks before a token and not after it. line and lineStart belong to
// pos, while current keeps the place where its token began. Nothing resets failed or the counters,
// so one instance serves one parse.
struct EffectParser {
    const char* text = nullptr;
    size_t length = 0;
    const char* name = nullptr;
    std::string* errors = nullptr;
    ParsedEffect* effect = nullptr;
    size_t pos = 0;
    int line = 1;
    size_t lineStart = 0;
    Token current;
    bool failed = false;

    // Only the first error is reported: once failed is set, later calls return at once. Both
    // buffers are bounded, so long text is cut. errors may be null, and the parse fails all the
    // same.
    void ErrorAt(int atLine, int atColumn, const char* format, ...) {
        if (failed) {
            return;
        }
        char message[256];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        char head[400];
        snprintf(head, sizeof(head), "%s(%d,%d): error X3000: %s\n", name, atLine, atColumn, message);
        if (errors) {
            errors->append(head);
        }
        failed = true;
    }

    // Reports at the current token, so call it before Next moves on. format must contain a single
    // %s. detail is copied because a view has no terminator for %s to stop at.
    void Error(const char* format, const std::string_view detail) {
        const std::string d(detail.substr(0, 64));
        ErrorAt(current.line, current.column, format, d.c_str());
    }

    // Must be called after pos has passed the line break, because lineStart is taken from pos.
    void NewLine() {
        line++;
        lineStart = pos;
    }

    // Skips blanks and comments, keeping the line count.
    void SkipSpace() {
        while (pos < length) {
            const char c = text[pos];
            if (c == '\n') {
                pos++;
                NewLine();
            } else if (c == '\r') {
                pos++;
                // A CR LF pair counts as one line break, and so does a lone CR, so line numbers
                // come out the same for each line-end style.
                if (pos < length && text[pos] == '\n') {
                    pos++;
                }
                NewLine();
            } else if (isspace((unsigned char)c) || c == '\0') {
                pos++;
            } else if (c == '/' && pos + 1 < length && text[pos + 1] == '/') {
                // Stops in front of the line break and leaves it to the next round of the loop,
                // which counts the line.
                while (pos < length && text[pos] != '\n' && text[pos] != '\r') {
                    pos++;
                }
            } else if (c == '/' && pos + 1 < length && text[pos + 1] == '*') {
                pos += 2;
                while (pos < length && !(text[pos] == '*' && pos + 1 < length && text[pos + 1] == '/')) {
                    // In a CR LF pair the CR falls to the plain step below and the LF counts the
                    // line, so the pair is not counted twice.
                    if (text[pos] == '\n' || (text[pos] == '\r' && !(pos + 1 < length && text[pos + 1] == '\n'))) {
                        pos++;
                        NewLine();
                    } else {
                        pos++;
                    }
                }
                // Steps over the closing mark. In a comment that is never closed pos is already at
                // length, and the clamp keeps it there.
                pos = pos + 2 <= length ? pos + 2 : length;
            } else {
                return;
            }
        }
    }

    // Blanks go first, so offset, line and column are those of the token's first character. An x
    // after a line break and two spaces has pos - lineStart equal to 2 and so column 3. At the end
    // of the text repeated calls keep giving TK_END.
    void Next() {
        SkipSpace();
        current = Token();
        current.offset = pos;
        current.line = line;
        current.column = (int)(pos - lineStart) + 1;
        if (pos >= length) {
            current.kind = TK_END;
            return;
        }
        const char c = text[pos];
        size_t end = pos + 1;
        if (isalpha((unsigned char)c) || c == '_') {
            while (end < length && (isalnum((unsigned char)text[end]) || text[end] == '_')) {
                end++;
            }
            current.kind = TK_IDENT;
        } else if (isdigit((unsigned char)c) || ((c == '-' || c == '.') && end < length &&
                                                (isdigit((unsigned char)text[end]) || text[end] == '.'))) {
            // Letters are taken too, so suffixes and hex digits stay in the token and NumberValue
            // judges the whole: 12abc is one bad number, not two tokens. A sign continues the
            // token only after an e, as in 1e-5, and the x test stops 0xe-1 from absorbing its
            // minus.
            while (end < length && (isalnum((unsigned char)text[end]) || text[end] == '.' ||
                                    ((text[end] == '-' || text[end] == '+') &&
                                     (text[end - 1] == 'e' || text[end - 1] == 'E') &&
                                     !(end >= 2 && (text[end - 2] == 'x' || text[end - 2] == 'X'))))) {
                end++;
            }
            current.kind = TK_NUMBER;
        } else {
            // Any other character becomes a token of length one, which is why Is and Expect deal
            // in one-character strings.
            current.kind = TK_PUNCT;
        }
        current.text = std::string_view(text + pos, end - pos);
        pos = end;
    }

    bool Is(const char* punct) const {
        return current.kind == TK_PUNCT && current.text.size() == 1 && current.text[0] == punct[0];
    }

    // Consumes the token only when it matches. The end of the text has its own message because
    // there is no token to quote.
    bool Expect(const char* punct) {
        if (!Is(punct)) {
            if (current.kind == TK_END) {
                ErrorAt(current.line, current.column, "syntax error: unexpected end of file, '%s' expected",
                        punct);
            } else {
                const std::string t(current.text.substr(0, 64));
                ErrorAt(current.line, current.column, "syntax error: unexpected token '%s', '%s' expected",
                        t.c_str(), punct);
            }
            return false;
        }
        Next();
        return true;
    }

    // A number token as a float, or as a DWORD (hex, decimal). *fitsDword (when asked) tells
    // whether the number lies in the range a DWORD field takes: -2^31 (stored as its two's
    // complement) to 2^32 - 1; outside it *d is 0.
    bool NumberValue(float* f, DWORD* d, bool* fitsDword = nullptr) {
        // The C conversions need a terminated string. Comparing end with the full length
        // afterwards refuses a number followed by other characters.
        std::string t(current.text);
        const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
        // The f suffix is dropped from decimal numbers only, since in hex it is a digit: 1.5f
        // gives 1.5, while 0x1f gives 31.
        if (!hex && !t.empty() && (t.back() == 'f' || t.back() == 'F')) {
            t.pop_back();
        }
        char* end = nullptr;
        if (hex) {
            const unsigned long v = strtoul(t.c_str(), &end, 16);
            // The upper limit matters where unsigned long is wider than 32 bits.
            if (end != t.c_str() + t.size() || v > 0xFFFFFFFFul) {
                return false;
            }
            *d = (DWORD)v;
            *f = (float)v;
            if (fitsDword) {
                *fitsDword = true;
            }
            return true;
        }
        // Here -1 gives 0xFFFFFFFF in *d, and 2.9 gives 2 there because the conversion truncates,
        // while *f keeps the fraction.
        const double v = strtod(t.c_str(), &end);
        if (t.empty() || end != t.c_str() + t.size()) {
            return false;
        }
        *f = (float)v;
        // Compared before converting: a double outside the integer's range has no conversion.
        const bool fits = v >= -2147483648.0 && v <= 4294967295.0;
        *d = !fits ? 0u : v < 0 ? (DWORD)(int32_t)v : (DWORD)v;
        if (fitsDword) {
            *fitsDword = fits;
        }
        // A number outside the DWORD range still succeeds, so callers that want a float can take
        // 5e9. Those that want a DWORD have to ask through fitsDword.
        return true;
    }

    // "{ n, n, ... }" after the opening brace has been seen.
    bool FloatList(std::vector<float>* values) {
        if (!Expect("{")) {
            return false;
        }
        // An empty list passes, and so does a comma before the closing brace, because the brace is
        // tested again after a comma.
        while (!Is("}")) {
            float f;
            DWORD d;
            if (current.kind == TK_IDENT && (EqualNoCase(current.text, "true") || EqualNoCase(current.text, "false"))) {
                f = EqualNoCase(current.text, "true") ? 1.0f : 0.0f;
            } else if (current.kind != TK_NUMBER || !NumberValue(&f, &d)) {
                Error("syntax error: number expected, found '%s'", current.text);
                return false;
            }
            values->push_back(f);
            // Tested after the push, so 4096 values pass and the 4097th ends the parse.
            if (values->size() > 4096) {
                Error("too many values at '%s'", current.text);
                return false;
            }
            Next();
            if (Is(",")) {
                Next();
            } else if (!Is("}")) {
                Error("syntax error: unexpected token '%s', ',' or '}' expected", current.text);
                return false;
            }
        }
        Next();
        return true;
    }

    // Cuts out a brace-matched block after "{" (the brace is the current token) and returns its
    // inner text; the token after the closing brace becomes current.
    bool RawBlock(size_t* start, size_t* end, int* startLine) {
        if (!Is("{")) {
            Error("syntax error: unexpected token '%s', '{' expected", current.text);
            return false;
        }
        *start = current.offset + 1;
        *startLine = current.line;
        // p looks for the matching brace without moving pos. For { a { b } c } the depth goes 1,
        // 2, 1, 0 and p stops on the last brace.
        size_t p = *start;
        int depth = 1;
        while (p < length) {
            if (text[p] == '{') {
                depth++;
            } else if (text[p] == '}') {
                if (--depth == 0) {
                    break;
                }
            }
            p++;
        }
        if (depth != 0) {
            // current is still the opening brace, so the message points to where the block began,
            // not to the end of the text.
            ErrorAt(current.line, current.column, "syntax error: unexpected end of file, '}' expected");
            return false;
        }
        *end = p;
        // Move the scanner past the block, counting its lines.
        pos = *start;
        // line and lineStart still belong to the opening brace at this point, because the search
        // above left them alone, so each break inside the block is counted once.
        while (pos < p) {
            if (text[pos] == '\n') {
                pos++;
                NewLine();
            } else if (text[pos] == '\r') {
                pos++;
                if (pos < p && text[pos] == '\n') {
                    pos++;
                }
                NewLine();
            } else {
                pos++;
            }
        }
        // Steps over the closing brace, which is not part of the returned range.
        pos = p + 1;
        Next();
        return true;
    }

    // Leaves the token after the closing brace in current, where StateLine expects a semicolon.
    // The program itself goes into effect->shaders, and the state line keeps only its index.
    bool ShaderBlock(EffectStateLine* state, ShaderKind kind) {
        // VertexShader = [decl { ... }] asm { ... }
        if (current.kind == TK_IDENT && EqualNoCase(current.text, "decl")) {
            Next();
            size_t s, e;
            int l;
            // The range of the decl block is not used afterwards; the call serves to move past it
            // with the line count kept right.
            if (!RawBlock(&s, &e, &l)) {
                return false;
            }
        }
        if (current.kind != TK_IDENT || !EqualNoCase(current.text, "asm")) {
            Error("syntax error: unexpected token '%s', 'asm' expected", current.text);
            return false;
        }
        Next();
        size_t s, e;
        int startLine;
        if (!RawBlock(&s, &e, &startLine)) {
            return false;
        }
        ShaderProgram program;
        std::string messages;
        // The assembly parser supplies its own messages, so they are appended as they are, and
        // failed is set by hand because ErrorAt is not involved.
        if (!ParseShaderAssembly(text + s, e - s, name, startLine, &program, &messages)) {
            if (errors) {
                errors->append(messages);
            }
            failed = true;
            return false;
        }
        // The kind follows from the state being assigned, so a pixel program under VertexShader is
        // refused. The error uses startLine because current has already moved past the block.
        if (program.kind != kind) {
            ErrorAt(startLine, 1, "%s program expected", kind == SHADER_VERTEX_1_1 ? "vertex" : "pixel");
            return false;
        }
        state->form = EVF_SHADER;
        // Taken before the push, so it is the index the program is about to get: 0 for the first
        // one.
        state->shader = (int)effect->shaders.size();
        effect->shaders.push_back(std::move(program));
        return true;
    }

    // Reads a name, an optional subscript, an equals sign, a value and a semicolon. The row found
    // for the name decides which value forms are allowed, so it is looked up first. The line joins
    // the pass only once the semicolon has been seen.
    bool StateLine(EffectPassDecl* pass) {
        if (current.kind != TK_IDENT) {
            Error("syntax error: unexpected token '%s', state name expected", current.text);
            return false;
        }
        EffectStateLine state;
        state.line = current.line;
        // A view into the source text, so it can still be quoted in the subscript error after Next
        // has moved on.
        const std::string_view stateName = current.text;
        state.state = FindEffectState(stateName.data(), stateName.size());
        if (!state.state) {
            Error("unknown state '%s'", stateName);
            return false;
        }
        Next();
        if (Is("[")) {
            Next();
            float f;
            DWORD d;
            // The range is tested on the float first: only then is it safe to convert.
            if (current.kind != TK_NUMBER || !NumberValue(&f, &d) || !(f >= 0) ||
                f > (float)state.state->maxIndex || f != (float)(int)f) {
                // With maxIndex 7, [7] passes, [8] is out of range and [1.5] differs from its
                // truncated self. A state with maxIndex 0 accepts no subscript but [0].
                ErrorAt(current.line, current.column, "invalid subscript '%s'",
                        std::string(stateName.substr(0, 64)).c_str());
                return false;
            }
            state.index = (int)f;
            Next();
            if (!Expect("]")) {
                return false;
            }
        }
        if (!Expect("=")) {
            return false;
        }
        const EffectStateTarget target = state.state->target;
        if (target == EST_VERTEX_SHADER || target == EST_PIXEL_SHADER) {
            if (current.kind == TK_IDENT && EqualNoCase(current.text, "null")) {
                state.form = EVF_NULL;
                Next();
            } else if (!ShaderBlock(&state, target == EST_VERTEX_SHADER ? SHADER_VERTEX_1_1
                                                                       : SHADER_PIXEL_1_4)) {
                return false;
            }
        } else if (Is("<")) {
            Next();
            if (current.kind != TK_IDENT) {
                Error("syntax error: unexpected token '%s', parameter name expected", current.text);
                return false;
            }
            // The copy supplies the terminator that FindEffectParam needs. The search covers only
            // the parameters declared so far, so a later declaration does not help.
            const std::string paramName(current.text);
            state.param = FindEffectParam(*effect, paramName.c_str());
            if (state.param < 0) {
                Error("undeclared identifier '%s'", current.text);
                return false;
            }
            const EffectParamType type = effect->params[state.param].type;
            const bool textureWanted = target == EST_TEXTURE;
            // Refuses both mismatches: a texture state given another type, and another state given
            // a texture. Differences among the remaining types are not checked here.
            if (textureWanted != (type == EPT_TEXTURE)) {
                Error("type mismatch for parameter '%s'", current.text);
                return false;
            }
            state.form = EVF_PARAM;
            Next();
            if (!Expect(">")) {
                return false;
            }
        } else if (Is("{")) {
            if (target != EST_VS_CONST && target != EST_PS_CONST) {
                Error("syntax error: unexpected token '%s'", current.text);
                return false;
            }
            state.form = EVF_FLOATS;
            if (!FloatList(&state.floats)) {
                return false;
            }
        } else if (current.kind == TK_NUMBER) {
            float f;
            DWORD d;
            bool fitsDword = false;
            if (!NumberValue(&f, &d, &fitsDword)) {
                Error("invalid number '%s'", current.text);
                return false;
            }
            if (target == EST_VS_CONST || target == EST_PS_CONST) {
                state.form = EVF_FLOATS;
                // A single number fills all four components, so 1 means the same as { 1, 1, 1, 1
                // }.
                state.floats = {f, f, f, f};
            } else if (target == EST_TEXTURE) {
                Error("syntax error: unexpected token '%s', texture parameter expected", current.text);
                return false;
            } else {
                state.form = EVF_DWORD;
                if (state.state->kind == EVK_FLOAT) {
                    // Direct3D takes float states as the float's bits in a DWORD, so 1.0 is stored
                    // as 0x3F800000. A plain assignment would convert it to the integer 1.
                    memcpy(&state.value, &f, 4);
                } else if (state.state->kind == EVK_DEPTHBIAS8) {
                    // The integer steps become a negative fraction in units of 1 / (2^24 - 1): 16
                    // gives about -9.54e-7.
                    const float bias = -f / 16777215.0f;
                    memcpy(&state.value, &bias, 4);
                } else if (!fitsDword) {
                    // The DWORD range matters only for the integer kinds; the float branches above
                    // accept numbers beyond it.
                    Error("number out of range '%s'", current.text);
                    return false;
                } else {
                    state.value = d;
                }
            }
            Next();
        } else if (current.kind == TK_IDENT && target != EST_TEXTURE && target != EST_VS_CONST &&
                   target != EST_PS_CONST) {
            DWORD value;
            if (!FindEffectValueName(state.state->kind, current.text.data(), current.text.size(), &value)) {
                Error("unknown value '%s'", current.text);
                return false;
            }
            state.form = EVF_DWORD;
            state.value = value;
            if (state.state->kind == EVK_FLOAT || state.state->kind == EVK_DEPTHBIAS8) {
                // The value tables hold integers, so the number becomes a float before its bits
                // are stored: FogStart = True ends up as the bits of 1.0.
                const float f = (float)value;
                memcpy(&state.value, &f, 4);
            }
            Next();
        } else {
            Error("syntax error: unexpected token '%s'", current.text);
            return false;
        }
        if (!Expect(";")) {
            return false;
        }
        pass->states.push_back(std::move(state));
        return true;
    }

    // Entered on the word pass; the name after it is optional. The pass is built locally and joins
    // the technique only after its closing brace.
    bool Pass(EffectTechniqueDecl* technique) {
        Next();   // "pass"
        EffectPassDecl pass;
        if (current.kind == TK_IDENT) {
            pass.name = std::string(current.text);
            Next();
        }
        if (!Expect("{")) {
            return false;
        }
        while (!Is("}")) {
            // Without this test StateLine would report a missing brace as a bad state name. Expect
            // is called just for its message, since it is bound to fail at the end of the text.
            if (current.kind == TK_END) {
                Expect("}");
                return false;
            }
            if (!StateLine(&pass)) {
                return false;
            }
        }
        Next();
        technique->passes.push_back(std::move(pass));
        return true;
    }

    // Works like Pass one level up: an optional name, then passes and nothing else between the
    // braces.
    bool Technique() {
        Next();   // "technique"
        EffectTechniqueDecl technique;
        if (current.kind == TK_IDENT) {
            technique.name = std::string(current.text);
            Next();
        }
        if (!Expect("{")) {
            return false;
        }
        while (!Is("}")) {
            if (current.kind == TK_IDENT && EqualNoCase(current.text, "pass")) {
                if (!Pass(&technique)) {
                    return false;
                }
            } else {
                if (current.kind == TK_END) {
                    Expect("}");
                } else {
                    Error("syntax error: unexpected token '%s', 'pass' expected", current.text);
                }
                return false;
            }
        }
        Next();
        effect->techniques.push_back(std::move(technique));
        return true;
    }

    // Reads a type, a name, an optional array size and an optional initial value. The parameter is
    // added after the semicolon, so a half-read one cannot be found by name.
    bool Declaration() {
        struct TypeName {
            const char* text;
            EffectParamType type;
        };
        // Two types have two spellings each: float4x4 is the same as matrix, and float4 the same
        // as vector.
        static const TypeName kTypes[] = {
            {"texture", EPT_TEXTURE}, {"matrix", EPT_MATRIX}, {"vector", EPT_VECTOR},
            {"dword", EPT_DWORD},     {"float", EPT_FLOAT},   {"float4x4", EPT_MATRIX},
            {"float4", EPT_VECTOR},
        };
        EffectParamDecl decl;
        bool found = false;
        for (const TypeName& t : kTypes) {
            if (EqualNoCase(current.text, t.text)) {
                decl.type = t.type;
                found = true;
            }
        }
        if (!found) {
            Error("syntax error: unexpected token '%s'", current.text);
            return false;
        }
        Next();
        if (current.kind != TK_IDENT) {
            Error("syntax error: unexpected token '%s', identifier expected", current.text);
            return false;
        }
        decl.name = std::string(current.text);
        decl.line = current.line;
        // Parameter names are compared exactly, unlike type words and keywords, so Color and color
        // are two parameters.
        if (FindEffectParam(*effect, decl.name.c_str()) >= 0) {
            Error("redefinition of '%s'", current.text);
            return false;
        }
        Next();
        if (Is("[")) {
            Next();
            float f;
            DWORD d;
            // The range is tested before the conversion to int. Sizes 1 to 256 pass, in decimal or
            // hex, so 16 and 0x10 agree, while 0, 257 and 2.5 fail. A texture parameter cannot be
            // an array.
            if (current.kind != TK_NUMBER || !NumberValue(&f, &d) || !(f >= 1 && f <= 256) ||
                f != (float)(int)f || decl.type == EPT_TEXTURE) {
                Error("invalid array size '%s'", current.text);
                return false;
            }
            decl.elements = (int)f;
            Next();
            if (!Expect("]")) {
                return false;
            }
        }
        if (Is("=")) {
            Next();
            if (Is("{")) {
                if (!FloatList(&decl.initial)) {
                    return false;
                }
            } else {
                float f;
                DWORD d;
                bool fitsDword = false;
                if (current.kind != TK_NUMBER || !NumberValue(&f, &d, &fitsDword)) {
                    Error("syntax error: unexpected token '%s', value expected", current.text);
                    return false;
                }
                if (decl.type == EPT_DWORD && !fitsDword) {
                    Error("number out of range '%s'", current.text);
                    return false;
                }
                // A lone value becomes a list of one. For a dword parameter it comes from the
                // integer form, so 2.9 is stored as 2, while a float parameter keeps 2.9.
                decl.initial.push_back(decl.type == EPT_DWORD ? (float)d : f);
                Next();
            }
        }
        if (!Expect(";")) {
            return false;
        }
        effect->params.push_back(std::move(decl));
        return true;
    }

    // The first Next loads the token that the loop tests. Declarations and techniques may
    // alternate, and a text holding only blanks and comments succeeds with an empty effect.
    bool Run() {
        Next();
        while (current.kind != TK_END && !failed) {
            if (current.kind == TK_IDENT && EqualNoCase(current.text, "technique")) {
                if (!Technique()) {
                    return false;
                }
            } else if (current.kind == TK_IDENT) {
                if (!Declaration()) {
                    return false;
                }
            } else {
                Error("syntax error: unexpected token '%s'", current.text);
                return false;
            }
        }
        return !failed;
    }
};

}  // namespace

// Gives an index because params grows during the parse and a pointer could be left dangling. name
// must not be null, since it is compared with a std::string.
int FindEffectParam(const ParsedEffect& effect, const char* name) {
    for (size_t i = 0; i < effect.params.size(); i++) {
        if (effect.params[i].name == name) {
            return (int)i;
        }
    }
    return -1;
}

// Parses into a local effect and moves it to *out only on success, so after a failure the caller's
// object keeps its contents. Messages are appended to errors, which may be null, and text needs no
// terminator because length bounds it.
int ParseEffectText(const char* text, size_t length, const char* name, ParsedEffect* out,
                    std::string* errors) {
    ParsedEffect effect;
    EffectParser parser;
    parser.text = text;
    parser.length = length;
    parser.name = name ? name : "memory";
    parser.errors = errors;
    parser.effect = &effect;
    // The null test stands first, so Run is not entered without a text.
    if (!text || !parser.Run()) {
        if (!text && errors) {
            errors->append("memory(1,1): error X3000: no effect text\n");
        }
        return 0;
    }
    *out = std::move(effect);
    return 1;
}
