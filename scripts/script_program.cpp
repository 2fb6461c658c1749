/*
 * Builds and tears down what a compiled script consists of: variables, struct types, statements,
 * functions and the program that owns them. The Add methods take the next free slot, fill it and
 * raise the count only on success, so a failed declaration leaves its slot to the next one. Clear
 * overwrites pointers without freeing them, while Release and FreeTexts free what is owned, so a
 * used slot needs freeing first and clearing second. Expression trees are freed apart from the
 * texts, through FreeFunctionTrees. Unloading drops everything except the two built-in struct
 * types, after which the program can be filled again.
 */
#include "scripts/script_program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"
#include "scripts/script_compiler.h"
#include "scripts/script_messages.h"
#include "scripts/script_tree.h"

const char* const g_ScriptStatementKindNames[15] = {
    "",          "TYPE_OPERATION", "TYPE_CONDITION", "TYPE_RETOUR", "TYPE_ACTION",
    "TYPE_FINCONDITION", "TYPE_FOR",  "TYPE_NEXT",      "TYPE_SWITCH", "TYPE_BREAK",
    "TYPE_CASE", "TYPE_ENDSWITCH", "TYPE_ELSE",      "TYPE_WHILE",  "TYPE_ENDWHILE"};

// The copy is exactly as long as the text, which must not be null.
static char* HeapCopy(const char* text) {
  const size_t n = strlen(text);
  char* const copy = (char*)malloc(n + 1);
  memcpy(copy, text, n + 1);
  return copy;
}

// Unlike HeapCopy, the buffer always has SCRIPT_TEXT_SIZE bytes whatever the text's length; longer
// text is cut and null gives an empty string.
char* CopyScriptText(const char* text) {
  char* const copy = (char*)malloc(SCRIPT_TEXT_SIZE);
  snprintf(copy, SCRIPT_TEXT_SIZE, "%s", text ? text : "");
  return copy;
}

// ---- variables ----

void ScriptVariable::Clear() {
  kind = SCRIPT_VAR_NONE;
  name = nullptr;
  intValue = 0;
  floatValue = 0.0f;
  stringValue = nullptr;
  intInit = 0;
  floatInit = 0.0f;
  intData = nullptr;
  floatData = nullptr;
  // 0 is a valid type slot, so -1 stands for no struct type.
  structIndex = -1;
  initData = nullptr;
  initBytes = 0;
  dataBytes = 0;
  stringBytes = 0;
}

void ScriptVariable::Release() {
  free(name);
  free(stringValue);
  free(initData);
  // A struct variable has both pointers on one block, which must be freed only once. Two null
  // pointers also take this branch, harmlessly.
  if ((void*)intData == (void*)floatData) {
    free(intData);
  } else {
    free(intData);
    free(floatData);
  }
  name = nullptr;
  stringValue = nullptr;
  initData = nullptr;
  intData = nullptr;
  floatData = nullptr;
  initBytes = 0;
  dataBytes = 0;
  stringBytes = 0;
}

// Clears the slot without freeing, so var must be fresh or already released. It cannot refuse, but
// returns a bool so that callers test it like the array and struct forms.
bool InitScalarVariable(ScriptVariable* var, const char* varName, int kind) {
  var->Clear();
  var->kind = kind;
  var->name = HeapCopy(varName);
  return true;
}

// The size is checked before var is touched, so a refused array leaves the slot as it was.
bool InitArrayVariable(ScriptVariable* var, const char* varName, int kind, int count) {
  if (count < 1 || count > SCRIPT_MAX_ARRAY_COUNT) {
    ReportScriptError("bad array size...", varName);
    AddScriptErrorLinef("Erreur taille de tableau [%s] %d", varName, count);
    return false;
  }
  var->Clear();
  var->kind = kind;
  var->name = HeapCopy(varName);
  // Ints and floats both take 4 bytes, so one zeroed block serves either kind: 10 elements take 40
  // bytes.
  void* const data = calloc((size_t)count, 4);
  if (kind == SCRIPT_VAR_INT_ARRAY)
    var->intData = (int*)data;
  else
    var->floatData = (float*)data;
  var->initBytes = 0;
  var->dataBytes = 4 * count;
  return true;
}

