// Symbol tables of a script (constants, pixel constants, textures, register aliases) and the
// allocation of the temporary registers r0 to r31.
#include "shaderscript/shader_compiler.h"

#include <cstdlib>
#include <cstring>

// The copy belongs to the caller and is released with free(). It is null when memory runs out,
// which is why the lookups skip null names.
static char* DuplicateText(const char* text)
{
    const size_t n = strlen(text) + 1;
    char* copy = (char*)malloc(n);
    if (copy != nullptr)
        memcpy(copy, text, n);
    return copy;
}

// The low 16 bits hold the type code and the high bits an array length, which is masked off here.
// Code 1 takes four registers, codes 2 and 3 take one, anything else none.
static int RegistersOfType(int type)
{
    static const int registers[4] = {0, 4, 1, 1};
    const int code = type & 0xFFFF;
    return code >= 0 && code < 4 ? registers[code] : 0;
}

// A table that is full rejects the declaration as a syntax error instead of writing past its end.
void CShaderCompiler::AddConstant(const char* name, int type)
{
    AddConstantArray(name, type, 0);
}

// The index of a name is its first register. A length of 0 declares a single value; type 1 with
// length 3 takes 4 * 3 = 12 registers.
void CShaderCompiler::AddConstantArray(const char* name, int type, int length)
{
    const int registers = RegistersOfType(type) * (length > 0 ? length : 1);
    // The second test matters for types that take no registers: with the table full their sum
    // equals the limit and would pass the first.
    if (constantNextRegister + registers > SHADER_MAX_CONSTANTS || constantNextRegister >= SHADER_MAX_CONSTANTS)
    {
        ReportError(name, true);
        return;
    }
    free(constantNames[constantNextRegister]);
    constantNames[constantNextRegister] = DuplicateText(name);
    // Type 1 with length 3 is stored as 1 + 3 * 65536 = 196609, from which RegistersOfType
    // recovers the 1.
    constantTypes[constantNextRegister] = type + (length > 0 ? length * 65536 : 0);
    constantNextRegister += registers;
}

// The search runs to the end, so the last of several equal names wins. A hit also sets the last
// symbol's register and size, the size being that of one element even for an array; a miss leaves
// both as they were.
const char* CShaderCompiler::FindConstant(const char* name)
{
    const char* found = nullptr;
    for (int r = 0; r < constantNextRegister; r++)
    {
        if (constantNames[r] == nullptr || strcmp(constantNames[r], name) != 0)
            continue;
        lastSymbolRegister = r;
        lastSymbolSize = RegistersOfType(constantTypes[r]);
        found = constantNames[r];
    }
    return found;
}

// Applies to the symbol found last, so a successful FindConstant must come first. The old text is
// freed before the copy is made, so the argument must not point into it.
void CShaderCompiler::SetConstantValueText(const char* text)
{
    free(constantValueTexts[lastSymbolRegister]);
    constantValueTexts[lastSymbolRegister] = DuplicateText(text);
}

// Entries are numbered by declaration, one for each constant whatever its kind, unlike the
// register-indexed table above.
static void AddPixelConstant(CShaderCompiler* c, const char* name, int kind)
{
    if (c->pixelConstantCount >= SHADER_MAX_PIXEL_CONSTANTS)
    {
        c->ReportError(name, true);
        return;
    }
    const int i = c->pixelConstantCount++;
    free(c->pixelConstantNames[i]);
    c->pixelConstantNames[i] = DuplicateText(name);
    c->pixelConstantKinds[i] = (unsigned char)kind;
}

void CShaderCompiler::AddPixelVector(const char* name)
{
    AddPixelConstant(this, name, 1);
}

void CShaderCompiler::AddPixelMatrix(const char* name)
{
    AddPixelConstant(this, name, 4);
}

// The size reported is the one the caller passes; the stored kind is not consulted.
static const char* FindPixelConstant(CShaderCompiler* c, const char* name, int size)
{
    const char* found = nullptr;
    for (int i = 0; i < c->pixelConstantCount; i++)
    {
        if (c->pixelConstantNames[i] == nullptr || strcmp(c->pixelConstantNames[i], name) != 0)
            continue;
        c->lastSymbolRegister = i;
        c->lastSymbolSize = size;
        found = c->pixelConstantNames[i];
    }
    return found;
}

const char* CShaderCompiler::FindPixelVector(const char* name)
{
    return FindPixelConstant(this, name, 1);
}

const char* CShaderCompiler::FindPixelMatrix(const char* name)
{
    return FindPixelConstant(this, name, 4);
}

