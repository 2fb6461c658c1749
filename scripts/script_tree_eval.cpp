// Expression trees: built once from code texts at link time, resolved so that scalar leaves
// hold the addresses of their values, then evaluated and stored through every frame.
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripts/script_codegen.h"
#include "scripts/script_numbers.h"
#include "scripts/script_program.h"
#include "scripts/script_runtime.h"
#include "scripts/script_tree.h"
#include "scripts/script_tree_nodes.h"
#include "scripts/code_text_scan.h"

namespace {

using code_text::At;
using code_text::FindAtDepth0;
using code_text::MatchParen;
using code_text::StripEnclosing;


// Init has to run because new leaves the fields unset; with null child pointers, FreeTree can also
// release a node that was abandoned half built.
ScriptExprNode* NewNode(int type) {
  ScriptExprNode* const n = new ScriptExprNode;
  n->Init();
  n->type = type;
  return n;
}


// The test of code[i] comes before strchr because strchr also matches the terminator of the set,
// so a zero byte would count as a hit.
bool HasAny(const char* code, int s, int e, const char* set) {
  for (int i = s; i < e; ++i)
    if (code[i] && strchr(set, code[i])) return true;
  return false;
}

// The result indexes the four-entry type tables in BuildTree, so the order V, G, T, P must match
// theirs. Any other letter gives 4, which is past their end; BuildTree returns for 'C' before it
// reaches them.
int StorageClass(char letter) { return letter == 'V' ? 0 : letter == 'G' ? 1 : letter == 'T' ? 2 : letter == 'P' ? 3 : 4; }

// Returns the node type and fills the matching value field: "12" becomes an int constant, "1.5" a
// float constant. Empty text, or text with another character, gives 0. A sign is not accepted
// here, since BuildTree has already split on it.
int ReadNumberNode(ScriptExprNode* n, const char* code, int s, int e, const char* source) {
  std::string text(code + s, (size_t)(e - s));
  bool numeric = !text.empty();
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.')) numeric = false;
  if (!numeric) return 0;
  // A constant beyond its type's range is held to the nearest end of it, with one line.
  if (text.find('.') != std::string::npos) {
    n->floatValue = 0;
    ReadScriptFloatFrom(source, text.c_str(), &n->floatValue, FLT_MAX);
    return N_FLOAT_CONST;
  }
  n->number = 0;
  ReadScriptIntFrom(source, text.c_str(), &n->number, INT_MAX);
  return N_INT_CONST;
}

}  // namespace

// Does the range check for variable numbers, so callers have just null to test. Letters without a
// ScriptVariable table, such as 'T', 'C' or the 0 that LeafSlot starts from, give null as well.
ScriptVariable* ScriptVariableByCode(CScriptFunction* f, char letter, int number) {
  if (number < 0) return nullptr;
  if (letter == 'V') return number < f->localCount ? &f->locals[number] : nullptr;
  if (letter == 'P') return number < f->paramCount ? &f->params[number] : nullptr;
  if (letter == 'G') return f->globals && number < f->globalCount ? &f->globals[number] : nullptr;
  return nullptr;
}

