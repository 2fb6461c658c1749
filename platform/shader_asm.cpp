// Parser of vertex-shader 1.1 and pixel-shader 1.4 assembly into ShaderProgram records. It checks
// what the assembler of the platform checks (register ranges, source counts, one constant
// register per vertex instruction, modifiers allowed per version) so that a bad program fails
// at creation with a message naming its line and column.
#include "platform/shader_asm.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// One row of the instruction table. srcCount leaves out the destination, so ParseLine expects one
// operand more than it, and none at all for nop. The two flags say in which kind of program the
// mnemonic exists.
struct OpInfo {
    const char* name;
    ShaderOp op;
    int srcCount;
    bool vertex;
    bool pixel;
};

// Mnemonics stand here without their suffixes: ParseLine cuts "mul_x2_sat" at its first underscore
// and looks up "mul". A name holding an underscore could therefore never match.
const OpInfo kOps[] = {
    {"nop", SOP_NOP, 0, true, true},     {"mov", SOP_MOV, 1, true, true},
    {"add", SOP_ADD, 2, true, true},     {"sub", SOP_SUB, 2, true, true},
    {"mul", SOP_MUL, 2, true, true},     {"mad", SOP_MAD, 3, true, true},
    {"dp3", SOP_DP3, 2, true, true},     {"dp4", SOP_DP4, 2, true, true},
    {"min", SOP_MIN, 2, true, false},    {"max", SOP_MAX, 2, true, false},
    {"sge", SOP_SGE, 2, true, false},    {"slt", SOP_SLT, 2, true, false},
    {"rcp", SOP_RCP, 1, true, false},    {"rsq", SOP_RSQ, 1, true, false},
    {"exp", SOP_EXP, 1, true, false},    {"expp", SOP_EXPP, 1, true, false},
    {"log", SOP_LOG, 1, true, false},    {"logp", SOP_LOGP, 1, true, false},
    {"lit", SOP_LIT, 1, true, false},    {"dst", SOP_DST, 2, true, false},
    {"frc", SOP_FRC, 1, true, false},    {"m4x4", SOP_M4X4, 2, true, false},
    {"m4x3", SOP_M4X3, 2, true, false},  {"m3x4", SOP_M3X4, 2, true, false},
    {"m3x3", SOP_M3X3, 2, true, false},  {"m3x2", SOP_M3X2, 2, true, false},
    {"lrp", SOP_LRP, 3, false, true},    {"cmp", SOP_CMP, 3, false, true},
    {"cnd", SOP_CND, 3, false, true},    {"texld", SOP_TEXLD, 1, false, true},
    {"texcrd", SOP_TEXCRD, 1, false, true},
};

struct UsageName {
    const char* name;
    ShaderUsage usage;
};

// Names are compared whole, after the digits at their end are cut off, so "positiont" is not taken
// for "position" and a name ending in a digit would never be found.
const UsageName kUsages[] = {
    {"position", SUSAGE_POSITION}, {"blendweight", SUSAGE_BLENDWEIGHT},
    {"blendindices", SUSAGE_BLENDINDICES}, {"normal", SUSAGE_NORMAL}, {"psize", SUSAGE_PSIZE},
    {"texcoord", SUSAGE_TEXCOORD}, {"tangent", SUSAGE_TANGENT}, {"binormal", SUSAGE_BINORMAL},
    {"tessfactor", SUSAGE_TESSFACTOR}, {"positiont", SUSAGE_POSITIONT}, {"color", SUSAGE_COLOR},
    {"fog", SUSAGE_FOG}, {"depth", SUSAGE_DEPTH}, {"sample", SUSAGE_SAMPLE},
};

// The casts to unsigned char matter: tolower is undefined for a negative char other than EOF, and
// a program text may hold bytes above 127.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); i++) {
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i])) {
            return false;
        }
    }
    return true;
}

bool StartsNoCase(std::string_view a, std::string_view prefix) {
    return a.size() >= prefix.size() && EqualNoCase(a.substr(0, prefix.size()), prefix);
}

// Parser state for one program text.
struct AsmParser {
    const char* name;
    int line = 0;
    const char* lineStart = nullptr;
    std::string* errors;
    ShaderProgram* program;
    bool failed = false;

