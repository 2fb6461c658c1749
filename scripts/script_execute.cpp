// Linking a program against the host, and running its functions statement by statement.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "scripts/script_codegen.h"
#include "scripts/script_compiler.h"
#include "scripts/script_messages.h"
#include "scripts/script_program.h"
#include "scripts/script_runtime.h"
#include "scripts/script_tree.h"
#include "scripts/script_tree_fast.h"
#include "scripts/script_tree_nodes.h"
#include "scripts/text_functions.h"

float ScriptFastFloat(CScriptFunction* f, ScriptExprNode* n);

// Raised by ScriptFault and tested before each statement, so a fault in a nested call also stops
// all its callers. The next outermost call clears it.
bool g_ScriptAbort = false;
long g_ScriptStatementBudget = SCRIPT_STATEMENT_BUDGET;
// One counter for an outermost call and everything it calls. It falls below zero only when the
// budget is used up, and RunLoop recognises an overrun by that.
long g_ScriptStatementsLeft = SCRIPT_STATEMENT_BUDGET;
// Zero means that no script function is running. Native functions do not raise it.
int g_ScriptCallDepth = 0;
int g_ScriptFaultCount = 0;

// Stops the running call in any case, but prints and counts only the first fault of a function, so
// a script that fails every frame does not flood the output. A null function just raises the flag.
void ScriptFault(CScriptFunction* f, const char* what, int value) {
  g_ScriptAbort = true;
  if (!f || f->faultReported) return;
  f->faultReported = true;
  g_ScriptFaultCount++;
  PrintScriptLine(f->sourceName, "script %s: %s (%d); the call is stopped", f->name ? f->name : "?", what, value);
}

// Counts up to the entry of kind -1, and never past 128 entries. A null table counts as 0.
int ThisFieldCount(const CScriptFunction* f) {
  int n = 0;
  while (f->thisFields && n < 128 && f->thisFields[n].kind != -1) ++n;
  return n;
}

// Stops at the first end entry, so the natives that follow it in the same table are not included.
int HostVariableCount(const CScriptFunction* f) {
  int n = 0;
  while (f->bindings && n < 128 && f->bindings[n].kind != SCRIPT_BIND_END) ++n;
  return n;
}

// ---- linking ----

