// Records of a compiled behaviour script: the program, its functions, variables, struct types
// and statements, with the operations that build, fill and empty them.
#pragma once

#include <cstdint>

#include "scripts/script_fast_statements.h"

struct Tools;
struct ScriptExprNode;
struct ScriptVariable;
struct CScriptFunction;

// Limits of one program. Declarations beyond them are refused by the compiler with a message.
constexpr int SCRIPT_MAX_STRUCT_TYPES = 16;
constexpr int SCRIPT_MAX_MEMBERS = 128;
constexpr int SCRIPT_MAX_GLOBALS = 64;
constexpr int SCRIPT_MAX_FUNCTIONS = 512;
constexpr int SCRIPT_MAX_STATEMENTS = 768;
constexpr int SCRIPT_MAX_LOCALS = 64;
constexpr int SCRIPT_MAX_PARAMS = 4;
constexpr int SCRIPT_SOURCE_NAME_SIZE = 256;
constexpr int SCRIPT_MAX_NESTING = 31;
// Largest element count of an array variable or array member. The count read from the script
// sizes a block of count x 4 bytes: a negative one or one past 2^29 would wrap that size, and a
// huge one would ask for gigabytes; 65,536 elements is far more than a behaviour script holds.
constexpr int SCRIPT_MAX_ARRAY_COUNT = 65536;
// Largest struct instance (all its elements), in bytes.
constexpr int SCRIPT_MAX_STRUCT_BYTES = 64 << 20;
// Byte size of every text a statement holds (target, text, expression, extra).
constexpr int SCRIPT_TEXT_SIZE = 256;

// Variable kinds.
enum {
  SCRIPT_VAR_NONE = 0,
  SCRIPT_VAR_INT = 1,
  SCRIPT_VAR_FLOAT = 2,
  SCRIPT_VAR_STRING = 3,
  SCRIPT_VAR_INT_ARRAY = 4,
  SCRIPT_VAR_FLOAT_ARRAY = 6,
  SCRIPT_VAR_STRUCT = 7,
};

// Statement kinds; g_ScriptStatementKindNames holds their names in this order.
enum {
  TYPE_OPERATION = 1,
  TYPE_CONDITION = 2,
  TYPE_RETOUR = 3,
  TYPE_ACTION = 4,
  TYPE_FINCONDITION = 5,
  TYPE_FOR = 6,
  TYPE_NEXT = 7,
  TYPE_SWITCH = 8,
  TYPE_BREAK = 9,
  TYPE_CASE = 10,
  TYPE_ENDSWITCH = 11,
  TYPE_ELSE = 12,
  TYPE_WHILE = 13,
  TYPE_ENDWHILE = 14,
};
extern const char* const g_ScriptStatementKindNames[15];

// Binding kinds of a host table.
enum { SCRIPT_BIND_INT = 1, SCRIPT_BIND_FLOAT = 2, SCRIPT_BIND_NATIVE = 5, SCRIPT_BIND_END = -1 };

typedef int (*ScriptNativeInt)(ScriptVariable* params);
typedef float (*ScriptNativeFloat)(ScriptVariable* params);

// A script number as an int, as the interpreter takes it: truncated toward zero, NaN as 0 and
// values beyond the int range at its ends. Natives that turn script floats into ints use it too.
int ScriptTruncate(float v);

struct ScriptBinding {
  int kind;
  const char* text;
  int* intAddress;
  float* floatAddress;
  ScriptNativeInt intCallback;
  ScriptNativeFloat floatCallback;
};

struct ScriptThisField {
  int kind;
  const char* name;
};

struct ScriptVariable {
  int kind;
  char* name;
  int intValue;
  float floatValue;
  char* stringValue;
  int intInit;
  float floatInit;
  int* intData;
  float* floatData;
  int structIndex;
  void* initData;
  int initBytes;
  int dataBytes;    // bytes of the block intData / floatData name (arrays, struct instances)
  int stringBytes;  // bytes of the block stringValue names, 0 when unknown or none

  void Clear();    // a fresh, unused slot
  void Release();  // frees what the variable owns and clears those fields
};

// Result of a vector-mode evaluation: a vector, a matrix or a scalar.
struct ScriptValue {
  int kind;  // 0 vector, 1 matrix, 2 scalar
  float scalar;
  float x, y, z;
  float m[16];

