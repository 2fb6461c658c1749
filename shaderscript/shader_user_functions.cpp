// The script's own functions ([FUNCTIONS], [PSFUNCTIONS]) and macros ([MACROS]): parsing into
// records, calls at their call sites, function bodies as high-level functions or assembly
// subroutines, and macros expanded inline.
#include "shaderscript/shader_compiler.h"
#include "shaderscript/shader_scratch.h"
#include "shaderscript/shader_shapes.h"

#include <cstdio>
#include <cstring>
#include <string>

// Length of the type keyword that a text contains, tested in a fixed order; 0 when none.
int TypePrefixLength(const char* text)
{
    struct Prefix
    {
        const char* keyword;
        int length;
    };
    static const Prefix prefixes[] = {
        {"iovec2", 6},    {"iovec3", 6},    {"iovec4", 6},    {"iovector2", 9}, {"iovector3", 9}, {"iovector4", 9},
        {"iofloat2", 8},  {"iofloat3", 8},  {"iofloat4", 8},  {"iofloat", 7},   {"vec2", 4},      {"vec3", 4},
        {"vec4", 4},      {"vector2", 7},   {"vector3", 7},   {"vector4", 7},   {"float2", 6},    {"float3", 6},
        {"float4", 6},    {"float", 5},
    };
    for (const Prefix& prefix : prefixes)
        if (strstr(text, prefix.keyword) != nullptr)
            return prefix.length;
    return 0;
}

// Sets the return type from the header text and keeps the name behind the type keyword.
static void ParseReturnType(UserFunction* f, const char* header)
{
    int type = 4;
    if (strstr(header, "float") != nullptr)
        type = 1;
    if (strstr(header, "float2") || strstr(header, "vector2") || strstr(header, "vec2"))
        type = 2;
    if (strstr(header, "float3") || strstr(header, "vector3") || strstr(header, "vec3"))
        type = 3;
    if (strstr(header, "float4"))
        type = 4;
    f->returnType = type;
    snprintf(f->name, sizeof(f->name), "%s", header + TypePrefixLength(header));
}

