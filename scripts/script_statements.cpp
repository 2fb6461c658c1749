// Statement compiler: the braced body of one script function becomes a flat sequence of
// statements in which control structures are closed by end statements.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "foundation/tools.h"
#include "scripts/script_compiler.h"
#include "scripts/script_messages.h"
#include "scripts/script_numbers.h"
#include "scripts/script_program.h"
#include "scripts/script_stream.h"
#include "scripts/text_functions.h"

namespace {

struct NestEntry {
  int endKind;  // TYPE_FINCONDITION, TYPE_NEXT, TYPE_ENDSWITCH or TYPE_ENDWHILE
  char* value;  // loop variable or condition
  bool implicit;
};

// The state of one body being compiled.
struct BodyCompiler {
  CScriptFunction* f;
  Tools* stream;
  NestEntry stack[SCRIPT_MAX_NESTING];
  int depth = 0;
  char text[SCRIPT_STATEMENT_SIZE] = {};
  char previous[SCRIPT_STATEMENT_SIZE] = {};
  bool hasPending = false;
  int textLine = 0;  // the line in the file the statement text starts on
  int ordinal = 0;   // statement texts read so far
  bool result = true;

  ~BodyCompiler() {
    while (depth > 0) free(stack[--depth].value);
  }

  // Reads the next statement text from the stream into text.
  void ReadText() {
    textLine = StreamLineNumber(stream);
    SetScriptCurrentLine(textLine);
    ++ordinal;
    StreamReadStatementText(stream, text);
  }

  // The text as messages show it: without line feeds, or without any blanks.
  const char* Shown(bool withoutBlanks) const {
    static char shown[SCRIPT_STATEMENT_SIZE];
    snprintf(shown, sizeof shown, "%s", text);
    if (withoutBlanks)
      RemoveBlanks(shown);
    else
      RemoveNewlines(shown);
    return shown;
  }

  bool SyntaxError(const char* detail, bool withoutBlanks) {
    ReportScriptError("syntax error...", Shown(withoutBlanks));
    AddScriptErrorLinef("Warning ligne n\xb0%d [%s]%s", textLine, Shown(withoutBlanks), detail);
    return false;
  }

  ScriptStatement* Emit(int kind, const char* target, const char* txt, const char* expression, const char* extra) {
    if (f->statementCount >= SCRIPT_MAX_STATEMENTS) {
      ReportScriptError("too many statements...", Shown(false));
      AddScriptErrorLinef("Erreur ligne n\xb0%d plus de %d instructions", textLine, SCRIPT_MAX_STATEMENTS);
      return nullptr;
    }
    const int i = f->statementCount++;
    ScriptStatement& s = f->statements[i];
    s.Clear();
    s.kind = (uint8_t)kind;
    s.target = target ? CopyScriptText(target) : nullptr;
    s.text = txt ? CopyScriptText(txt) : nullptr;
    s.expression = expression ? CopyScriptText(expression) : nullptr;
    s.extra = extra ? CopyScriptText(extra) : nullptr;
    s.jump = 0;
    s.elseJump = -1;
    s.step = 0;
    s.level = 0;
    s.implicitBody = 0;
    s.vectorOp = 0;
    f->statementLines[i] = textLine;
    return &s;
  }

  bool Push(int endKind, const char* value, bool implicit) {
    if (depth >= SCRIPT_MAX_NESTING) {
      ReportScriptError("too many nested blocks...", Shown(false));
      AddScriptErrorLinef("Erreur ligne n\xb0%d plus de %d blocs imbriques", textLine, SCRIPT_MAX_NESTING);
      return false;
    }
    char* copy = nullptr;
    if (value) {
      copy = (char*)malloc(strlen(value) + 1);
      memcpy(copy, value, strlen(value) + 1);
    }
    stack[depth++] = NestEntry{endKind, copy, implicit};
    return true;
  }

  bool CloseTop() {
    const int levelBefore = depth;
    NestEntry e = stack[--depth];
    ScriptStatement* s = nullptr;
    switch (e.endKind) {
      case TYPE_FINCONDITION:
        s = Emit(TYPE_FINCONDITION, nullptr, nullptr, nullptr, nullptr);
        if (s) {
          s->level = (uint8_t)levelBefore;
          s->implicitBody = e.implicit ? 1 : 0;
        }
        break;
      case TYPE_NEXT:
      case TYPE_ENDWHILE:
        s = Emit(e.endKind, nullptr, e.value ? e.value : "", nullptr, nullptr);
        break;
      default:
        s = Emit(TYPE_ENDSWITCH, nullptr, nullptr, nullptr, nullptr);
        break;
    }
    free(e.value);
    return s != nullptr;
  }

  bool CloseImplicit() {
    while (depth > 0 && stack[depth - 1].implicit)
      if (!CloseTop()) return false;
    return true;
  }