bool CScriptProgram::Link(ScriptBinding* bindingTable, ScriptThisField* thisFieldTable) {
  // Linked a second time, the natives would be added to the list again behind the first copies,
  // and every function would be coded a second time over its own code.
  if (linked) {
    fprintf(stderr, "script: a program is linked only once\n");
    return entryLoop != nullptr && !compileFailed;
  }
  // Set before the work is done, so a link that fails is not tried again either.
  linked = true;
  // Natives: every entry between the first and the second end entry.
  int i = 0;
  while (bindingTable && bindingTable[i].kind != SCRIPT_BIND_END) ++i;
  if (bindingTable) {
    // The increment steps over the first end entry and the loop stops at the second, so a table
    // that is not null must contain both.
    for (++i; bindingTable[i].kind != SCRIPT_BIND_END; ++i) {
      const ScriptBinding& b = bindingTable[i];
      char prototype[SCRIPT_DECLARATION_SIZE];
      // Works on a copy, because the name is cut out of it by writing a zero over the '('.
      snprintf(prototype, sizeof prototype, "%s", b.text ? b.text : "");
      char parameters[SCRIPT_DECLARATION_SIZE] = "";
      if (const char* inside = TextInNestedParens(prototype)) snprintf(parameters, sizeof parameters, "%s", inside);
      char* const paren = strrchr(prototype, '(');
      if (!paren) continue;
      // Walks back from the '(' to a blank, '*' or '=', so "int Distance(float x)" gives the name
      // "Distance".
      int start = (int)(paren - prototype);
      while (start > 0 && prototype[start - 1] != ' ' && prototype[start - 1] != '*' && prototype[start - 1] != '=')
        --start;
      *strchr(prototype, '(') = 0;
      CScriptFunction* const native = AddScriptFunction(this, prototype + start, 1);
      if (!native) break;
      // A native whose parameter text cannot be read is kept, but without parameters.
      if (!parameters[0] || !ReadParameterList(native, parameters)) native->paramCount = 0;
      if (b.intCallback) {
        // Execute chooses by this kind: 1 calls the int callback, 2 the float callback, and 0 runs
        // script statements. The int callback wins when an entry has both.
        native->nativeKind = 1;
        native->nativeIntCallback = b.intCallback;
      } else {
        native->nativeKind = 2;
        native->nativeFloatCallback = b.floatCallback;
      }
    }
  }
  // The host's tables are kept by pointer, so they must outlive the program.
  bindings = bindingTable;
  thisFields = thisFieldTable;
  CScriptFunction* const entries[3] = {entryLoop, entryOpen, entryClose};
  // Gives a function its view of the program. globalCount is copied as a number, so a global added
  // after this point would not be seen; the struct type count is shared by pointer.
  auto share = [&](CScriptFunction* f) {
    f->bindings = bindings;
    f->thisFields = thisFields;
    f->globals = globals;
    f->globalCount = globalCount;
    f->listHead = functions;
    f->structTypes = structTypes;
    f->structTypeCount = &structTypeCount;
    f->sourceName = sourceName;
  };
  // Done for all functions before any code is generated, because generation looks names up in this
  // context.
  for (CScriptFunction* f = functions; f; f = f->next) share(f);
  for (CScriptFunction* f : entries)
    if (f) share(f);
  // The caller tells why (compileFailed or no LOOP) in its own line about the file.
  if (!entryLoop || compileFailed) return false;
  for (CScriptFunction* f : entries)
    if (f) GenerateFunctionCode(f);
  int n = 0;
  // A function's place in the list is its number in the table, and call actions find their target
  // by that number.
  for (CScriptFunction* f = functions; f; f = f->next, ++n) {
    functionTable[n] = f;
    GenerateFunctionCode(f);
  }
  // The table is copied only after the loop above has filled it; copied earlier, a function would
  // miss those that come after it.
  for (CScriptFunction* f : entries)
    if (f) memcpy(f->functionTable, functionTable, sizeof functionTable);
  for (CScriptFunction* f = functions; f; f = f->next) memcpy(f->functionTable, functionTable, sizeof functionTable);
  // Globals take their initial value once, here, and keep what scripts store in them from one run
  // to the next, unlike int and float locals.
  for (int g = 0; g < globalCount; ++g) {
    if (globals[g].kind == SCRIPT_VAR_INT) globals[g].intValue = globals[g].intInit;
    if (globals[g].kind == SCRIPT_VAR_FLOAT) globals[g].floatValue = globals[g].floatInit;
  }
  return true;
}

// Returns -1 when LOOP is not run at all, otherwise the value LOOP returned.
int CScriptProgram::RunLoop(void* thisRecord) {
  if (!linked || !entryLoop || compileFailed) {
    // Remembers the program reported last, so the message is not repeated each frame for the same
    // one.
    static const CScriptProgram* reported = nullptr;
    if (reported != this) PrintScriptLine(sourceName, "script: a program without a linked LOOP is not run");
    reported = this;
    return -1;
  }
  // A LOOP that never ends would cost a whole budget every frame: after the first overrun
  // (reported once by the fault) it is not run again.
  if (loopFaulted) return -1;
  const int result = entryLoop->ExecuteInt(thisRecord, nullptr);
  // Only a used-up budget bars LOOP for good; after another fault it is run again at the next
  // call.
  if (g_ScriptStatementsLeft < 0) loopFaulted = true;
  return result;
}

// ---- built-ins ----

