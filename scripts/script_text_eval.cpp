// Evaluation of expression code texts, re-scanned at every execution: return values, call
// arguments, the built-ins, heap-block sizes and vector-mode assignments.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripts/script_codegen.h"
#include "scripts/script_program.h"
#include "scripts/script_runtime.h"
#include "scripts/script_tree.h"
#include "scripts/code_text_scan.h"

namespace {

using code_text::At;
using code_text::FindAtDepth0;
using code_text::MatchParen;
using code_text::StripEnclosing;


// A cheap test made before the depth-aware searches. The zero character is excluded because strchr
// would find it as the end of set.
bool HasAny(const char* code, int s, int e, const char* set) {
  for (int i = s; i < e; ++i)
    if (code[i] && strchr(set, code[i])) return true;
  return false;
}

// Returns null for a number outside the table, and the table entry itself may be null, so callers
// test the result before using it.
CScriptFunction* Callee(CScriptFunction* f, int number) {
  if (number < 0 || number >= SCRIPT_MAX_FUNCTIONS) return nullptr;
  return f->functionTable[number];
}

// The math functions return NaN outside their domain, such as acos(2). EvaluateInt turns that into
// 0 through ClampInt, while EvaluateFloat passes it on.
double Unary(char letter, double v) {
  switch (letter) {
    case 'U': return fabs(v);
    case 'W': return sin(v);
    case 'Y': return sqrt(v);
    case 'Z': return cos(v);
    case 'w': return asin(v);
    case 'z': return acos(v);
    default: return 0;
  }
}

// A decoded variable reference: where its value lives and how to read it.
struct Reference {
  // At most one of i, f and b is set, and it points into live storage, so one decoding serves both
  // reads and stores. All three stay null when the reference cannot be resolved.
  int* i = nullptr;
  float* f = nullptr;
  unsigned char* b = nullptr;
  ScriptVariable* var = nullptr;  // a whole struct variable (no member), for vector mode
  // Goes with var only, and is not yet checked against the size of the storage.
  int element = 0;
  bool valid = false;
};

// Decodes the variable reference at [s, e): letter, number, element index, member.
Reference Decode(CScriptFunction* f, const char* code, int s, int e) {
  Reference r;
  if (e - s < 2) return r;
  const char letter = code[s];
  const int number = At(code, s + 1) - 128;
  int p = s + 2;
  int index = 0;
  bool indexed = false;
  // An index runs to the ')' that matches its '(': cut at the first ')', "t[abs(i)]" and
  // "t[(i+1)*2]" would read the element of a cut expression ("U(i" reads as 0).
  if (p + 1 < e && code[p] == ':' && code[p + 1] == '(') {
    const int close = MatchParen(code, p + 1, e);
    if (close < 0) return r;
    // The expression starts after ":(" and ends before the matching ')'. With p at 2 and ":(12)"
    // there, close is 6, so the length is 6 - 2 - 2 = 2 and covers "12".
    index = f->EvaluateInt(code, p + 2, close - p - 2);
    indexed = true;
    p = close + 1;
  }
  // A member of -1 means that none was given, which for a struct selects the whole variable.
  int member = -1, memberIndex = 0;
  if (p + 1 < e && code[p] == '~') {
    member = At(code, p + 1) - 128;
    p += 2;
    if (p + 1 < e && code[p] == ':' && code[p + 1] == '(') {
      const int close = MatchParen(code, p + 1, e);  // to its matching ')', as the element index
      if (close >= 0) memberIndex = f->EvaluateInt(code, p + 2, close - p - 2);
    }
  }
  if (letter == 'C') {
    // Without a current record, or with a field number out of range, the reference stays
    // unresolved: it reads as 0 and stores nothing.
    if (!f->thisInt || number < 0 || number >= ThisFieldCount(f)) return r;
    if (f->thisFields[number].kind == 1)
      r.i = f->thisInt + number;
    else
      r.f = f->thisFloat + number;
    r.valid = true;
    return r;
  }
  if (letter == 'T') {
    if (number < 0 || number >= HostVariableCount(f)) return r;
    // A host variable is a single value, so index 0 is accepted as the value itself and any other
    // index is a fault.
    if (indexed && index != 0) {
      ScriptFault(f, "index outside a host variable", index);
      return r;
    }
    if (f->bindings[number].kind == SCRIPT_BIND_INT)
      r.i = f->bindings[number].intAddress;
    else
      r.f = f->bindings[number].floatAddress;
    r.valid = r.i || r.f;
    return r;
  }
  ScriptVariable* const var = ScriptVariableByCode(f, letter, number);
  if (!var) return r;
  switch (var->kind) {
    case SCRIPT_VAR_INT: r.i = &var->intValue; break;
    case SCRIPT_VAR_FLOAT: r.f = &var->floatValue; break;
    case SCRIPT_VAR_INT_ARRAY:
    case SCRIPT_VAR_FLOAT_ARRAY:
      if (!var->intData && !var->floatData) return r;
      // Elements are 4 bytes wide: a block of 12 bytes accepts the indexes 0 to 2.
      if (index < 0 || index >= var->dataBytes / 4) {
        ScriptFault(f, "index outside an array", index);
        return r;
      }
      if (var->kind == SCRIPT_VAR_INT_ARRAY)
        r.i = var->intData + index;
      else
        r.f = var->floatData + index;
      break;
    case SCRIPT_VAR_STRING:
      // A text without an index is no number. Whole texts are reached through GetTextPointerByCode
      // or copied into parameters instead.
      if (!indexed) return r;
      // The limit is the size of the storage, not the length of the text. A text with 0 bytes,
      // such as the shared s_EmptyText, therefore refuses every index and cannot be written to.
      if (!var->stringValue || index < 0 || index >= var->stringBytes) {
        ScriptFault(f, "index outside a text", index);
        return r;
      }
      r.b = (unsigned char*)var->stringValue + index;
      break;
    case SCRIPT_VAR_STRUCT: {
      // The type number is checked here, before the table is read; EvaluateVector relies on this
      // when it looks up the type of a returned var.
      if (!f->structTypes || var->structIndex < 0 || var->structIndex >= *f->structTypeCount) return r;
      const ScriptStructType& t = f->structTypes[var->structIndex];
      if (member < 0) {
        r.var = var;
        r.element = index;
        r.valid = true;
        return r;
      }
      if (member >= t.memberCount) return r;
      // Positions count 4-byte words. For a 16-byte type, element 2, member offset 1 and member
      // index 1 give 2 * 4 + 1 + 1 = 10.
      const int position = index * (t.size / 4) + t.memberOffsets[member] + memberIndex;
      // The element index is tested on its own because a negative one can still give a valid
      // position: element -1 of a 16-byte type with member index 5 at offset 0 gives 1.
      if (index < 0 || !var->intData || position < 0 || position >= var->dataBytes / 4) {
        ScriptFault(f, "index outside a structure", position);
        return r;
      }
      const int mk = t.memberKinds[member];
      if (mk == SCRIPT_VAR_INT || mk == SCRIPT_VAR_INT_ARRAY)
        r.i = var->intData + position;
      else
        r.f = var->floatData + position;
      break;
    }
    default: return r;
  }
  r.valid = true;
  return r;
}

// No sign is accepted, since '-' is handled as an operator before a number is read.
bool IsNumberRange(const char* code, int s, int e) {
  if (s >= e) return false;
  for (int i = s; i < e; ++i)
    if (!((code[i] >= '0' && code[i] <= '9') || code[i] == '.')) return false;
  return true;
}

double ParseNumber(const char* code, int s, int e) {
  if (!IsNumberRange(code, s, e)) return 0;
  // The copy ends the number at e. In the full text strtod could read on into a comparison letter:
  // "1e5" means 1 less than 5 in a condition, but strtod would take it as 100000.
  const std::string text(code + s, (size_t)(e - s));
  return strtod(text.c_str(), nullptr);
}

bool HasDot(const char* code, int s, int e) {
  for (int i = s; i < e; ++i)
    if (code[i] == '.') return true;
  return false;
}

// Converting a NaN or an out-of-range double to int is undefined in C++, so NaN becomes 0 and
// other values stop at the int limits.
int ClampInt(double v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0) return 2147483647;
  if (v <= -2147483648.0) return (-2147483647 - 1);
  return (int)v;
}

}  // namespace