// Splits the range at an operator outside parentheses and recurses on both sides; with no such
// operator, it decodes a single operand. An empty range becomes the int constant 0, which is how a
// leading minus works: "-5" is built as 0 - 5.
ScriptExprNode* CScriptFunction::BuildTree(const char* code, int start, int length) {
  int s = start, e = start + length;
  if (length <= 0) return NewNode(N_INT_CONST);
  StripEnclosing(code, &s, &e);
  if (s >= e) return NewNode(N_INT_CONST);
  if (HasAny(code, s, e, "+-*/%^|")) {
    // Sums are split before products, so products end up deeper in the tree and are computed
    // first: 2+3*4 becomes an add of 2 and the product of 3 and 4.
    const int pm = FindAtDepth0(code, s, e, "+-");
    if (pm >= 0 && code[pm] == '+') {
      ScriptExprNode* const n = NewNode(N_ADD);
      n->left = BuildTree(code, s, pm - s);
      n->right = BuildTree(code, pm + 1, e - pm - 1);
      return n;
    }
    if (pm >= 0) {
      // Subtraction chain: a - b - c + d is ((a - b) - c) + d.
      ScriptExprNode* const head = NewNode(N_SUB);
      // The head holds a, and the nodes along link hold the terms to subtract in their left. For a
      // - b - c + d that is a head with a, a N_SUB link with b, and a N_ADD link with c whose
      // right is d. EvaluateTree and EvaluateTreeInt depend on this layout.
      head->left = BuildTree(code, s, pm - s);
      ScriptExprNode* last = head;
      int p = pm + 1;
      for (;;) {
        const int j = FindAtDepth0(code, p, e, "+-");
        if (j < 0) {
          // The last term goes into the right of the last node, so for a plain a - b it sits in
          // the head itself and link stays null.
          last->right = BuildTree(code, p, e - p);
          break;
        }
        ScriptExprNode* const link = NewNode(code[j] == '+' ? N_ADD : N_SUB);
        link->left = BuildTree(code, p, j - p);
        last->link = link;
        last = link;
        p = j + 1;
        // A plus ends the chain: the rest of the text becomes one subtree, and the N_ADD type of
        // the last node tells the evaluators to add it.
        if (code[j] == '+') {
          last->right = BuildTree(code, p, e - p);
          break;
        }
      }
      return head;
    }
    const int md = FindAtDepth0(code, s, e, "*/%");
    if (md >= 0) {
      ScriptExprNode* const n = NewNode(code[md] == '*' ? N_MUL : code[md] == '/' ? N_DIV : N_MOD);
      n->left = BuildTree(code, s, md - s);
      n->right = BuildTree(code, md + 1, e - md - 1);
      return n;
    }
  }
  // Operand.
  const char first = code[s];
  // An operand is a letter and a byte holding its number plus 128, so 'V' followed by byte 130 is
  // local number 2. The extra test of first keeps out a zero byte, which strchr would match.
  if (strchr("VPGTC", first) && first && e - s >= 2) {
    const char letter = first;
    const int number = At(code, s + 1) - 128;
    // Type 0 marks an operand that names nothing usable. The early returns below leave it so, and
    // the type is set after the number has been checked.
    ScriptExprNode* const n = NewNode(0);
    n->number = number;
    int p = s + 2;
    bool indexed = false;
    if (p + 1 < e && code[p] == ':' && code[p + 1] == '(') {
      // The index runs to the ')' that matches, not to the first one: an index holding a call,
      // a parenthesised sum or another element ("t[t[0]]") would be cut short.
      const int close = MatchParen(code, p + 1, e);
      if (close < 0) return n;
      n->link = BuildTree(code, p + 2, close - p - 2);
      indexed = true;
      p = close + 1;
    }
    int member = -1;
    // A '~' introduces a member number, coded like the variable number, and a second ":(" after it
    // holds the index within an array member. That index is kept in memberIndex, apart from the
    // variable's own index in link.
    if (p + 1 < e && code[p] == '~') {
      member = At(code, p + 1) - 128;
      p += 2;
      if (p + 1 < e && code[p] == ':' && code[p + 1] == '(') {
        const int close = MatchParen(code, p + 1, e);
        if (close >= 0) n->memberIndex = BuildTree(code, p + 2, close - p - 2);
      }
    }
    const int cls = StorageClass(letter);
    if (letter == 'C') {
      // This is the range check for THIS fields: the evaluators and stores index the record by
      // n->number without repeating it. A number outside the range leaves type 0.
      if (number < 0 || number >= ThisFieldCount(this)) return n;
      const bool isInt = thisFields[number].kind == 1;
      n->type = isInt ? N_INT_THIS : N_FLOAT_THIS;
      return n;
    }
    if (letter == 'T') {
      // ResolveTree and LeafSlot index bindings by this number unchecked, so host types must be
      // given out only after this test.
      if (number < 0 || number >= HostVariableCount(this)) return n;
      // Host bindings have no array kind: an indexed int binding is still read as an int (taken
      // by the array kind alone, its int would be read as a float's bits).
      const bool isInt = bindings[number].kind == SCRIPT_BIND_INT;
      n->type = indexed ? (isInt ? N_INTARR_HOST : N_FLTARR_HOST) : (isInt ? N_INT_HOST : N_FLOAT_HOST);
      return n;
    }
    const ScriptVariable* const var = ScriptVariableByCode(this, letter, number);
    if (!var) return n;
    // These tables are indexed by StorageClass. Their third column belongs to 'T', which has
    // already returned above, so the zeros in bytes and members are not reached.
    static const int scalarInt[4] = {N_INT_LOCAL, N_INT_GLOBAL, N_INT_HOST, N_INT_PARAM};
    static const int scalarFloat[4] = {N_FLOAT_LOCAL, N_FLOAT_GLOBAL, N_FLOAT_HOST, N_FLOAT_PARAM};
    static const int intArray[4] = {N_INTARR_LOCAL, N_INTARR_GLOBAL, N_INTARR_HOST, N_INTARR_PARAM};
    static const int floatArray[4] = {N_FLTARR_LOCAL, N_FLTARR_GLOBAL, N_FLTARR_HOST, N_FLTARR_PARAM};
    static const int bytes[4] = {N_BYTE_LOCAL, N_BYTE_GLOBAL, 0, N_BYTE_PARAM};
    static const int members[4] = {N_MEMBER_LOCAL, N_MEMBER_GLOBAL, 0, N_MEMBER_PARAM};
    // The declared kind and the presence of an index must agree: a scalar with an index, or an
    // array or text without one, keeps type 0.
    switch (var->kind) {
      case SCRIPT_VAR_INT: n->type = indexed ? 0 : scalarInt[cls]; break;
      case SCRIPT_VAR_FLOAT: n->type = indexed ? 0 : scalarFloat[cls]; break;
      case SCRIPT_VAR_INT_ARRAY: n->type = indexed ? intArray[cls] : 0; break;
      case SCRIPT_VAR_FLOAT_ARRAY: n->type = indexed ? floatArray[cls] : 0; break;
      case SCRIPT_VAR_STRING: n->type = indexed ? bytes[cls] : 0; break;
      case SCRIPT_VAR_STRUCT: {
        if (member < 0 || !structTypes || var->structIndex < 0 || var->structIndex >= *structTypeCount) break;
        const ScriptStructType& t = structTypes[var->structIndex];
        if (member >= t.memberCount) break;
        const int mk = t.memberKinds[member];
        // The four member types of a storage class are consecutive: int, float, int array, then
        // the rest. LeafSlot undoes this sum, so a float array member of a local is N_MEMBER_LOCAL
        // + 3 here and kind 7 there.
        const int offset = mk == SCRIPT_VAR_INT ? 0 : mk == SCRIPT_VAR_FLOAT ? 1 : mk == SCRIPT_VAR_INT_ARRAY ? 2 : 3;
        n->type = members[cls] + offset;
        n->member = member;
        break;
      }
      default: break;
    }
    return n;
  }
  // Function numbers take two bytes in base 127, each plus 128: bytes 129 and 131 give 1 * 127 + 3
  // = 130.
  if (first == 'F' && e - s >= 4 && code[s + 3] == '(') {
    ScriptExprNode* const n = NewNode(N_CALL);
    n->number = (At(code, s + 1) - 128) * 127 + (At(code, s + 2) - 128);
    const int close = MatchParen(code, s + 3, e);
    const std::string args(code + s + 4, close > s + 4 ? (size_t)(close - s - 4) : 0);
    // The text must come from malloc because FreeTree hands it to free. When the closing
    // parenthesis is not found, args is empty and the text is just a terminator.
    n->text = (char*)malloc(args.size() + 1);
    memcpy(n->text, args.c_str(), args.size() + 1);
    CScriptFunction* callee = nullptr;
    if (n->number >= 0 && n->number < SCRIPT_MAX_FUNCTIONS) {
      // The callee is found here by its position in the list, but at run time by functionTable.
      // Both must give the same function for a number, or the arguments are built for one function
      // and passed to another.
      callee = listHead;
      for (int k = 0; k < n->number && callee; ++k) callee = callee->next;
    }
    n->link = BuildArgumentList(this, callee, args);
    return n;
  }
  if (first && strchr("UWYZwz", first) && e - s >= 3 && code[s + 1] == '(') {
    ScriptExprNode* const n = NewNode(N_UNARY);
    n->text = (char*)malloc(2);
    n->text[0] = first;
    n->text[1] = 0;
    // The range starts at the parenthesis, not after it, and the nested BuildTree strips the
    // enclosing pair.
    n->link = BuildTree(code, s + 1, e - s - 1);
    return n;
  }
  ScriptExprNode* const n = NewNode(0);
  if (!HasAny(code, s, e, "+-*/%^|")) n->type = ReadNumberNode(n, code, s, e, sourceName);
  return n;
}