namespace {

// Splits "(a,b,c)" from `open` to its closing parenthesis into argument codes.
int ActionArguments(const char* text, std::string pieces[], int maxPieces, bool firstClose) {
  const char* const open = strchr(text, '(');
  if (!open) return 0;
  const char* close = nullptr;
  // With firstClose the text ends at the first ')'; otherwise depth is counted, so that
  // parentheses inside an argument do not end the list.
  if (firstClose) {
    close = strchr(open, ')');
  } else {
    int depth = 0;
    for (const char* p = open; *p; ++p) {
      if (*p == '(') depth++;
      if (*p == ')' && --depth == 0) {
        close = p;
        break;
      }
    }
  }
  // A list that is never closed runs to the end of the text.
  if (!close) close = open + strlen(open);
  int count = 0;
  SplitArguments(std::string(open + 1, (size_t)(close - open - 1)), pieces, maxPieces, &count);
  return count;
}

// A code is a letter and an index byte stored as 128 + index, so 'G' with byte 130 is index 2.
// Anything but a string variable gives null, and the memory built-ins then do nothing.
ScriptVariable* BufferVariable(CScriptFunction* f, const std::string& code) {
  if (code.size() < 2 || (code[0] != 'G' && code[0] != 'V')) return nullptr;
  ScriptVariable* const v = ScriptVariableByCode(f, code[0], (unsigned char)code[1] - 128);
  return v && v->kind == SCRIPT_VAR_STRING ? v : nullptr;
}

// The digit behind the first letter chooses the work: 0 fills, 1 copies, 2 frees.
void MemoryBuiltin(CScriptFunction* f, const char* text) {
  std::string args[16];
  const int count = ActionArguments(text, args, 16, true);
  const int n = text[1] - '0';
  ScriptVariable* const a = count > 0 ? BufferVariable(f, args[0]) : nullptr;
  if (n == 0 && a && a->stringValue && count >= 3) {
    const int fill = f->EvaluateInt(args[1].c_str(), 0, (int)args[1].size());
    const int bytes = f->EvaluateInt(args[2].c_str(), 0, (int)args[2].size());
    // A negative count would turn into a huge size_t, so both ends of the range are checked before
    // memset.
    if (bytes < 0 || bytes > a->stringBytes) return ScriptFault(f, "memset count outside its buffer", bytes);
    memset(a->stringValue, fill, (size_t)bytes);
  } else if (n == 1 && a && a->stringValue && count >= 3) {
    ScriptVariable* const b = BufferVariable(f, args[1]);
    if (!b || !b->stringValue) return;
    const int bytes = f->EvaluateInt(args[2].c_str(), 0, (int)args[2].size());
    if (bytes < 0 || bytes > a->stringBytes || bytes > b->stringBytes)
      return ScriptFault(f, "memcpy count outside its buffers", bytes);
    // A copy within one buffer ("memcpy(p, p, n)") overlaps itself, which only memmove copies.
    memmove(a->stringValue, b->stringValue, (size_t)bytes);
  } else if (n == 2 && a && a->stringValue) {
    free(a->stringValue);
    // With the pointer and size cleared, freeing the same variable again does nothing, and a later
    // fill or copy is skipped.
    a->stringValue = nullptr;
    a->stringBytes = 0;
  }
}

// "M<op>:<target>(a,b,c)" and "N<op>:<target>(a,b,c)".
void MethodBuiltin(CScriptFunction* f, const char* text) {
  // A damaged action may end before its ':'; the search for '(' starts only inside the text.
  if (text[1] == '\0' || text[2] != ':') return;
  const int op = (unsigned char)text[1] - 128;
  const char* const open = strchr(text + 3, '(');
  if (!open) return;
  const std::string target(text + 3, (size_t)(open - text - 3));
  std::string args[3];
  const int count = ActionArguments(text, args, 3, text[0] == 'N');
  // Arguments that are not given count as 0.
  float v[3] = {0, 0, 0};
  for (int k = 0; k < count && k < 3; ++k) v[k] = f->EvaluateFloat(args[k].c_str(), 0, (int)args[k].size());
  // Writes one member by building its code: the target's text, '~' and the byte 128 + member, so
  // member 2 gets byte 130.
  auto store = [&](int member, float value) {
    std::string code = target + "~";
    code += (char)(unsigned char)(128 + member);
    f->StoreFloatByCode(value, code.c_str());
  };
  if (text[0] == 'N') {
    // Three members are written: operation 0 clears them and operation 1 sets them to the
    // arguments.
    if (op == 0 || op == 1)
      for (int k = 0; k < 3; ++k) store(k, op == 0 ? 0.0f : v[k]);
    return;
  }
  // Starts as the identity matrix. Operation 0 stores it as it is; the others replace only the
  // elements they need.
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  if (op == 1) {
    const float ca = (float)cos((double)v[0]), sa = (float)sin((double)v[0]);
    const float cb = (float)cos((double)v[1]), sb = (float)sin((double)v[1]);
    const float cc = (float)cos((double)v[2]), sc = (float)sin((double)v[2]);
    // The written-out product of the rotations about x by v[0], y by v[1] and z by v[2], in
    // radians as cos and sin take them. Three zeros give the identity.
    const float rows[16] = {cc * cb, -(sc * cb), sb, 0,
                            cc * (sb * sa) + sc * ca, cc * ca - sc * (sb * sa), -(cb * sa), 0,
                            sc * sa - cc * (sb * ca), sc * (sb * ca) + cc * sa, cb * ca, 0,
                            0, 0, 0, 1};
    memcpy(m, rows, sizeof m);
  } else if (op == 2) {
    // The translation sits in elements 12 to 14, the first three of the fourth row.
    m[12] = v[0];
    m[13] = v[1];
    m[14] = v[2];
  } else if (op == 3) {
    m[0] = v[0];
    m[5] = v[1];
    m[10] = v[2];
  } else if (op != 0) {
    // An unknown operation leaves before the stores below, so the target keeps its values.
    return;
  }
  for (int k = 0; k < 16; ++k) store(k, m[k]);
}

void CallStatement(CScriptFunction* f, const ScriptStatement& s) {
  const char* const text = s.text;
  if (text[1] == '\0') return;
  // The function number is split over two bytes in base 127, each offset by 128 so that neither is
  // zero and ends the text: bytes 129 and 133 give 1 * 127 + 5 = 132.
  const int number = ((unsigned char)text[1] - 128) * 127 + ((unsigned char)text[2] - 128);
  CScriptFunction* const callee = number >= 0 && number < SCRIPT_MAX_FUNCTIONS ? f->functionTable[number] : nullptr;
  if (!callee) return;
  // The arguments hang as a list on the statement's tree. They must be in the callee's parameters
  // before it runs.
  f->FillParamsFromList(callee, s.tree ? s.tree->link : nullptr);
  // The callee works on the same THIS record; its result is not used in a statement.
  callee->ExecuteInt(f->thisRecord, nullptr);
}

// A plain leaf's value, as script_fast::PlainLeaf reads it; false for a THIS leaf with no THIS
// record, which the general path handles.
inline bool ReadFastLeaf(const CScriptFunction* f, const ScriptFastLeaf& leaf, float* value) {
  // The two kinds most statements read, THIS float fields and constants, come first.
  if (leaf.kind == SCRIPT_LEAF_THIS_FLOAT) {
    if (!f->thisFloat) return false;
    *value = f->thisFloat[leaf.number];
    return true;
  }
  if (leaf.kind == SCRIPT_LEAF_FLOAT) {
    *value = *leaf.floatAddress;
    return true;
  }
  if (leaf.kind == SCRIPT_LEAF_INT) {
    *value = (float)*leaf.intAddress;
    return true;
  }
  if (leaf.kind == SCRIPT_LEAF_THIS_INT && f->thisInt) {
    *value = (float)f->thisInt[leaf.number];
    return true;
  }
  return false;
}

inline bool FastValue(const CScriptFunction* f, const ScriptFastStatement& q, float* value) {
  float a, b;
  if (!ReadFastLeaf(f, q.a, &a)) return false;
  // Operation 0 means that the value is the first leaf alone, and q.b is not read.
  if (q.operation == 0) {
    *value = a;
    return true;
  }
  // An operation that is neither N_MUL nor N_ADD divides a by b.
  if (!ReadFastLeaf(f, q.b, &b)) return false;
  *value = q.operation == N_MUL ? a * b : q.operation == N_ADD ? a + b : a / b;
  return true;
}

// Runs a statement through its shortcut record, with the results of the general path; the
// statement that follows goes to index. False when the general path must run it.
inline bool RunFastStatement(CScriptFunction* f, const ScriptFastStatement& q, int& index) {
  float a, b;
  const int kind = q.kind;
  // Relies on the order of the kinds: tests are numbered from SCRIPT_FAST_TEST_EQ upwards, and the
  // kinds that write a field lie below it.
  if (kind >= SCRIPT_FAST_TEST_EQ) {
    // Leaving with false happens before anything is changed, here and below, so the general path
    // can run the whole statement from its start.
    if (!ReadFastLeaf(f, q.a, &a) || !ReadFastLeaf(f, q.b, &b)) return false;
    bool holds;
    switch (kind) {
      // Equality compares the truncated values, so 2.3 and 2.9 count as equal; the order tests
      // below use the floats as they are.
      case SCRIPT_FAST_TEST_EQ: holds = script_fast::Truncate(a) == script_fast::Truncate(b); break;
      case SCRIPT_FAST_TEST_NE: holds = script_fast::Truncate(a) != script_fast::Truncate(b); break;
      case SCRIPT_FAST_TEST_GE: holds = a >= b; break;
      case SCRIPT_FAST_TEST_LE: holds = a <= b; break;
      case SCRIPT_FAST_TEST_GT: holds = a > b; break;
      default: holds = a < b; break;
    }
    // A test that holds goes on to the next statement, a failed one to the jump target.
    index = holds ? index + 1 : q.jump;
    return true;
  }
  switch (kind) {
    case SCRIPT_FAST_SET:
      if (!f->thisFloat || !FastValue(f, q, &a)) return false;
      f->thisFloat[q.target] = a;
      break;
    case SCRIPT_FAST_ADD:
      if (!f->thisFloat || !FastValue(f, q, &a)) return false;
      f->thisFloat[q.target] += q.sign * a;
      break;
    case SCRIPT_FAST_STEP:
      if (!f->thisFloat) return false;
      // A step adds the sign itself and reads no leaf.
      f->thisFloat[q.target] += q.sign;
      break;
    default:
      return false;
  }
  ++index;
  return true;
}

// One call of a function; the int and the float result of its return.
int Execute(CScriptFunction* f, void* thisRecord, bool floatMode, float* floatResult) {
  *floatResult = 0.0f;
  // Only the outermost call refills the budget and clears the abort flag. If nested calls did so,
  // a script could escape its limit by calling functions.
  const bool outermost = g_ScriptCallDepth == 0;
  if (outermost) {
    g_ScriptAbort = false;
    g_ScriptStatementsLeft = g_ScriptStatementBudget;
  }
  int result = 0;
  if (g_ScriptCallDepth >= SCRIPT_MAX_CALL_DEPTH) {
    ScriptFault(f, "calls nested too deep", g_ScriptCallDepth);
  } else if (f->nativeKind == 0 && !f->codeReady) {
    ScriptFault(f, "function of a program that is not linked", 0);
  } else if (f->nativeKind == 1) {
    // A native reads its arguments from f->params, which the caller must have filled. The result
    // is given in both forms, as int and as float.
    result = f->nativeIntCallback ? f->nativeIntCallback(f->params) : 0;
    *floatResult = (float)result;
  } else if (f->nativeKind == 2) {
    *floatResult = f->nativeFloatCallback ? f->nativeFloatCallback(f->params) : 0.0f;
    result = ScriptTruncate(*floatResult);
  } else {
    g_ScriptCallDepth++;
    f->thisRecord = thisRecord;
    // The same record is seen as an array of ints and an array of floats; a field number indexes
    // either one.
    f->thisInt = (int*)thisRecord;
    f->thisFloat = (float*)thisRecord;
    // Locals live in the function object and not in the call, so those with an initial value are
    // reset each time. String and struct locals are not reset here.
    for (int i = 0; i < f->localCount; ++i) {
      ScriptVariable& v = f->locals[i];
      if (v.kind == SCRIPT_VAR_INT) v.intValue = v.intInit;
      if (v.kind == SCRIPT_VAR_FLOAT) v.floatValue = v.floatInit;
      if ((v.kind == SCRIPT_VAR_INT_ARRAY || v.kind == SCRIPT_VAR_FLOAT_ARRAY) && v.initData) {
        // Never more than the array holds.
        const int bytes = v.initBytes < v.dataBytes ? v.initBytes : v.dataBytes;
        memcpy(v.kind == SCRIPT_VAR_INT_ARRAY ? (void*)v.intData : (void*)v.floatData, v.initData, (size_t)bytes);
      }
    }
    int index = 0;
    const int count = f->statementCount;
    // Active fors and the switch marker (the for count + 1 when a case matched; 0 none): a break
    // leaves the matched switch when no for was entered since its case matched, else the
    // innermost for, else does nothing.
    int forDepth = 0;
    int switchMarker = 0;
    const bool fast = g_ScriptFastStatements;
    while (index < count && !g_ScriptAbort) {
      // Each statement costs one, whether it then takes the shortcut or the general path.
      if (--g_ScriptStatementsLeft < 0) {
        ScriptFault(f, "statement budget of one call used up", (int)g_ScriptStatementBudget);
        break;
      }
      // On success the shortcut has already moved index on, so the rest of the loop body is
      // skipped.
      if (fast && RunFastStatement(f, f->fastStatements[index], index)) continue;
      ScriptStatement& s = f->statements[index];
      int next = index + 1;
      // Conditions are tested before the switch: a branch of their own predicts better than
      // the one indirect jump every statement kind shares.
      if (s.kind == TYPE_CONDITION) {
        index = script_fast::Test(f, s.tree) ? next : s.jump;
        continue;
      }
      switch (s.kind) {
        case TYPE_OPERATION: {
          const char* const op = s.text;
          if (!op) break;
          // An assignment has three forms: a number through its tree, a vector through its
          // expression, or a memory block whose address and size are stored together.
          if (op[0] == '=') {
            if (s.tree) {
              script_fast::Assign(f, script_fast::Float(f, s.tree), s.targetTree);
            } else if (s.vectorOp) {
              ScriptValue value;
              f->EvaluateVector(&value, s.expression, 0, (int)strlen(s.expression));
              f->StoreValueByCode(s.target, value);
            } else if (s.expression) {
              int bytes = 0;
              void* const block = f->EvaluateMallocText(s.expression, (int)strlen(s.expression), &bytes);
              if (block) f->StoreBlockByCode(s.target, block, bytes);
            }
          } else if (op[0] == '+' || op[0] == '-') {
            // Covers "+=", "-=", "++" and "--": with '=' behind the sign the tree's value is added
            // or subtracted, otherwise 1.
            const float sign = op[0] == '+' ? 1.0f : -1.0f;
            if (op[1] == '=')
              script_fast::Add(f, sign * script_fast::Float(f, s.tree), s.targetTree);
            else
              script_fast::Add(f, sign, s.targetTree);
          }
          break;
        }
        case TYPE_CONDITION:
          if (!script_fast::Test(f, s.tree)) next = s.jump;
          break;
        case TYPE_RETOUR:
          if (floatMode) {
            *floatResult = f->EvaluateFloatText(s.expression);
            result = ScriptTruncate(*floatResult);
          } else {
            result = f->EvaluateIntText(s.expression);
            *floatResult = (float)result;
          }
          // Moving to the end of the statements leaves the loop, even from inside fors and
          // switches.
          next = count;
          break;
        case TYPE_ACTION:
          if (!s.text) break;
          // A call needs its letter and two number bytes; a shorter text is ignored.
          if (s.text[0] == 'F' && strlen(s.text) >= 3)
            CallStatement(f, s);
          else if (s.text[0] == 'X')
            MemoryBuiltin(f, s.text);
          else if (s.text[0] == 'M' || s.text[0] == 'N')
            MethodBuiltin(f, s.text);
          break;
        case TYPE_FOR:
          // The start value is stored first and then tested. A for whose test fails at once jumps
          // away without counting as active.
          f->AssignIntToTree(f->EvaluateTreeInt(s.initTree), s.tree);
          if (!f->TestTree(s.targetTree))
            next = s.jump;
          else
            forDepth++;
          break;
        case TYPE_NEXT: {
          if (s.jump < 0 || s.jump >= count) break;
          ScriptStatement& loop = f->statements[s.jump];
          // The step is added before the test. While the test holds, control goes to the statement
          // behind the for, so the start value is not assigned again.
          f->AddToTree((float)loop.step, loop.tree);
          if (f->TestTree(loop.targetTree))
            next = s.jump + 1;
          else if (forDepth > 0)
            forDepth--;
          break;
        }
        case TYPE_SWITCH: {
          const int v = f->EvaluateTreeInt(s.tree);
          // Applies when no case matches and no end of the switch is found: the function ends.
          next = count;
          // Looks for the first case equal to the value, in order, and stops at the first end
          // marker.
          for (int j = index + 1; j < count; ++j) {
            const ScriptStatement& c = f->statements[j];
            if (c.kind == TYPE_ENDSWITCH) {
              next = j + 1;
              break;
            }
            if (c.kind == TYPE_CASE && f->EvaluateTreeInt(c.tree) == v) {
              next = j + 1;
              switchMarker = forDepth + 1;
              break;
            }
          }
          break;
        }
        case TYPE_BREAK:
          // In a switch inside one for the marker is 2 and forDepth 1, so a break leaves the
          // switch. A for entered within the case raises forDepth to 2; 2 > 2 fails, and the break
          // leaves that for.
          if (switchMarker > forDepth) {
            switchMarker = 0;
            if (s.jump >= 0) next = s.jump;
          } else if (forDepth > 0) {
            // Leaving by break skips the for's TYPE_NEXT, where the depth would otherwise go down.
            forDepth--;
            if (s.elseJump >= 0) next = s.elseJump;
          }
          break;
        case TYPE_ENDSWITCH:
          // Reached when a case runs to the end without a break; a marker left set would mislead a
          // later break.
          switchMarker = 0;
          break;
        case TYPE_ELSE:
          // Control gets here by finishing the part before the else, so the else part is jumped
          // over.
          next = s.jump;
          break;
        case TYPE_WHILE:
          if (!script_fast::Test(f, s.tree)) next = s.jump;
          break;
        case TYPE_ENDWHILE:
          // Tests the condition of the while again and returns to the first statement of its body;
          // when it fails, control simply goes on.
          if (s.jump >= 0 && s.jump < count && f->TestTree(f->statements[s.jump].tree)) next = s.jump + 1;
          break;
        default:
          break;
      }
      index = next;
    }
    g_ScriptCallDepth--;
    // A stopped call gives 0 in both forms instead of a result from a half-run body.
    if (g_ScriptAbort) {
      result = 0;
      *floatResult = 0.0f;
    }
  }
  // The records pointed into the caller's storage or the string pool.
  for (int i = 0; i < f->paramCount; ++i) {
    // Done for natives and faulted calls too, so the next call cannot meet pointers of this one.
    // Nothing is freed, because the function does not own what they point to.
    f->params[i].stringValue = nullptr;
    f->params[i].stringBytes = 0;
    f->params[i].intData = nullptr;
    f->params[i].floatData = nullptr;
    f->params[i].dataBytes = 0;
  }
  return result;
}

}  // namespace

int CScriptFunction::ExecuteInt(void* thisRecord, void* unused) {
  (void)unused;
  float ignored;
  // With floatMode false the return expression is evaluated as an int; ExecuteFloat passes true
  // and keeps the fraction.
  return Execute(this, thisRecord, false, &ignored);
}

float CScriptFunction::ExecuteFloat(void* thisRecord, void* unused) {
  (void)unused;
  float value;
  Execute(this, thisRecord, true, &value);
  return value;
}

int CScriptFunction::Run(void* thisRecord, void* unused) {
  (void)unused;
  return ExecuteInt(thisRecord, this);
}
