// The shader-script compiler: one plain record holding the whole state of one compilation of a
// shader script into a Direct3D effect text, OpenGL program texts or a CPU vertex program.
#pragma once

#include "shaderscript/render_state_tables.h"
#include "shaderscript/shader_lines.h"
#include "shaderscript/shader_text.h"

// Targets.
constexpr int TARGET_D3D = 0;
constexpr int TARGET_OPENGL = 1;
constexpr int TARGET_CPU = 2;

// Flag word of Compile.
constexpr int SHADER_TARGET_OPENGL = 0x1;
constexpr int SHADER_TARGET_D3D = 0x2;
constexpr int SHADER_CAP_MULTITEXTURE = 0x800;
constexpr int SHADER_CAP_DOT3 = 0x1000;
constexpr int SHADER_CAP_PS14 = 0x2000;
constexpr int SHADER_TARGET_CPU = 0x4000;
constexpr int SHADER_FLAG_SHADER_INPUTS = 0x10000;
constexpr int SHADER_CAP_PS20 = 0x40000;
constexpr int SHADER_FLAG_D3D10 = 0x80000;

// Capability bits of a technique.
constexpr int TECHNIQUE_DOT3 = 0x1;
constexpr int TECHNIQUE_MULTITEXTURE = 0x2;
constexpr int TECHNIQUE_SHADERS = 0x4;
constexpr int TECHNIQUE_MODEL2X = 0x8;
constexpr int TECHNIQUE_MODEL3 = 0x10;

// Vertex format bits of [VERTEXFORMAT]; the same positions mark the sections of a pass.
constexpr int VF_XYZ = 0x4;
constexpr int VF_NORMAL = 0x8;
constexpr int VF_DIFFUSE = 0x10;
constexpr int VF_SPECULAR = 0x20;
constexpr int VF_TEX0 = 0x40;
constexpr int VF_TEX1 = 0x80;
constexpr int VF_TEX2 = 0x100;
constexpr int VF_TEX3 = 0x200;
constexpr int VF_BLEND = 0x8000;
constexpr int VF_MORPH = 0x20000;

// Capacities.
constexpr int SHADER_MAX_CONSTANTS = 256;
constexpr int SHADER_MAX_PIXEL_CONSTANTS = 256;
constexpr int SHADER_MAX_TEXTURES = 16;
constexpr int SHADER_MAX_ALIASES = 32;
constexpr int SHADER_MAX_TEMPORARIES = 32;
constexpr int SHADER_MAX_PASS_LISTS = 8;
constexpr int SHADER_MAX_TECHNIQUES = 4;
constexpr int SHADER_MAX_PASSES = 4;
constexpr int SHADER_ERROR_TEXT = 256;

// Constant type codes.
constexpr int CONSTANT_MATRIX = 1;
constexpr int CONSTANT_VECTOR = 2;
constexpr int CONSTANT_DWORD = 3;

// Flag of a temporary pinned for a user-function parameter.
constexpr int TEMPORARY_PINNED = 666;

// The 83 render-state slots and the texture bound to each of 16 stages.
struct RenderStateSlots
{
    int states[RENDER_STATE_SLOT_COUNT];
    const char* textures[RENDER_STATE_TEXTURE_COUNT];
};

struct CCpuVertexProgram;

constexpr int SHADER_MAX_FUNCTIONS = 64;
// Calls find only the first 32 functions of a table.
constexpr int SHADER_CALLABLE_FUNCTIONS = 32;

// A function of [FUNCTIONS] or [PSFUNCTIONS]; a macro of [MACROS] uses the first three fields.
struct UserFunction
{
    char name[1024];
    char parameters[1024];
    char body[2176];
    int parameterTypes[4];
    int returnType;
    int parameterRegisters[4];
    int callWord;
};

using ShaderMacro = UserFunction;
using ShaderMacroList = CList<ShaderMacro>;

// Output forms of the statement and expression compilers.
enum ShaderForm
{
    FORM_CPU,
    FORM_GLSL,
    FORM_HLSL,
    FORM_D3D,
    FORM_ARB
};

// The render-state slots of the pass being read or written.
extern RenderStateSlots g_RenderStateSlots;