// Looks for & and | together, so neither binds tighter than the other; parentheses decide the
// grouping. A part without a connective is cut at its comparison letter, and both sides go to
// BuildTree.
ScriptExprNode* CScriptFunction::BuildConditionTree(const char* code, int start, int length) {
  int s = start, e = start + length;
  StripEnclosing(code, &s, &e);
  if (HasAny(code, s, e, "&|")) {
    const int at = FindAtDepth0(code, s, e, "&|");
    // The connectives lie inside parentheses that could not be stripped. The null result is
    // accepted by TestTree, which takes it as false.
    if (at < 0) return nullptr;
    ScriptExprNode* const n = NewNode(code[at] == '|' ? N_OR : N_AND);
    n->left = BuildConditionTree(code, s, at - s);
    n->right = BuildConditionTree(code, at + 1, e - at - 1);
    return n;
  }
  // The letters a to f index this table, so its order is part of the code format: 'a' is not
  // equal, 'b' equal, 'e' less than. The unary letters w and z lie outside that range and are not
  // mistaken for comparisons.
  static const int types[6] = {N_NE, N_EQ, N_LE, N_GE, N_LT, N_GT};
  for (int i = s; i < e; ++i) {
    const char c = code[i];
    if (c >= 'a' && c <= 'f') {
      ScriptExprNode* const n = NewNode(types[c - 'a']);
      n->left = BuildTree(code, s, i - s);
      n->right = BuildTree(code, i + 1, e - i - 1);
      return n;
    }
  }
  // Without a comparison letter the node matches no case in TestTree, so the condition is false.
  return NewNode(-1);
}

