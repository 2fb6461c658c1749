// Reading and lowering of the code sections of a script. The output holds one statement per line,
// without blanks; if/else blocks become a predicate pair (sge, slt) in the scratch register P and a
// weighted sum per assigned variable, and a jump inside a block becomes a one-line conditional.
#include "shaderscript/shader_lowering.h"

#include "shaderscript/shader_compiler.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// Turns a script section into plain lines, one per statement, with if/else blocks replaced by
// arithmetic. ReadCodeSection gathers pieces up to the next '[' header, writes out += and -=, and
// hands the text to LowerIfElse; ReadMacroSection gathers lines and goes straight there.
// LowerIfElse braces single-statement branches, then walks the text, collects the assignments and
// jumps of a block in a FlowEntry list and lets WriteBlock print it. The list is released and
// emptied after each block, so nothing carries over to the next one.
static char* DuplicateText(const std::string& text)
{
    char* copy = (char*)malloc(text.size() + 1);
    if (copy != nullptr)
        memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

static char* DuplicateText(const char* text)
{
    return DuplicateText(std::string(text));
}

// Drops the pointers without freeing. It serves a fresh entry, whose pointers hold garbage, and
// Release, which has freed them already.
void FlowVariable::Clear()
{
    thenText = nullptr;
    elseText = nullptr;
    breakTag = nullptr;
    continueTag = nullptr;
    discardTag = nullptr;
}

// The tags point to string literals, so just the two branch texts are freed. Entries are copied
// pointer by pointer when their vector grows; a destructor doing this would free texts that the
// copy still uses.
void FlowVariable::Release()
{
    free(thenText);
    free(elseText);
    Clear();
}

void FlowVariable::SetBreak()
{
    breakTag = "break";
}

void FlowVariable::SetContinue()
{
    continueTag = "continue";
}

void FlowVariable::SetDiscard()
{
    discardTag = "discard";
}

void FlowVariable::SetThenText(const char* text)
{
    free(thenText);
    thenText = DuplicateText(text);
}

void FlowVariable::SetElseText(const char* text)
{
    free(elseText);
    elseText = DuplicateText(text);
}

// Splits a text at every ';' into pieces (the text after the last ';' is a piece when not empty).
static std::vector<std::string> SplitPieces(const std::string& text)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find(';', start);
        if (end == std::string::npos)
        {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Besides shortening the text this joins "if (" into "if(", the spelling that the lowering
// searches for.
static std::string WithoutBlanks(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            out += c;
    return out;
}

char* ReadCodeSection(const char* script, int* position)
{
    std::string joined;
    for (;;)
    {
        // Remembered so that a '[' header can be handed back: the next reader starts at the header
        // again.
        const int start = *position;
        const char* piece = ReadUntilSemicolon(script, position);
        if (piece == nullptr)
            break;
        const std::string statement = WithoutBlanks(piece);
        if (!statement.empty() && statement[0] == '[')
        {
            *position = start;
            break;
        }
        joined += statement;
        joined += ';';
    }
    // Has to come before the lowering, which takes the text before the first '=' as the variable:
    // "a+=b" would yield a variable "a+".
    char* expanded = ExpandCompoundAssignments(joined.c_str());
    if (expanded == nullptr)
        return nullptr;
    char* lowered = LowerIfElse(expanded);
    free(expanded);
    return lowered;
}

// Lines are joined without a separator, so a statement may run over several lines until its own
// ';'. Compound assignments are not written out here.
char* ReadMacroSection(const char* script, int* position)
{
    std::string joined;
    for (;;)
    {
        const int start = *position;
        const char* line = ReadUntilChar(script, position, '\n');
        if (line == nullptr)
            break;
        const std::string text = WithoutBlanks(line);
        if (!text.empty() && text[0] == '[')
        {
            *position = start;
            break;
        }
        joined += text;
    }
    return LowerIfElse(joined.c_str());
}

char* ExpandCompoundAssignments(const char* text)
{
    std::string out;
    for (const std::string& raw : SplitPieces(text))
    {
        const std::string piece = WithoutBlanks(raw);
        const size_t plusAssign = piece.find("+=");
        const size_t minusAssign = piece.find("-=");
        if (plusAssign != std::string::npos || minusAssign != std::string::npos)
        {
            const bool plus = plusAssign != std::string::npos;
            const size_t cut = piece.find(plus ? '+' : '-');
            const std::string name = piece.substr(0, cut);
            const std::string expression = piece.substr((plus ? plusAssign : minusAssign) + 2);
            // "a+=b*2" becomes "a=a+b*2;;". The second ';' makes an empty piece, which ends up as
            // an empty line.
            out += name + "=" + name + (plus ? "+" : "-") + expression + ";;";
        }
        else
        {
            out += raw + ";";
        }
    }
    return DuplicateText(out);
}

// Gives unbraced branches their braces, so that LowerIfElse has one form to parse:
// "if(a<b)x=y;elsex=z;" becomes "if(a<b){x=y;}else{x=z;}". A piece that already has its brace
// passes through.
char* BraceSingleIfs(const char* text)
{
    const std::string all = text;
    std::string out;
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string piece = all.substr(start, end - start);
        // The next '{' counts only when it lies before the ';' of this piece; a later one belongs
        // to another statement.
        const size_t brace = all.find('{', start);
        const bool braced = brace != std::string::npos && brace < end;
        const size_t ifAt = piece.find("if(");
        const size_t elseAt = piece.find("else");
        if (ifAt != std::string::npos && !braced && piece.find(')') != std::string::npos)
        {
            const size_t close = piece.find(')');
            out += piece.substr(0, close) + "){" + piece.substr(close + 1) + ";}";
        }
        else if (ifAt == std::string::npos && elseAt != std::string::npos && !braced)
        {
            out += piece.substr(0, elseAt) + "else{" + piece.substr(elseAt + 4) + ";}";
        }
        else
        {
            out += piece + ";";
        }
        start = end + 1;
    }
    return DuplicateText(out);
}

// The key is the assigned variable with its components, such as "x.xy", or a made-up name for a
// jump. The texts in value belong to the list and are freed by the Release loop in LowerIfElse.
struct FlowEntry
{
    std::string key;
    FlowVariable value;
};

// The pointer leads into the vector and holds until the next entry is added. New entries go to the
// end, so variables are printed in the order of their first assignment.
static FlowEntry* FindOrAddFlow(std::vector<FlowEntry>* list, const std::string& key)
{
    for (FlowEntry& entry : *list)
        if (entry.key == key)
            return &entry;
    FlowEntry entry;
    entry.key = key;
    // FlowVariable has no constructor; without this the setters would free garbage.
    entry.value.Clear();
    entry.value.branch = 0;
    list->push_back(entry);
    return &list->back();
}

// Records one statement of a branch; false for a statement that is neither a jump nor an assignment.
static bool AddFlowStatement(const std::string& statement, std::vector<FlowEntry>* list, int branch)
{
    // The list size tells jump keys apart: a jump that opens the block gets "bk0", one after two
    // variables "bk2".
    const std::string count = std::to_string(list->size());
    FlowEntry* entry = nullptr;
    if (statement.find("break") != std::string::npos)
    {
        entry = FindOrAddFlow(list, "bk" + count);
        entry->value.SetBreak();
    }
    else if (statement.find("continue") != std::string::npos)
    {
        entry = FindOrAddFlow(list, "co" + count);
        entry->value.SetContinue();
    }
    else if (statement.find("discard") != std::string::npos)
    {
        entry = FindOrAddFlow(list, "di" + count);
        entry->value.SetDiscard();
    }
    else
    {
        const std::string text = WithoutBlanks(statement);
        const size_t equals = text.find('=');
        if (equals == std::string::npos)
            return false;
        // Both branches share the list, so "x=a" in the if and "x=b" in the else meet in one entry
        // that holds both texts.
        entry = FindOrAddFlow(list, text.substr(0, equals));
        const std::string value = text.substr(equals + 1);
        if (branch == 1)
            entry->value.SetThenText(value.c_str());
        else
            entry->value.SetElseText(value.c_str());
    }
    entry->value.branch = branch;
    return true;
}

// Each statement of a braced branch text (the part after its '{').
static void AddBranchStatements(const std::string& branchText, std::vector<FlowEntry>* list, int branch)
{
    const size_t brace = branchText.find('{');
    const std::string body = brace == std::string::npos ? branchText : branchText.substr(brace + 1);
    for (const std::string& statement : SplitPieces(body))
        if (!statement.empty())
            AddFlowStatement(statement, list, branch);
}

// The operands and the comparison of a condition; false when it holds neither '<' nor '>'.
struct Condition
{
    std::string left;
    std::string right;
    bool greater;
    bool orEqual;
};

static bool SplitCondition(const std::string& k, Condition* condition)
{
    size_t at = k.find('>');
    condition->greater = at != std::string::npos;
    if (!condition->greater)
        at = k.find('<');
    if (at == std::string::npos)
        return false;
    condition->orEqual = at + 1 < k.size() && k[at + 1] == '=';
    condition->left = k.substr(0, at);
    condition->right = k.substr(at + (condition->orEqual ? 2 : 1));
    return true;
}

// Jumps keep the comparison as written instead of using the predicate: "a<=b" with break gives
// "if(a<=b)break;".
static std::string JumpLine(const Condition& condition, const char* jump)
{
    const char* op = condition.greater ? (condition.orEqual ? ">=" : ">") : (condition.orEqual ? "<=" : "<");
    return "if(" + condition.left + op + condition.right + ")" + jump + ";\n";
}

// Writes the lowered lines of one if block from its flow-variable list.
static void WriteBlock(const std::string& k, std::vector<FlowEntry>& list, std::string* out)
{
    Condition condition;
    if (!SplitCondition(k, &condition))
    {
        // A condition without a comparison cannot be lowered; the marker statement fails to compile.
        *out += "condition(" + k + ")\n";
        return;
    }
    const std::string p = g_ScratchRegister0;
    const std::string s1 = g_ScratchRegister1;
    const std::string s2 = g_ScratchRegister2;
    bool hasAssignment = false;
    for (const FlowEntry& entry : list)
        if (!entry.value.breakTag && !entry.value.continueTag && !entry.value.discardTag)
            hasAssignment = true;
    if (hasAssignment)
    {
        // For '<' the operands are swapped, so one sge/slt pair serves both directions: "c<d"
        // gives P.x=sge(d,c) and P.y=slt(d,c). ReserveScratchRegisters in shader_passes.cpp
        // searches for the text up to "sge(", so the spelling must stay the same in both places.
        const std::string& a = condition.greater ? condition.left : condition.right;
        const std::string& b = condition.greater ? condition.right : condition.left;
        *out += p + ".x=sge(" + a + "," + b + ")\n";
        *out += p + ".y=slt(" + a + "," + b + ")\n";
    }
    for (const FlowEntry& entry : list)
    {
        const FlowVariable& v = entry.value;
        if (v.continueTag || v.discardTag || v.breakTag)
        {
            *out += JumpLine(condition, v.continueTag ? "continue" : v.discardTag ? "discard" : "break");
            return;
        }
        const std::string& x = entry.key;
        const int dot = FindSwizzleDot(x.c_str());
        // "x.xy" has its dot at 1 and a length of 4, so 4-1-1 gives 2 letters; 0 stands for the
        // whole vector.
        const int letters = dot < 0 ? 0 : (int)x.size() - dot - 1;
        std::string c = s1;
        std::string d = s2;
        if (letters == 1)
        {
            // P.x and P.y hold the predicate, so a scalar uses the two components left over.
            c = p + ".z";
            d = p + ".w";
        }
        else if (letters == 2)
        {
            c = s1 + ".xy";
            d = s1 + ".zw";
        }
        else if (letters == 3)
        {
            c = s1 + ".xyz";
            d = s2 + ".xyz";
        }
        // A branch that does not assign the variable contributes the variable itself, which keeps
        // its value. "if(a<b)x.x=c" gives P.z=(c)*P.x, P.w=(x.x)*P.y and x.x=P.z+P.w.
        const std::string thenText = v.thenText != nullptr ? v.thenText : x;
        const std::string elseText = v.elseText != nullptr ? v.elseText : x;
        *out += c + "=(" + thenText + ")*" + p + ".x\n";
        *out += d + "=(" + elseText + ")*" + p + ".y\n";
        *out += x + "=" + c + "+" + d + "\n";
    }
}

char* LowerIfElse(const char* text)
{
    char* braced = BraceSingleIfs(text);
    if (braced == nullptr)
        return nullptr;
    const std::string all = braced;
    free(braced);
    std::string out;
    std::vector<FlowEntry> list;
    size_t start = 0;
    while (start < all.size())
    {
        size_t end = all.find(';', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string piece = all.substr(start, end - start);
        const size_t openBrace = all.find('{', start);
        if (piece.find("if(") == std::string::npos || openBrace == std::string::npos)
        {
            out += piece + "\n";
            start = end + 1;
            continue;
        }
        // The condition, the if branch up to the first '}', and an else branch right after it.
        const std::string head = all.substr(start, openBrace - start);
        // The head stops before the '{', so parentheses inside the branch cannot be taken for the
        // condition.
        const char* inside = ExtractParenthesised(head.c_str());
        const std::string k = inside != nullptr ? inside : "";
        size_t closeBrace = all.find('}', start);
        if (closeBrace == std::string::npos)
            closeBrace = all.size();
        AddBranchStatements(all.substr(start, closeBrace - start), &list, 1);
        size_t next = closeBrace + 1;
        // The length test has to come first: after a missing '}' next lies beyond the end, where
        // compare would throw.
        if (next < all.size() && all.compare(next, 4, "else") == 0)
        {
            size_t elseClose = all.find('}', next);
            if (elseClose == std::string::npos)
                elseClose = all.size();
            AddBranchStatements(all.substr(next, elseClose - next), &list, 0);
            next = elseClose + 1;
        }
        WriteBlock(k, list, &out);
        // Clearing the vector does not free the texts, so they are released first.
        for (FlowEntry& entry : list)
            entry.value.Release();
        list.clear();
        // A ';' right after the block belongs to it.
        if (next < all.size() && all[next] == ';')
            next++;
        start = next;
    }
    return DuplicateText(out);
}