void CShaderCompiler::SetPixelConstantValueText(const char* text)
{
    // The last symbol may stem from FindConstant, whose registers follow another limit, so the
    // index is checked against this table.
    if (lastSymbolRegister < 0 || lastSymbolRegister >= SHADER_MAX_PIXEL_CONSTANTS)
        return;
    free(pixelConstantValueTexts[lastSymbolRegister]);
    pixelConstantValueTexts[lastSymbolRegister] = DuplicateText(text);
}

void CShaderCompiler::AddTexture(const char* name)
{
    if (textureCount >= SHADER_MAX_TEXTURES)
    {
        ReportError(name, true);
        return;
    }
    textureNames[textureCount++] = DuplicateText(name);
}

// Stores the two pointers without copying, so both texts must live as long as the table.
static void AddAlias(CShaderCompiler* c, RegisterAliasTable* table, const char* name, const char* registerText)
{
    if (table->count >= SHADER_MAX_ALIASES)
    {
        c->ReportError(name, true);
        return;
    }
    table->entries[table->count].name = name;
    table->entries[table->count].registerText = registerText;
    table->count++;
}

void CShaderCompiler::AddInputAlias(const char* name, const char* registerText)
{
    AddAlias(this, &inputAliases, name, registerText);
}

void CShaderCompiler::AddOutputAlias(const char* name, const char* registerText)
{
    AddAlias(this, &outputAliases, name, registerText);
}

void CShaderCompiler::AddPixelOutputAlias(const char* name, const char* registerText)
{
    AddAlias(this, &functionAliases, name, registerText);
}

// As with constants, a later entry hides an earlier one of the same name.
static const RegisterAlias* FindAlias(const RegisterAliasTable* table, const char* name)
{
    const RegisterAlias* found = nullptr;
    for (int i = 0; i < table->count; i++)
        if (strcmp(table->entries[i].name, name) == 0)
            found = &table->entries[i];
    return found;
}

const RegisterAlias* CShaderCompiler::FindInputAlias(const char* name)
{
    return FindAlias(&inputAliases, name);
}

// In a model 3 function body only the aliases added by AddPixelOutputAlias count; there is no
// fallback to the ordinary outputs.
const RegisterAlias* CShaderCompiler::FindOutputAlias(const char* name)
{
    if (inFunctionBody && isModel3)
        return FindAlias(&functionAliases, name);
    return FindAlias(&outputAliases, name);
}

// Names beginning with 'r' never reach the cache and get the empty operand.
const ResolvedOperand* CShaderCompiler::FindCachedOperand(const char* name)
{
    if (name[0] == 'r')
        return emptyOperand;
    return OperandCacheFindByText(&operandCaches[0], name);
}

// One past the symbol's last register: register 8 with size 4 gives 12.
void CShaderCompiler::SetLastSymbolEnd()
{
    lastSymbolEnd = lastSymbolRegister + lastSymbolSize;
}

// Steps a single register whatever the size: register 8 gives 9.
void CShaderCompiler::SetNextAfterSymbol()
{
    registerAfterSymbol = lastSymbolRegister + 1;
}

// Takes the lowest register that is neither held nor taken, until FreeTemporaries. The used mark
// outlasts both FreeTemporaries and ResetRegisterUse. Callers must handle -1 when none is left.
int CShaderCompiler::AllocTemporary()
{
    for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
    {
        if (tempHeld[r] == 0 && tempTaken[r] == 0)
        {
            tempTaken[r] = 1;
            tempUsed[r] = 1;
            return r;
        }
    }
    return -1;
}

// Holds a register beyond the statement, until ResetRegisterUse. Registers pinned for function
// parameters are passed over.
int CShaderCompiler::ReserveRegister()
{
    for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
    {
        if (tempHeld[r] == 0 && tempTaken[r] != TEMPORARY_PINNED)
        {
            tempHeld[r] = 1;
            tempUsed[r] = 1;
            return r;
        }
    }
    return -1;
}

// Clears only marks of 1, so pinned parameter registers survive from statement to statement.
void CShaderCompiler::FreeTemporaries()
{
    statementRegisterCount = heldRegisterCount;
    for (int& taken : tempTaken)
        if (taken == 1)
            taken = 0;
}

// Drops pins as well as holds. The operand cache goes with them, since its entries may name
// registers that are now free for other values.
void CShaderCompiler::ResetRegisterUse()
{
    OperandCacheClear(&operandCaches[0]);
    heldRegisterCount = 0;
    for (int r = 0; r < SHADER_MAX_TEMPORARIES; r++)
    {
        tempHeld[r] = 0;
        tempTaken[r] = 0;
    }
}

// Indices outside 0 to 31 are ignored. A pointer to the slot's former text is invalid afterwards.
void CShaderCompiler::SetOwnedText(int index, const char* text)
{
    if (index < 0 || index >= 32)
        return;
    free(ownedTexts[index]);
    ownedTexts[index] = DuplicateText(text);
}
