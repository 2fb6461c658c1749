/*
 * Translates the source text held in a script function's statements into compact codes, where a
 * variable becomes a letter and an index byte, and builds expression trees from those codes.
 * GenerateFunctionCode drives it statement by statement; expressions, conditions, operands and
 * arguments call one another recursively until names and numbers are left. The indices are
 * positions in the function's variable tables and in the function list, so these must be complete
 * before coding and keep their order afterwards. Jump targets are filled in as statement indices,
 * those of breaks and loop ends in a second stage once all the nesting is known.
 */
#include "scripts/script_codegen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "scripts/script_messages.h"
#include "scripts/script_program.h"
#include "scripts/script_tree.h"
#include "scripts/text_functions.h"

namespace {

// Index bytes travel as value + 128.
char IndexByte(int i) { return (char)(unsigned char)(i + 128); }

// Tells whether an operator may split a text: for "a+(b*c)" the '*' leaves "a+(b" on the left with
// one parenthesis open, so that split is refused and the '+' is used.
bool Balanced(const std::string& t) {
  int p = 0, b = 0;
  for (char c : t) {
    if (c == '(') p++;
    if (c == ')') p--;
    if (c == '[') b++;
    if (c == ']') b--;
  }
  return p == 0 && b == 0;
}

// Index of the closer matching the opener at `at`; npos when never closed.
size_t Matching(const std::string& t, size_t at, char open, char close) {
  // Just the given pair is counted, so nested pairs are stepped over: in "a[b[1]]", starting at 1,
  // the result is 6 and not 5.
  int depth = 0;
  for (size_t i = at; i < t.size(); ++i) {
    if (t[i] == open) depth++;
    if (t[i] == close && --depth == 0) return i;
  }
  return std::string::npos;
}

// True when the text starts with '(' whose matching ')' is its last character.
bool Wrapped(const std::string& t) {
  // Comparing with the last position matters: "(a)+(b)" starts and ends with parentheses, but the
  // first one closes at 2, so nothing may be stripped.
  return t.size() >= 2 && t[0] == '(' && Matching(t, 0, '(', ')') == t.size() - 1;
}

// A sign is not accepted here. "-5" never arrives whole, because CodeExpression splits it at the
// '-' into an empty left side and "5".
bool IsNumber(const std::string& t) {
  if (t.empty()) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  return true;
}

std::string RemoveAllBlanks(const std::string& t) {
  std::string out;
  for (char c : t)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') out += c;
  return out;
}

// A name the script's tables do not hold reads as 0 at run time; a typing mistake in a data file
// would pass unseen with the debug output off, so each one also gets a line on stderr.
void ReportUnknownName(const CScriptFunction* f, const std::string& name) {
  PrintScriptLine(f->sourceName, "script %s, line %d: unknown name %s", f->name ? f->name : "", g_ScriptCurrentLine,
                  name.c_str());
}

// Member suffix "~m" (with ":(index)") for name.member of a struct variable; empty when none.
std::string MemberSuffix(CScriptFunction* f, const std::string& owner, std::string member) {
  // The member's own index may be a full expression, so it goes back through CodeExpression:
  // "items[n+1]" gives the member name "items" and the code of "n+1" as index.
  std::string memberIndex;
  const size_t open = member.find('[');
  if (open != std::string::npos) {
    const size_t close = Matching(member, open, '[', ']');
    if (close != std::string::npos) memberIndex = CodeExpression(f, member.substr(open + 1, close - open - 1));
    member = member.substr(0, open);
  }
  // The variable is looked up in the same order as operands: local, parameter, global, the
  // first found deciding. Letting the last found decide would number the members of a local
  // by the type of a global of the same name, and read or write the wrong field.
  const ScriptVariable* var = nullptr;
  int i;
  if ((i = FindLocal(f, owner.c_str())) >= 0)
    var = &f->locals[i];
  else if ((i = FindParam(f, owner.c_str())) >= 0)
    var = &f->params[i];
  else if ((i = FindGlobal(f, owner.c_str())) >= 0)
    var = &f->globals[i];
  // The member number stays -1 unless the owner is a struct variable whose structIndex lies within
  // the type table; the bounds test must come before the table is read.
  int m = -1;
  if (var && var->kind == SCRIPT_VAR_STRUCT && f->structTypes && var->structIndex >= 0 &&
      var->structIndex < *f->structTypeCount)
    m = f->structTypes[var->structIndex].MemberIndex(member.c_str());
  if (m < 0) {
    ReportScriptError("unknown member...", member.c_str());
    // An unknown owner is reported with the whole operand by the caller.
    if (var) ReportUnknownName(f, owner + "." + member);
    // Coding goes on with member 0 after the report, so that the suffix still has its index byte
    // and the text after it keeps its form.
    m = 0;
  }
  std::string out = "~";
  out += IndexByte(m);
  if (open != std::string::npos) out += ":(" + memberIndex + ")";
  return out;
}

// The parentheses keep an index such as "i+1" in one piece, so that its operator cannot be taken
// for one of the surrounding expression.
std::string IndexPart(const std::string& indexCode, bool hasIndex) {
  return hasIndex ? ":(" + indexCode + ")" : "";
}

// The function number travels as two base-127 digits: 300 gives 2 and 46, sent as bytes 130 and
// 174. A digit is at most 126, so neither byte can become 0 and end the text early when it is
// handled as a C string.
std::string CallCode(CScriptFunction* f, int n, const std::string& args) {
  std::string out = "F";
  out += IndexByte(n / 127);
  out += IndexByte(n % 127);
  out += '(';
  out += CodeArguments(f, args);
  out += ')';
  return out;
}

// Resolves one operand without an outer operator. The order of the tests decides which meaning a
// shared name gets: host variable, field of the current object, local, script function, parameter,
// global, then the maths functions. What is left is a number or is reported as unknown, and its
// text is put out unchanged. The parentheses taken off by the caller are put back for maths calls
// and plain text; a coded variable or script call is one unit without them.
std::string CodeOperand(CScriptFunction* f, const std::string& text, bool wrap) {
  // Element index: the first '[' standing before the first '.'.
  std::string name = text;
  std::string indexCode;
  bool hasIndex = false;
  // For "tab[i].x" the index belongs to the variable: the name becomes "tab.x" and "i" is coded
  // apart. In "a.b[2]" the dot comes first, so the bracket is left for MemberSuffix.
  const size_t open = text.find('[');
  const size_t dot = text.find('.');
  if (open != std::string::npos && (dot == std::string::npos || open < dot)) {
    const size_t close = Matching(text, open, '[', ']');
    if (close != std::string::npos) {
      indexCode = CodeExpression(f, text.substr(open + 1, close - open - 1));
      hasIndex = true;
      name = text.substr(0, open) + text.substr(close + 1);
    }
  }
  // The name is looked up here with its dots still in it, so a host variable or field whose
  // registered name contains a dot is found before the text is cut into owner and member.
  const int host = FindHostVariable(f, name.c_str());
  if (host >= 0) return std::string("T") + IndexByte(host) + IndexPart(indexCode, hasIndex);
  const int thisField = FindThisField(f, name.c_str());
  if (thisField >= 0) return std::string("C") + IndexByte(thisField);

  std::string suffix;
  const size_t memberDot = name.find('.');
  // A leading digit keeps "1.5" from being cut into owner and member, and a parenthesis keeps a
  // dot inside call arguments from being taken for a member access.
  if (memberDot != std::string::npos && !(name[0] >= '0' && name[0] <= '9') && name.find('(') == std::string::npos) {
    suffix = MemberSuffix(f, name.substr(0, memberDot), name.substr(memberDot + 1));
    name = name.substr(0, memberDot);
  }
  int i;
  if ((i = FindLocal(f, name.c_str())) >= 0) return std::string("V") + IndexByte(i) + IndexPart(indexCode, hasIndex) + suffix;
  // Calls are taken from the untouched text, not from the name: for "f(tab[1])" the index step
  // above has already reduced the name to "f(tab)", which would lose part of the argument.
  const size_t paren = text.find('(');
  if (paren != std::string::npos) {
    const int n = FindFunction(f, text.substr(0, paren).c_str());
    if (n >= 0) {
      const size_t close = Matching(text, paren, '(', ')');
      const std::string args = close == std::string::npos ? "" : text.substr(paren + 1, close - paren - 1);
      return CallCode(f, n, args);
    }
  }
  if ((i = FindParam(f, name.c_str())) >= 0) return std::string("P") + IndexByte(i) + IndexPart(indexCode, hasIndex) + suffix;
  if ((i = FindGlobal(f, name.c_str())) >= 0) return std::string("G") + IndexByte(i) + IndexPart(indexCode, hasIndex) + suffix;

  // The names are searched for anywhere in the text and the first hit wins, so "acos" must stand
  // before "cos" and "asin" before "sin": "acos(x)" contains "cos" as well. The letters below are
  // paired by position and must be moved together with the names.
  static const char* const functions[6] = {"acos", "cos", "sqrt", "asin", "sin", "abs"};
  static const char letters[6] = {'z', 'Z', 'Y', 'w', 'W', 'U'};
  if (paren != std::string::npos) {
    for (int k = 0; k < 6; ++k) {
      if (text.find(functions[k]) == std::string::npos) continue;
      const size_t close = Matching(text, paren, '(', ')');
      if (close == std::string::npos) break;
      std::string out(1, letters[k]);
      out += '(';
      out += CodeExpression(f, text.substr(paren + 1, close - paren - 1));
      out += ')';
      return wrap ? "(" + out + ")" : out;
    }
  }
  if (!IsNumber(text)) {
    ReportScriptError("unknown operand or variable not initialized...", text.c_str());
    ReportUnknownName(f, text);
  }
  return wrap ? "(" + text + ")" : text;
}

// An operand whose index holds an operator: global, local, parameter, host, in this order.
std::string CodeIndexedOperand(CScriptFunction* f, const std::string& text) {
  // Reached for texts such as "tab[i+1]": the '+' counts as an operator in CodeExpression, but
  // splitting there would leave a square bracket open on both sides. The index is coded by itself
  // and attached, giving the variable's code followed by ":(...)".
  const size_t open = text.find('[');
  const size_t close = open == std::string::npos ? open : Matching(text, open, '[', ']');
  if (close == std::string::npos) {
    ReportScriptError("unknown operand or variable not initialized...", text.c_str());
    ReportUnknownName(f, text);
    return text;
  }
  const std::string name = text.substr(0, open);
  const std::string index = ":(" + CodeExpression(f, text.substr(open + 1, close - open - 1)) + ")";
  int i;
  if ((i = FindGlobal(f, name.c_str())) >= 0) return std::string("G") + IndexByte(i) + index;
  if ((i = FindLocal(f, name.c_str())) >= 0) return std::string("V") + IndexByte(i) + index;
  if ((i = FindParam(f, name.c_str())) >= 0) return std::string("P") + IndexByte(i) + index;
  if ((i = FindHostVariable(f, name.c_str())) >= 0) return std::string("T") + IndexByte(i) + index;
  ReportScriptError("unknown operand or variable not initialized...", text.c_str());
  ReportUnknownName(f, text);
  return text;
}

}  // namespace