// Names of the three scratch registers of the if/else lowering.
extern char g_ScratchRegister0[8];
extern char g_ScratchRegister1[8];
extern char g_ScratchRegister2[8];

struct RegisterAlias
{
    const char* name;
    const char* registerText;
};

struct RegisterAliasTable
{
    RegisterAlias entries[SHADER_MAX_ALIASES];
    int count;
};

// Texts of the per-pass sections kept by phase one of Compile; owned, null when absent.
struct PassSectionTexts
{
    char* position;
    char* diffuse;
    char* specular;
    char* mapping[8];
    char* shader;
    char* functions;
    char* psFunctions;
};

struct CShaderCompiler
{
    int target;
    int lastSymbolRegister;
    int lastSymbolSize;
    char* ownedTexts[32];
    int heldRegisterCount;
    int statementRegisterCount;

    ShaderLineList techniqueLines;
    ShaderLineList passVertexLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList passVertexFunctionLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList passPixelLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList passPixelFunctionLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList passStateLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList staticLines;
    ShaderLineList functionWorkLines;
    ShaderLineList structLines;
    ShaderLineList inputStructLines;
    ShaderLineList passProgramLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList passFragmentLines[SHADER_MAX_PASS_LISTS];
    ShaderLineList vertexDeclarationLines;
    ShaderLineList fragmentDeclarationLines;
    ShaderLineList vertexUserFunctionLines;
    ShaderLineList pixelUserFunctionLines;
    ShaderLineList passTempLines[SHADER_MAX_PASS_LISTS];

    int passCount;
    int registerHighWater;
    CCpuVertexProgram* cpuPrograms[SHADER_MAX_PASS_LISTS];
    CCpuVertexProgram* currentCpuProgram;
    int passSectionMasks[SHADER_MAX_PASS_LISTS];
    int vertexFormat;
    unsigned char inMacroExpansion;

    // PixelConstantTable.
    char* pixelConstantNames[SHADER_MAX_PIXEL_CONSTANTS];
    unsigned char pixelConstantKinds[SHADER_MAX_PIXEL_CONSTANTS];
    char* pixelConstantValueTexts[SHADER_MAX_PIXEL_CONSTANTS];
    float pixelConstantValues[SHADER_MAX_PIXEL_CONSTANTS][16];
    int pixelConstantCount;

    // ConstantTable.
    char* constantValueTexts[SHADER_MAX_CONSTANTS];
    float constantValues[SHADER_MAX_CONSTANTS][4];
    char* constantNames[SHADER_MAX_CONSTANTS];
    int constantTypes[SHADER_MAX_CONSTANTS];
    int lastSymbolEnd;
    int constantNextRegister;

    // TextureTable.
    char* textureNames[SHADER_MAX_TEXTURES];
    int textureCount;

    RegisterAliasTable inputAliases;
    RegisterAliasTable outputAliases;
    RegisterAliasTable functionAliases;

    ResolvedOperand* emptyOperand;
    OperandCache operandCaches[2];

    RenderStateSlots passRenderStates[SHADER_MAX_TECHNIQUES * SHADER_MAX_PASSES];
    ShaderLineList* currentLines;
    int selectedTechnique;
    char renderStateError[2048];
    int sectionLineStarts[64][11];
    int finalSectionStarts[11];
    int finalSectionLines[11];

    char* pixelOutputOperand;
    int phaseDeclared;
    unsigned char inPixelProgram;
    int pixelInstructionCount;
    int registerAfterSymbol;
    int savedStatementCount;
    unsigned char usesPixelShader14;
    unsigned char destinationInExpression;
    unsigned char isModel2x;
    unsigned char isModel3;
    unsigned char hasBlend;
    unsigned char hasMorph;
    // The function tables (64 records each, held outside the record for its size).
    UserFunction* vertexFunctions;
    UserFunction* pixelFunctions;
    int vertexFunctionCount;
    int pixelFunctionCount;
    ShaderMacroList macros;
    // The parameters of the user function being compiled.
    char parameterNames[4][64];
    int currentParameterTypes[4];
    int vertexFunctionCounts[SHADER_MAX_PASS_LISTS];
    int pixelFunctionCounts[SHADER_MAX_PASS_LISTS];
    unsigned char statementTerminator;