// Stores the addresses of scalar values in their leaves, so evaluation needs no lookup. They point
// into the locals, params and globals arrays and at host variables; if one of these is moved, the
// tree must be resolved again before use.
void CScriptFunction::ResolveTree(ScriptExprNode* n) {
  if (!n) return;
  ScriptVariable* var = nullptr;
  switch (n->type) {
    case N_INT_LOCAL: var = ScriptVariableByCode(this, 'V', n->number); break;
    case N_INT_GLOBAL: var = ScriptVariableByCode(this, 'G', n->number); break;
    case N_INT_PARAM: var = ScriptVariableByCode(this, 'P', n->number); break;
    case N_FLOAT_LOCAL: var = ScriptVariableByCode(this, 'V', n->number); break;
    case N_FLOAT_GLOBAL: var = ScriptVariableByCode(this, 'G', n->number); break;
    case N_FLOAT_PARAM: var = ScriptVariableByCode(this, 'P', n->number); break;
    case N_INT_HOST:
      if (bindings) n->intAddress = bindings[n->number].intAddress;
      break;
    case N_FLOAT_HOST:
      if (bindings) n->floatAddress = bindings[n->number].floatAddress;
      break;
    // A constant points at its own field, so it is read like a variable. A node must therefore not
    // be copied by value after this, and the store methods have to test for constant types before
    // writing through the address.
    case N_INT_CONST: n->intAddress = &n->number; break;
    case N_FLOAT_CONST: n->floatAddress = &n->floatValue; break;
    default: break;
  }
  if (var) {
    if (n->type == N_INT_LOCAL || n->type == N_INT_GLOBAL || n->type == N_INT_PARAM)
      n->intAddress = &var->intValue;
    else
      n->floatAddress = &var->floatValue;
  }
  if (n->type == N_CALL) return;  // argument trees were resolved when the list was built
  ResolveTree(n->left);
  ResolveTree(n->right);
  ResolveTree(n->link);
  ResolveTree(n->memberIndex);
}