// ---- int and float evaluation ----

int CScriptFunction::EvaluateInt(const char* code, int start, int length) {
  // Works by recursive splitting: first at a '+' or '-' outside parentheses, then at '*', '/' or
  // '%', and what has no such operator is a variable, a call, a unary function or a number, told
  // apart by its first character. Splitting at the weakest operator first is what gives the others
  // their precedence.
  int s = start, e = start + length;
  // A missing operand counts as 0, so a minus with nothing before it, as in "-5", works out as 0 -
  // 5.
  if (length <= 0) return 0;
  StripEnclosing(code, &s, &e);
  if (s >= e) return 0;
  // Operators inside parentheses pass this test as well; the searches below then find nothing at
  // depth 0 and control goes on to the single-term cases.
  if (HasAny(code, s, e, "+-*/%")) {
    const int pm = FindAtDepth0(code, s, e, "+-");
    // Sums, differences and products are computed as unsigned so that overflow wraps round instead
    // of being undefined.
    if (pm >= 0 && code[pm] == '+')
      return (int)((unsigned)EvaluateInt(code, s, pm - s) + (unsigned)EvaluateInt(code, pm + 1, e - pm - 1));
    if (pm >= 0) {
      unsigned v = (unsigned)EvaluateInt(code, s, pm - s);
      int p = pm + 1;
      // Subtraction has to run from left to right. For "9-3-2+5", v goes 9, 6, 4, and at the '+'
      // the rest can be evaluated by itself and added, giving 9.
      for (;;) {
        const int j = FindAtDepth0(code, p, e, "+-");
        if (j < 0) return (int)(v - (unsigned)EvaluateInt(code, p, e - p));
        v -= (unsigned)EvaluateInt(code, p, j - p);
        if (code[j] == '+') return (int)(v + (unsigned)EvaluateInt(code, j + 1, e - j - 1));
        p = j + 1;
      }
    }
    const int md = FindAtDepth0(code, s, e, "*/%");
    if (md >= 0) {
      const int a = EvaluateInt(code, s, md - s);
      const int b = EvaluateInt(code, md + 1, e - md - 1);
      if (code[md] == '*') return (int)((unsigned)a * (unsigned)b);
      // Division by zero would trap on many processors, so the quotient is given a fixed value and
      // the remainder is 0.
      if (b == 0) return code[md] == '/' ? 99999999 : 0;
      // The lowest int divided by -1 does not fit in an int; the quotient stays the lowest int and
      // the remainder is 0.
      if (a == (-2147483647 - 1) && b == -1) return code[md] == '/' ? a : 0;
      return code[md] == '/' ? a / b : a % b;
    }
  }
  const char first = code[s];
  // The test for a zero character is needed because strchr also matches the end of its set.
  if (first && strchr("CTGPV", first)) {
    const Reference r = Decode(this, code, s, e);
    if (r.i) return *r.i;
    if (r.f) return ScriptTruncate(*r.f);
    if (r.b) return *r.b;
    return 0;
  }
  if (first == 'F' && e - s >= 4 && code[s + 3] == '(') {
    // The function number is spread over two characters, each stored with 128 added, the first
    // counting 127s: parts 1 and 2 give 1 * 127 + 2 = 129.
    CScriptFunction* const callee = Callee(this, (At(code, s + 1) - 128) * 127 + (At(code, s + 2) - 128));
    if (!callee) return 0;
    const int close = MatchParen(code, s + 3, e);
    // Arguments are evaluated in this function's context and left in the callee's params, so this
    // must come before the callee runs. Empty parentheses or a missing ')' give length 0, which
    // still clears the params.
    FillParamsFromText(callee, code + s + 4, close > s + 4 ? close - s - 4 : 0);
    return callee->ExecuteInt(thisRecord, nullptr);
  }
  if (first && strchr("UWYZwz", first) && e - s >= 3 && code[s + 1] == '(') {
    // The range starts at the '(' so that StripEnclosing removes the pair in the nested call.
    const int v = EvaluateInt(code, s + 1, e - s - 1);
    // Negating as unsigned avoids overflow for the lowest int, which comes back unchanged.
    if (first == 'U') return v < 0 ? (int)(0u - (unsigned)v) : v;
    return ClampInt((float)Unary(first, (float)v));
  }
  // A number with a dot is rounded to float first, as a float value would be. One without a dot
  // stays a double, so 16777217, which a float cannot hold, is kept exactly.
  if (HasDot(code, s, e)) return ClampInt((float)ParseNumber(code, s, e));
  return ClampInt(ParseNumber(code, s, e));
}