  void SetScalar(float v);
  void SetVector(float vx, float vy, float vz);
  void SetMatrix(const float* values);
  void Multiply(const ScriptValue& right);
  void Add(float vx, float vy, float vz);
  void Subtract(float vx, float vy, float vz);
  void Cross(float vx, float vy, float vz);
  void Dot(float vx, float vy, float vz);
};

struct ScriptStructType {
  char* name;
  uint8_t memberKinds[SCRIPT_MAX_MEMBERS];
  char* memberNames[SCRIPT_MAX_MEMBERS];
  int memberCount;
  int size;
  int memberOffsets[SCRIPT_MAX_MEMBERS];

  void Clear();
  void FreeTexts();
  int MemberIndex(const char* memberName) const;
  int MemberKind(const char* memberName) const;
  // Appends a member of kind 1, 2, 4 or 6 (count elements for arrays); false past the limits.
  bool AddMember(const char* memberName, int kind, int count);
};

#pragma pack(push, 1)
struct ScriptStatement {
  uint8_t kind;
  char* target;
  char* text;
  char* expression;
  char* extra;
  short jump;
  short elseJump;
  ScriptExprNode* tree;
  ScriptExprNode* initTree;
  ScriptExprNode* targetTree;
  short step;
  uint8_t level;
  uint8_t implicitBody;
  uint8_t vectorOp;

  void Clear();
  void Release();
};
#pragma pack(pop)

struct CScriptFunction {
  ScriptBinding* bindings;
  ScriptThisField* thisFields;
  char* name;
  int resultKind;
  int localCount;
  int statementCount;
  ScriptStatement statements[SCRIPT_MAX_STATEMENTS];
  // The line in the file each statement starts on; an int, as a short would wrap in a file of
  // more than 32,767 lines and messages would name the wrong line.
  int statementLines[SCRIPT_MAX_STATEMENTS];
  // The statement loop's shortcut record of each statement, made with the code.
  ScriptFastStatement fastStatements[SCRIPT_MAX_STATEMENTS];
  ScriptVariable locals[SCRIPT_MAX_LOCALS];
  ScriptVariable params[SCRIPT_MAX_PARAMS];
  int paramCount;
  ScriptStructType* structTypes;
  int* structTypeCount;
  ScriptVariable* globals;
  int globalCount;
  ScriptNativeInt nativeIntCallback;
  ScriptNativeFloat nativeFloatCallback;
  int nativeKind;
  int* thisInt;
  float* thisFloat;
  void* thisRecord;
  CScriptFunction* next;
  CScriptFunction* listHead;
  CScriptFunction* functionTable[SCRIPT_MAX_FUNCTIONS];
  bool faultReported;  // a run-time fault of this function was reported (once)
  bool codeReady;      // code generation ran: the statements hold codes, trees and jumps
  const char* sourceName;  // the program's source (set by linking); its lines on stderr name it

  void Init();
  void Release();
  void SetName(const char* text);
  // Locals: null (with a message) when the function has no room or the request is invalid.
  ScriptVariable* AddLocal(const char* varName, int kind);
  ScriptVariable* AddLocalArray(const char* varName, int kind, int count);
  ScriptVariable* AddLocalStruct(const char* varName, const char* typeName, int count);

  // Running (script_execute.cpp). thisRecord is the host record seen as THIS; the second
  // pointer is not used.
  int ExecuteInt(void* thisRecord, void* unused);
  float ExecuteFloat(void* thisRecord, void* unused);
  int Run(void* thisRecord, void* unused);

  // Expression trees (script_tree_eval.cpp).
  ScriptExprNode* BuildTree(const char* code, int start, int length);
  ScriptExprNode* BuildConditionTree(const char* code, int start, int length);
  void ResolveTree(ScriptExprNode* tree);
  float EvaluateTree(ScriptExprNode* tree);
  int EvaluateTreeInt(ScriptExprNode* tree);
  bool TestTree(ScriptExprNode* tree);
  void AssignTree(float value, ScriptExprNode* target);
  void AddToTree(float value, ScriptExprNode* target);
  void StepTree(float value, ScriptExprNode* target);
  void AssignIntToTree(int value, ScriptExprNode* target);
  bool IsVectorExpression(const char* source);
  bool IsTextVariable(const char* source);
  void FreeTrees();