bool InitStructVariable(ScriptVariable* var, const char* varName, ScriptStructType* types, int typeCount,
                        const char* typeName, int count) {
  int slot = -1;
  for (int i = 0; i < typeCount; ++i)
    if (types[i].name && strcmp(types[i].name, typeName) == 0) {
      slot = i;
      break;
    }
  // The type must already be defined when the variable is declared, as its size is needed for the
  // allocation.
  if (slot < 0) {
    ReportScriptError("unknown structure...", typeName);
    AddScriptErrorLinef("Erreur structure inconnue [%s]", typeName);
    return false;
  }
  // The instance's bytes are counted in an int: an array of large structs could pass 2 GiB and
  // wrap its size (a struct of two 65,536-element arrays, 4,096 times, is 2 GiB). 64 MiB is far
  // more than a behaviour script holds.
  if (count < 1 || count > SCRIPT_MAX_ARRAY_COUNT || types[slot].size <= 0 ||
      (long long)count * types[slot].size > SCRIPT_MAX_STRUCT_BYTES) {
    ReportScriptError("bad array size...", varName);
    AddScriptErrorLinef("Erreur taille de tableau [%s] %d", varName, count);
    return false;
  }
  var->Clear();
  var->kind = SCRIPT_VAR_STRUCT;
  var->name = HeapCopy(varName);
  var->structIndex = slot;
  // One zeroed block holds all instances back to back and is reached as ints or floats, depending
  // on the member. Five instances of a type with three float members take 5 * 12 = 60 bytes.
  void* const data = calloc((size_t)count, (size_t)types[slot].size);
  var->intData = (int*)data;
  var->floatData = (float*)data;
  var->dataBytes = count * types[slot].size;
  return true;
}

// ---- struct types ----

void ScriptStructType::Clear() {
  name = nullptr;
  for (int i = 0; i < SCRIPT_MAX_MEMBERS; ++i) {
    memberNames[i] = nullptr;
    memberKinds[i] = 0;
    memberOffsets[i] = 0;
  }
  memberCount = 0;
  size = 0;
}

// memberCount is left as it was, which is why MemberIndex tests each name for null. Clear is
// needed before the slot is used again.
void ScriptStructType::FreeTexts() {
  free(name);
  name = nullptr;
  for (int i = 0; i < memberCount; ++i) {
    free(memberNames[i]);
    memberNames[i] = nullptr;
  }
}

int ScriptStructType::MemberIndex(const char* memberName) const {
  for (int i = 0; i < memberCount; ++i)
    if (memberNames[i] && strcmp(memberNames[i], memberName) == 0) return i;
  return -1;
}

// Returns -1 for an unknown member, which no stored kind can equal since kinds are held as
// uint8_t.
int ScriptStructType::MemberKind(const char* memberName) const {
  const int i = MemberIndex(memberName);
  return i < 0 ? -1 : memberKinds[i];
}

// Members are packed in the order they are added. Count matters only for arrays; a full type or a
// bad count is refused before anything changes.
bool ScriptStructType::AddMember(const char* memberName, int kind, int count) {
  const bool isArray = kind == SCRIPT_VAR_INT_ARRAY || kind == SCRIPT_VAR_FLOAT_ARRAY;
  if (memberCount >= SCRIPT_MAX_MEMBERS) return false;
  if (isArray && (count < 1 || count > SCRIPT_MAX_ARRAY_COUNT)) return false;
  const int bytes = isArray ? 4 * count : 4;
  memberNames[memberCount] = HeapCopy(memberName);
  memberKinds[memberCount] = (uint8_t)kind;
  // Offsets count 4-byte elements, not bytes, so they index intData or floatData directly. A
  // float, an array of 3 ints and another float get offsets 0, 1 and 4, and the size ends at 20
  // bytes.
  memberOffsets[memberCount] = size / 4;
  size += bytes;
  memberCount++;
  return true;
}