namespace {

// Where the value of an element, byte, member or THIS-field leaf lives; null (after a fault
// for bad indexes) when it names nothing.
struct Slot {
  int* i = nullptr;
  float* f = nullptr;
  unsigned char* b = nullptr;
};

// Finds the storage behind a leaf that has no fixed address, evaluating its index trees on the
// way. At most one pointer of the result is set, and it also tells the caller which type to read
// or write. An index may contain a call, so callers ask once per access.
Slot LeafSlot(CScriptFunction* f, ScriptExprNode* n) {
  Slot slot;
  const int type = n->type;
  if (type == N_INT_THIS || type == N_FLOAT_THIS) {
    if (!f->thisInt) return slot;
    if (type == N_INT_THIS)
      slot.i = f->thisInt + n->number;
    else
      slot.f = f->thisFloat + n->number;
    return slot;
  }
  if (type == N_INTARR_HOST || type == N_FLTARR_HOST) {
    // Host variables are single values: only element 0 exists, and another index would read
    // whatever the host keeps beside the variable.
    const int index = f->EvaluateTreeInt(n->link);
    if (index != 0) {
      ScriptFault(f, "index outside a host variable", index);
      return slot;
    }
    if (type == N_INTARR_HOST)
      slot.i = f->bindings[n->number].intAddress;
    else
      slot.f = f->bindings[n->number].floatAddress;
    return slot;
  }
  char letter = 0;
  int kind = 0;  // 1 int element, 2 float element, 3 byte, 4..7 member
  switch (type) {
    case N_INTARR_LOCAL: letter = 'V'; kind = 1; break;
    case N_INTARR_GLOBAL: letter = 'G'; kind = 1; break;
    case N_INTARR_PARAM: letter = 'P'; kind = 1; break;
    case N_FLTARR_LOCAL: letter = 'V'; kind = 2; break;
    case N_FLTARR_GLOBAL: letter = 'G'; kind = 2; break;
    case N_FLTARR_PARAM: letter = 'P'; kind = 2; break;
    case N_BYTE_LOCAL: letter = 'V'; kind = 3; break;
    case N_BYTE_GLOBAL: letter = 'G'; kind = 3; break;
    case N_BYTE_PARAM: letter = 'P'; kind = 3; break;
    // Member types come in runs of four per storage class, giving kind 4 int, 5 float, 6 int array
    // and 7 float array. A type that matches nothing leaves letter 0, and the lookup below then
    // returns null.
    default:
      if (type >= N_MEMBER_GLOBAL && type < N_MEMBER_GLOBAL + 4) letter = 'G', kind = 4 + type - N_MEMBER_GLOBAL;
      if (type >= N_MEMBER_LOCAL && type < N_MEMBER_LOCAL + 4) letter = 'V', kind = 4 + type - N_MEMBER_LOCAL;
      if (type >= N_MEMBER_PARAM && type < N_MEMBER_PARAM + 4) letter = 'P', kind = 4 + type - N_MEMBER_PARAM;
      break;
  }
  ScriptVariable* const var = ScriptVariableByCode(f, letter, n->number);
  if (!var) return slot;
  // A struct used without an index has a null link, which evaluates to 0, so it is treated as
  // element 0.
  const int index = f->EvaluateTreeInt(n->link);
  if (kind == 3) {
    if (!var->stringValue || index < 0 || index >= var->stringBytes) {
      ScriptFault(f, "index outside a text", index);
      return slot;
    }
    slot.b = (unsigned char*)var->stringValue + index;
    return slot;
  }
  int position = index;
  if (kind >= 4) {
    if (!f->structTypes || var->structIndex < 0 || var->structIndex >= *f->structTypeCount) return slot;
    const ScriptStructType& t = f->structTypes[var->structIndex];
    if (n->member < 0 || n->member >= t.memberCount) return slot;
    // Positions count 4-byte units, not bytes. With a struct size of 16, index 2 and member offset
    // 3, the position is 2 * 4 + 3 = 11; a member index of 1 makes it 12.
    position = index * (t.size / 4) + t.memberOffsets[n->member];
    if (kind >= 6) position += f->EvaluateTreeInt(n->memberIndex);
    // A negative index could be lifted back into range by the member part: index -1 with size 16,
    // offset 0 and member index 5 gives -4 + 5 = 1. Forcing -1 makes the check below report it.
    if (index < 0) position = -1;
  }
  // The limit is the variable's whole buffer: with dataBytes 48 there are 12 units, so position 11
  // passes and 12 faults.
  if ((!var->intData && !var->floatData) || position < 0 || position >= var->dataBytes / 4) {
    ScriptFault(f, "index outside an array", position);
    return slot;
  }
  if (kind == 1 || kind == 4 || kind == 6)
    slot.i = var->intData + position;
  else
    slot.f = var->floatData + position;
  return slot;
}

// The ranges depend on the numbering of the node types, so a new type placed inside one of them
// would count as a leaf. Scalars are included; one left without an address finds no slot and reads
// as 0.
bool IsLeafType(int type) {
  return (type >= N_INT_LOCAL && type <= N_INT_THIS) || (type >= N_FLOAT_LOCAL && type <= N_FLOAT_THIS) ||
         (type >= N_INTARR_LOCAL && type <= N_BYTE_PARAM) || (type >= N_FLTARR_LOCAL && type <= N_FLTARR_PARAM) ||
         (type >= N_MEMBER_GLOBAL && type <= N_MEMBER_PARAM + 3);
}

// A table entry may be null, so callers test the result before filling parameters.
CScriptFunction* Callee(CScriptFunction* f, int number) {
  if (number < 0 || number >= SCRIPT_MAX_FUNCTIONS) return nullptr;
  return f->functionTable[number];
}

// U is the absolute value, W sine, Y square root, Z cosine, w arcsine and z arccosine, with angles
// in radians. Outside their domain the library functions give NaN, which Truncate turns into 0 for
// integer use.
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

// Int of a float, truncated toward zero, kept inside the int range.
int Truncate(float v) {
  // NaN is the one value unequal to itself. It and the out-of-range values are caught first
  // because converting them to int is undefined. As a float, 2147483647 rounds up to 2147483648,
  // so the >= test also catches that first value too large for an int.
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return (-2147483647 - 1);
  return (int)v;
}

// Leaves that hold their address or are THIS fields are read without a call; the per-frame
// scripts are mostly made of them.
inline float FastFloat(CScriptFunction* f, ScriptExprNode* n) {
  if (!n) return 0.0f;
  if (n->floatAddress) return *n->floatAddress;
  if (n->intAddress) return (float)*n->intAddress;
  if (n->type == N_FLOAT_THIS && f->thisFloat) return f->thisFloat[n->number];
  return f->EvaluateTree(n);
}

}  // namespace