// Sets the parameter types and keeps the parameter names joined by ",".
static void ParseParameterList(UserFunction* f, const char* text)
{
    struct Keyword
    {
        const char* text;
        int type;
    };
    static const Keyword keywords[] = {
        {"float", 1},    {"vector2", 2},   {"vector3", 3},   {"vector4", 4},   {"float2", 2},    {"float3", 3},
        {"float4", 4},   {"vec2", 2},      {"vec3", 3},      {"vec4", 4},      {"iofloat", 5},   {"iofloat2", 6},
        {"iofloat3", 7}, {"iofloat4", 8},  {"iovector2", 6}, {"iovector3", 7}, {"iovector4", 8}, {"iovec2", 6},
        {"iovec3", 7},   {"iovec4", 8},
    };
    std::string names;
    std::string all = text;
    size_t start = 0;
    for (int k = 0; k < 4 && start <= all.size(); k++)
    {
        size_t end = all.find(',', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string piece = all.substr(start, end - start);
        if (piece.empty() && end == all.size())
            break;
        for (const Keyword& keyword : keywords)
            if (piece.find(keyword.text) != std::string::npos)
                f->parameterTypes[k] = keyword.type;
        if (!names.empty())
            names += ",";
        names += piece.substr((size_t)TypePrefixLength(piece.c_str()));
        start = end + 1;
    }
    snprintf(f->parameters, sizeof(f->parameters), "%s", names.c_str());
}

// Copies a body with every ';' made a line feed.
static void StoreBody(char* body, int size, const char* text, int length)
{
    int n = length < size - 1 ? length : size - 1;
    for (int i = 0; i < n; i++)
        body[i] = text[i] == ';' ? '\n' : text[i];
    body[n < 0 ? 0 : n] = 0;
}

static void ParseFunctions(CShaderCompiler* c, const char* text, UserFunction* table, int* count)
{
    if (text == nullptr)
        return;
    int depth = 0;
    int start = 0;
    UserFunction* current = nullptr;
    for (int i = 0; text[i] != 0; i++)
    {
        if (text[i] == '{' && depth == 0)
        {
            depth = 1;
            // A table that is full refuses the function, and so does a header longer than the name
            // field holds: either would be written past its record. The refusal names the header.
            if (*count >= SHADER_MAX_FUNCTIONS || i - start >= 1024)
            {
                c->ReportError(std::string(text + start, (size_t)(i - start)).c_str(), true);
                current = nullptr;
                start = i + 1;
                continue;
            }
            current = &table[(*count)++];
            current->callWord = 0;
            std::string header(text + start, (size_t)(i - start));
            // A ';' or line feed written after the previous body's '}' would otherwise begin this
            // function's name, and no call would ever find it.
            while (!header.empty() && (header[0] == '\n' || header[0] == ';'))
                header.erase(0, 1);
            const size_t open = header.find('(');
            std::string parameters;
            if (open != std::string::npos)
            {
                const size_t close = header.find(')', open);
                parameters = header.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
                header.erase(open);
            }
            else
            {
                c->ReportError(header.c_str(), true);
            }
            ParseReturnType(current, header.c_str());
            ParseParameterList(current, parameters.c_str());
            start = i + 1;
        }
        else if (text[i] == '{')
        {
            depth++;
        }
        else if (text[i] == '}' && depth == 1)
        {
            if (current != nullptr)
            {
                // A body longer than its field would be cut short and compile as another body.
                if (i - start >= (int)sizeof(current->body))
                    c->ReportError(current->name, true);
                StoreBody(current->body, sizeof(current->body), text + start, i - start);
            }
            depth = 0;
            start = text[i + 1] != 0 ? i + 2 : i + 1;
            if (text[i + 1] == 0)
                break;
            i++;
        }
        else if (text[i] == '}' && depth > 1)
        {
            depth--;
        }
    }
}

void CShaderCompiler::ParseVertexFunctions(const char* sectionText)
{
    ParseFunctions(this, sectionText, vertexFunctions, &vertexFunctionCount);
}

void CShaderCompiler::ParsePixelFunctions(const char* sectionText)
{
    ParseFunctions(this, sectionText, pixelFunctions, &pixelFunctionCount);
}

static int FindFunction(const UserFunction* table, int count, const char* callText)
{
    const int open = FindCharIndex(callText, '(');
    if (open < 0)
        return -1;
    const std::string name(callText, (size_t)open);
    for (int i = 0; i < count && i < SHADER_CALLABLE_FUNCTIONS; i++)
        if (name == table[i].name)
            return i;
    return -1;
}

int CShaderCompiler::FindVertexFunction(const char* callText)
{
    return FindFunction(vertexFunctions, vertexFunctionCount, callText);
}

int CShaderCompiler::FindPixelFunction(const char* callText)
{
    return FindFunction(pixelFunctions, pixelFunctionCount, callText);
}

// The first register that is neither held nor taken, marked taken and used; -1 when none.
static int TakeFreeRegister(CShaderCompiler* c)
{
    const int r = c->AllocTemporary();
    if (r < 0)
        c->hasSyntaxError = 1;
    return r;
}

static int ParameterCount(const UserFunction* f)
{
    if (f->parameters[0] == 0)
        return 0;
    int n = 1;
    for (const char* p = f->parameters; *p != 0; p++)
        n += *p == ',';
    return n < 4 ? n : 4;
}

void CShaderCompiler::ResolveCallArguments(const UserFunction* function, char* arguments, int size, ShaderLineList* list)
{
    std::string joined;
    char copy[SCRATCH_TEXT_SIZE];
    snprintf(copy, sizeof(copy), "%s", arguments);
    int position = 0;
    for (int k = 0; k < ParameterCount(function); k++)
    {
        const char* read = ReadArgument(copy, &position);
        char argument[SCRATCH_TEXT_SIZE];
        snprintf(argument, sizeof(argument), "%s", read != nullptr ? read : "");
        const char* operand;
        if (IsSimpleOperand(argument))
        {
            operand = GetOperand(argument);
        }
        else
        {
            const int r = TakeFreeRegister(this);
            char temporary[16];
            snprintf(temporary, sizeof(temporary), "r%d", r < 0 ? 0 : r);
            operand = CompileExpression(argument, temporary, list);
        }
        if (!joined.empty())
            joined += ",";
        joined += operand;
    }
    snprintf(arguments, (size_t)size, "%s", joined.c_str());
}

void CShaderCompiler::EmitArgumentMoves(const char* callText, UserFunction* function, ShaderLineList* list)
{
    function->callWord = 0;
    // The arguments: the text from the first '(' to the first ')'. They lie inside an expression
    // of at most 1,023 characters, so they always fit.
    char arguments[SCRATCH_TEXT_SIZE];
    const char* open = strchr(callText, '(');
    CopyText(arguments, (int)sizeof(arguments), open != nullptr ? open + 1 : "");
    char* close = strchr(arguments, ')');
    if (close != nullptr)
        *close = 0;
    const bool dotted = strchr(arguments, '.') != nullptr;
    int position = 0;
    for (int k = 0; k < ParameterCount(function); k++)
    {
        const char* read = ReadArgument(arguments, &position);
        char argument[SCRATCH_TEXT_SIZE];
        snprintf(argument, sizeof(argument), "%s", read != nullptr ? read : "");
        const int r = TakeFreeRegister(this);
        if (r < 0)
            return;
        function->parameterRegisters[k] = r;
        const char* operand = GetOperand(argument);
        char name[16];
        snprintf(name, sizeof(name), "r%d", r);
        if (strcmp(operand, name) == 0)
            continue;
        static const char* const withDot[4] = {"mov %s.xyzw,%s", "mov %s.xy,%s", "mov %s.xyz,%s", "mov %s,%s"};
        static const char* const withoutDot[4] = {"mov %s.xyzw,%s.x", "mov %s.xy,%s.xy", "mov %s.xyz,%s.xyz", "mov %s,%s"};
        const int type = function->parameterTypes[k];
        // In-and-out parameters are passed whole.
        const int index = type >= 1 && type <= 4 ? type - 1 : 3;
        Emit(list, dotted ? withDot[index] : withoutDot[index], name, operand);
    }
}

static const char* const k_GlslTypes[9] = {"vec4", "float", "vec2", "vec3", "vec4", "float", "vec2", "vec3", "vec4"};
static const char* const k_HlslTypes[9] = {"float4", "float", "float2", "float3", "float4",
                                           "float",  "float2", "float3", "float4"};

static void ClearParameters(CShaderCompiler* c)
{
    memset(c->parameterNames, 0, sizeof(c->parameterNames));
    memset(c->currentParameterTypes, 0, sizeof(c->currentParameterTypes));
}

// Releases the statement's temporaries and the registers pinned for parameters.
static void ReleaseAllTaken(CShaderCompiler* c)
{
    for (int& taken : c->tempTaken)
        if (taken == 1 || taken == TEMPORARY_PINNED)
            taken = 0;
}

// The function's header: the return type, its name and the typed parameters.
static std::string FunctionHeader(CShaderCompiler* c, UserFunction* f, bool hlsl, bool registers)
{
    const char* const* types = hlsl ? k_HlslTypes : k_GlslTypes;
    const int returnType = f->returnType >= 1 && f->returnType <= 3 ? f->returnType : 4;
    std::string header = std::string(types[returnType]) + " " + f->name;
    char parameters[1024];
    snprintf(parameters, sizeof(parameters), "%s", f->parameters);
    int position = 0;
    for (int k = 0; k < ParameterCount(f); k++)
    {
        const char* read = ReadUntilChar(parameters, &position, ',');
        std::string name = read != nullptr ? read : "";
        if (name.size() > 63)
            name.resize(63);
        std::string text = name;
        if (registers)
        {
            const int r = f->parameterRegisters[k];
            if (r >= 0 && r < SHADER_MAX_TEMPORARIES)
                c->tempTaken[r] = TEMPORARY_PINNED;
            text.assign(1, 'r');
            text += std::to_string(r);
        }
        const int type = f->parameterTypes[k] >= 1 && f->parameterTypes[k] <= 8 ? f->parameterTypes[k] : 4;
        header += (k == 0 ? "(" : ",");
        if (type >= 5)
            header += "inout ";
        header += std::string(types[type]) + " " + name;
        snprintf(c->parameterNames[k], sizeof(c->parameterNames[k]), "%s", name.c_str());
        c->currentParameterTypes[k] = type;
        ResolvedOperand operand;
        memset(&operand, 0, sizeof(operand));
        operand.kind = 2;
        snprintf(operand.text, sizeof(operand.text), "%s", text.c_str());
        OperandCacheAdd(&c->operandCaches[0], c->parameterNames[k], operand);
    }
    // A function without parameters still needs its "(": "vec4 g)" is no GLSL or HLSL.
    if (ParameterCount(f) == 0)
        header += "(";
    header += ")";
    return header;
}

// A result word of a high-level function must be a plain operand.
static void CheckResultWord(CShaderCompiler* c, const char* word)
{
    if (!c->hasSyntaxError && !c->hasModifierError)
        snprintf(c->errorText, sizeof(c->errorText), "%.255s", word);
    if (strpbrk(word, "+-/*()") != nullptr || CountDots(word) >= 2)
        c->hasSyntaxError = 1;
}

const char* CShaderCompiler::CompileUserFunctions(UserFunction* f, ShaderLineList* list)
{
    const bool hlsl = target == TARGET_D3D && isModel3;
    const int saved = heldRegisterCount;
    const char* result = f->name;
    currentLines = list;
    repeatDepth = 0;
    if (hlsl)
    {
        heldRegisterCount = 0;
        inFunctionBody = 1;
        OperandCacheClear(&operandCaches[0]);
        ResetRegisterUse();
        ClearParameters(this);
        const std::string header = FunctionHeader(this, f, true, false);
        snprintf(functionHeadText, sizeof(functionHeadText), "%s", header.c_str());
    }
    else
    {
        ClearParameters(this);
        inFunctionBody = 0;
        if (target == TARGET_OPENGL)
        {
            heldRegisterCount = 0;
            OperandCacheClear(&operandCaches[0]);
            ResetRegisterUse();
        }
        inMacroExpansion = 0;
        const std::string header = FunctionHeader(this, f, false, target == TARGET_D3D);
        if (target == TARGET_OPENGL)
        {
            AppendText(list, header.c_str());
            AppendText(list, "{");
            char line[32];
            for (int r = 0; r < 12; r++)
            {
                snprintf(line, sizeof(line), "vec4 r%d;", r);
                AppendText(list, line);
            }
            if (isModel3)
                for (int r = 12; r <= 16; r++)
                {
                    snprintf(line, sizeof(line), "vec4 r%d;", r);
                    AppendText(list, line);
                }
            if (isModel3)
            {
                AppendText(list, "vec4 r29;");
                AppendText(list, "vec4 r30;");
                AppendText(list, "vec4 r31;");
            }
            statementTerminator = 1;
        }
    }
    // GLSL and HLSL bodies: every assigned name owns its register before the body is compiled
    // (assembly and CPU bodies resolve their names as they meet them). The parameters are cached
    // first: reserved before them, a parameter the body assigns would be taken for a variable of
    // its own, and an inout parameter would never be written back.
    int position = 0;
    const char* word;
    const bool reserveAssigned = hlsl || target == TARGET_OPENGL;
    while (reserveAssigned && (word = ReadNextWord(f->body, &position)) != nullptr)
    {
        if (FindCharIndex(word, '=') < 0)
            continue;
        ResetScratchTexts();
        char statement[SCRATCH_TEXT_SIZE];
        snprintf(statement, sizeof(statement), "%s", word);
        DeclareDestination(statement);
    }
    position = 0;
    bool directResult = false;
    char text[SCRATCH_TEXT_SIZE];
    while ((word = ReadNextWord(f->body, &position)) != nullptr)
    {
        snprintf(text, sizeof(text), "%s", word);
        if (text[0] == 0)
            continue;
        if (!hasSyntaxError && !hasModifierError)
            snprintf(errorText, sizeof(errorText), "%.255s", text);
        ResetScratchTexts();
        if (ContainsSubstring(text, "if(") || ContainsSubstring(text, "rep") || FindCharIndex(text, '=') >= 0)
        {
            // Assembly and CPU bodies declare a destination where its statement stands: resolved as
            // a plain read, every local of a subroutine would be refused as undeclared.
            if (!reserveAssigned && FindCharIndex(text, '=') >= 0)
                DeclareDestination(text);
            CompileStatement(text, list, 0);
            statementRegisterCount = heldRegisterCount;
            FreeTemporaries();
            continue;
        }
        if (target == TARGET_D3D && !hlsl)
        {
            const char* operand = GetOperand(text);
            if (strcmp(operand, "r11") != 0)
                Emit(list, "mov r11,%s", operand);
            directResult = true;
            continue;
        }
        CheckResultWord(this, text);
        Emit(list, "return %s", GetOperand(text));
        if (!hlsl)
        {
            statementTerminator = 0;
            AppendText(list, "}");
            AppendText(list, "");
        }
    }
    if (!hlsl)
        statementTerminator = 0;
    inMacroExpansion = 0;
    OperandCacheClear(&operandCaches[1]);
    heldRegisterCount = saved;
    statementRegisterCount = saved;
    ReleaseAllTaken(this);
    inFunctionBody = 0;
    ClearParameters(this);
    return directResult ? "r11" : result;
}

// A call of a macro, or (with model 2.x) of a user function; the pixel table is searched first.
bool CShaderCompiler::CompileCall(const char* expression, const char* destination, ShaderLineList* list, char** result)
{
    const int open = FindCharIndex(expression, '(');
    if (open < 0)
        return false;
    const std::string name(expression, (size_t)open);
    for (CListNode<ShaderMacro>* n = macros.first; n != nullptr; n = n->next)
    {
        if (name != n->value.name)
            continue;
        const char* inside = ExtractParenthesised(expression);
        // The arguments lie inside an expression of at most 1,023 characters: they always fit.
        char arguments[SCRATCH_TEXT_SIZE];
        CopyText(arguments, (int)sizeof(arguments), inside != nullptr ? inside : "");
        *result = NextScratchText();
        ScratchPrintf(*result, "%s", ExpandMacroCall(&n->value, arguments, list));
        return true;
    }
    if (!isModel2x)
        return false;
    UserFunction* function = nullptr;
    int index = FindPixelFunction(expression);
    if (index >= 0)
        function = &pixelFunctions[index];
    else if ((index = FindVertexFunction(expression)) >= 0)
        function = &vertexFunctions[index];
    if (function == nullptr)
        return false;
    if (target == TARGET_D3D && !isModel3)
    {
        EmitArgumentMoves(expression, function, list);
        Emit(list, "call l%d", index);
        FreeTemporaries();
        tempUsed[11] = 1;
        *result = NextScratchText();
        ScratchPrintf(*result, "r11");
        return true;
    }
    const char* inside = ExtractParenthesised(expression);
    // The arguments lie inside an expression of at most 1,023 characters: they always fit.
    char arguments[SCRATCH_TEXT_SIZE];
    CopyText(arguments, (int)sizeof(arguments), inside != nullptr ? inside : "");
    ResolveCallArguments(function, arguments, sizeof(arguments), list);
    static const char* const forms[5] = {"%s = %s(%s)", "%s.x = %s(%s)", "%s.xy = %s(%s)", "%s.xyz = %s(%s)",
                                         "%s = %s(%s)"};
    const int type = function->returnType >= 1 && function->returnType <= 4 ? function->returnType : 4;
    Emit(list, strchr(destination, '.') != nullptr ? forms[0] : forms[type], destination, function->name, arguments);
    *result = NextScratchText();
    ScratchPrintf(*result, "%s", destination);
    return true;
}

// A text that operand resolution takes whole: a simple operand once the index inside its square
// brackets, which the resolution compiles itself, is set aside.
static bool IsPlainOperand(const char* text)
{
    std::string outside;
    int depth = 0;
    for (const char* p = text; *p != 0; p++)
    {
        if (*p == '[')
            depth++;
        if (depth == 0 || *p == '[' || *p == ']')
            outside += *p;
        if (*p == ']' && depth > 0)
            depth--;
    }
    return IsSimpleOperand(outside.c_str());
}

char* CShaderCompiler::ExpandMacroCall(const ShaderMacro* macro, const char* arguments, ShaderLineList* list)
{
    statementRegisterCount = heldRegisterCount;
    for (int& taken : tempTaken)
        if (taken == 1)
            taken = 0;
    currentLines = list;
    const int saved = statementRegisterCount;
    savedStatementCount = saved;
    inMacroExpansion = 1;

    int position = 0;
    const char* word;
    while ((word = ReadNextWord(macro->body, &position)) != nullptr)
    {
        const int equals = FindCharIndex(word, '=');
        if (equals <= 0)
            continue;
        char destination[SCRATCH_TEXT_SIZE];
        snprintf(destination, sizeof(destination), "%.*s", equals, word);
        ResolveOperand(destination, 0);
    }
    // Parameters and arguments are separated at top-level commas.
    char parameterText[1024];
    char argumentText[SCRATCH_TEXT_SIZE];
    snprintf(parameterText, sizeof(parameterText), "%s", macro->parameters);
    snprintf(argumentText, sizeof(argumentText), "%s", arguments);
    std::string parameters[16];
    std::string values[16];
    int parameterCount = 0;
    int argumentCount = 0;
    position = 0;
    while (parameterCount < 16 && (word = ReadArgument(parameterText, &position)) != nullptr)
        parameters[parameterCount++] = ResolveOperand(word, 0);
    position = 0;
    // Arguments and the result word are resolved as operands, never compiled: inside a macro an
    // expression such as "t+u" would resolve as a name of its own, a register nothing writes, and
    // the statement would read it after a compile that said it succeeded.
    while (argumentCount < 16 && (word = ReadArgument(argumentText, &position)) != nullptr)
    {
        if (!IsPlainOperand(word))
            hasSyntaxError = 1;
        values[argumentCount++] = ResolveOperand(word, 0);
    }
    for (int i = 0; i < argumentCount && i < parameterCount; i++)
    {
        const ShaderForm form = Form();
        if (form == FORM_CPU)
            EmitCpuInstruction(0, parameters[i].c_str(), values[i].c_str(), nullptr);
        else if (form == FORM_GLSL || form == FORM_HLSL)
            Emit(list, "%s = %s", parameters[i].c_str(), values[i].c_str());
        else
            Emit(list, "%s %s,%s", Mnemonic(OP_MOV), parameters[i].c_str(), values[i].c_str());
    }
    std::string result = arguments;
    position = 0;
    char text[SCRATCH_TEXT_SIZE];
    while ((word = ReadNextWord(macro->body, &position)) != nullptr)
    {
        snprintf(text, sizeof(text), "%s", word);
        if (FindCharIndex(text, '=') >= 0)
            CompileStatement(text, list, 0);
        else if (text[0] != 0)
        {
            if (!IsPlainOperand(text))
                hasSyntaxError = 1;
            result = ResolveOperand(text, 0);
        }
    }
    statementRegisterCount = heldRegisterCount;
    for (int& taken : tempTaken)
        if (taken == 1)
            taken = 0;
    inMacroExpansion = 0;
    statementRegisterCount = saved;
    char* out = NextScratchText();
    ScratchPrintf(out, "%s", result.c_str());
    return out;
}

void CShaderCompiler::ExpandMacros(const char* text)
{
    if (text == nullptr)
        return;
    int depth = 0;
    int start = 0;
    ShaderMacro* macro = new ShaderMacro();
    bool open = false;
    for (int i = 0; text[i] != 0; i++)
    {
        if (text[i] == '{')
        {
            if (depth == 0)
            {
                std::string header(text + start, (size_t)(i - start));
                // As for functions: a ';' after the previous entry's '}' is no part of this name.
                while (!header.empty() && (header[0] == '\n' || header[0] == ';'))
                    header.erase(0, 1);
                const size_t paren = header.find('(');
                // A header without "(" names no macro; one longer than the name field would be
                // written past it. Either entry is refused, named by its header.
                open = paren != std::string::npos && header.size() < sizeof(macro->name);
                if (!open)
                    ReportError(header.c_str(), true);
                else
                {
                    snprintf(macro->name, sizeof(macro->name), "%s", header.substr(0, paren).c_str());
                    const size_t close = header.find(')', paren);
                    snprintf(macro->parameters, sizeof(macro->parameters), "%s",
                             header.substr(paren + 1, close == std::string::npos ? std::string::npos : close - paren - 1)
                                 .c_str());
                }
                start = i + 1;
            }
            depth++;
        }
        else if (text[i] == '}')
        {
            depth--;
            if (depth == 0)
            {
                if (open)
                {
                    // A body longer than its field would be cut short and expand as another body.
                    if (i - start >= (int)sizeof(macro->body))
                        ReportError(macro->name, true);
                    StoreBody(macro->body, sizeof(macro->body), text + start, i - start);
                    macros.Append(*macro);
                }
                open = false;
                start = i + 1;
            }
        }
    }
    delete macro;
}