  // The body of if, while, for or else: one statement, or a braced block.
  bool OpenBody(int endKind, const char* value, bool isElse) {
    if (StreamHeaderEndsWithSemicolon(stream)) {
      if (isElse)
        StreamSkipPastElse(stream);
      else
        StreamSkipPastCondition(stream);
      if (!Push(endKind, value, true)) return false;
    } else {
      // What stands between the header and its '{' would be lost ("else if (c) {",
      // "if (a) if (b) {"): only blanks may stand there.
      if (isElse)
        StreamSkipPastElse(stream);
      else
        StreamSkipPastCondition(stream);
      while (!stream->IsAtEnd() && stream->data[stream->pos] != '{') {
        const char c = stream->data[stream->pos];
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return SyntaxError(" instruction perdue avant {", false);
        StreamReadChar(stream);
      }
      if (!Push(endKind, value, false)) return false;
      stream->RestorePosition();
      StreamSkipTo(stream, '{');
      StreamReadChar(stream);
    }
    ReadText();
    hasPending = true;
    return true;
  }

  bool CompileElse() {
    const int last = f->statementCount - 1;
    if (last < 0 || f->statements[last].kind != TYPE_FINCONDITION) {
      ReportScriptError("no if matching else...", Shown(false));
      AddScriptErrorLinef("Warning ligne n\xb0%d [%s] no if matching else", textLine, Shown(false));
      return false;
    }
    // Dangling else: it belongs to the innermost if whose body had no braces.
    int current = last;
    if (f->statements[current].implicitBody) {
      while (current > 0 && f->statements[current - 1].kind == TYPE_FINCONDITION &&
             f->statements[current - 1].implicitBody) {
        f->statements[current].Release();
        f->statementCount = current;
        if (!Push(TYPE_FINCONDITION, nullptr, true)) return false;
        --current;
      }
    }
    f->statements[current].kind = TYPE_ELSE;
    f->statementCount = current + 1;
    return OpenBody(TYPE_FINCONDITION, nullptr, true);
  }

  // Splits "var=init;condition;step"; only var++, ++var, var-- and --var are steps.
  bool CompileFor() {
    const char* const inside = TextInNestedParens(text);
    if (!inside) return SyntaxError("", true);
    char header[SCRIPT_STATEMENT_SIZE];
    snprintf(header, sizeof header, "%s", inside);
    RemoveBlanks(header);
    char* const equals = strchr(header, '=');
    char* const semi1 = strchr(header, ';');
    char* const semi2 = semi1 ? strchr(semi1 + 1, ';') : nullptr;
    if (!header[0] || !equals || !semi2 || equals > semi1 || equals == header) return SyntaxError("", true);
    *semi1 = 0;
    *semi2 = 0;
    *equals = 0;
    const char* const variable = header;
    const char* const init = equals + 1;
    const char* const condition = semi1 + 1;
    const char* const increment = semi2 + 1;
    const size_t n = strlen(variable);
    int form = -1;
    if (strlen(increment) == n + 2) {
      static const char* const signs[2] = {"++", "--"};
      for (int i = 0; i < 2; ++i) {
        if (strncmp(increment, variable, n) == 0 && strcmp(increment + n, signs[i]) == 0) form = 2 * i;
        if (strncmp(increment, signs[i], 2) == 0 && strcmp(increment + 2, variable) == 0) form = 2 * i + 1;
      }
    }
    // The interpreter steps the loop variable by +1 or -1 only: any other step ("i+=2", or "j++"
    // on a loop over i) would run as a step of -1 or on the wrong variable, and "i+=2" up to a
    // bound would never end. Such a loop is refused.
    if (form < 0) return SyntaxError(" pas de boucle autre que ++ ou --", true);
    if (!Emit(TYPE_FOR, form < 2 ? "++" : "--", variable, init, condition)) return false;
    return OpenBody(TYPE_NEXT, variable, false);
  }

  bool CompileCondition(int kind, int endKind) {
    const char* const inside = TextInNestedParens(text);
    if (!inside) return SyntaxError("", kind == TYPE_WHILE);
    char condition[SCRIPT_STATEMENT_SIZE];
    snprintf(condition, sizeof condition, "%s", inside);
    RemoveBlanks(condition);
    if (!Emit(kind, nullptr, condition, nullptr, nullptr)) return false;
    return OpenBody(endKind, kind == TYPE_WHILE ? condition : nullptr, false);
  }

  // A header "void name()" or "int name()" inside a body: its closing brace is missing.
  bool LooksLikeHeader() const {
    if (!strstr(text, "()")) return false;
    for (const char* word : {"void", "int"}) {
      const size_t n = strlen(word);
      for (const char* p = strstr(text, word); p; p = strstr(p + 1, word)) {
        const bool startOk = p == text || p[-1] == ' ' || p[-1] == '\t';
        if (startOk && (p[n] == ' ' || p[n] == '\t')) return true;
      }
    }
    return false;
  }