// Truncate and FastFloat are local to this source file; these two wrappers make them callable from
// others.
int ScriptTruncate(float v) { return Truncate(v); }
float ScriptFastFloat(CScriptFunction* f, ScriptExprNode* n) { return FastFloat(f, n); }

// Resolved scalars and constants return through their address before the type is looked at. The
// result is a float, so large ints are rounded: 16777217 comes back as 16777216. EvaluateTreeInt
// keeps them exact.
float CScriptFunction::EvaluateTree(ScriptExprNode* n) {
  if (!n) return 0.0f;
  if (n->intAddress) return (float)*n->intAddress;
  if (n->floatAddress) return *n->floatAddress;
  switch (n->type) {
    case N_FLOAT_THIS: return thisFloat ? thisFloat[n->number] : 0.0f;
    case N_INT_THIS: return thisInt ? (float)thisInt[n->number] : 0.0f;
    case N_ADD: return FastFloat(this, n->left) + FastFloat(this, n->right);
    case N_SUB: {
      float v = EvaluateTree(n->left);
      ScriptExprNode* last = n;
      // Walks the chain laid out by BuildTree. For 10 - 3 - 2 + 4 it starts with 10, subtracts 3
      // and 2 to reach 5, and since the last node is N_ADD adds 4 to give 9. Terms are evaluated
      // in written order, which matters when they contain calls.
      for (ScriptExprNode* c = n->link; c; c = c->link) {
        v -= EvaluateTree(c->left);
        last = c;
      }
      return last->type == N_ADD ? v + EvaluateTree(last->right) : v - EvaluateTree(last->right);
    }
    case N_MUL: return FastFloat(this, n->left) * FastFloat(this, n->right);
    case N_DIV: return FastFloat(this, n->left) / FastFloat(this, n->right);
    case N_MOD: {
      // The remainder is taken on truncated ints, so 7.9 % 3.2 is 7 % 3 = 1. A zero divisor, and
      // the lowest int with -1, give 0 because the processor would fault on them.
      const int a = Truncate(EvaluateTree(n->left));
      const int b = Truncate(EvaluateTree(n->right));
      return b == 0 || (a == (-2147483647 - 1) && b == -1) ? 0.0f : (float)(a % b);
    }
    case N_CALL: {
      CScriptFunction* const callee = Callee(this, n->number);
      if (!callee) return 0.0f;
      // The parameters must be in place before the callee runs. It then executes on the same THIS
      // record as its caller.
      FillParamsFromList(callee, n->link);
      return callee->ExecuteFloat(thisRecord, nullptr);
    }
    case N_UNARY: return (float)Unary(n->text[0], EvaluateTree(n->link));
    case N_SHIFT: return (float)EvaluateTreeInt(n);
    default: break;
  }
  if (!IsLeafType(n->type)) return 0.0f;
  // After a bad index the slot is empty, and the read falls through to 0.
  const Slot s = LeafSlot(this, n);
  if (s.i) return (float)*s.i;
  if (s.f) return *s.f;
  if (s.b) return (float)*s.b;
  return 0.0f;
}