// Splits the text in the same order as EvaluateInt but keeps fractions throughout. A zero divisor
// of '/' gets no special value here, unlike the 99999999 of the int form.
float CScriptFunction::EvaluateFloat(const char* code, int start, int length) {
  int s = start, e = start + length;
  if (length <= 0) return 0.0f;
  StripEnclosing(code, &s, &e);
  if (s >= e) return 0.0f;
  if (HasAny(code, s, e, "+-*/%")) {
    const int pm = FindAtDepth0(code, s, e, "+-");
    if (pm >= 0 && code[pm] == '+') return EvaluateFloat(code, s, pm - s) + EvaluateFloat(code, pm + 1, e - pm - 1);
    if (pm >= 0) {
      float v = EvaluateFloat(code, s, pm - s);
      int p = pm + 1;
      for (;;) {
        const int j = FindAtDepth0(code, p, e, "+-");
        if (j < 0) return v - EvaluateFloat(code, p, e - p);
        v -= EvaluateFloat(code, p, j - p);
        if (code[j] == '+') return v + EvaluateFloat(code, j + 1, e - j - 1);
        p = j + 1;
      }
    }
    const int md = FindAtDepth0(code, s, e, "*/%");
    if (md >= 0) {
      // C++ has no '%' for floats, so both sides are evaluated as ints: 7.9 % 4.5 becomes 7 % 4 =
      // 3. The two cases that would be undefined give 0.
      if (code[md] == '%') {
        const int a = EvaluateInt(code, s, md - s);
        const int b = EvaluateInt(code, md + 1, e - md - 1);
        return b == 0 || (a == (-2147483647 - 1) && b == -1) ? 0.0f : (float)(a % b);
      }
      const float a = EvaluateFloat(code, s, md - s);
      const float b = EvaluateFloat(code, md + 1, e - md - 1);
      return code[md] == '*' ? a * b : a / b;
    }
  }
  const char first = code[s];
  if (first && strchr("CTGPV", first)) {
    const Reference r = Decode(this, code, s, e);
    if (r.i) return (float)*r.i;
    if (r.f) return *r.f;
    if (r.b) return (float)*r.b;
    return 0.0f;
  }
  // The same call form as in EvaluateInt, with the callee run for a float result.
  if (first == 'F' && e - s >= 4 && code[s + 3] == '(') {
    CScriptFunction* const callee = Callee(this, (At(code, s + 1) - 128) * 127 + (At(code, s + 2) - 128));
    if (!callee) return 0.0f;
    const int close = MatchParen(code, s + 3, e);
    FillParamsFromText(callee, code + s + 4, close > s + 4 ? close - s - 4 : 0);
    return callee->ExecuteFloat(thisRecord, nullptr);
  }
  if (first && strchr("UWYZwz", first) && e - s >= 3 && code[s + 1] == '(')
    return (float)Unary(first, EvaluateFloat(code, s + 1, e - s - 1));
  return (float)ParseNumber(code, s, e);
}