// The position returned becomes the index byte after the 'V' in the code, so the locals may not be
// reordered once a function has been coded. The same holds for the lookups below with their own
// letters.
int FindLocal(const CScriptFunction* f, const char* name) {
  for (int i = 0; i < f->localCount; ++i)
    if (f->locals[i].name && strcmp(f->locals[i].name, name) == 0) return i;
  return -1;
}

int FindParam(const CScriptFunction* f, const char* name) {
  for (int i = 0; i < f->paramCount; ++i)
    if (f->params[i].name && strcmp(f->params[i].name, name) == 0) return i;
  return -1;
}

int FindGlobal(const CScriptFunction* f, const char* name) {
  if (!f->globals) return -1;
  for (int i = 0; i < f->globalCount; ++i)
    if (f->globals[i].name && strcmp(f->globals[i].name, name) == 0) return i;
  return -1;
}

int FindHostVariable(const CScriptFunction* f, const char* name) {
  if (!f->bindings) return -1;
  // Stopping at 128 keeps the result within 0..127, the values that fit an index byte: 127 travels
  // as 255, while 128 would wrap to 0.
  for (int i = 0; f->bindings[i].kind != SCRIPT_BIND_END && i < 128; ++i)
    if (f->bindings[i].text && strcmp(f->bindings[i].text, name) == 0) return i;
  return -1;
}