    // Appends one line such as "name(3,5): error X5000: ..." and sets failed, which ends the loop
    // in ParseShaderAssembly. The at pointer must point into the same buffer as lineStart, because
    // the column is their difference plus one; without a usable pointer the column is 1. An
    // operand squeezed into its own string must therefore be reported through its place in the
    // line. Longer messages are cut to fit the buffers.
    void Error(const char* at, const char* format, ...) {
        char message[256];
        va_list args;
        va_start(args, format);
        vsnprintf(message, sizeof(message), format, args);
        va_end(args);
        const int column = at && lineStart && at >= lineStart ? (int)(at - lineStart) + 1 : 1;
        char head[320];
        snprintf(head, sizeof(head), "%s(%d,%d): error X5000: %s\n", name ? name : "", line, column,
                 message);
        if (errors) {
            errors->append(head);
        }
        failed = true;
    }

    // Means something only after the version line has set the kind, which is why ParseLine takes
    // that line before anything else.
    bool IsVertex() const { return program->kind == SHADER_VERTEX_1_1; }
};

// Reads a non-negative decimal from `s` at `*pos`; returns -1 when there is none.
int ReadNumber(std::string_view s, size_t* pos) {
    if (*pos >= s.size() || !isdigit((unsigned char)s[*pos])) {
        return -1;
    }
    // The value stops at 100000, so a long run of digits cannot overflow it, but the digits are
    // still all consumed: "c99999999999" reads as index 100000 with *pos behind the last digit,
    // and the range check is left to the caller.
    long value = 0;
    while (*pos < s.size() && isdigit((unsigned char)s[*pos])) {
        value = value * 10 + (s[*pos] - '0');
        if (value > 100000) {
            value = 100000;
        }
        (*pos)++;
    }
    return (int)value;
}

// Both letter sets give the same indexes, so "xyzw" and "rgba" may even be mixed in one mask or
// swizzle. The -1 for other characters is what makes ParseMask and ParseSwizzle refuse them.
int ComponentIndex(char c) {
    switch (tolower((unsigned char)c)) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
    }
}

// Register name and number at the start of `s`: fills file and index, returns characters used
// or 0 when the text is no register.
size_t ReadRegister(std::string_view s, ShaderRegFile* file, int* index) {
    struct Prefix {
        const char* text;
        ShaderRegFile file;
        bool numbered;
    };
    static const Prefix kPrefixes[] = {
        {"opos", SREG_OPOS, false}, {"ofog", SREG_OFOG, false}, {"opts", SREG_OPTS, false},
        {"od", SREG_OCOLOR, true},  {"ot", SREG_OTEX, true},    {"r", SREG_TEMP, true},
        {"v", SREG_INPUT, true},    {"c", SREG_CONST, true},    {"a", SREG_ADDR, true},
        {"t", SREG_TEXCRD, true},
    };
    for (const Prefix& p : kPrefixes) {
        const size_t n = strlen(p.text);
        if (!StartsNoCase(s, p.text)) {
            continue;
        }
        size_t pos = n;
        if (!p.numbered) {
            *file = p.file;
            *index = 0;
            return pos;
        }
        const int number = ReadNumber(s, &pos);
        // A numbered prefix without its number is no register. This is also why "c[" fails here
        // and ParseSrc handles brackets before it calls this method.
        if (number < 0) {
            continue;
        }
        *file = p.file;
        *index = number;
        return pos;
    }
    return 0;
}

// The first index that is too high for a register file in this kind of program. A limit of 0 means
// that the kind has no such file, and since indexes start at 0 the usual test index >= limit then
// refuses every register of it, as for t0 in a vertex program or a0 in a pixel program.
int RegisterLimit(const AsmParser& p, ShaderRegFile file) {
    if (p.IsVertex()) {
        switch (file) {
        case SREG_TEMP: return SHADER_VS_TEMPS;
        case SREG_INPUT: return SHADER_VS_INPUTS;
        case SREG_CONST: return SHADER_VS_CONSTS;
        case SREG_ADDR: return 1;
        case SREG_OPOS: case SREG_OFOG: case SREG_OPTS: return 1;
        case SREG_OCOLOR: return 2;
        case SREG_OTEX: return 8;
        default: return 0;
        }
    }
    switch (file) {
    case SREG_TEMP: return SHADER_PS_TEMPS;
    case SREG_INPUT: return SHADER_PS_COLORS;
    case SREG_CONST: return SHADER_PS_CONSTS;
    case SREG_TEXCRD: return SHADER_PS_TEXCRDS;
    default: return 0;
    }
}