// ---- statements ----

void ScriptStatement::Clear() {
  target = nullptr;
  text = nullptr;
  expression = nullptr;
  extra = nullptr;
  tree = nullptr;
  initTree = nullptr;
  targetTree = nullptr;
}

// Frees the texts only; the three trees belong to FreeFunctionTrees.
void ScriptStatement::Release() {
  free(target);
  free(text);
  free(expression);
  free(extra);
  target = nullptr;
  text = nullptr;
  expression = nullptr;
  extra = nullptr;
}

// ---- functions ----

void CScriptFunction::Init() {
  // Overwrites every pointer without freeing, so this is meant for a newly allocated function,
  // before SetName, which frees the old name.
  bindings = nullptr;
  thisFields = nullptr;
  for (int i = 0; i < SCRIPT_MAX_STATEMENTS; ++i) {
    statements[i].kind = 0;
    statements[i].Clear();
    statements[i].jump = 0;
    // -1 is no statement index, whereas jump starts at 0, which is one.
    statements[i].elseJump = -1;
    statements[i].step = 0;
    statements[i].level = 0;
    statements[i].implicitBody = 0;
    statements[i].vectorOp = 0;
    statementLines[i] = 0;
  }
  for (int i = 0; i < SCRIPT_MAX_LOCALS; ++i) locals[i].Clear();
  for (int i = 0; i < SCRIPT_MAX_PARAMS; ++i) params[i].Clear();
  localCount = statementCount = paramCount = 0;
  name = nullptr;
  resultKind = 0;
  structTypes = nullptr;
  structTypeCount = nullptr;
  globals = nullptr;
  globalCount = 0;
  nativeIntCallback = nullptr;
  nativeFloatCallback = nullptr;
  nativeKind = 0;
  thisInt = nullptr;
  thisFloat = nullptr;
  thisRecord = nullptr;
  next = nullptr;
  listHead = nullptr;
  memset(functionTable, 0, sizeof functionTable);
  faultReported = false;
  sourceName = nullptr;
  codeReady = false;
  // Until the statements are classified, each one takes the general path.
  for (ScriptFastStatement& q : fastStatements) q.kind = SCRIPT_FAST_NONE;
}

void CScriptFunction::Release() {
  // For a native function the locals and statements are left alone; parameters and the name are
  // freed for both sorts.
  if (nativeKind == 0) {
    for (int i = 0; i < localCount; ++i) locals[i].Release();
    for (int i = 0; i < statementCount; ++i) statements[i].Release();
  }
  // A struct parameter refers to its argument's data, which it does not own.
  for (int i = 0; i < paramCount; ++i) {
    // Dropping the borrowed pointers first leaves Release only the parameter's own memory, such as
    // its name, to free.
    if (params[i].kind == SCRIPT_VAR_STRUCT) {
      params[i].intData = nullptr;
      params[i].floatData = nullptr;
    }
    params[i].Release();
  }
  memset(functionTable, 0, sizeof functionTable);
  free(name);
  name = nullptr;
}

// The old name is freed before the copy is made, so text must not point into it.
void CScriptFunction::SetName(const char* text) {
  free(name);
  name = HeapCopy(text);
}

// Hands out the slot without counting it; the caller raises localCount once the variable is set
// up.
static ScriptVariable* NextLocal(CScriptFunction* f, const char* varName) {
  if (f->localCount >= SCRIPT_MAX_LOCALS) {
    ReportScriptError("too many local variables...", varName);
    AddScriptErrorLinef("Erreur trop de variables locales [%s]", varName);
    return nullptr;
  }
  return &f->locals[f->localCount];
}

ScriptVariable* CScriptFunction::AddLocal(const char* varName, int kind) {
  ScriptVariable* const v = NextLocal(this, varName);
  if (!v || !InitScalarVariable(v, varName, kind)) return nullptr;
  localCount++;
  return v;
}