int FindThisField(const CScriptFunction* f, const char* name) {
  if (!f->thisFields) return -1;
  for (int i = 0; f->thisFields[i].kind != -1 && i < 128; ++i)
    if (f->thisFields[i].name && strcmp(f->thisFields[i].name, name) == 0) return i;
  return -1;
}

// The number is the position in the linked list counted from its head, entries without a name
// included. GenerateFunctionCode walks the same list by that number to get back to the callee.
int FindFunction(const CScriptFunction* f, const char* name) {
  int n = 0;
  for (const CScriptFunction* g = f->listHead; g; g = g->next, ++n)
    if (g->name && strcmp(g->name, name) == 0) return n;
  return -1;
}

// Codes a whole expression: outer parentheses come off, a quoted string is passed through, and
// anything with an operator is split in two and coded recursively, down to single operands.
std::string CodeExpression(CScriptFunction* f, const std::string& source) {
  // An empty side is normal and not an error: it is the left operand of a leading minus, so "-a"
  // becomes "-" followed by the code of "a".
  if (source.empty()) return "";
  std::string text = source;
  const bool wrap = Wrapped(text);
  if (wrap) text = text.substr(1, text.size() - 2);
  // A text that starts with a quote skips the operator search, so "a-b" in quotes stays whole.
  // Blanks inside the quotes are kept, those outside are dropped.
  if (!text.empty() && text[0] == '"') {
    std::string out;
    bool inside = false;
    for (char c : text) {
      if (c == '"') inside = !inside;
      if (!inside && (c == ' ' || c == '\t')) continue;
      out += c;
    }
    return out;
  }
  bool hasOperator = false;
  int depth = 0;
  for (char c : text) {
    if (c == '(') depth++;
    if (c == ')') depth--;
    // The test on c itself is needed because strchr also finds the terminating zero of its list,
    // which would make a zero character count as an operator.
    if (depth == 0 && strchr("^|+-*/%", c) && c) hasOperator = true;
  }
  if (hasOperator) {
    // Additive operators are tried first, then the others. The two halves are joined again without
    // added parentheses, so the split point leaves no trace: "a-b+c" comes out as three codes with
    // '-' and '+' between them, and grouping is left to the later tree building.
    for (const char* ops : {"+-", "%*/^|"}) {
      for (size_t i = 0; i < text.size(); ++i) {
        if (!strchr(ops, text[i])) continue;
        const std::string left = text.substr(0, i);
        const std::string right = text.substr(i + 1);
        if (!Balanced(left) || !Balanced(right)) continue;
        const std::string out = CodeExpression(f, left) + text[i] + CodeExpression(f, right);
        return wrap ? "(" + out + ")" : out;
      }
    }
    // An operator was seen but no split was balanced, as when it stands inside square brackets.
    const std::string out = CodeIndexedOperand(f, text);
    return wrap ? "(" + out + ")" : out;
  }
  return CodeOperand(f, text, wrap);
}