bool IsOutput(ShaderRegFile file) {
    return file == SREG_OPOS || file == SREG_OCOLOR || file == SREG_OTEX || file == SREG_OFOG ||
           file == SREG_OPTS;
}

// Parses a write mask ".xyz" / ".rgb" (letters in order, each once).
bool ParseMask(std::string_view s, uint8_t* mask) {
    if (s.empty() || s.size() > 4) {
        return false;
    }
    uint8_t m = 0;
    int last = -1;
    for (char c : s) {
        const int i = ComponentIndex(c);
        // Asking for a rising index refuses both repeats and wrong order: ".xzw" gives bits 1, 4
        // and 8, so 13, while ".yx" fails at x because 0 is not above 1. *mask is written only on
        // success, so a caller's default survives a failure.
        if (i < 0 || i <= last) {
            return false;
        }
        m |= (uint8_t)(1 << i);
        last = i;
    }
    *mask = m;
    return true;
}

bool ParseSwizzle(std::string_view s, uint8_t swizzle[4]) {
    if (s.empty() || s.size() > 4) {
        return false;
    }
    for (size_t i = 0; i < 4; i++) {
        // A short swizzle repeats its last letter: ".xy" becomes 0, 1, 1, 1 and ".a" becomes 3, 3,
        // 3, 3. On a bad letter the entries before it are already written, so the caller has to
        // drop the operand.
        const int c = ComponentIndex(s[i < s.size() ? i : s.size() - 1]);
        if (c < 0) {
            return false;
        }
        swizzle[i] = (uint8_t)c;
    }
    return true;
}

// Strips whitespace from an operand ("1 - r0" and "c[ 4 + a0.x ]" are written both ways).
std::string Squeeze(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (!isspace((unsigned char)c)) {
            out.push_back(c);
        }
    }
    return out;
}

// Works on a squeezed copy of the operand and reports errors through at, the operand's place in
// the line, since addresses inside the copy would give no column.
bool ParseDst(AsmParser& p, std::string_view text, const char* at, ShaderDst* dst) {
    const std::string s = Squeeze(text);
    ShaderRegFile file;
    int index;
    const size_t used = ReadRegister(s, &file, &index);
    if (used == 0) {
        p.Error(at, "invalid destination register '%s'", s.c_str());
        return false;
    }
    // The limit refuses files this kind of program lacks; the three files named here exist but can
    // only be read by instructions. Both cases give the same message.
    if (index >= RegisterLimit(p, file) || file == SREG_INPUT || file == SREG_CONST ||
        file == SREG_TEXCRD) {
        p.Error(at, "invalid destination register '%s'", s.c_str());
        return false;
    }
    dst->file = file;
    dst->index = index;
    // Without a mask all four components are written.
    dst->mask = 0xF;
    std::string_view rest = std::string_view(s).substr(used);
    if (!rest.empty()) {
        if (rest[0] != '.' || !ParseMask(rest.substr(1), &dst->mask)) {
            p.Error(at, "invalid write mask '%s'", std::string(rest).c_str());
            return false;
        }
    }
    // A bare "a0" keeps the full mask of 15 and is refused as well: the program has to write
    // "a0.x".
    if (file == SREG_ADDR && dst->mask != 1) {
        p.Error(at, "the address register takes only the .x write mask");
        return false;
    }
    return true;
}

struct ModName {
    const char* text;
    ShaderSrcMod mod;
};
// Two spellings share each projection modifier, "_dz" with "_db" and "_dw" with "_da", just as z
// and b or w and a name the same component.
const ModName kSrcMods[] = {
    {"_bias", SMOD_BIAS}, {"_bx2", SMOD_BX2}, {"_x2", SMOD_X2}, {"_dz", SMOD_DZ},
    {"_db", SMOD_DZ},     {"_dw", SMOD_DW},   {"_da", SMOD_DW},
};

