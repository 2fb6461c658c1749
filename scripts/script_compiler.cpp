/*
 * Turns the braced text of a script into the struct types, variables and functions of the current
 * program. ReadScriptBlock drives the work: it takes the text line by line and sorts each line
 * into a struct, a function header or a global declaration. Function bodies are handed to
 * CompileFunctionBody, while global and local declarations share ReadDeclaration, which reads its
 * line a second time from the saved stream position. A caller must therefore save the position
 * just before the declaration line. The current line number is set along the way so that messages
 * can name the place.
 */
#include "scripts/script_compiler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/tools.h"
#include "scripts/definition_file.h"
#include "scripts/script_messages.h"
#include "scripts/script_numbers.h"
#include "scripts/script_program.h"
#include "scripts/script_stream.h"
#include "scripts/text_functions.h"

namespace {

// The copy includes the terminating zero and comes from malloc, so its owner must release it with
// free.
char* HeapCopy(const char* text) {
  const size_t n = strlen(text);
  char* const copy = (char*)malloc(n + 1);
  memcpy(copy, text, n + 1);
  return copy;
}

bool IsBlankChar(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The word that ends at text[end) (trailing blanks skipped), walking back to a blank, '*' or '='.
void WordBefore(const char* text, int end, char* out, int outSize) {
  while (end > 0 && IsBlankChar(text[end - 1])) --end;
  // For "int count = 5" with end at the '=' (10), end moves back over the blank to 9 and start
  // walks back to 4, which gives "count".
  int start = end;
  while (start > 0 && !IsBlankChar(text[start - 1]) && text[start - 1] != '*' && text[start - 1] != '=') --start;
  snprintf(out, (size_t)outSize, "%.*s", end - start, text + start);
  RemoveBlanks(out);
}

// Where a declaration's variables go: the program's globals or a function's locals.
struct DeclarationTarget {
  // The function decides: when it is set the variable becomes a local and program is not touched,
  // so either pointer may be null as long as the other is set.
  CScriptProgram* program;
  CScriptFunction* function;

  ScriptVariable* Scalar(const char* name, int kind) const {
    return function ? function->AddLocal(name, kind) : program->AddGlobal(name, kind);
  }
  ScriptVariable* Array(const char* name, int kind, int count) const {
    return function ? function->AddLocalArray(name, kind, count) : program->AddGlobalArray(name, kind, count);
  }
  ScriptVariable* Struct(const char* name, const char* type, int count) const {
    return function ? function->AddLocalStruct(name, type, count) : program->AddGlobalStruct(name, type, count);
  }
};

// Adds the variables that the type words of the line ask for; returns the first one added.
ScriptVariable* AddDeclared(const DeclarationTarget& target, const char* line, const char* name, bool isArray,
                            int count) {
  // The caller applies an initialiser to the variable returned here; null means that nothing was
  // added and there is nothing to initialise.
  ScriptVariable* first = nullptr;
  auto keep = [&](ScriptVariable* v) {
    if (!first) first = v;
  };
  // Each type word is searched with the blank behind it, which is why ReadDeclaration calls
  // TabsToBlanks on the line before it gets here.
  if (strstr(line, "vector ")) keep(target.Struct(name, "vector", count));
  if (strstr(line, "matrix ")) keep(target.Struct(name, "matrix", count));
  if (strstr(line, "float "))
    keep(isArray ? target.Array(name, SCRIPT_VAR_FLOAT_ARRAY, count) : target.Scalar(name, SCRIPT_VAR_FLOAT));
  if (strstr(line, "int "))
    keep(isArray ? target.Array(name, SCRIPT_VAR_INT_ARRAY, count) : target.Scalar(name, SCRIPT_VAR_INT));
  // A string is added as a scalar even when the line has brackets; the count is not used for it.
  if (strstr(line, "char* ") || strstr(line, "char * ")) keep(target.Scalar(name, SCRIPT_VAR_STRING));
  return first;
}

// The value readers stop inside a line. Dropping what follows lets the next read start on a fresh
// line.
void SkipRestOfLine(Tools* stream) {
  char rest[SCRIPT_DECLARATION_SIZE];
  stream->ReadLine(rest, sizeof rest);
}

// From the saved position: is there a '{' before the next ';'? An array initialiser needs one.
bool BraceBeforeSemicolon(const Tools* stream) {
  // Looks ahead in the data directly, so the read position does not move. For a stream of another
  // kind the loop never runs and the answer is false.
  for (unsigned p = stream->savedPos; stream->kind == 2 && p < stream->size; ++p) {
    if (stream->data[p] == '{') return true;
    if (stream->data[p] == ';') return false;
  }
  return false;
}

// Reads "{v, v, ...}" from the stream into the array; returns the number of values given.
int ReadArrayInitialiser(Tools* stream, ScriptVariable* var, int count) {
  StreamSkipTo(stream, '{');
  StreamReadChar(stream);
  int values = 0;
  char field[TEXT_WIDE_SIZE];
  for (;;) {
    // A text that ends before its '}' stops the loop here instead of reading on without end.
    if (stream->IsAtEnd()) break;
    // Each value is said by the line it starts on.
    StreamSkipBlanks(stream);
    SetScriptCurrentLine(StreamLineNumber(stream));
    const bool more = StreamReadUntil(stream, ',', '}', field, sizeof field);
    // Values past the declared count are still read and counted, just not stored: "{1, 2, 3}" for
    // a count of 2 stores 1 and 2 and returns 3, from which the caller sees the mismatch.
    if (values < count) {
      if (var->kind == SCRIPT_VAR_INT_ARRAY)
        ReadScriptInt(field, &var->intData[values], 0);
      else
        ReadScriptFloat(field, &var->floatData[values], 0.0f);
    }
    ++values;
    if (!more) break;
  }
  return values;
}

// Handles one declaration for either target. False is returned only when the line has no separator
// that could end a name; reported problems in a value still return true, because the variable
// itself exists by then.
bool ReadDeclaration(Tools* stream, const DeclarationTarget& target) {
  const bool local = target.function != nullptr;
  char line[SCRIPT_DECLARATION_SIZE];
  line[0] = 0;
  // The caller has already consumed this line to find out what it is, so it is read again from its
  // start.
  stream->RestorePosition();
  SetScriptCurrentLine(StreamLineNumber(stream));
  stream->ReadLine(line, sizeof line);
  // Blanks are removed from a copy, because the type words and names in the line itself are still
  // told apart by their blanks.
  char bare[SCRIPT_DECLARATION_SIZE];
  snprintf(bare, sizeof bare, "%s", line);
  RemoveBlanks(bare);
  if (!bare[0]) return true;
  TabsToBlanks(line);
  CutAt(line, '#');

  const bool isArray = strchr(line, '[') != nullptr;
  int count = 1;
  if (isArray) {
    // An array starts from 0 and takes its size from the brackets, so "int t[4];" gives 4, and
    // brackets without content leave 0. A plain variable keeps 1.
    count = 0;
    const char* const inside = TextInNestedBrackets(line);
    if (inside) ReadScriptInt(inside, &count, 0);
  }
  const bool hasEquals = strchr(line, '=') != nullptr;

  // Several names: "int a, b, c;".
  if (strchr(line, ',') && !hasEquals) {
    char list[SCRIPT_DECLARATION_SIZE];
    snprintf(list, sizeof list, "%s", line);
    CutAt(list, ';');
    int position = 0;
    const int len = (int)strlen(list);
    while (position < len) {
      char piece[TEXT_WIDE_SIZE];
      snprintf(piece, sizeof piece, "%s", SplitCommaField(list, &position));
      // An array's name ends at its '[': "a[3]" could never be named in an expression.
      CutAt(piece, '[');
      // "int a, b, c;" gives the pieces "int a", " b" and " c", and the last word of each is the
      // name. The type is searched in the whole line, so b and c become int too.
      char name[SCRIPT_DECLARATION_SIZE];
      WordBefore(piece, (int)strlen(piece), name, sizeof name);
      if (name[0]) AddDeclared(target, line, name, isArray, count);
    }
    return true;
  }

  // The name is the word before the first of these marks: '[' in "int a[3] = {...}", '=' in "float
  // x = 2;", ';' in "int n;". The bracket must win over '=', or the name would include the size.
  const char separator = isArray ? '[' : hasEquals ? '=' : ';';
  const int at = IndexOfChar(line, separator);
  if (at < 0) {
    // Only a local is reported here; for a global the false result goes back to ReadScriptBlock.
    if (local) ReportScriptError("error in definition...", line);
    return false;
  }
  char name[SCRIPT_DECLARATION_SIZE];
  WordBefore(line, at, name, sizeof name);
  ScriptVariable* const var = AddDeclared(target, line, name, isArray, count);
  if (!hasEquals) return true;
  // A line with '=' but no known type word has added no variable, so there is nowhere to put the
  // value.
  if (!var) return true;

  switch (var->kind) {
    case SCRIPT_VAR_STRING: {
      const char* const text = QuotedText(line);
      if (text) {
        // The variable owns its text, so the old one is released before the pointer is replaced.
        free(var->stringValue);
        var->stringValue = HeapCopy(text);
        // The size counts the terminating zero. The memory built-ins check their byte counts
        // against it at run time.
        var->stringBytes = (int)strlen(text) + 1;
      }
      return true;
    }
    case SCRIPT_VAR_INT:
    case SCRIPT_VAR_FLOAT: {
      // The value is read from the stream up to its ';' and not from the line, so it may run over
      // several lines.
      stream->RestorePosition();
      StreamSkipTo(stream, '=');
      StreamReadChar(stream);
      char value[TEXT_WIDE_SIZE];
      StreamReadUntil(stream, ';', ';', value, sizeof value);
      char valueBare[TEXT_WIDE_SIZE];
      snprintf(valueBare, sizeof valueBare, "%s", value);
      RemoveBlanks(valueBare);
      if (!valueBare[0]) {
        if (local) ReportScriptError("error in definition...", line);
      } else if (var->kind == SCRIPT_VAR_INT) {
        // The value goes to the init field, not to the current one: Link copies it into a global
        // once, and Execute copies it into a local at the start of each call.
        ReadScriptInt(value, &var->intInit, 0);
      } else {
        ReadScriptFloat(value, &var->floatInit, 0.0f);
      }
      SkipRestOfLine(stream);
      return true;
    }
    case SCRIPT_VAR_INT_ARRAY:
    case SCRIPT_VAR_FLOAT_ARRAY: {
      // Without this check the search for '{' would run past the declaration and take the brace of
      // some later construct.
      if (!BraceBeforeSemicolon(stream)) {
        ReportScriptError("error in definition...", line);
        return true;
      }
      stream->RestorePosition();
      const int values = ReadArrayInitialiser(stream, var, count);
      SkipRestOfLine(stream);
      // Values beyond the declared count are dropped with a message; a local keeps a copy of
      // the values given so that every run starts from them.
      if (values != count) ReportScriptError("number of data do not match definition...", line);
      if (values > count) AddScriptErrorLinef("Erreur trop de valeurs [%s] %d pour %d", name, values, count);
      if (local) {
        // With 3 values for a count of 5, kept is 3 and initBytes 12; with 7 values it is 5 and
        // 20. The copy thus never reads past the array.
        const int kept = values < count ? values : count;
        free(var->initData);
        var->initBytes = 4 * kept;
        // At least one byte is requested, since malloc(0) may return null and Execute takes a null
        // initData to mean that there is no initialiser.
        var->initData = malloc(kept > 0 ? (size_t)var->initBytes : 1);
        memcpy(var->initData, var->kind == SCRIPT_VAR_INT_ARRAY ? (void*)var->intData : (void*)var->floatData,
               (size_t)var->initBytes);
      }
      return true;
    }
    case SCRIPT_VAR_STRUCT: {
      stream->RestorePosition();
      // Index 0 is the vector type, as in ReadParameterList. A single vector takes its components
      // from the braces, straight into its float data.
      if (var->structIndex == 0 && !isArray) {
        if (BraceBeforeSemicolon(stream)) {
          StreamSkipTo(stream, '{');
          StreamReadChar(stream);
          char value[TEXT_WIDE_SIZE];
          StreamReadUntil(stream, '}', '}', value, sizeof value);
          ParseVectorText(value, var->floatData);
        }
      } else if (var->structIndex == 0) {
        StreamSkipTo(stream, ';');
      }
      SkipRestOfLine(stream);
      return true;
    }
    default:
      return true;
  }
}

}  // namespace

bool ReadGlobalDeclaration(Tools* stream, CScriptProgram* program) {
  return ReadDeclaration(stream, DeclarationTarget{program, nullptr});
}

bool ReadLocalDeclaration(Tools* stream, CScriptFunction* function) {
  return ReadDeclaration(stream, DeclarationTarget{nullptr, function});
}

// Appends to the parameters the function already has. On false, those read before the bad piece
// stay in place; Link then resets the count to 0 for a native. An empty text adds nothing and
// returns true.
bool ReadParameterList(CScriptFunction* function, const char* text) {
  char copy[SCRIPT_DECLARATION_SIZE];
  snprintf(copy, sizeof copy, "%s", text);
  int position = 0;
  const int len = (int)strlen(copy);
  while (position < len) {
    char piece[TEXT_WIDE_SIZE];
    snprintf(piece, sizeof piece, "%s", SplitCommaField(copy, &position));
    // Blanks after the name are dropped, or "int a , float b" would name its first parameter
    // by the empty text after its last blank.
    int n = (int)strlen(piece);
    while (n > 0 && IsBlankChar(piece[n - 1])) piece[--n] = 0;
    int kind = 0;
    int structIndex = -1;
    if (strstr(piece, "int ")) {
      kind = SCRIPT_VAR_INT;
    } else if (strstr(piece, "char* ") || strstr(piece, "char * ") || strstr(piece, "char *") ||
               strstr(piece, "char*")) {
      kind = SCRIPT_VAR_STRING;
    } else if (strstr(piece, "float ")) {
      kind = SCRIPT_VAR_FLOAT;
    } else if (strstr(piece, "vector ")) {
      kind = SCRIPT_VAR_STRUCT;
      // A struct parameter is told apart by its index, 0 for vector and 1 for matrix; other kinds
      // keep -1.
      structIndex = 0;
    } else if (strstr(piece, "matrix ")) {
      kind = SCRIPT_VAR_STRUCT;
      structIndex = 1;
    } else {
      return false;
    }
    if (function->paramCount >= SCRIPT_MAX_PARAMS) {
      ReportScriptError("too many parameters...", text);
      AddScriptErrorLinef("Erreur plus de %d parametres [%s]", SCRIPT_MAX_PARAMS, text);
      return false;
    }
    ScriptVariable& p = function->params[function->paramCount];
    // The name is what follows the last blank, "speed" in "float speed", which is why trailing
    // blanks were cut above.
    InitScalarVariable(&p, piece + AfterLastBlank(piece), kind);
    p.structIndex = structIndex;
    // Counted only after the record is filled, so a piece that is refused leaves no half-made
    // parameter.
    function->paramCount++;
  }
  return true;
}

// Fills a slot from the lines that follow the struct header. The slot gets its own copy of the
// name. False means that a member line had no ';', and reading stops at that line.
bool DefineStructType(ScriptStructType* slot, const char* name, Tools* stream) {
  slot->name = HeapCopy(name);
  char line[SCRIPT_LINE_SIZE];
  // The header line is already consumed, so the '{' is looked for from the next line on.
  while (!stream->IsAtEnd()) {
    line[0] = 0;
    stream->ReadLine(line, sizeof line);
    if (TextHasOpenBrace(line)) break;
  }
  // The test looks at the line read last, so a line that holds the '}' is still searched for
  // members before the loop ends.
  while (!stream->IsAtEnd() && !TextHasCloseBrace(line)) {
    line[0] = 0;
    SetScriptCurrentLine(StreamLineNumber(stream));
    stream->ReadLine(line, sizeof line);
    const int kinds[2] = {strstr(line, "float ") ? SCRIPT_VAR_FLOAT : 0, strstr(line, "int ") ? SCRIPT_VAR_INT : 0};
    for (int kind : kinds) {
      if (!kind) continue;
      if (!strchr(line, ';')) return false;
      const int start = NameStart(line, ';');
      char member[SCRIPT_LINE_SIZE];
      snprintf(member, sizeof member, "%s", line + (start < 0 ? 0 : start));
      CutAt(member, ';');
      int count = 1;
      const bool isArray = strchr(member, '[') != nullptr;
      if (isArray) {
        // For "pos[3]" the count becomes 3, then the '[' is overwritten with the end of the text,
        // leaving "pos" as the name.
        char* const open = strchr(member, '[');
        count = 0;
        ReadScriptInt(open + 1, &count, 0);
        *open = 0;
      }
      RemoveBlanks(member);
      const int memberKind = isArray ? (kind == SCRIPT_VAR_FLOAT ? SCRIPT_VAR_FLOAT_ARRAY : SCRIPT_VAR_INT_ARRAY) : kind;
      // A refused member is reported but reading goes on, so the stream still gets past the whole
      // definition.
      if (!slot->AddMember(member, memberKind, count)) {
        ReportScriptError("bad structure member...", line);
        AddScriptErrorLinef("Erreur membre de structure [%s]", line);
      }
    }
  }
  return true;
}

namespace {

// Reads a struct definition; past the limit of struct types it is read and dropped.
void ReadStructDefinition(CScriptProgram* program, const char* line, Tools* stream) {
  char name[SCRIPT_LINE_SIZE];
  snprintf(name, sizeof name, "%s", line);
  RemoveBlanks(name);
  // "struct Ship" without its blanks is "structShip"; dropping the first 6 characters leaves
  // "Ship".
  const char* const typeName = strlen(name) > 6 ? name + 6 : "";
  if (program->structTypeCount >= SCRIPT_MAX_STRUCT_TYPES) {
    ReportScriptError("too many structures...", line);
    AddScriptErrorLinef("Erreur plus de %d structures [%s]", SCRIPT_MAX_STRUCT_TYPES, typeName);
    // The definition is read into a temporary slot so that the stream passes it; otherwise its
    // member lines would be taken for globals. The program never owns this slot, so its texts are
    // freed here.
    ScriptStructType scratch;
    scratch.Clear();
    DefineStructType(&scratch, typeName, stream);
    scratch.FreeTexts();
    return;
  }
  DefineStructType(&program->structTypes[program->structTypeCount], typeName, stream);
  program->structTypeCount++;
}

// "T name;" or "T name[n];" after the word struct: a global struct instance.
void ReadStructInstance(CScriptProgram* program, const char* line) {
  // In "struct Ship fleet[4];" the name part is "fleet[4]", which gives count 4 and name "fleet";
  // the word before it, "Ship", is the type.
  const int start = NameStart(line, ';');
  if (start < 0) return;
  char name[SCRIPT_LINE_SIZE];
  snprintf(name, sizeof name, "%s", line + start);
  CutAt(name, ';');
  int count = 1;
  if (strchr(name, '[')) {
    count = 0;
    ReadScriptInt(strchr(name, '[') + 1, &count, 0);
    CutAt(name, '[');
  }
  RemoveBlanks(name);
  char type[SCRIPT_LINE_SIZE];
  WordBefore(line, start, type, sizeof type);
  program->AddGlobalStruct(name, type, count);
}

// The count is shared by pointer, so a function also sees struct types that are defined after it.
void SetStructViews(CScriptFunction* f, CScriptProgram* program) {
  f->structTypes = program->structTypes;
  f->structTypeCount = &program->structTypeCount;
}

void DestroyFunction(CScriptFunction* f) {
  f->Release();
  delete f;
}

}  // namespace

// Also returns false, without reading anything, when there is no current program.
bool ReadScriptBlock(Tools* stream) {
  CScriptProgram* const program = g_CurrentScriptProgram;
  if (!program) return false;
  ClearScriptErrorLog();
  SetScriptErrorFunctionName("");
  char line[SCRIPT_LINE_SIZE];
  line[0] = 0;
  while (!stream->IsAtEnd()) {
    line[0] = 0;
    stream->ReadLine(line, sizeof line);
    if (TextHasOpenBrace(line)) break;
  }
  // Set by each header that names a type; a header without one keeps the kind of the function
  // before it.
  int resultKind = 0;
  for (;;) {
    if (stream->IsAtEnd() || TextHasCloseBrace(line)) return true;
    // ReadGlobalDeclaration goes back to this position, so it must be saved before the line is
    // read.
    stream->SavePosition();
    SetScriptCurrentLine(StreamLineNumber(stream));
    line[0] = 0;
    stream->ReadLine(line, sizeof line);
    // Cut before any test, so that a brace or keyword behind '#' has no effect.
    CutAt(line, '#');

    if (strstr(line, "struct")) {
      if (!strchr(line, ';'))
        ReadStructDefinition(program, line, stream);
      else
        ReadStructInstance(program, line);
      continue;
    }

    if (strchr(line, '(')) {
      if (strstr(line, "int") || strstr(line, "float"))
        resultKind = 1;
      else if (strstr(line, "void"))
        resultKind = 0;
      static const char* const entries[3] = {"LOOP", "OPEN", "CLOSE"};
      CScriptFunction** const slots[3] = {&program->entryLoop, &program->entryOpen, &program->entryClose};
      CScriptFunction* function = nullptr;
      bool scratch = false;
      char parameters[SCRIPT_DECLARATION_SIZE];
      parameters[0] = 0;
      bool hasParameters = false;
      for (int i = 0; i < 3 && !function; ++i) {
        if (!strstr(line, entries[i])) continue;
        // An entry defined a second time replaces the first. Entry functions hang on their own
        // slots and not on the program's function list, so the old one must be destroyed here.
        if (*slots[i]) DestroyFunction(*slots[i]);
        function = new CScriptFunction;
        function->Init();
        function->SetName(entries[i]);
        function->resultKind = resultKind;
        *slots[i] = function;
      }
      if (!function) {
        const char* const inside = TextInNestedParens(line);
        if (inside) {
          snprintf(parameters, sizeof parameters, "%s", inside);
          hasParameters = true;
        }
        char header[SCRIPT_LINE_SIZE];
        snprintf(header, sizeof header, "%s", line);
        TabsToBlanks(header);
        char name[SCRIPT_LINE_SIZE];
        WordBefore(header, (int)(strrchr(header, '(') - header), name, sizeof name);
        function = AddScriptFunction(program, name, resultKind);
        if (!function) {
          // Past the limit of functions the body is compiled into a function that is dropped.
          function = new CScriptFunction;
          function->Init();
          function->SetName(name);
          scratch = true;
        }
      }
      // Set before the body is compiled, so that the struct types are in place for its local
      // declarations.
      SetStructViews(function, program);
      const bool compiled = CompileFunctionBody(function, stream, hasParameters ? parameters : nullptr);
      if (scratch) DestroyFunction(function);
      if (!compiled) {
        // The body stopped part-way: its constructs may be left open, so its jumps would land
        // past its end, and the rest of the block was never read. Such a program is not linked.
        program->compileFailed = true;
        return false;
      }
      continue;
    }

    if (IsDeclarationText(line)) {
      // The line is emptied because an initialiser such as "{1, 2}" contains a '}', which the test
      // at the top of the loop would take for the end of the block.
      if (ReadGlobalDeclaration(stream, program)) line[0] = 0;
      continue;
    }
  }
}