    // TemporaryRegisters.
    int tempHeld[SHADER_MAX_TEMPORARIES];
    int tempTaken[SHADER_MAX_TEMPORARIES];
    int tempUsed[SHADER_MAX_TEMPORARIES];

    char functionHeadText[1024];
    unsigned char inFunctionBody;
    int repeatDepth;
    int effectFlags;
    int depthOutput;
    unsigned char isD3D10;
    char errorText[SHADER_ERROR_TEXT];
    unsigned char hasSyntaxError;
    unsigned char hasModifierError;
    // Lines refused as too long for their record, counted so that a build refused one of its own
    // lines even when an earlier step had failed already.
    int refusedLineCount;
    int errorLine;
    int vertexFunctionLineEnds[65][8];
    int pixelFunctionLineEnds[65][8];
    char vertexFunctionLabels[64][8][64];
    char pixelFunctionLabels[64][8][64];
    unsigned char destinationIsOutput;
    // High-level target: per pass, the effect-text line of the vertex and pixel function heads.
    int passVertexFunctionLine[SHADER_MAX_PASS_LISTS];
    int passPixelFunctionLine[SHADER_MAX_PASS_LISTS];

    CShaderCompiler();
    ~CShaderCompiler();
    CShaderCompiler(const CShaderCompiler&) = delete;
    CShaderCompiler& operator=(const CShaderCompiler&) = delete;

    // Calling interface.
    void Reset();
    bool Compile(const char* scriptText, int flags);
    char* BuildEffectText(int unused);
    void BuildVertexProgramLines();
    void BuildFragmentProgramLines(int pass);
    char* BuildFragmentProgramText(int pass);
    int GetPassCount() const;
    void Release();

    // Output lines.
    void AppendLine(ShaderLineList* list, const char* text);
    void AppendText(ShaderLineList* list, const char* text);
    void EmitSemicolonBraceLines();
    void EmitBraceSemicolonLine();
    void EmitBlankBraceLines();
    void EmitPassHeader(int pass);
    // Records the first failing statement and sets the syntax or modifier error.
    void ReportError(const char* statement, bool syntax);
    // A text refused for being too long to hold: a syntax error named by the statement being
    // compiled, or by the text itself when no statement is.
    void ReportRefusedText(const char* text);

    // Symbol tables and temporaries.
    void AddConstant(const char* name, int type);
    void AddConstantArray(const char* name, int type, int length);
    const char* FindConstant(const char* name);
    void SetConstantValueText(const char* text);
    void AddPixelVector(const char* name);
    void AddPixelMatrix(const char* name);
    const char* FindPixelVector(const char* name);
    const char* FindPixelMatrix(const char* name);
    void SetPixelConstantValueText(const char* text);
    void AddTexture(const char* name);
    void AddInputAlias(const char* name, const char* registerText);
    void AddOutputAlias(const char* name, const char* registerText);
    void AddPixelOutputAlias(const char* name, const char* registerText);
    const RegisterAlias* FindInputAlias(const char* name);
    const RegisterAlias* FindOutputAlias(const char* name);
    const ResolvedOperand* FindCachedOperand(const char* name);
    void SetLastSymbolEnd();
    void SetNextAfterSymbol();
    int AllocTemporary();
    int ReserveRegister();
    void FreeTemporaries();
    void ResetRegisterUse();
    void SetOwnedText(int index, const char* text);

    // Register names of the target.
    void SelectRegisterNames(int selector);

    // Declarations.
    void ReadVertexFormat(const char* script, int* position);
    void ReadDefines(const char* script, int* position, bool modelThreeWords, int flags);
    void AddBuiltinConstants(int flags);
    void AddBuiltinPixelConstants();
    void WriteD3DDeclarations();
    void WriteOpenGLDeclarations();

    // Render states.
    void ResetRenderStateSlots();
    int ParseRenderStates(const char* script, int* position);
    void EmitRenderStates(ShaderLineList* list);