// Reads an operand from left to right: a minus sign, "1-", the register, then the suffixes. Each
// step removes what it used from the view s, which points into whole, so whole must live as long
// as s does. Errors quote whole, the operand without its whitespace.
bool ParseSrc(AsmParser& p, std::string_view text, const char* at, ShaderSrc* src) {
    const std::string whole = Squeeze(text);
    std::string_view s = whole;
    *src = ShaderSrc();
    if (!s.empty() && s[0] == '-') {
        src->negate = true;
        s.remove_prefix(1);
    }
    if (s.size() > 2 && s[0] == '1' && s[1] == '-') {
        // "1-" fills the same mod field as the suffixes do, so "1-r0_bx2" is refused further down
        // as a second modifier.
        src->mod = SMOD_COMP;
        s.remove_prefix(2);
    }
    ShaderRegFile file;
    int index = 0;
    size_t used = 0;
    // Relative constants: c[N+a0.x], c[a0.x+N], c[a0.x].
    if (s.size() > 2 && tolower((unsigned char)s[0]) == 'c' && s[1] == '[') {
        const size_t close = s.find(']');
        if (close == std::string_view::npos) {
            p.Error(at, "missing ']' in '%s'", whole.c_str());
            return false;
        }
        std::string_view inside = s.substr(2, close - 2);
        int offset = 0;
        bool address = false;
        size_t start = 0;
        // Takes the terms between the plus signs in any order and adds up the numbers: "c[4+a0.x]"
        // gives offset 4 with the address register, "c[2+a0.x+3]" gives 5, and "c[4]" is plain c4.
        // The test is <= so that empty brackets or a plus at the end still yield an empty term,
        // which ReadNumber turns into an error. After the last term start is one past the size and
        // the loop ends.
        while (start <= inside.size()) {
            size_t plus = inside.find('+', start);
            if (plus == std::string_view::npos) {
                plus = inside.size();
            }
            std::string_view term = inside.substr(start, plus - start);
            if (EqualNoCase(term, "a0.x")) {
                // The address register may be added only once.
                if (address) {
                    p.Error(at, "invalid relative address '%s'", whole.c_str());
                    return false;
                }
                address = true;
            } else {
                size_t pos = 0;
                const int n = ReadNumber(term, &pos);
                if (n < 0 || pos != term.size()) {
                    p.Error(at, "invalid relative address '%s'", whole.c_str());
                    return false;
                }
                offset += n;
            }
            start = plus + 1;
        }
        // Brackets are refused in pixel programs even when they hold only a number.
        if (!p.IsVertex()) {
            p.Error(at, "invalid relative address '%s'", whole.c_str());
            return false;
        }
        file = SREG_CONST;
        index = offset;
        src->relative = address;
        // Counts up to and including the bracket, so that a swizzle behind it is read by the same
        // suffix loop as for other registers.
        used = close + 1;
    } else {
        used = ReadRegister(s, &file, &index);
        if (used == 0) {
            p.Error(at, "invalid source register '%s'", whole.c_str());
            return false;
        }
    }
    const int limit = RegisterLimit(p, file);
    // Output registers cannot be read, and a0 is read only inside brackets. For a relative
    // constant only the fixed offset is checked, as the value of a0.x is not known until the
    // program runs.
    if (IsOutput(file) || file == SREG_ADDR || (!src->relative && index >= limit) ||
        (src->relative && index >= limit)) {
        p.Error(at, "invalid source register '%s'", whole.c_str());
        return false;
    }
    src->file = file;
    src->index = index;
    s.remove_prefix(used);
    // Modifier suffixes and the selector come in either order: r0_bx2.a or r0.a_bx2.
    while (!s.empty()) {
        if (s[0] == '_') {
            bool found = false;
            for (const ModName& m : kSrcMods) {
                if (StartsNoCase(s, m.text)) {
                    // An operand holds one modifier at most, and vertex programs take no suffix
                    // modifiers.
                    if (src->mod != SMOD_NONE || p.IsVertex()) {
                        p.Error(at, "invalid source modifier in '%s'", whole.c_str());
                        return false;
                    }
                    src->mod = m.mod;
                    s.remove_prefix(strlen(m.text));
                    found = true;
                    break;
                }
            }
            if (!found) {
                p.Error(at, "invalid source modifier in '%s'", whole.c_str());
                return false;
            }
        } else if (s[0] == '.') {
            size_t end = 1;
            // The selector ends at the next underscore, so in "r0.a_bx2" it is "a" and the next
            // pass reads "_bx2".
            while (end < s.size() && s[end] != '_') {
                end++;
            }
            if (!ParseSwizzle(s.substr(1, end - 1), src->swizzle)) {
                p.Error(at, "invalid swizzle in '%s'", whole.c_str());
                return false;
            }
            s.remove_prefix(end);
        } else {
            p.Error(at, "unexpected '%s' after the register", std::string(s).c_str());
            return false;
        }
    }
    // The suffix loop never sees a "1-" prefix, so the complement is refused for vertex programs
    // here.
    if (p.IsVertex() && src->mod == SMOD_COMP) {
        p.Error(at, "invalid source modifier in '%s'", whole.c_str());
        return false;
    }
    return true;
}