// Codes a condition into comparisons joined by single '&' or '|' characters. Parentheses around
// the whole are taken off for the analysis and put back at the end, so that the grouping survives
// in the code.
std::string CodeCondition(CScriptFunction* f, const std::string& source) {
  std::string text = source;
  const bool wrap = Wrapped(text);
  if (wrap) text = text.substr(1, text.size() - 2);
  std::string out;
  if (text.find('&') == std::string::npos && text.find('|') == std::string::npos) {
    // In "a<=5" the operator is found at 1, the '=' after it is skipped, and the sides are "a" and
    // "5". A condition without a comparison keeps its whole text on the left and an empty right
    // side, but still gets a letter.
    const size_t at = text.find_first_of("!<=>");
    std::string left = text, right;
    if (at != std::string::npos) {
      left = text.substr(0, at);
      size_t from = at + 1;
      if (from < text.size() && text[from] == '=') ++from;
      right = text.substr(from);
      const size_t semi = right.find(';');
      if (semi != std::string::npos) right = right.substr(0, semi);
    }
    // The letter is picked by the result of ComparisonOperatorKind, which therefore has to stay
    // within 0..5 and keep its numbering in step with this table.
    static const char letters[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    out = CodeExpression(f, left) + letters[ComparisonOperatorKind(text.c_str())] + CodeExpression(f, right);
  } else {
    bool split = false;
    for (size_t i = 0; i + 1 < text.size() && !split; ++i) {
      if (!((text[i] == '|' && text[i + 1] == '|') || (text[i] == '&' && text[i + 1] == '&'))) continue;
      const std::string left = text.substr(0, i);
      const std::string right = text.substr(i + 2);
      if (!Balanced(left) || !Balanced(right)) continue;
      // One character of the pair is written: "a==1&&b==2" becomes the two comparison codes with
      // one '&' between them. The recursion on the right handles further pairs.
      out = CodeCondition(f, left) + text[i] + CodeCondition(f, right);
      split = true;
    }
    if (!split) ReportScriptError("bad condition...", text.c_str());
  }
  return wrap ? "(" + out + ")" : out;
}

// Cuts at commas outside quotes and parentheses, so "f(a,b),c" gives two pieces. An empty text
// gives none, but "a," gives "a" and an empty piece. Pieces beyond maxPieces are dropped without a
// report.
void SplitArguments(const std::string& text, std::string pieces[], int maxPieces, int* count) {
  *count = 0;
  if (text.empty()) return;
  int depth = 0;
  bool inside = false;
  std::string current;
  for (char c : text) {
    if (c == '"') inside = !inside;
    if (!inside && c == '(') depth++;
    if (!inside && c == ')') depth--;
    if (!inside && depth == 0 && c == ',') {
      if (*count < maxPieces) pieces[(*count)++] = current;
      current.clear();
      continue;
    }
    current += c;
  }
  if (*count < maxPieces) pieces[(*count)++] = current;
}

// Blanks outside quotes are removed before splitting, because the operand lookups compare names
// exactly: in "x, y" the second piece would otherwise be " y" and match nothing.
std::string CodeArguments(CScriptFunction* f, const std::string& source) {
  std::string text;
  bool inside = false;
  for (char c : source) {
    if (c == '"') inside = !inside;
    if (!inside && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
    text += c;
  }
  std::string pieces[64];
  int count = 0;
  SplitArguments(text, pieces, 64, &count);
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i) out += ',';
    out += CodeExpression(f, pieces[i]);
  }
  return out;
}