int CScriptFunction::EvaluateIntText(const char* code) { return code ? EvaluateInt(code, 0, (int)strlen(code)) : 0; }
float CScriptFunction::EvaluateFloatText(const char* code) {
  return code ? EvaluateFloat(code, 0, (int)strlen(code)) : 0.0f;
}

// ---- parameters of a callee ----

namespace {

// Shared by all parameters that have no text, so that their stringValue is not null. It is neither
// a pool entry nor a heap block, must not be freed and must stay a zero.
char s_EmptyText[1] = {0};

// Resets the values of every slot, not just the declared ones, so an argument left out of a call
// reads as 0 or as an empty text instead of the previous call's value. The kind is kept, because
// it decides how the next argument is converted.
void ClearParams(CScriptFunction* callee) {
  for (int k = 0; k < SCRIPT_MAX_PARAMS; ++k) {
    ScriptVariable& p = callee->params[k];
    p.intValue = 0;
    p.floatValue = 0.0f;
    p.stringValue = s_EmptyText;
    p.stringBytes = 0;
  }
}

// A pool copy of a text (at most 127 characters).
char* PoolCopy(const char* text, int* bytes) {
  char* const entry = PoolTakeWrapping();
  if (!entry) {
    *bytes = 0;
    // With the pool unable to give an entry the text is empty, and its size of 0 makes Decode
    // refuse any index into it.
    return s_EmptyText;
  }
  // The text is passed as data, not as the format, so a '%' in it is copied as it stands. snprintf
  // cuts what is too long and still ends the copy with a zero.
  snprintf(entry, SCRIPT_POOL_ENTRY, "%s", text ? text : "");
  *bytes = SCRIPT_POOL_ENTRY;
  return entry;
}

// A struct argument: the callee works on the caller's storage.
void PassStruct(ScriptVariable& p, const ScriptVariable* source) {
  // Anything but a struct variable leaves the parameter without storage, so that a member access
  // in the callee ends in a fault instead of reaching an older block.
  if (!source || source->kind != SCRIPT_VAR_STRUCT) {
    p.intData = nullptr;
    p.floatData = nullptr;
    p.dataBytes = 0;
    return;
  }
  // Both pointers view the same words, one as ints and one as floats. The type and the byte size
  // go with them because Decode uses them for the layout and the bounds check.
  p.intData = (int*)source->floatData;
  p.floatData = source->floatData;
  p.structIndex = source->structIndex;
  p.dataBytes = source->dataBytes;
}

}  // namespace

// The callee's parameter kinds, not the form of the arguments, decide how each piece is evaluated.
// Pieces beyond paramCount are not evaluated at all, and parameters without a piece keep their
// cleared values.
void CScriptFunction::FillParamsFromText(CScriptFunction* callee, const char* args, int length) {
  ClearParams(callee);
  if (length <= 0) return;
  std::string pieces[SCRIPT_MAX_PARAMS];
  int count = 0;
  SplitArguments(std::string(args, (size_t)length), pieces, SCRIPT_MAX_PARAMS, &count);
  for (int k = 0; k < count && k < callee->paramCount; ++k) {
    ScriptVariable& p = callee->params[k];
    const std::string& piece = pieces[k];
    switch (p.kind) {
      case SCRIPT_VAR_INT: p.intValue = EvaluateInt(piece.c_str(), 0, (int)piece.size()); break;
      case SCRIPT_VAR_FLOAT: p.floatValue = EvaluateFloat(piece.c_str(), 0, (int)piece.size()); break;
      case SCRIPT_VAR_STRING: {
        // A literal is what stands between the first two quotes: for "ab" in quotes, a is 0 and b
        // is 3, so two characters are taken. Without two quotes the piece is read as a variable
        // code.
        const size_t a = piece.find('"');
        const size_t b = a == std::string::npos ? a : piece.find('"', a + 1);
        if (b != std::string::npos) {
          p.stringValue = PoolCopy(piece.substr(a + 1, b - a - 1).c_str(), &p.stringBytes);
        } else if (piece.size() >= 2) {
          // The cast matters where char is signed: the byte 131 must give 131 - 128 = 3, not a
          // negative number.
          const ScriptVariable* const v = ScriptVariableByCode(this, piece[0], (unsigned char)piece[1] - 128);
          p.stringValue = PoolCopy(v && v->kind == SCRIPT_VAR_STRING ? v->stringValue : "", &p.stringBytes);
        }
        break;
      }
      case SCRIPT_VAR_STRUCT:
        PassStruct(p, piece.size() >= 2 ? ScriptVariableByCode(this, piece[0], (unsigned char)piece[1] - 128) : nullptr);
        break;
      default: break;
    }
  }
}