// Splits "a, b, c" at commas outside brackets; records where each piece starts.
void SplitOperands(std::string_view s, const char* base, std::vector<std::string_view>* parts,
                   std::vector<const char*>* starts) {
    // The bracket depth keeps a comma inside brackets from splitting an operand. The caller must
    // pass as base the address of the first character of s, since the recorded starts give the
    // error columns.
    int depth = 0;
    size_t start = 0;
    // The extra pass at i == s.size() stores the last piece. Empty pieces are kept, so "r0,,r1"
    // counts as three operands, and an empty text gives one empty piece; callers leave blank text
    // out for that reason.
    for (size_t i = 0; i <= s.size(); i++) {
        if (i < s.size() && s[i] == '[') {
            depth++;
        } else if (i < s.size() && s[i] == ']') {
            depth--;
        }
        // With <= 0 a stray closing bracket does not stop the commas after it from splitting.
        if (i == s.size() || (s[i] == ',' && depth <= 0)) {
            std::string_view piece = s.substr(start, i - start);
            size_t lead = 0;
            while (lead < piece.size() && isspace((unsigned char)piece[lead])) {
                lead++;
            }
            piece.remove_prefix(lead);
            while (!piece.empty() && isspace((unsigned char)piece.back())) {
                piece.remove_suffix(1);
            }
            parts->push_back(piece);
            starts->push_back(base + start + lead);
            start = i + 1;
        }
    }
}

bool ParseFloat(std::string_view s, float* value) {
    std::string t = Squeeze(s);
    // One trailing f is dropped because strtof does not consume it and the whole text must be used
    // up: "0.5f" gives 0.5, while "0.5x" is refused.
    if (!t.empty() && (t.back() == 'f' || t.back() == 'F')) {
        t.pop_back();
    }
    if (t.empty()) {
        return false;
    }
    char* end = nullptr;
    const float v = strtof(t.c_str(), &end);
    if (end != t.c_str() + t.size()) {
        return false;
    }
    *value = v;
    return true;
}

// Instruction modifiers after the mnemonic: _sat, _x2, _x4, _x8, _d2, _d4, _d8.
bool ParseInstrModifiers(AsmParser& p, std::string_view mods, const char* at, ShaderInstr* in) {
    // Suffixes are taken off one by one, so "_x2_sat" sets both a shift and saturation; of two
    // shifts the later one stays. The shift is a power of two: 2 for "_x4", -3 for "_d8". Vertex
    // programs accept none of them.
    while (!mods.empty()) {
        struct Mod {
            const char* text;
            int shift;
            bool sat;
        };
        static const Mod kMods[] = {{"_sat", 0, true}, {"_x2", 1, false}, {"_x4", 2, false},
                                    {"_x8", 3, false}, {"_d2", -1, false}, {"_d4", -2, false},
                                    {"_d8", -3, false}};
        bool found = false;
        for (const Mod& m : kMods) {
            if (StartsNoCase(mods, m.text)) {
                if (m.sat) {
                    in->saturate = true;
                } else {
                    in->shift = m.shift;
                }
                mods.remove_prefix(strlen(m.text));
                found = true;
                break;
            }
        }
        if (!found || p.IsVertex()) {
            p.Error(at, "invalid instruction modifier '%s'", std::string(mods).c_str());
            return false;
        }
    }
    return true;
}

