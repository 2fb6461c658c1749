// One statement of a lowered section: a conditional jump, a loop head or end, or an assignment whose
// expression the expression compiler writes, completed by a move when the value lands elsewhere.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstdio>
#include <cstring>

// The conditional jumps "if(a<b)break;" and the like, written in the high-level form.
static void CompileJumps(CShaderCompiler* c, const char* statement, ShaderLineList* list)
{
    // Matching is by substring and each word found emits its own jump. The words are independent,
    // so a continue in this loop moves on to the next word and does not end the statement.
    static const char* const jumps[3] = {"break", "continue", "discard"};
    for (const char* jump : jumps)
    {
        if (!ContainsSubstring(statement, jump))
            continue;
        // The extracted text lives in a static buffer that the next extraction overwrites, so it
        // is copied before any operand is resolved.
        const char* inside = ExtractParenthesised(statement);
        // The condition lies inside a statement of at most 1,023 characters: it always fits.
        char condition[SCRATCH_TEXT_SIZE];
        CopyText(condition, (int)sizeof(condition), inside != nullptr ? inside : "");
        // '>' is looked for first and '<' only in its absence; a condition with neither is a
        // syntax error.
        int at = FindCharIndex(condition, '>');
        const bool greater = at >= 0;
        if (!greater)
            at = FindCharIndex(condition, '<');
        if (at < 0)
        {
            c->hasSyntaxError = 1;
            continue;
        }
        // For "a<=b" the operator is at 1 and condition[2] is '=', so the right side starts at 3;
        // for "a<b" it starts at 2.
        const bool orEqual = condition[at + 1] == '=';
        char left[SCRATCH_TEXT_SIZE];
        snprintf(left, sizeof(left), "%.*s", at, condition);
        const char* right = c->GetOperand(condition + at + (orEqual ? 2 : 1));
        const char* leftOperand = c->GetOperand(left);
        const char* op = greater ? (orEqual ? ">=" : ">") : (orEqual ? "<=" : "<");
        c->Emit(list, "if (%s%s%s) %s", leftOperand, op, right, jump);
    }
}

// The order of the tests matters: "endrep" contains "rep", so the loop end must be recognised
// before the loop head. Whatever is left must hold a '=' or be the word "phase".
void CShaderCompiler::CompileStatement(const char* statement, ShaderLineList* list, int last)
{
    const bool phaseHere = !isModel2x && target == TARGET_D3D && strcmp(statement, "phase") == 0;
    if (ContainsSubstring(statement, "if("))
    {
        CompileJumps(this, statement, list);
    }
    else if (ContainsSubstring(statement, "endrep"))
    {
        // A brace or loop head is no statement of its own, so the terminator is switched off while
        // it is emitted and then restored.
        const unsigned char saved = statementTerminator;
        statementTerminator = 0;
        Emit(list, "}");
        repeatDepth--;
        statementTerminator = saved;
    }
    else if (ContainsSubstring(statement, "rep"))
    {
        const unsigned char saved = statementTerminator;
        statementTerminator = 0;
        const char* inside = ExtractParenthesised(statement);
        // Stays 0 when the parentheses are absent or hold no number.
        int count = 0;
        if (inside != nullptr)
            sscanf(inside, "%d", &count);
        // Only four loop counters exist (a0, b1, c2, d3).
        if (repeatDepth < 0 || repeatDepth > 3)
        {
            hasSyntaxError = 1;
        }
        else
        {
            // The depth picks both letter and digit, so nested loops never share a counter:
            // "rep(3)" at depth 1 gives "for (int b1=0;b1<3;b1++)".
            const char letter = "abcd"[repeatDepth];
            const int d = repeatDepth;
            Emit(list, target == TARGET_D3D ? "[loop] for (int %c%d=0;%c%d<%d;%c%d++)" : "for (int %c%d=0;%c%d<%d;%c%d++)",
                 letter, d, letter, d, count, letter, d);
            Emit(list, "{");
        }
        // Raised for a refused loop too, so that its "endrep" brings the depth back to where it
        // was.
        repeatDepth++;
        statementTerminator = saved;
    }
    else if (FindCharIndex(statement, '=') < 0)
    {
        if (!phaseHere)
        {
            // Only the first error records its statement; later ones leave the text alone.
            if (!hasSyntaxError && !hasModifierError)
                snprintf(errorText, sizeof(errorText), "%s", statement);
            hasSyntaxError = 1;
        }
    }
    else
    {
        char name[SCRATCH_TEXT_SIZE];
        // "r0.xyz = a + b" is split at its first '=' into the name "r0.xyz" and the expression
        // "a+b".
        snprintf(name, sizeof(name), "%s", statement);
        StripBlanks(name);
        const int equals = FindCharIndex(name, '=');
        char expression[SCRATCH_TEXT_SIZE];
        snprintf(expression, sizeof(expression), "%s", name + equals + 1);
        name[equals] = 0;

        destinationInExpression = (ContainsSubstringBounded(expression, name) || IsOutputAliasOperand(name)) ? 1 : 0;
        destinationIsOutput = (strcmp(name, "Out") == 0 || strcmp(name, "Depth") == 0) ? 1 : 0;
        char* destination = GetOperand(name);
        if (destination[0] == 'n')
            destination = GetOperand(name);
        // Inside a macro the base is the count that ExpandMacroCall saved, not the current number
        // of held registers.
        statementRegisterCount = inMacroExpansion ? savedStatementCount : heldRegisterCount;

        if (last == 0 || isModel2x)
        {
            // The result names the operand where the value ended up. If that is the destination
            // itself, no move is needed.
            const char* result = CompileExpression(expression, destination, list);
            // A macro's temporaries must outlive its single statements; ExpandMacroCall releases
            // them at the end. Freeing clears marks only, so the result can still be named in the
            // move below.
            if (!inMacroExpansion)
                FreeTemporaries();
            if (strcmp(result, destination) != 0)
            {
                const ShaderForm form = Form();
                if (form == FORM_CPU)
                    EmitCpuInstruction(0, destination, result, nullptr);
                else if (form == FORM_GLSL || form == FORM_HLSL)
                    Emit(list, "%s = %s", destination, result);
                else
                    Emit(list, "%s %s,%s", Mnemonic(OP_MOV), destination, result);
            }
        }
        else
        {
            // The last statement below model 2.x writes the fixed output register instead of the
            // resolved destination.
            const char* result = CompileExpression(expression, "result.color", list);
            FreeTemporaries();
            if (strcmp(result, "result.color") != 0 && target != TARGET_CPU)
                Emit(list, "%s %s,%s", Mnemonic(OP_MOV), "result.color", result);
        }
    }
    // "phase" passes through the branch for texts without '=' unrefused and is written here.
    if (phaseHere)
    {
        AppendText(list, "phase");
        phaseDeclared = 1;
    }
}