  // Code-text evaluation (script_text_eval.cpp).
  int EvaluateInt(const char* code, int start, int length);
  float EvaluateFloat(const char* code, int start, int length);
  ScriptValue* EvaluateVector(ScriptValue* result, const char* code, int start, int length);
  int EvaluateIntText(const char* code);
  float EvaluateFloatText(const char* code);
  void* EvaluateMallocText(const char* code, int length, int* bytes = nullptr);
  void StoreFloatByCode(float value, const char* code);
  // The same with an int (float targets take it converted).
  void StoreIntByCode(int value, const char* code);
  // The same again, the element index coming from a tree: any character after the code's
  // letter and number marks the reference as indexed.
  void StoreFloatByCodeIndexed(float value, const char* code, ScriptExprNode* indexTree);
  void StoreIntByCodeIndexed(int value, const char* code, ScriptExprNode* indexTree);
  // The text of the global ('G') or local ('V') string variable the code names, or null; and
  // whether the code names such a variable.
  char* GetTextPointerByCode(const char* code);
  bool IsTextVariableCode(const char* code);
  void StoreBlockByCode(const char* code, void* block, int bytes);
  void StoreValueByCode(const char* code, const ScriptValue& value);
  bool TestConditionText(const char* code, int start, int length);
  bool TestConditionTextAll(const char* code);
  // A source expression coded and evaluated at once (the string pool is freed afterwards).
  int EvaluateSourceInt(const char* source);
  float EvaluateSourceFloat(const char* source);
  // Vector and matrix methods "v.Init(1,2,3)" as action codes; false when the text is none.
  bool EncodeMethodCall(const char* source, char* out, int outSize);
  // Fills the params of a callee from a comma-separated argument code text.
  void FillParamsFromText(CScriptFunction* callee, const char* args, int length);
  void FillParamsFromList(CScriptFunction* callee, ScriptExprNode* list);
};

struct CScriptProgram {
  CScriptFunction* entryLoop;
  CScriptFunction* entryOpen;
  CScriptFunction* entryClose;
  CScriptFunction* functions;
  ScriptBinding* bindings;
  ScriptThisField* thisFields;
  ScriptVariable* globals;
  int globalCount;
  ScriptStructType structTypes[SCRIPT_MAX_STRUCT_TYPES];
  int structTypeCount;
  CScriptFunction* functionTable[SCRIPT_MAX_FUNCTIONS];
  bool linked;         // Link ran (natives added); a second Link does nothing
  bool compileFailed;  // a script block failed to compile; Link refuses the program
  bool loopFaulted;    // LOOP once ran past its statement budget; it is not run again until Unload
  char sourceName[SCRIPT_SOURCE_NAME_SIZE];  // the file the program was read from; "" when unknown

  CScriptProgram();
  ~CScriptProgram();
  CScriptProgram(const CScriptProgram&) = delete;
  CScriptProgram& operator=(const CScriptProgram&) = delete;
  void Unload();
  // Names the file the program is read from (null: unknown), for the lines its faults print.
  void SetSourceName(const char* name);
  // Adds the natives, hands the tables to every function, generates code and gives the
  // globals their initial values; false, without a message, when the program did not compile or
  // has no LOOP function.
  bool Link(ScriptBinding* bindingTable, ScriptThisField* thisFieldTable);
  // Runs LOOP with the record as THIS; -1 without a linked LOOP (reported once) and, at once,
  // after a call of LOOP ran past its statement budget.
  int RunLoop(void* thisRecord);

  int FunctionCount() const;  // functions of the list
  ScriptVariable* AddGlobal(const char* varName, int kind);
  ScriptVariable* AddGlobalArray(const char* varName, int kind, int count);
  ScriptVariable* AddGlobalStruct(const char* varName, const char* typeName, int count);
};

// Creates an initialised function at the end of the program's list; null (with a message) when
// the program already holds its limit of functions.
CScriptFunction* AddScriptFunction(CScriptProgram* program, const char* name, int resultKind);
// Frees a function's trees; the tree builder supplies the work (null-safe without trees).
void FreeFunctionTrees(CScriptFunction* function);

// Shared by the global and local adders: fills one variable slot.
bool InitScalarVariable(ScriptVariable* var, const char* varName, int kind);
bool InitArrayVariable(ScriptVariable* var, const char* varName, int kind, int count);
bool InitStructVariable(ScriptVariable* var, const char* varName, ScriptStructType* types, int typeCount,
                        const char* typeName, int count);

// A heap block of SCRIPT_TEXT_SIZE bytes holding at most SCRIPT_TEXT_SIZE - 1 characters of text.
char* CopyScriptText(const char* text);