// Handles one line already freed of comments. The first line that is not blank must be the
// version; after it a line is a declaration, a constant, the phase marker or an instruction. A
// line that fails leaves its reason through Error and adds no instruction. *sawVersion and *phase
// carry the state from line to line.
void ParseLine(AsmParser& p, std::string_view s, bool* sawVersion, int* phase) {
    ShaderProgram& prog = *p.program;
    size_t i = 0;
    while (i < s.size() && isspace((unsigned char)s[i])) {
        i++;
    }
    if (i == s.size()) {
        return;
    }
    size_t wordEnd = i;
    while (wordEnd < s.size() && !isspace((unsigned char)s[wordEnd])) {
        wordEnd++;
    }
    std::string_view word = s.substr(i, wordEnd - i);
    const char* wordAt = s.data() + i;
    std::string_view rest = s.substr(wordEnd);

    if (!*sawVersion) {
        const bool vs = EqualNoCase(word, "vs.1.1") || EqualNoCase(word, "vs_1_1");
        const bool ps = EqualNoCase(word, "ps.1.4") || EqualNoCase(word, "ps_1_4");
        if (!vs && !ps) {
            p.Error(wordAt, "shader version expected (vs.1.1 or ps.1.4), found '%s'",
                    std::string(word).c_str());
            *sawVersion = true;
            return;
        }
        // The register limits, the allowed instructions and the modifiers all depend on this kind,
        // so it has to be set before another line is read.
        prog.kind = vs ? SHADER_VERTEX_1_1 : SHADER_PIXEL_1_4;
        *sawVersion = true;
        if (!Squeeze(rest).empty()) {
            p.Error(wordAt, "unexpected text after the version");
        }
        return;
    }

    std::vector<std::string_view> ops;
    std::vector<const char*> starts;
    // Splitting blank text would give one empty operand, and nop would then be refused for having
    // an operand.
    if (!Squeeze(rest).empty()) {
        SplitOperands(rest, rest.data(), &ops, &starts);
    }

    if (StartsNoCase(word, "dcl_")) {
        if (!p.IsVertex()) {
            p.Error(wordAt, "declarations are not allowed in ps.1.4");
            return;
        }
        std::string_view usage = word.substr(4);
        // Splits the usage index off the end: "dcl_texcoord3 v7" gives the name "texcoord" and
        // index 3. Without digits the index is 0; above 15 it is refused.
        size_t digits = usage.size();
        while (digits > 0 && isdigit((unsigned char)usage[digits - 1])) {
            digits--;
        }
        const std::string_view usageName = usage.substr(0, digits);
        size_t pos = digits;
        const int usageIndex = digits < usage.size() ? ReadNumber(usage, &pos) : 0;
        int found = -1;
        for (const UsageName& u : kUsages) {
            if (EqualNoCase(usageName, u.name)) {
                found = u.usage;
            }
        }
        if (found < 0 || usageIndex > 15) {
            p.Error(wordAt, "unknown declaration '%s'", std::string(word).c_str());
            return;
        }
        // Only a place to parse a mask into: the mask of a declaration is checked for its form and
        // then dropped.
        ShaderDst dst;
        if (ops.size() != 1) {
            p.Error(wordAt, "declaration needs one input register");
            return;
        }
        const std::string reg = Squeeze(ops[0]);
        ShaderRegFile file;
        int index;
        const size_t used = ReadRegister(reg, &file, &index);
        // The order of the tests matters: file and index hold values only when used is not 0.
        if (used == 0 || file != SREG_INPUT || index >= SHADER_VS_INPUTS ||
            (used < reg.size() && (reg[used] != '.' ||
                                   !ParseMask(std::string_view(reg).substr(used + 1), &dst.mask)))) {
            p.Error(starts[0], "invalid declaration register '%s'", reg.c_str());
            return;
        }
        // SUSAGE_NONE marks an input register that is still free. Two registers with the same
        // usage are not refused here.
        if (prog.inputs[index].usage != SUSAGE_NONE) {
            p.Error(starts[0], "register v%d declared twice", index);
            return;
        }
        prog.inputs[index].usage = (uint8_t)found;
        prog.inputs[index].usageIndex = (uint8_t)usageIndex;
        return;
    }
    if (EqualNoCase(word, "def")) {
        ShaderLiteral lit;
        ShaderRegFile file;
        if (ops.size() != 5) {
            p.Error(wordAt, "def needs a constant register and four values");
            return;
        }
        const std::string reg = Squeeze(ops[0]);
        const size_t used = ReadRegister(reg, &file, &lit.index);
        // The register must make up the whole operand, so a mask is refused, and so are brackets,
        // which ReadRegister does not read.
        if (used == 0 || used != reg.size() || file != SREG_CONST ||
            lit.index >= RegisterLimit(p, SREG_CONST)) {
            p.Error(starts[0], "invalid constant register '%s'", reg.c_str());
            return;
        }
        for (int k = 0; k < 4; k++) {
            if (!ParseFloat(ops[k + 1], &lit.value[k])) {
                p.Error(starts[k + 1], "invalid number '%s'", std::string(ops[k + 1]).c_str());
                return;
            }
        }
        // Constants are kept in the order of the text, and a second def of the same register is
        // added as another record.
        prog.literals.push_back(lit);
        return;
    }
    if (EqualNoCase(word, "phase")) {
        // One marker at most, and only in pixel programs.
        if (p.IsVertex() || *phase != 0 || prog.hasPhase) {
            p.Error(wordAt, "unexpected 'phase'");
            return;
        }
        prog.hasPhase = true;
        // Instructions are stored as phase 1 while it is unknown whether a marker will follow.
        // When it comes, all those before it turn out to be the first phase and are set to 0.
        for (ShaderInstr& earlier : prog.code) {
            earlier.phase = 0;
        }
        *phase = 1;
        return;
    }

    ShaderInstr in;
    in.line = p.line;
    in.phase = 1;
    std::string_view mnemonic = word;
    // The plus sign has to touch the mnemonic. In "+ mov" the word is the sign alone, which leaves
    // an empty mnemonic that no table row matches.
    if (!mnemonic.empty() && mnemonic[0] == '+') {
        if (p.IsVertex()) {
            p.Error(wordAt, "co-issue is not allowed in vs.1.1");
            return;
        }
        in.coissue = true;
        mnemonic.remove_prefix(1);
    }
    const size_t underscore = mnemonic.find('_');
    const std::string_view base = mnemonic.substr(0, underscore);
    const OpInfo* info = nullptr;
    for (const OpInfo& o : kOps) {
        if (EqualNoCase(base, o.name)) {
            info = &o;
        }
    }
    // An instruction of the other kind of program is reported like an unknown one: "lrp" in a
    // vertex program, "min" in a pixel program.
    if (!info || (p.IsVertex() ? !info->vertex : !info->pixel)) {
        p.Error(wordAt, "unknown instruction '%s'", std::string(mnemonic).c_str());
        return;
    }
    in.op = info->op;
    if (underscore != std::string_view::npos &&
        !ParseInstrModifiers(p, mnemonic.substr(underscore), wordAt, &in)) {
        return;
    }
    // The destination counts as an operand: mad has three sources and takes four.
    const int want = info->op == SOP_NOP ? 0 : info->srcCount + 1;
    if ((int)ops.size() != want) {
        p.Error(wordAt, "'%s' takes %d operands, found %d", info->name, want, (int)ops.size());
        return;
    }
    if (want == 0) {
        prog.code.push_back(in);
        return;
    }
    if (!ParseDst(p, ops[0], starts[0], &in.dst)) {
        return;
    }
    // ParseDst has already made sure that the mask is .x.
    if (in.dst.file == SREG_ADDR && in.op != SOP_MOV) {
        p.Error(starts[0], "only mov writes the address register");
        return;
    }
    in.srcCount = info->srcCount;
    int constant = -1;
    for (int k = 0; k < info->srcCount; k++) {
        if (!ParseSrc(p, ops[k + 1], starts[k + 1], &in.src[k])) {
            return;
        }
        const ShaderSrc& src = in.src[k];
        // A vertex instruction reads at most one constant register.
        if (p.IsVertex() && src.file == SREG_CONST) {
            // Reading the same constant twice is allowed, so the registers are compared and not
            // counted. A relative read gets a key of its own: c4 has key 4 and c[4+a0.x] has 1004,
            // so the two together are refused although their numbers match.
            const int key = src.relative ? 1000 + src.index : src.index;
            if (constant >= 0 && constant != key) {
                p.Error(starts[k + 1], "more than one constant register read in one instruction");
                return;
            }
            constant = key;
        }
        if (src.mod == SMOD_DZ || src.mod == SMOD_DW) {
            if (in.op != SOP_TEXLD && in.op != SOP_TEXCRD) {
                p.Error(starts[k + 1], "projection modifiers are only for texld and texcrd");
                return;
            }
        }
    }
    if (!p.IsVertex()) {
        if (in.op == SOP_TEXLD || in.op == SOP_TEXCRD) {
            const ShaderSrc& src = in.src[0];
            // texld and texcrd write a temporary and read a t register, or an r register once the
            // phase marker has been passed. *phase stays 0 in a program without a marker, so there
            // an r source is refused even though its instructions are stored as phase 1. Of the
            // modifiers only the projections are allowed.
            if (in.dst.file != SREG_TEMP || (src.file != SREG_TEXCRD && src.file != SREG_TEMP) ||
                (src.file == SREG_TEMP && *phase == 0) || src.negate ||
                (src.mod != SMOD_NONE && src.mod != SMOD_DZ && src.mod != SMOD_DW)) {
                p.Error(wordAt, "invalid operands for '%s'", info->name);
                return;
            }
        } else {
            for (int k = 0; k < in.srcCount; k++) {
                if (in.src[k].file == SREG_TEXCRD) {
                    p.Error(starts[k + 1], "texture coordinate registers are read only by texld and texcrd");
                    return;
                }
            }
        }
    }
    // Reached only after every check, so the program never holds a half-read instruction.
    prog.code.push_back(in);
}

}  // namespace