// Replaces character literals by their numbers, 'A' by 65. This has to happen before any coding:
// '+' becomes 43 here and can then no longer be taken for an operator.
std::string ConvertCharLiterals(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t close = text[i] == '\'' ? text.find('\'', i + 1) : std::string::npos;
    // A quote without a partner, or with more than 63 characters up to it, is copied as an
    // ordinary character and the scan goes on right after it.
    if (close == std::string::npos || close - i - 1 > 63) {
      out += text[i];
      continue;
    }
    const std::string content = text.substr(i + 1, close - i - 1);
    printf(">>>%s<<<\n", content.c_str());
    int value;
    if (content == "\\0")
      value = 0;
    else if (content == "\\")
      value = 92;
    else if (content == "\"")
      value = 34;
    else
      value = content.empty() ? 0 : (int)(signed char)content[0];
    out += std::to_string(value);
    // Moves to the closing quote, which the loop's increment then steps over; otherwise it would
    // be taken for the start of another literal.
    i = close;
  }
  if (out.size() > 1023) out.resize(1023);
  return out;
}

// The number returned is written after the 'X' of the statement code, so the numbering is part of
// the code format.
int MemoryBuiltinKind(const char* text) {
  const std::string bare = RemoveAllBlanks(text);
  if (bare == "memset") return 0;
  if (bare == "memcpy") return 1;
  if (bare == "free") return 2;
  return -1;
}

// Builds the argument nodes of a call statement, linked in argument order. It splits text that is
// already coded, which works because index bytes for 0..127 lie in 128..255 and cannot look like a
// comma, quote or parenthesis. The parameter's kind decides what a node holds; arguments beyond
// the callee's parameters get a node that is merely initialised. Nodes come from new but their
// texts from malloc, so each must be released in its own way.
ScriptExprNode* BuildArgumentList(CScriptFunction* f, CScriptFunction* callee, const std::string& codes) {
  if (codes.empty()) return nullptr;
  std::string pieces[SCRIPT_MAX_PARAMS];
  int count = 0;
  SplitArguments(codes, pieces, SCRIPT_MAX_PARAMS, &count);
  ScriptExprNode* first = nullptr;
  ScriptExprNode* last = nullptr;
  for (int k = 0; k < count; ++k) {
    ScriptExprNode* const node = new ScriptExprNode;
    node->Init();
    const std::string& piece = pieces[k];
    if (callee && k < callee->paramCount) {
      const int kind = callee->params[k].kind;
      if (kind == SCRIPT_VAR_INT || kind == SCRIPT_VAR_FLOAT) {
        node->right = f->BuildTree(piece.c_str(), 0, (int)piece.size());
        f->ResolveTree(node->right);
      } else if (kind == SCRIPT_VAR_STRING) {
        std::string text;
        if (!piece.empty() && (piece[0] == 'G' || piece[0] == 'V') && piece.size() >= 2) {
          text = piece;
          // Undoes the index byte: 131 gives variable 3. The cast comes first because a plain char
          // may be signed and would give a negative number.
          node->number = (unsigned char)piece[1] - 128;
        } else {
          const size_t a = piece.find('"');
          const size_t b = a == std::string::npos ? a : piece.find('"', a + 1);
          if (b != std::string::npos) text = piece.substr(a + 1, b - a - 1);
          // Marks the text as a literal instead of a variable code. It is the content between the
          // first two quotes, or empty when the piece has no such pair.
          node->number = -666;
        }
        node->text = (char*)malloc(text.size() + 1);
        memcpy(node->text, text.c_str(), text.size() + 1);
      } else if (kind == SCRIPT_VAR_STRUCT) {
        node->text = (char*)malloc(piece.size() + 1);
        memcpy(node->text, piece.c_str(), piece.size() + 1);
      }
    }
    if (last)
      last->link = node;
    else
      first = node;
    last = node;
  }
  return first;
}