// Repeats the evaluation in integer arithmetic, cutting fractions at each leaf instead of at the
// end: 1.5 + 1.5 is 1 + 1 = 2 here, but 3 in EvaluateTree. The caller's choice of method therefore
// changes results.
int CScriptFunction::EvaluateTreeInt(ScriptExprNode* n) {
  if (!n) return 0;
  if (n->intAddress) return *n->intAddress;
  if (n->floatAddress) return Truncate(*n->floatAddress);
  switch (n->type) {
    case N_FLOAT_THIS: return thisFloat ? Truncate(thisFloat[n->number]) : 0;
    case N_INT_THIS: return thisInt ? thisInt[n->number] : 0;
    // Signed overflow is undefined, so the sum is done unsigned and wraps: 2147483647 + 1 gives
    // -2147483648. Subtraction and multiplication below do the same.
    case N_ADD: return (int)((unsigned)EvaluateTreeInt(n->left) + (unsigned)EvaluateTreeInt(n->right));
    case N_SUB: {
      unsigned v = (unsigned)EvaluateTreeInt(n->left);
      ScriptExprNode* last = n;
      for (ScriptExprNode* c = n->link; c; c = c->link) {
        v -= (unsigned)EvaluateTreeInt(c->left);
        last = c;
      }
      const unsigned r = (unsigned)EvaluateTreeInt(last->right);
      return (int)(last->type == N_ADD ? v + r : v - r);
    }
    case N_MUL: return (int)((unsigned)EvaluateTreeInt(n->left) * (unsigned)EvaluateTreeInt(n->right));
    case N_DIV: {
      const int a = EvaluateTreeInt(n->left);
      const int b = EvaluateTreeInt(n->right);
      // A zero divisor yields this fixed value, since an integer division by zero would stop the
      // program.
      if (b == 0) return 999999;
      // The one quotient outside the int range wraps as the sum does; divided, it stops the
      // program (a processor fault).
      return a == (-2147483647 - 1) && b == -1 ? a : a / b;
    }
    case N_MOD: {
      const int a = EvaluateTreeInt(n->left);
      const int b = EvaluateTreeInt(n->right);
      return b == 0 || (a == (-2147483647 - 1) && b == -1) ? 0 : a % b;
    }
    case N_CALL: {
      CScriptFunction* const callee = Callee(this, n->number);
      if (!callee) return 0;
      FillParamsFromList(callee, n->link);
      return callee->ExecuteInt(thisRecord, nullptr);
    }
    case N_UNARY:
      // The absolute value stays in ints, so large values are not rounded through float. Negating
      // as unsigned leaves the lowest int unchanged instead of overflowing.
      if (n->text[0] == 'U') {
        const int v = EvaluateTreeInt(n->link);
        return v < 0 ? (int)(0u - (unsigned)v) : v;
      }
      return Truncate((float)Unary(n->text[0], EvaluateTree(n->link)));
    // The count is read straight from the right node's number field, not evaluated, so that node
    // must be an int constant. The mask keeps it within 0 to 31: a count of 33 shifts by 1.
    case N_SHIFT: return (int)((unsigned)EvaluateTreeInt(n->left) << (n->right ? n->right->number & 31 : 0));
    default: break;
  }
  if (!IsLeafType(n->type)) return 0;
  const Slot s = LeafSlot(this, n);
  if (s.i) return *s.i;
  if (s.f) return Truncate(*s.f);
  if (s.b) return *s.b;
  return 0;
}

bool CScriptFunction::TestTree(ScriptExprNode* n) {
  if (!n) return false;
  switch (n->type) {
    // The right side runs only if the left has not settled the answer, so a call placed there may
    // be skipped.
    case N_AND: return TestTree(n->left) && TestTree(n->right);
    case N_OR: return TestTree(n->left) || TestTree(n->right);
    // Equality compares truncated ints, so 1.2 and 1.9 are equal; the ordering tests below compare
    // the floats themselves. Test in script_tree_fast.h must keep the same split.
    case N_EQ: return Truncate(FastFloat(this, n->left)) == Truncate(FastFloat(this, n->right));
    case N_NE: return Truncate(FastFloat(this, n->left)) != Truncate(FastFloat(this, n->right));
    case N_GE: return FastFloat(this, n->left) >= FastFloat(this, n->right);
    case N_LE: return FastFloat(this, n->left) <= FastFloat(this, n->right);
    case N_GT: return FastFloat(this, n->left) > FastFloat(this, n->right);
    case N_LT: return FastFloat(this, n->left) < FastFloat(this, n->right);
    default: return false;
  }
}

void CScriptFunction::AssignTree(float value, ScriptExprNode* n) {
  if (!n) return;
  if (n->type == N_FLOAT_THIS && thisFloat) {
    thisFloat[n->number] = value;
    return;
  }
  // Constants hold their own address too; without the type test a store would overwrite the number
  // inside the tree and change later reads of it.
  if (n->intAddress && n->type != N_INT_CONST) {
    *n->intAddress = Truncate(value);
    return;
  }
  if (n->floatAddress && n->type != N_FLOAT_CONST) {
    *n->floatAddress = value;
    return;
  }
  if (!IsLeafType(n->type)) return;
  // When the index is bad no pointer is set, so none of the three stores happens.
  const Slot s = LeafSlot(this, n);
  if (s.i) *s.i = Truncate(value);
  if (s.f) *s.f = value;
  // A byte keeps the low 8 bits: 300 is stored as 44.
  if (s.b) *s.b = (unsigned char)Truncate(value);
}

