// The statement loop's shortcut for the statements most per-frame scripts are made of: a
// comparison of two plain leaves (a condition or a while), and a store, an add or a step of a
// THIS float field whose value is a plain leaf or one operator over two. Each statement's shape
// and its leaves' places are worked out once, when the function's code is made, into a record
// beside the statement, so the loop reads one record instead of walking the trees. A statement
// of any other shape, or a THIS leaf met with no THIS record, takes the general path, whose
// results are the same.
#pragma once

#include <cstdint>

struct CScriptFunction;
struct ScriptExprNode;

// Where a plain leaf's value lives, in the order the general path tries them.
enum : uint8_t { SCRIPT_LEAF_NONE, SCRIPT_LEAF_THIS_FLOAT, SCRIPT_LEAF_FLOAT, SCRIPT_LEAF_INT, SCRIPT_LEAF_THIS_INT };

struct ScriptFastLeaf {
  uint8_t kind;
  int number;  // the THIS field
  union {
    const float* floatAddress;
    const int* intAddress;
  };
};

enum : uint8_t {
  SCRIPT_FAST_NONE,  // the general path
  SCRIPT_FAST_SET,   // THIS field = value
  SCRIPT_FAST_ADD,   // THIS field += sign * value
  SCRIPT_FAST_STEP,  // THIS field += sign
  // Go on when the comparison of the two leaves holds, else jump: one kind per comparison, so
  // that the loop makes one choice per statement.
  SCRIPT_FAST_TEST_EQ,
  SCRIPT_FAST_TEST_GE,
  SCRIPT_FAST_TEST_LE,
  SCRIPT_FAST_TEST_GT,
  SCRIPT_FAST_TEST_LT,
  SCRIPT_FAST_TEST_NE,
};

struct ScriptFastStatement {
  uint8_t kind;
  uint8_t operation;  // the operator over the two leaves (0: the first leaf alone)
  short jump;
  int target;  // the THIS field stored to
  float sign;
  ScriptFastLeaf a, b;
};

// Works out the records of every statement of a function whose code was made.
void ClassifyFastStatements(CScriptFunction* f);

// Off in tests that compare results with and without the shortcut.
extern bool g_ScriptFastStatements;