    // Program prologues.
    void EmitVertexPrologue(int pass, int mode, int sectionMask);
    void EmitPixelPrologue(int pass, int sectionMask);

    // Second phase: the passes of the accepted technique.
    void CompileTechnique(int technique, int passCount, int techniqueCaps, PassSectionTexts* slots,
                          int shaderInputs);

    // Operands, statements and expressions.
    char* ResolveOperand(const char* operand, int destination);
    char* GetOperand(const char* operand);
    bool IsOutputAliasOperand(const char* operand);
    void CompileBlock(const char* sectionText, ShaderLineList* list);
    char* DeclareDestination(const char* statement);
    int ComponentCountOf(const char* operand);
    // The register that "sample(n,...)" names on the Direct3D target ("r0" to "r5"); empty otherwise.
    char* SampleRegisterName(const char* text);
    // Component count of a parameter of the user function being compiled; 0 for other names.
    int UserFunctionParameterCount(const char* operand);
    void CompileStatement(const char* statement, ShaderLineList* list, int last);
    char* CompileExpression(const char* expression, const char* destination, ShaderLineList* list);

    // Helpers of the statement, expression and intrinsic compilers.
    ShaderForm Form() const;
    const char* Mnemonic(int operation) const;
    void Emit(ShaderLineList* list, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void EmitCpuInstruction(int opcode, const char* destination, const char* source1, const char* source2);
    // A fresh temporary "r%d" followed by a mask, in a scratch text; a syntax error when none is free.
    char* FreshTemporary(const char* mask);
    // A reciprocal (operation OP_RCP, CPU opcode 4) or reciprocal square root (OP_RSQ, 5) of an
    // operand into target: of w for a whole register, of the one component it selects, or, for
    // a swizzle of several letters, of each component the target writes from its own letter.
    void EmitScalarOfOperand(int operation, int cpuOpcode, const char* target, const char* operand,
                             ShaderLineList* list);
    // The mask ".x", ".xy" or ".xyz" of a destination with 1 to 3 swizzle letters, else "".
    const char* DestinationMask(const char* destination) const;
    // An operand: resolved when simple, else compiled into the given destination.
    char* OperandOrCompiledInto(const char* text, const char* destination, ShaderLineList* list);
    // An operand: resolved when simple, else compiled into a fresh temporary with the given mask,
    // which is only taken then.
    char* OperandOrCompiled(const char* text, const char* mask, ShaderLineList* list);
    // User functions and macros.
    void ParseVertexFunctions(const char* sectionText);
    void ParsePixelFunctions(const char* sectionText);
    int FindVertexFunction(const char* callText);
    int FindPixelFunction(const char* callText);
    void ResolveCallArguments(const UserFunction* function, char* arguments, int size, ShaderLineList* list);
    void EmitArgumentMoves(const char* callText, UserFunction* function, ShaderLineList* list);
    const char* CompileUserFunctions(UserFunction* function, ShaderLineList* list);
    char* ExpandMacroCall(const ShaderMacro* macro, const char* arguments, ShaderLineList* list);
    void ExpandMacros(const char* text);
    // A call of a macro or user function; false when the text calls neither.
    bool CompileCall(const char* expression, const char* destination, ShaderLineList* list, char** result);

    // The intrinsic chain; false when no name of the chain matches.
    bool CompileIntrinsic(const char* expression, const char* destination, ShaderLineList* list, char** result);
};

// A predicate that holds for no words: always false.
inline bool AlwaysFalse(int, int, int)
{
    return false;
}

// Removes "#" and "//" comments up to the line end; the caller frees the copy.
char* StripComments(const char* text);

// Render-state look-ups.
const RenderStateKeyword* FindRenderStateKeywordRecord(const char* keyword);
int FindRenderStateSlot(const char* keyword);
const char* FindEffectStateName(const char* keyword);
const char* FindEffectStateNameModel3(const char* keyword);
const char* FindRenderStateKeyword(int slot);
const char* FindEffectValueName(const char* valueKeyword);
int ParseRenderStateValue(const char* word);
const char* RenderStateValueText(int code);
const char* FormatHexByte(int value);
char HexDigitChar(int value);
int HexDigitValue(char c);