// The tree counterpart of FillParamsFromText: the arguments are chained by link, and each one's
// expression hangs on right. Arguments beyond paramCount are passed over without being evaluated.
void CScriptFunction::FillParamsFromList(CScriptFunction* callee, ScriptExprNode* list) {
  ClearParams(callee);
  int k = 0;
  for (ScriptExprNode* a = list; a && k < SCRIPT_MAX_PARAMS; a = a->link, ++k) {
    if (k >= callee->paramCount) continue;
    ScriptVariable& p = callee->params[k];
    switch (p.kind) {
      case SCRIPT_VAR_INT: p.intValue = EvaluateTreeInt(a->right); break;
      case SCRIPT_VAR_FLOAT: p.floatValue = EvaluateTree(a->right); break;
      case SCRIPT_VAR_STRING: {
        const char* text = a->text;
        // A non-empty text with a number other than -666 names a variable, by its first character
        // and that number; otherwise the text itself is the argument.
        if (a->number != -666 && a->text && a->text[0]) {
          const ScriptVariable* const v = ScriptVariableByCode(this, a->text[0], a->number);
          text = v && v->kind == SCRIPT_VAR_STRING ? v->stringValue : "";
        }
        p.stringValue = PoolCopy(text, &p.stringBytes);
        break;
      }
      case SCRIPT_VAR_STRUCT:
        // Unlike the string case, the variable number is taken from the second character of the
        // text, hence the test for two characters.
        PassStruct(p, a->text && strlen(a->text) >= 2
                          ? ScriptVariableByCode(this, a->text[0], (unsigned char)a->text[1] - 128)
                          : nullptr);
        break;
      default: break;
    }
  }
}

// ---- heap blocks and stores ----

// The block's size goes to *bytes (when given), so that the caller need not evaluate the size
// a second time: a size that calls a native would call it twice.
void* CScriptFunction::EvaluateMallocText(const char* code, int length, int* bytes) {
  // Set first, so that every refusal below leaves a size of 0 with the null result.
  if (bytes) *bytes = 0;
  if (length < 6 || strncmp(code, "malloc", 6) != 0) return nullptr;
  // Everything after the word is the size expression: for "malloc(64)" the length is 10, and the
  // remaining 4 characters "(64)" evaluate to 64.
  const int size = EvaluateInt(code, 6, length - 6);
  // A negative size would ask malloc for about 4 GiB, and a size computed by a script could ask
  // for gigabytes at every frame: a block is at most as large as the largest array a script may
  // declare (65,536 ints).
  if (size < 0 || size > SCRIPT_MAX_ARRAY_COUNT * 4) {
    ScriptFault(this, "bad block size", size);
    return nullptr;
  }
  if (bytes) *bytes = size;
  // The zeroed block reads as an empty text from the start. The caller owns it, normally until
  // StoreBlockByCode takes it over, and a failed allocation comes back as null although *bytes
  // holds the size.
  return calloc((size_t)size, 1);
}

// Takes ownership of the block on every path: it is either stored in the variable or freed, so the
// caller must not use or free it through its own pointer afterwards.
void CScriptFunction::StoreBlockByCode(const char* code, void* block, int bytes) {
  if (!code || strlen(code) < 2 || (code[0] != 'G' && code[0] != 'V')) {
    free(block);
    return;
  }
  ScriptVariable* const var = ScriptVariableByCode(this, code[0], (unsigned char)code[1] - 128);
  if (!var || var->kind != SCRIPT_VAR_STRING) {
    free(block);
    return;
  }
  // The block the variable held before is released, so that a frame-by-frame allocation does
  // not leak.
  free(var->stringValue);
  var->stringValue = (char*)block;
  // A failed allocation is recorded with size 0, whatever size was asked for, so that indexes into
  // the text are refused.
  var->stringBytes = block ? bytes : 0;
}

// Decodes the target and writes through whichever pointer was set, converting to that type; an
// unresolved code sets none and the value is dropped. A text element keeps only the low 8 bits, so
// 300 is stored as 44.
void CScriptFunction::StoreFloatByCode(float value, const char* code) {
  if (!code) return;
  const Reference r = Decode(this, code, 0, (int)strlen(code));
  if (r.i) *r.i = ScriptTruncate(value);
  if (r.f) *r.f = value;
  if (r.b) *r.b = (unsigned char)ScriptTruncate(value);
  if (r.var && r.var->floatData) {
    // A whole struct variable: its first member of element 0.
    if (r.var->dataBytes >= 4) r.var->floatData[0] = value;
  }
}

// The int counterpart of StoreFloatByCode. A whole struct variable again takes the value in its
// first word, as a float.
void CScriptFunction::StoreIntByCode(int value, const char* code) {
  if (!code) return;
  const Reference r = Decode(this, code, 0, (int)strlen(code));
  if (r.i) *r.i = value;
  if (r.f) *r.f = (float)value;
  if (r.b) *r.b = (unsigned char)value;
  if (r.var && r.var->floatData && r.var->dataBytes >= 4) r.var->floatData[0] = (float)value;
}

namespace {

// The code with its element index replaced by the index the tree gives; a code of the letter
// and number alone is not indexed and stays as it is.
std::string WithTreeIndex(CScriptFunction* f, const char* code, ScriptExprNode* indexTree) {
  const int length = (int)strlen(code);
  if (length <= 2) return code;
  int rest = 2;
  if (length > 3 && code[2] == ':' && code[3] == '(') {
    const int close = MatchParen(code, 3, length);
    // The part after the index, such as a member, is kept. Without a matching ')' there is no
    // telling where the index ends, so the rest is dropped.
    rest = close < 0 ? length : close + 1;
  }
  std::string out(code, 2);
  // With a tree index of 7, the letter and number are followed by ":(7)" and then the kept rest. A
  // code with a member but no index gets one inserted before the member.
  out += ":(" + std::to_string(f->EvaluateTreeInt(indexTree)) + ")";
  out += code + rest;
  return out;
}

}  // namespace