ScriptVariable* CScriptFunction::AddLocalArray(const char* varName, int kind, int count) {
  ScriptVariable* const v = NextLocal(this, varName);
  if (!v || !InitArrayVariable(v, varName, kind, count)) return nullptr;
  localCount++;
  return v;
}

ScriptVariable* CScriptFunction::AddLocalStruct(const char* varName, const char* typeName, int count) {
  ScriptVariable* const v = NextLocal(this, varName);
  // structTypeCount is a pointer to the count, so the lookup sees the number of types at the time
  // of this call.
  if (!v || !structTypes || !structTypeCount) return nullptr;
  if (!InitStructVariable(v, varName, structTypes, *structTypeCount, typeName, count)) return nullptr;
  localCount++;
  return v;
}

void CScriptFunction::FreeTrees() { FreeFunctionTrees(this); }

// Nulls each pointer after freeing, so nothing can reach a dead tree through the statement.
void FreeFunctionTrees(CScriptFunction* function) {
  for (int i = 0; i < function->statementCount; ++i) {
    ScriptStatement& s = function->statements[i];
    FreeTree(s.tree);
    FreeTree(s.initTree);
    FreeTree(s.targetTree);
    s.tree = nullptr;
    s.initTree = nullptr;
    s.targetTree = nullptr;
    // The fast record was derived from the trees and may hold addresses taken from their leaves,
    // so it is switched off along with them.
    function->fastStatements[i].kind = SCRIPT_FAST_NONE;
  }
}

// The program's list owns the returned function, and Unload deletes it.
CScriptFunction* AddScriptFunction(CScriptProgram* program, const char* name, int resultKind) {
  if (program->FunctionCount() >= SCRIPT_MAX_FUNCTIONS) {
    ReportScriptError("too many functions...", name);
    AddScriptErrorLinef("Erreur trop de fonctions [%s]", name);
    return nullptr;
  }
  CScriptFunction* const f = new CScriptFunction;
  f->Init();
  f->SetName(name);
  f->resultKind = resultKind;
  if (!program->functions) {
    program->functions = f;
  } else {
    CScriptFunction* last = program->functions;
    while (last->next) last = last->next;
    // Appending at the tail keeps the head unchanged, so the listHead stored in earlier functions
    // stays right.
    last->next = f;
  }
  f->listHead = program->functions;
  return f;
}

// ---- programs ----

static const char kVectorTypeText[] = "{\nfloat x;\nfloat y;\nfloat z;\n}\n";
static const char kMatrixTypeText[] =
    "{\nfloat a11;\nfloat a12;\nfloat a13;\nfloat a14;\n"
    "float a21;\nfloat a22;\nfloat a23;\nfloat a24;\n"
    "float a31;\nfloat a32;\nfloat a33;\nfloat a34;\n"
    "float a41;\nfloat a42;\nfloat a43;\nfloat a44;\n}\n";

// Hands the body to DefineStructType as a text stream, so built-in members are spelled in script
// syntax instead of being filled in by hand.
static void DefineBuiltInType(ScriptStructType* slot, const char* name, const char* text) {
  Tools stream;
  stream.OpenString(text);
  DefineStructType(slot, name, &stream);
  stream.Close();
}

CScriptProgram::CScriptProgram() {
  // The slots hold no usable values until cleared, so this comes before the built-in types are
  // defined.
  for (int i = 0; i < SCRIPT_MAX_STRUCT_TYPES; ++i) structTypes[i].Clear();
  memset(functionTable, 0, sizeof functionTable);
  entryLoop = entryOpen = entryClose = nullptr;
  functions = nullptr;
  bindings = nullptr;
  thisFields = nullptr;
  globals = new ScriptVariable[SCRIPT_MAX_GLOBALS];
  for (int i = 0; i < SCRIPT_MAX_GLOBALS; ++i) globals[i].Clear();
  globalCount = 0;
  linked = false;
  compileFailed = false;
  loopFaulted = false;
  sourceName[0] = 0;
  // Slots 0 and 1 are reserved for the built-in types; Unload relies on this and starts clearing
  // at 2.
  structTypeCount = 2;
  DefineBuiltInType(&structTypes[0], "vector", kVectorTypeText);
  DefineBuiltInType(&structTypes[1], "matrix", kMatrixTypeText);
}