  // Position of the first occurrence of a keyword outside double quotes, -1 when none. A
  // keyword is a whole word: "life" holds no if and "diff" no if either.
  int FindOutsideQuotes(const char* part) const {
    const size_t n = strlen(part);
    const bool open = IsWordChar(part[n - 1]);  // "if", "while": the next character must end the word
    bool inside = false;
    for (const char* p = text; *p; ++p) {
      if (*p == '"') inside = !inside;
      if (inside || strncmp(p, part, n) != 0) continue;
      if (p > text && (IsWordChar(p[-1]) || p[-1] == '.')) continue;
      if (open && IsWordChar(p[n])) continue;
      return (int)(p - text);
    }
    return -1;
  }

  static bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  }

  // A local declaration starts with its type word. Taken wherever a type word stands,
  // "x = pointerCount;" (which holds "int") would be read as a declaration of no variable and
  // the assignment lost.
  bool IsLocalDeclaration() const {
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    for (const char* word : {"int ", "float ", "vector ", "matrix ", "char*", "char *", "int\t", "float\t"})
      if (strncmp(p, word, strlen(word)) == 0) return true;
    return false;
  }

  // The keyword that comes first in the text decides: "if (a) break;" is an if whose body is
  // the break. Keywords at the same place keep the order of the list.
  const char* FirstKeyword() const {
    static const char* const keywords[] = {"switch ", "case ", "break;", "for ", "for(", "while", "else", "return", "if"};
    const char* best = nullptr;
    int bestAt = -1;
    for (const char* k : keywords) {
      const int at = FindOutsideQuotes(k);
      if (at >= 0 && (bestAt < 0 || at < bestAt)) {
        best = k;
        bestAt = at;
      }
    }
    return best;
  }

  // Returns 1 to go on, 0 to stop with failure.
  int CompileKeyword(bool* matched) {
    *matched = true;
    const char* const keyword = FirstKeyword();
    auto is = [&](const char* k) { return keyword && strcmp(keyword, k) == 0; };
    if (is("switch ")) {
      const char* const inside = TextInNestedParens(text);
      if (!inside) {
        ReportScriptError("syntax error...", Shown(true));
        AddScriptErrorLinef("Warning ligne n\xb0%d [%s] bad argument", textLine, Shown(true));
        return 1;
      }
      char value[SCRIPT_STATEMENT_SIZE];
      snprintf(value, sizeof value, "%s", inside);
      RemoveBlanks(value);
      if (!Emit(TYPE_SWITCH, nullptr, value, nullptr, nullptr)) return 0;
      return Push(TYPE_ENDSWITCH, nullptr, false) ? 1 : 0;
    }
    if (is("case ")) {
      const int start = NameStart(text, ':');
      if (start < 0) {
        ReportScriptError("syntax error...", Shown(false));
        AddScriptErrorLinef("Warning ligne n\xb0%d [%s] syntax error", textLine, Shown(false));
        return 1;
      }
      char value[SCRIPT_STATEMENT_SIZE];
      snprintf(value, sizeof value, "%s", text + start);
      CutAt(value, ':');
      RemoveBlanks(value);
      return Emit(TYPE_CASE, nullptr, value, nullptr, nullptr) ? 1 : 0;
    }
    // A break ends a brace-less body like any other statement: in "if (a) break; y = 2;"
    // the assignment follows the if. Left inside the if, it would stand after the break and
    // never run at all.
    if (is("break;")) return Emit(TYPE_BREAK, nullptr, nullptr, nullptr, nullptr) && CloseImplicit() ? 1 : 0;
    if (is("for ") || is("for("))
      return CompileFor() ? 1 : 0;
    if (is("while")) return CompileCondition(TYPE_WHILE, TYPE_ENDWHILE) ? 1 : 0;
    if (is("else")) return CompileElse() ? 1 : 0;
    if (is("return")) {
      const int at = TextFind(text, "return");
      char expression[SCRIPT_STATEMENT_SIZE] = "";
      if (at + 7 <= (int)strlen(text)) snprintf(expression, sizeof expression, "%s", text + at + 7);
      CutAt(expression, ';');
      RemoveBlanks(expression);
      if (!Emit(TYPE_RETOUR, nullptr, nullptr, expression, nullptr)) return 0;
      return CloseImplicit() ? 1 : 0;
    }
    if (is("if")) return CompileCondition(TYPE_CONDITION, TYPE_FINCONDITION) ? 1 : 0;
    *matched = false;
    return 1;
  }