// The index tree is evaluated once, while the new code is built; the decoding that follows only
// reads back a plain number. The temporary string lives until the store has returned.
void CScriptFunction::StoreFloatByCodeIndexed(float value, const char* code, ScriptExprNode* indexTree) {
  if (!code) return;
  StoreFloatByCode(value, WithTreeIndex(this, code, indexTree).c_str());
}

// Does for ints what StoreFloatByCodeIndexed does for floats.
void CScriptFunction::StoreIntByCodeIndexed(int value, const char* code, ScriptExprNode* indexTree) {
  if (!code) return;
  StoreIntByCode(value, WithTreeIndex(this, code, indexTree).c_str());
}

// Returns the variable's own pointer, not a copy, so it goes stale when StoreBlockByCode replaces
// the block. The kind is not checked; IsTextVariableCode answers that question.
char* CScriptFunction::GetTextPointerByCode(const char* code) {
  if (!code || strlen(code) < 2 || (code[0] != 'G' && code[0] != 'V')) return nullptr;
  ScriptVariable* const var = ScriptVariableByCode(this, code[0], (unsigned char)code[1] - 128);
  return var ? var->stringValue : nullptr;
}

bool CScriptFunction::IsTextVariableCode(const char* code) {
  if (!code || strlen(code) < 2 || (code[0] != 'G' && code[0] != 'V')) return false;
  const ScriptVariable* const var = ScriptVariableByCode(this, code[0], (unsigned char)code[1] - 128);
  return var && var->kind == SCRIPT_VAR_STRING;
}

// Only the letter and number of the code are used, so an index or a member in it has no effect and
// the value goes to the start of the storage.
void CScriptFunction::StoreValueByCode(const char* code, const ScriptValue& value) {
  if (!code || strlen(code) < 2) return;
  ScriptVariable* const var = ScriptVariableByCode(this, code[0], (unsigned char)code[1] - 128);
  if (!var) return;
  if (value.kind == 2) {
    // Both forms are set so that the variable reads correctly whether its kind is int or float.
    var->floatValue = value.scalar;
    var->intValue = ScriptTruncate(value.scalar);
  } else if (value.kind == 0) {
    // A vector needs 3 floats, or 12 bytes, and a matrix 16 floats, or 64 bytes; a smaller
    // variable is left unchanged.
    if (var->floatData && var->dataBytes >= 12) {
      var->floatData[0] = value.x;
      var->floatData[1] = value.y;
      var->floatData[2] = value.z;
    }
  } else if (var->floatData && var->dataBytes >= 64) {
    memcpy(var->floatData, value.m, sizeof value.m);
  }
}

// ---- vector mode ----

void ScriptValue::SetScalar(float v) {
  // The kind is 2 for a scalar, 0 for a vector and 1 for a matrix. Each setter writes only its own
  // fields and leaves the others as they were, so the kind has to be checked before a field is
  // trusted.
  kind = 2;
  scalar = v;
}
void ScriptValue::SetVector(float vx, float vy, float vz) {
  kind = 0;
  x = vx;
  y = vy;
  z = vz;
}
void ScriptValue::SetMatrix(const float* values) {
  kind = 1;
  memcpy(m, values, sizeof m);
}
void ScriptValue::Add(float vx, float vy, float vz) { SetVector(x + vx, y + vy, z + vz); }
void ScriptValue::Subtract(float vx, float vy, float vz) { SetVector(x - vx, y - vy, z - vz); }
// All three results are computed before SetVector stores any, so each uses the old x, y and z. For
// (1,0,0) and (0,1,0) this gives (0,0,1).
void ScriptValue::Cross(float vx, float vy, float vz) { SetVector(y * vz - z * vy, z * vx - x * vz, x * vy - y * vx); }
void ScriptValue::Dot(float vx, float vy, float vz) { SetScalar(x * vx + y * vy + z * vz); }

void ScriptValue::Multiply(const ScriptValue& r) {
  if (kind == 1 && r.kind == 1) {
    // The product is built apart from m, because every element of m is still needed while later
    // rows and columns are summed, and r may be this same object.
    float out[16];
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[i * 4 + k] * r.m[k * 4 + j];
        out[i * 4 + j] = sum;
      }
    SetMatrix(out);
  } else if (kind == 0 && r.kind == 1) {
    // The vector stands on the left as a row with an implied fourth component of 1, so elements 12
    // to 14 are added as the translation.
    const float* a = r.m;
    SetVector(x * a[0] + y * a[4] + z * a[8] + a[12], x * a[1] + y * a[5] + z * a[9] + a[13],
              x * a[2] + y * a[6] + z * a[10] + a[14]);
  } else if (kind == 1 && r.kind == 0) {
    // With the matrix on the left the vector is a column, and the added elements are 3, 7 and 11.
    // The order of the factors matters: an identity matrix with 5 in element 12 moves (1,0,0) to
    // (6,0,0) from the right but leaves it unchanged from the left.
    const float* a = m;
    SetVector(a[0] * r.x + a[1] * r.y + a[2] * r.z + a[3], a[4] * r.x + a[5] * r.y + a[6] * r.z + a[7],
              a[8] * r.x + a[9] * r.y + a[10] * r.z + a[11]);
  } else if (kind == 2 && r.kind == 0) {
    SetVector(scalar * r.x, scalar * r.y, scalar * r.z);
  } else if (kind == 0 && r.kind == 2) {
    SetVector(x * r.scalar, y * r.scalar, z * r.scalar);
  } else if (kind == 2 && r.kind == 2) {
    SetScalar(scalar * r.scalar);
  } else {
    // The pairs left over are vector with vector and matrix with scalar in either order; they have
    // no product here and give the scalar 0.
    SetScalar(0.0f);
  }
}