// Gives the table's own lower-case name, valid for the whole run, or "?" for an op that has no
// row.
const char* ShaderOpName(ShaderOp op) {
    for (const OpInfo& o : kOps) {
        if (o.op == op) {
            return o.name;
        }
    }
    return "?";
}

// Returns 1 and fills *out, or returns 0 and leaves *out untouched, since the program is built in
// a local record. Parsing stops at the first bad line, so a failure adds one message to errors
// when that is given. The text needs no terminator, and firstLine is the number its first line
// gets in messages.
int ParseShaderAssembly(const char* text, size_t length, const char* name, int firstLine,
                        ShaderProgram* out, std::string* errors) {
    AsmParser p;
    p.name = name;
    p.errors = errors;
    ShaderProgram program;
    p.program = &program;
    bool sawVersion = false;
    int phase = 0;
    size_t pos = 0;
    int line = firstLine;
    // Kept outside the loop because a block comment may run over several lines.
    bool inComment = false;
    while (pos < length && !p.failed) {
        size_t end = pos;
        while (end < length && text[end] != '\n' && text[end] != '\r') {
            end++;
        }
        // A line's text without its comments ("//", ";" and "/* ... */").
        std::string clean;
        for (size_t k = pos; k < end; k++) {
            if (inComment) {
                if (text[k] == '*' && k + 1 < end && text[k + 1] == '/') {
                    inComment = false;
                    k++;
                }
                clean.push_back(' ');
                continue;
            }
            if (text[k] == '/' && k + 1 < end && text[k + 1] == '*') {
                inComment = true;
                clean.push_back(' ');
                k++;
                clean.push_back(' ');
                continue;
            }
            if (text[k] == ';' || (text[k] == '/' && k + 1 < end && text[k + 1] == '/')) {
                break;
            }
            // A zero byte becomes a blank, as it would otherwise cut short the words printed in
            // error messages.
            clean.push_back(text[k] == '\0' ? ' ' : text[k]);
        }
        p.line = line;
        // Both lineStart and the views ParseLine makes point into clean, so columns can be
        // computed, but only until this pass ends and clean is destroyed.
        p.lineStart = clean.c_str();
        ParseLine(p, clean, &sawVersion, &phase);
        // A carriage return with its newline counts as one line end; either one alone counts too.
        if (end < length && text[end] == '\r' && end + 1 < length && text[end + 1] == '\n') {
            end++;
        }
        pos = end + 1;
        line++;
    }
    if (!p.failed && !sawVersion) {
        p.line = line > firstLine ? line - 1 : firstLine;
        // The buffer of the last line is gone by now, so the pointer is cleared before Error looks
        // at it.
        p.lineStart = nullptr;
        p.Error(nullptr, "shader version expected (vs.1.1 or ps.1.4)");
    }
    if (p.failed) {
        return 0;
    }
    // Without a marker the whole pixel program belongs to phase 1.
    if (program.kind == SHADER_PIXEL_1_4 && !program.hasPhase) {
        for (ShaderInstr& in : program.code) {
            in.phase = 1;
        }
    }
    // The source is kept as it was given, comments included.
    program.source.assign(text, length);
    *out = std::move(program);
    return 1;
}