  // Statements without a keyword: calls, local declarations, struct lines and assignments.
  int CompilePlain() {
    if (strchr(text, '(') && OperatorIndexOutsideQuotes(text) == -1) {
      if (!Emit(TYPE_ACTION, nullptr, text, nullptr, nullptr)) return 0;
      return CloseImplicit() ? 1 : 0;
    }
    if (IsLocalDeclaration()) {
      if (!ReadLocalDeclaration(stream, f)) {
        AddScriptErrorLinef("Erreur ligne n\xb0%d", textLine);
        return 0;
      }
      previous[0] = 0;
      return 1;
    }
    if (OperatorIndex(text) == -1) {
      if (strstr(text, "struct")) {
        if (!strchr(text, ';')) {
          ReportScriptError("structure definition inside function...", Shown(false));
          result = false;
        } else {
          CompileLocalStructInstance();
        }
      }
      return 1;
    }
    char bare[SCRIPT_STATEMENT_SIZE];
    snprintf(bare, sizeof bare, "%s", text);
    RemoveBlanks(bare);
    const char* op = "=";
    for (int i = 6; i <= 10; ++i)
      if (strstr(bare, g_ScriptOperatorTable[i])) {
        op = g_ScriptOperatorTable[i];
        break;
      }
    char* const target = OperatorLeftSide(bare);
    char* const value = (strcmp(op, "++") == 0 || strcmp(op, "--") == 0) ? (char*)calloc(1, 1) : OperatorRightSide(bare);
    const bool emitted = Emit(TYPE_OPERATION, target, op, value, nullptr) != nullptr;
    free(target);
    free(value);
    if (!emitted) return 0;
    return CloseImplicit() ? 1 : 0;
  }

  void CompileLocalStructInstance() {
    const int start = NameStart(text, ';');
    if (start < 0) return;
    char name[SCRIPT_STATEMENT_SIZE];
    snprintf(name, sizeof name, "%s", text + start);
    CutAt(name, ';');
    int count = 1;
    if (strchr(name, '[')) {
      count = 0;
      ReadScriptInt(strchr(name, '[') + 1, &count, 0);
      CutAt(name, '[');
    }
    RemoveBlanks(name);
    // The type name is the word before the variable name.
    int end = start;
    while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    int begin = end;
    while (begin > 0 && text[begin - 1] != ' ' && text[begin - 1] != '\t' && text[begin - 1] != '*') --begin;
    char type[SCRIPT_STATEMENT_SIZE];
    snprintf(type, sizeof type, "%.*s", end - begin, text + begin);
    f->AddLocalStruct(name, type, count);
    result = true;
  }

  bool Run() {
    for (;;) {
      if (stream->IsAtEnd()) {
        AddScriptErrorLinef("Erreur d'accolade n\xb0%d", ordinal);
        return false;
      }
      if (TextHasCloseBrace(previous) && depth == 0) return result;
      if (hasPending) {
        hasPending = false;
        SetScriptCurrentLine(textLine);
      } else {
        ReadText();
      }
      CutAt(text, '#');
      snprintf(previous, sizeof previous, "%s", text);

      if (LooksLikeHeader()) {
        ReportScriptError("accolades missing ???", Shown(false));
        AddScriptErrorLinef("Warning ligne n\xb0%d [%s]", textLine, Shown(false));
        return false;
      }

      if (TextHasCloseBrace(text) && depth > 0) {
        // A brace closes the innermost braced construct, with the brace-less bodies open
        // above and below it. A brace that finds only brace-less bodies closes them and ends
        // the function: stepping past it instead would compile the lines after the function
        // (globals, the next function) into its body.
        while (TextHasCloseBrace(text) && depth > 0) {
          if (!CloseImplicit()) return false;
          if (depth == 0) break;
          if (!CloseTop() || !CloseImplicit()) return false;
          stream->RestorePosition();
          StreamSkipTo(stream, '}');
          StreamReadChar(stream);
          ReadText();
        }
        previous[0] = 0;
        hasPending = true;
        continue;
      }

      bool matched = false;
      if (!CompileKeyword(&matched)) return false;
      if (matched) continue;
      if (!CompilePlain()) return false;
    }
  }
};

}  // namespace

bool CompileFunctionBody(CScriptFunction* function, Tools* stream, const char* parameterText) {
  SetScriptErrorFunctionName(function->name);
  if (parameterText && parameterText[0]) {
    if (!ReadParameterList(function, parameterText)) {
      AddScriptErrorLinef("Erreur definition de la fonction [%s]", function->name ? function->name : "");
      return false;
    }
  } else {
    function->paramCount = 0;
  }
  function->statementCount = 0;
  char line[SCRIPT_LINE_SIZE];
  while (!stream->IsAtEnd()) {
    line[0] = 0;
    stream->ReadLine(line, sizeof line);
    if (TextHasOpenBrace(line)) break;
  }
  BodyCompiler compiler;
  compiler.f = function;
  compiler.stream = stream;
  return compiler.Run();
}