// Fills *result and returns the same pointer. Operators are split off as in EvaluateInt, but each
// operand may be a scalar, a vector or a matrix, and the kind of the result follows from the
// operands. Empty text gives the scalar 0.
ScriptValue* CScriptFunction::EvaluateVector(ScriptValue* result, const char* code, int start, int length) {
  result->SetScalar(0.0f);
  // SetScalar does not touch x, y and z, yet Cross and Dot read them whatever the kind, so a
  // scalar operand must hold zeros there.
  result->x = result->y = result->z = 0.0f;
  int s = start, e = start + length;
  if (length <= 0) return result;
  StripEnclosing(code, &s, &e);
  if (s >= e) return result;
  // Sums and differences combine x, y, z component by component; a scalar counts as 0.
  auto components = [](const ScriptValue& v, float out[3]) {
    out[0] = v.kind == 0 ? v.x : 0;
    out[1] = v.kind == 0 ? v.y : 0;
    out[2] = v.kind == 0 ? v.z : 0;
  };
  const int pm = FindAtDepth0(code, s, e, "+-");
  if (pm >= 0) {
    ScriptValue part;
    float acc[3], c[3];
    EvaluateVector(&part, code, s, pm - s);
    components(part, acc);
    int p = pm + 1;
    char op = code[pm];
    for (;;) {
      // After a '+' the whole rest is one operand, so no further search is made. For a-b+c, b is
      // subtracted first, then c is added and the loop ends. A matrix operand counts as 0, as a
      // scalar does.
      const int j = op == '+' ? -1 : FindAtDepth0(code, p, e, "+-");
      const int end = j < 0 ? e : j;
      EvaluateVector(&part, code, p, end - p);
      components(part, c);
      for (int k = 0; k < 3; ++k) acc[k] += op == '+' ? c[k] : -c[k];
      if (j < 0) break;
      op = code[j];
      p = j + 1;
    }
    result->SetVector(acc[0], acc[1], acc[2]);
    return result;
  }
  const int mul = FindAtDepth0(code, s, e, "*^|");
  // The three operators share one level, and the right operand is everything after the split, so
  // a^b*c is worked out as a^(b*c). Parentheses are needed for another grouping.
  if (mul >= 0) {
    ScriptValue left, right;
    EvaluateVector(&left, code, s, mul - s);
    EvaluateVector(&right, code, mul + 1, e - mul - 1);
    if (code[mul] == '*') {
      left.Multiply(right);
      *result = left;
    } else if (code[mul] == '^') {
      left.Cross(right.x, right.y, right.z);
      *result = left;
    } else {
      left.Dot(right.x, right.y, right.z);
      *result = left;
    }
    return result;
  }
  // '/' and '%' are no operators here: a range holding them at depth 0 reads as its leading
  // indexed variable, call or unary function, and as the scalar 0 otherwise.
  const int div = FindAtDepth0(code, s, e, "/%");
  if (div >= 0) {
    const char lead = code[s];
    const bool indexed = strchr("GPVT", lead) && s + 2 < div && code[s + 2] == ':';
    const bool unary = strchr("UWYZwz", lead) && s + 1 < div && code[s + 1] == '(';
    if (!indexed && !unary && lead != 'F') return result;
    e = div;
  }
  const char first = code[s];
  if (first == 'G' || first == 'P' || first == 'V') {
    const Reference r = Decode(this, code, s, e);
    if (r.var) {
      // The type number needs no check here, because Decode sets var only after testing it.
      const ScriptStructType& t = structTypes[r.var->structIndex];
      const int base = r.element * (t.size / 4);
      // Type 0 is read as a vector of 3 floats and every other type as a matrix of 16.
      const int words = r.var->structIndex == 0 ? 3 : 16;
      // Decode leaves the element unchecked for a whole struct, so the full run is checked here.
      // Element 2 of a 12-byte vector starts at word 6 and needs 9 words, or 36 bytes.
      if (!r.var->floatData || r.element < 0 || base + words > r.var->dataBytes / 4) {
        ScriptFault(this, "index outside a structure", r.element);
        return result;
      }
      if (r.var->structIndex == 0)
        result->SetVector(r.var->floatData[base], r.var->floatData[base + 1], r.var->floatData[base + 2]);
      else
        result->SetMatrix(r.var->floatData + base);
      return result;
    }
  }
  // Whatever is not a whole struct variable is a scalar, members and calls included.
  result->SetScalar(EvaluateFloat(code, s, e - s));
  return result;
}

// ---- vector and matrix methods ----