namespace {

// Writes a code into one of a statement's 256-byte texts (allocated when missing) and returns
// it; a code that does not fit is refused. Statement fields are packed, so they are passed and
// assigned by value.
char* StoreCode(char* field, const std::string& code) {
  if (!field) field = (char*)calloc(SCRIPT_TEXT_SIZE, 1);
  if (code.size() >= (size_t)SCRIPT_TEXT_SIZE) {
    ReportScriptError("expression too long...", "");
    AddScriptErrorLinef("Erreur ligne %d expression trop longue", g_ScriptCurrentLine);
    // The field is emptied so that the statement does not keep its uncoded source text where a
    // code is expected.
    field[0] = 0;
    return field;
  }
  memcpy(field, code.c_str(), code.size() + 1);
  return field;
}

std::string Field(const char* t) { return t ? std::string(t) : std::string(); }

ScriptExprNode* ResolvedTree(CScriptFunction* f, const std::string& code) {
  ScriptExprNode* const tree = f->BuildTree(code.c_str(), 0, (int)code.size());
  f->ResolveTree(tree);
  return tree;
}

ScriptExprNode* ResolvedCondition(CScriptFunction* f, const std::string& code) {
  ScriptExprNode* const tree = f->BuildConditionTree(code.c_str(), 0, (int)code.size());
  f->ResolveTree(tree);
  return tree;
}

// Index after the end statement that matches the opener at i (counting nested openers).
int MatchingEnd(const CScriptFunction* f, int i, int openKind, int endKind) {
  // Starts at 1 for the opener itself. With loops opening at 2 and 4 and ending at 6 and 8, the
  // count goes 2, 1, 0 and the result for 2 is 9. Without a matching end the result is
  // statementCount, just past the last statement.
  int counter = 1;
  for (int j = i + 1; j < f->statementCount; ++j) {
    if (f->statements[j].kind == openKind) counter++;
    if (f->statements[j].kind == endKind && --counter == 0) return j + 1;
  }
  return f->statementCount;
}

}  // namespace