// Unload still reads the globals, so their array is deleted last. It also spares the built-in
// types, whose texts are freed here.
CScriptProgram::~CScriptProgram() {
  Unload();
  for (int i = 0; i < structTypeCount; ++i) structTypes[i].FreeTexts();
  structTypeCount = 0;
  delete[] globals;
}

void CScriptProgram::SetSourceName(const char* name) {
  snprintf(sourceName, sizeof sourceName, "%s", name ? name : "");
}

// Walks the list on each call. The three entry functions hang on their own pointers and are not
// counted.
int CScriptProgram::FunctionCount() const {
  int n = 0;
  for (const CScriptFunction* f = functions; f; f = f->next) ++n;
  return n;
}

// The trees go first, as they are found through the function's statements, and the object itself
// goes last.
static void DestroyFunction(CScriptFunction* f) {
  FreeFunctionTrees(f);
  f->Release();
  delete f;
}

void CScriptProgram::Unload() {
  CScriptFunction* f = functions;
  while (f) {
    // The link has to be read before the function holding it is deleted.
    CScriptFunction* const next = f->next;
    DestroyFunction(f);
    f = next;
  }
  // The entry functions must not be in the list as well, or they would be destroyed twice.
  if (entryLoop) DestroyFunction(entryLoop);
  if (entryOpen) DestroyFunction(entryOpen);
  if (entryClose) DestroyFunction(entryClose);
  functions = nullptr;
  entryLoop = entryOpen = entryClose = nullptr;
  bindings = nullptr;
  thisFields = nullptr;
  linked = false;
  compileFailed = false;
  loopFaulted = false;
  sourceName[0] = 0;
  memset(functionTable, 0, sizeof functionTable);
  for (int i = 2; i < structTypeCount; ++i) {
    // FreeTexts walks memberCount names and Clear resets that count, so the reverse order would
    // leak them.
    structTypes[i].FreeTexts();
    structTypes[i].Clear();
  }
  structTypeCount = 2;
  // Only the first globalCount slots can own memory; the rest are still cleared.
  for (int i = 0; i < globalCount; ++i) {
    globals[i].Release();
    globals[i].Clear();
  }
  globalCount = 0;
}

// Like NextLocal, leaves the count to the caller, so a refused global uses up no slot.
static ScriptVariable* NextGlobal(CScriptProgram* p, const char* varName) {
  if (p->globalCount >= SCRIPT_MAX_GLOBALS) {
    ReportScriptError("too many global variables...", varName);
    AddScriptErrorLinef("Erreur trop de variables globales [%s]", varName);
    return nullptr;
  }
  return &p->globals[p->globalCount];
}

ScriptVariable* CScriptProgram::AddGlobal(const char* varName, int kind) {
  ScriptVariable* const v = NextGlobal(this, varName);
  if (!v || !InitScalarVariable(v, varName, kind)) return nullptr;
  globalCount++;
  return v;
}

ScriptVariable* CScriptProgram::AddGlobalArray(const char* varName, int kind, int count) {
  ScriptVariable* const v = NextGlobal(this, varName);
  if (!v || !InitArrayVariable(v, varName, kind, count)) return nullptr;
  globalCount++;
  return v;
}

// Looks the type up in the program's own table, where AddLocalStruct goes through the function's
// pointers to one.
ScriptVariable* CScriptProgram::AddGlobalStruct(const char* varName, const char* typeName, int count) {
  ScriptVariable* const v = NextGlobal(this, varName);
  if (!v || !InitStructVariable(v, varName, structTypes, structTypeCount, typeName, count)) return nullptr;
  globalCount++;
  return v;
}