bool CScriptFunction::EncodeMethodCall(const char* source, char* out, int outSize) {
  const std::string text = source ? source : "";
  const size_t dot = text.find('.');
  const size_t open = text.find('(');
  if (dot == std::string::npos || open == std::string::npos || open < dot) return false;
  const std::string method = text.substr(dot + 1, open - dot - 1);
  // The position in these tables becomes part of the code, as the character 128 + op, so
  // reordering the names changes the meaning of the codes. "Translation" gives 'M' followed by
  // 130.
  static const char* const matrixMethods[4] = {"Id", "Rotation", "Translation", "Scaling"};
  static const char* const vectorMethods[2] = {"Zero", "Init"};
  char letter = 0;
  int op = -1;
  for (int i = 0; i < 4; ++i)
    if (method == matrixMethods[i]) letter = 'M', op = i;
  for (int i = 0; i < 2; ++i)
    if (method == vectorMethods[i]) letter = 'N', op = i;
  if (!letter) return false;
  std::string name;
  // Blanks around the variable name are dropped, but the method name is compared as it stands, so
  // a blank between it and the '(' prevents a match.
  for (char c : text.substr(0, dot))
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') name += c;
  int depth = 0;
  size_t close = std::string::npos;
  // Finds the ')' that closes the call, so that parentheses inside the arguments stay with them.
  // If there is none, the arguments are taken as empty.
  for (size_t i = open; i < text.size(); ++i) {
    if (text[i] == '(') depth++;
    if (text[i] == ')' && --depth == 0) {
      close = i;
      break;
    }
  }
  const std::string args = close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
  // Starting from a std::string makes each + append text. For "m.Scaling(2,2,2)" the result is
  // 'M', the character 131, ':', the code of m, and the coded arguments in parentheses.
  const std::string code = std::string(1, letter) + (char)(unsigned char)(128 + op) + ":" + CodeExpression(this, name) +
                           "(" + CodeArguments(this, args) + ")";
  // The comparison leaves room for the closing zero; a code that does not fit is refused and out
  // stays untouched.
  if ((int)code.size() >= outSize) return false;
  memcpy(out, code.c_str(), code.size() + 1);
  return true;
}

// ---- condition texts and source forms ----

bool CScriptFunction::TestConditionText(const char* code, int start, int length) {
  // Splits at a '&' or '|' outside parentheses and tests the two sides recursively. Both have the
  // same rank and the right side is taken whole, so a&b|c groups as a&(b|c).
  int s = start, e = start + length;
  StripEnclosing(code, &s, &e);
  const int logic = FindAtDepth0(code, s, e, "&|");
  if (logic >= 0) {
    const bool left = TestConditionText(code, s, logic - s);
    // The right side is evaluated only when the left has not settled the result, so calls in it
    // may not run.
    if (code[logic] == '|') return left || TestConditionText(code, logic + 1, e - logic - 1);
    return left && TestConditionText(code, logic + 1, e - logic - 1);
  }
  for (int i = s; i < e; ++i) {
    const char c = code[i];
    // The letters a to f are the comparison operators: != == <= >= on ints, then < and > on
    // floats. "3c5" tests 3 <= 5. The lower-case function letters w and z lie outside this range.
    if (c < 'a' || c > 'f') continue;
    if (c <= 'd') {
      const int a = EvaluateInt(code, s, i - s), b = EvaluateInt(code, i + 1, e - i - 1);
      return c == 'a' ? a != b : c == 'b' ? a == b : c == 'c' ? a <= b : a >= b;
    }
    const float a = EvaluateFloat(code, s, i - s), b = EvaluateFloat(code, i + 1, e - i - 1);
    return c == 'e' ? a < b : a > b;
  }
  // Without a comparison letter nothing is evaluated: text that is not empty counts as true and
  // empty text as false.
  return e > s;
}

bool CScriptFunction::TestConditionTextAll(const char* code) {
  return code && TestConditionText(code, 0, (int)strlen(code));
}

// Turns source text into code text and evaluates it once. The pool is released only after the
// value is held in v, since calls in the expression may have taken pool entries for their text
// arguments.
int CScriptFunction::EvaluateSourceInt(const char* source) {
  const std::string code = CodeExpression(this, source ? source : "");
  const int v = EvaluateInt(code.c_str(), 0, (int)code.size());
  PoolFreeAll();
  return v;
}

// Follows the same steps as EvaluateSourceInt, with a float result.
float CScriptFunction::EvaluateSourceFloat(const char* source) {
  const std::string code = CodeExpression(this, source ? source : "");
  const float v = EvaluateFloat(code.c_str(), 0, (int)code.size());
  PoolFreeAll();
  return v;
}

// Takes code text, not source, and evaluates each piece as a float. It stores no more than
// capacity values and at most 16, returns how many it stored, and leaves the rest of dest as it
// was.
int EvaluateFloatList(CScriptFunction* f, float* dest, int capacity, const char* text) {
  std::string pieces[16];
  int count = 0;
  SplitArguments(text ? text : "", pieces, 16, &count);
  int stored = 0;
  for (int k = 0; k < count && stored < capacity; ++k)
    dest[stored++] = f->EvaluateFloat(pieces[k].c_str(), 0, (int)pieces[k].size());
  return stored;
}