void CScriptFunction::AddToTree(float value, ScriptExprNode* n) {
  if (!n) return;
  if (n->type == N_FLOAT_THIS && thisFloat) {
    thisFloat[n->number] += value;
    return;
  }
  // The sum is made in float and then truncated, so small steps are lost on an int: 5 plus 0.5
  // stays 5, while 5 plus -0.5 becomes 4.
  if (n->intAddress && n->type != N_INT_CONST) {
    *n->intAddress = Truncate((float)*n->intAddress + value);
    return;
  }
  if (n->floatAddress && n->type != N_FLOAT_CONST) {
    *n->floatAddress += value;
    return;
  }
  if (!IsLeafType(n->type)) return;
  // The slot is found once for both the read and the write, so a call inside the index runs a
  // single time.
  const Slot s = LeafSlot(this, n);
  if (s.i) *s.i = Truncate((float)*s.i + value);
  if (s.f) *s.f += value;
  // Here the value is truncated before the addition, unlike for ints, and the sum wraps at 256:
  // 250 plus 10 gives 4.
  if (s.b) *s.b = (unsigned char)(*s.b + Truncate(value));
}

void CScriptFunction::StepTree(float value, ScriptExprNode* n) { AddToTree(value, n); }

// The value does not pass through float on its way to an int target, so 16777217 is stored
// exactly, where AssignTree would already have received 16777216.
void CScriptFunction::AssignIntToTree(int value, ScriptExprNode* n) {
  if (!n) return;
  if (n->intAddress && n->type != N_INT_CONST) {
    *n->intAddress = value;
    return;
  }
  if (n->floatAddress && n->type != N_FLOAT_CONST) {
    *n->floatAddress = (float)value;
    return;
  }
  if (!IsLeafType(n->type)) return;
  const Slot s = LeafSlot(this, n);
  if (s.i) *s.i = value;
  if (s.f) *s.f = (float)value;
  if (s.b) *s.b = (unsigned char)value;
}

namespace {

// Compares counts, not order. IsVectorExpression uses it to reject an operator inside brackets:
// cutting "t[i+1]" at the plus leaves "t[i", which is not balanced.
bool BalancedRange(const std::string& t) {
  int p = 0, b = 0;
  for (char c : t) {
    if (c == '(') p++;
    if (c == ')') p--;
    if (c == '[') b++;
    if (c == ']') b--;
  }
  return p == 0 && b == 0;
}

}  // namespace

// Works on source text with variable names, not on the coded form BuildTree reads. An expression
// counts as a vector when an operand outside brackets names a struct variable without selecting a
// member.
bool CScriptFunction::IsVectorExpression(const char* source) {
  std::string text = source ? source : "";
  if (text.empty()) return false;
  while (text.size() >= 2 && text[0] == '(') {
    int depth = 0;
    size_t close = std::string::npos;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '(') depth++;
      if (text[i] == ')' && --depth == 0) {
        close = i;
        break;
      }
    }
    // The outer pair is dropped only if the first parenthesis closes at the last character. In
    // "(a)+(b)" it closes at position 2 of 7, so the text stays whole.
    if (close != text.size() - 1) break;
    text = text.substr(1, text.size() - 2);
  }
  for (const char* ops : {"+-", "%/*^|"}) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (!strchr(ops, text[i])) continue;
      const std::string left = text.substr(0, i), right = text.substr(i + 1);
      if (!BalancedRange(left) || !BalancedRange(right)) continue;
      // The first operator outside brackets decides, and one vector side is enough. In "-v" the
      // left side is empty and gives false, so the answer comes from v.
      return IsVectorExpression(left.c_str()) || IsVectorExpression(right.c_str());
    }
  }
  // A member (".x", also after an index) or a call selects a scalar.
  if (text.find('.') != std::string::npos || text.find('(') != std::string::npos) return false;
  std::string name = text;
  const size_t open = name.find('[');
  // The index is cut off before the lookup, so "v[3]" is judged by the declaration of v.
  if (open != std::string::npos) name = name.substr(0, open);
  const ScriptVariable* var = nullptr;
  int i;
  // Locals are searched before parameters and parameters before globals, so an inner name hides an
  // outer one.
  if ((i = FindLocal(this, name.c_str())) >= 0)
    var = &locals[i];
  else if ((i = FindParam(this, name.c_str())) >= 0)
    var = &params[i];
  else if ((i = FindGlobal(this, name.c_str())) >= 0)
    var = &globals[i];
  return var && var->kind == SCRIPT_VAR_STRUCT;
}

// A local hides a global of the same name: if the local is not a text the answer is false, even
// when the global is one.
bool CScriptFunction::IsTextVariable(const char* source) {
  int i;
  if ((i = FindLocal(this, source)) >= 0) return locals[i].kind == SCRIPT_VAR_STRING;
  if ((i = FindGlobal(this, source)) >= 0) return globals[i].kind == SCRIPT_VAR_STRING;
  return false;
}