// Codes a function once, in place. The ready flag is set before the work because the statement
// texts are overwritten: a second run would read codes as if they were source. Native functions
// have no statements to code and are left alone.
void GenerateFunctionCode(CScriptFunction* f) {
  if (f->nativeKind != 0 || f->codeReady) return;
  f->codeReady = true;
  PoolInit();
  for (int i = 0; i < f->statementCount; ++i) {
    ScriptStatement& s = f->statements[i];
    SetScriptCurrentLine(f->statementLines[i]);
    // The cases below set just the trees they use; clearing all three first keeps the others null.
    s.tree = nullptr;
    s.initTree = nullptr;
    s.targetTree = nullptr;
    if (s.target && s.target[0]) s.target = StoreCode(s.target, ConvertCharLiterals(s.target));
    if (s.text && s.text[0]) s.text = StoreCode(s.text, ConvertCharLiterals(s.text));
    if (s.expression && s.expression[0]) s.expression = StoreCode(s.expression, ConvertCharLiterals(s.expression));
    PoolFreeAll();
    switch (s.kind) {
      case TYPE_OPERATION: {
        s.vectorOp = 0;
        const std::string target = Field(s.target);
        const std::string expression = Field(s.expression);
        // Assigning to a whole text variable is an allocation. The first parenthesised part of the
        // right side is taken as the size, whatever name precedes it, and the expression is
        // rewritten as "malloc(" with the coded size. A target with '[' is an ordinary assignment
        // to one element. No trees are built for this form.
        if (f->IsTextVariable(target.c_str()) && target.find('[') == std::string::npos) {
          const size_t open = expression.find('(');
          const size_t close = open == std::string::npos ? open : Matching(expression, open, '(', ')');
          const std::string size =
              close == std::string::npos ? std::string() : expression.substr(open + 1, close - open - 1);
          s.target = StoreCode(s.target, CodeExpression(f, target));
          s.expression = StoreCode(s.expression, "malloc(" + CodeExpression(f, size) + ")");
        } else if (f->IsVectorExpression(expression.c_str())) {
          s.vectorOp = 1;
          s.target = StoreCode(s.target, CodeExpression(f, target));
          s.expression = StoreCode(s.expression, CodeExpression(f, expression));
        } else {
          const std::string targetCode = CodeExpression(f, target);
          const std::string valueCode = CodeExpression(f, expression);
          s.target = StoreCode(s.target, targetCode);
          // An empty value leaves the expression field as it was, so a missing buffer is not
          // allocated for it; the tree is still built from the empty code.
          if (!expression.empty()) s.expression = StoreCode(s.expression, valueCode);
          s.tree = ResolvedTree(f, valueCode);
          s.targetTree = ResolvedTree(f, targetCode);
        }
        break;
      }
      case TYPE_CONDITION: {
        const std::string code = CodeCondition(f, Field(s.text));
        s.text = StoreCode(s.text, code);
        s.tree = ResolvedCondition(f, code);
        int counter = 1;
        // With the condition at 3, its else at 6 and its end at 9, both elseJump and jump become
        // 7; without the else they are -1 and 10. The counter keeps the else of a nested condition
        // from being taken.
        int elseJump = -1;
        int end = f->statementCount;
        for (int j = i + 1; j < f->statementCount; ++j) {
          const int k = f->statements[j].kind;
          if (k == TYPE_CONDITION) counter++;
          if (k == TYPE_ELSE && counter == 1) elseJump = j + 1;
          if (k == TYPE_FINCONDITION && --counter == 0) {
            end = j + 1;
            break;
          }
        }
        s.elseJump = (short)elseJump;
        s.jump = (short)(elseJump >= 0 ? elseJump : end);
        break;
      }
      case TYPE_ELSE:
        // The count starts inside the else's own condition, so the first unmatched end is the
        // right one; this is the jump over the else part.
        s.jump = (short)MatchingEnd(f, i, TYPE_CONDITION, TYPE_FINCONDITION);
        break;
      case TYPE_WHILE: {
        const std::string code = CodeCondition(f, Field(s.text));
        s.text = StoreCode(s.text, code);
        s.tree = ResolvedCondition(f, code);
        s.jump = (short)MatchingEnd(f, i, TYPE_WHILE, TYPE_ENDWHILE);
        break;
      }
      case TYPE_FOR: {
        // A for keeps its parts in differently named fields: the condition in extra, the start
        // value in expression, the variable in text and the step sign in target. The trees differ
        // from an operation's too: targetTree holds the condition here, and tree the variable.
        const std::string condition = CodeCondition(f, Field(s.extra));
        const std::string init = CodeExpression(f, Field(s.expression));
        const std::string variable = CodeExpression(f, Field(s.text));
        s.extra = StoreCode(s.extra, condition);
        s.expression = StoreCode(s.expression, init);
        s.text = StoreCode(s.text, variable);
        s.tree = ResolvedTree(f, variable);
        s.initTree = ResolvedTree(f, init);
        s.targetTree = ResolvedCondition(f, condition);
        // Anything but a leading '+', a missing target included, counts down.
        s.step = (short)(s.target && s.target[0] == '+' ? 1 : -1);
        s.jump = (short)MatchingEnd(f, i, TYPE_FOR, TYPE_NEXT);
        break;
      }
      case TYPE_NEXT:
        // The jump back to the for is not set here but in the nesting pass below.
        s.text = StoreCode(s.text, CodeExpression(f, Field(s.text)));
        break;
      case TYPE_RETOUR:
        s.expression = StoreCode(s.expression, CodeExpression(f, Field(s.expression)));
        break;
      case TYPE_SWITCH:
      case TYPE_CASE: {
        const std::string code = CodeExpression(f, Field(s.text));
        s.text = StoreCode(s.text, code);
        s.tree = ResolvedTree(f, code);
        break;
      }
      case TYPE_ACTION: {
        std::string text;
        bool inside = false;
        for (char c : Field(s.text)) {
          if (c == '"') inside = !inside;
          if (!inside && (c == ' ' || c == '\t' || c == '\r' || c == '\n')) continue;
          text += c;
        }
        const size_t open = text.find('(');
        const std::string name = text.substr(0, open);
        const size_t close = open == std::string::npos ? open : Matching(text, open, '(', ')');
        const std::string args = close == std::string::npos ? std::string() : text.substr(open + 1, close - open - 1);
        // Script functions are looked up first, so one named like a memory builtin takes
        // precedence over it. What is neither is tried as a method call.
        const int n = FindFunction(f, name.c_str());
        if (n >= 0) {
          std::string code = "F";
          code += IndexByte(n / 127);
          code += IndexByte(n % 127);
          const std::string argCodes = CodeArguments(f, args);
          code += "(" + argCodes + ")";
          s.text = StoreCode(s.text, code);
          CScriptFunction* callee = f->listHead;
          for (int k = 0; k < n && callee; ++k) callee = callee->next;
          ScriptExprNode* const call = new ScriptExprNode;
          call->Init();
          call->type = 11;
          // The tree holds the function number whole, while the text code above carries it as two
          // digits; both must name the same list position.
          call->number = n;
          call->link = BuildArgumentList(f, callee, argCodes);
          s.tree = call;
        } else if (MemoryBuiltinKind(name.c_str()) >= 0) {
          std::string code = "X";
          code += std::to_string(MemoryBuiltinKind(name.c_str()));
          code += '(';
          code += CodeArguments(f, args);
          code += ')';
          s.text = StoreCode(s.text, code);
        } else {
          // The method code is written to a separate buffer, so when encoding fails the
          // statement's text stays as it was.
          char method[SCRIPT_TEXT_SIZE];
          if (f->EncodeMethodCall(text.c_str(), method, sizeof method))
            s.text = StoreCode(s.text, method);
          else
            ReportScriptError("unknown use of function...", text.c_str());
        }
        break;
      }
      default:
        break;
    }
  }

  // Loop and switch ends: NEXT and ENDWHILE point back at their own opener. Taken at run time
  // as the innermost active loop, a while whose for a break left would still count as active,
  // and the ENDWHILE of a while around both would step that inner while instead (for ever, when
  // it is a "while (1)").
  // A break names two places, chosen at run time by the switch marker and the number of active
  // fors: past the end of the innermost switch around it (jump) and past the end of the
  // innermost for around it (elseJump); a while is never left by a break. Each is the break's
  // own construct's end, not the first ENDSWITCH or NEXT that follows: that one may close an
  // inner switch or for written after the break, which would land the break inside the body it
  // leaves, and the NEXT of the for it left would then step a loop that was no longer running.
  int openers[SCRIPT_MAX_STATEMENTS];
  // These arrays are indexed by statement and the opener stack can grow by one per statement, so
  // statementCount may not exceed SCRIPT_MAX_STATEMENTS.
  int ends[SCRIPT_MAX_STATEMENTS];
  int innerSwitch[SCRIPT_MAX_STATEMENTS];
  int innerFor[SCRIPT_MAX_STATEMENTS];
  int depth = 0;
  for (int i = 0; i < f->statementCount; ++i) {
    ScriptStatement& s = f->statements[i];
    ends[i] = -1;
    innerSwitch[i] = innerFor[i] = -1;
    // Walks outwards from the innermost open construct until both a switch and a for are found.
    // The first of each kind met is the nearest one.
    for (int d = depth - 1; d >= 0 && (innerSwitch[i] < 0 || innerFor[i] < 0); --d) {
      const int kind = f->statements[openers[d]].kind;
      if (kind == TYPE_SWITCH && innerSwitch[i] < 0) innerSwitch[i] = openers[d];
      if (kind == TYPE_FOR && innerFor[i] < 0) innerFor[i] = openers[d];
    }
    if (s.kind == TYPE_FOR || s.kind == TYPE_WHILE || s.kind == TYPE_SWITCH) {
      openers[depth++] = i;
    } else if ((s.kind == TYPE_NEXT || s.kind == TYPE_ENDWHILE || s.kind == TYPE_ENDSWITCH) && depth > 0) {
      // The latest opener is taken without comparing its kind, so this relies on properly nested
      // constructs. Whiles are kept on the stack for this reason, though breaks ignore them:
      // without them an ENDWHILE would pop some other opener.
      const int opener = openers[--depth];
      ends[opener] = i;
      if (s.kind != TYPE_ENDSWITCH) s.jump = (short)opener;
    }
  }
  // Past the first statement of a kind after i, for a break outside any such construct.
  auto pastFirst = [&](int i, int kind) {
    for (int j = i + 1; j < f->statementCount; ++j)
      if (f->statements[j].kind == kind) return j + 1;
    return -1;
  };
  // Breaks need a pass of their own, since the end of a construct around them comes later in the
  // list. With a for at 2, a switch at 4, a break at 6, the switch's end at 8 and the NEXT at 10,
  // jump is 9 and elseJump is 11.
  for (int i = 0; i < f->statementCount; ++i) {
    ScriptStatement& s = f->statements[i];
    if (s.kind != TYPE_BREAK) continue;
    const int sw = innerSwitch[i], loop = innerFor[i];
    s.jump = (short)(sw >= 0 && ends[sw] >= 0 ? ends[sw] + 1 : pastFirst(i, TYPE_ENDSWITCH));
    s.elseJump = (short)(loop >= 0 && ends[loop] >= 0 ? ends[loop] + 1 : pastFirst(i, TYPE_NEXT));
  }
  // Comes last, when the codes, trees and jumps of all statements are in place.
  ClassifyFastStatements(f);
}
