// Inline paths of the statement loop for the trees most per-frame scripts are made of: leaves
// read straight through their address or the THIS record, one operator over two such leaves,
// comparisons of them, and stores to such targets. Anything else goes to the full evaluator,
// so results (and the order of calls with side effects) are the same either way.
#pragma once

#include "scripts/script_program.h"
#include "scripts/script_tree.h"
#include "scripts/script_tree_nodes.h"

namespace script_fast {

// A leaf whose value is read without side effects; false when the full evaluator must run.
inline bool PlainLeaf(const CScriptFunction* f, const ScriptExprNode* n, float* value) {
  // THIS leaves never hold an address, so testing them first changes no result.
  if (n->type == N_FLOAT_THIS && f->thisFloat) {
    *value = f->thisFloat[n->number];
    return true;
  }
  if (n->floatAddress) {
    *value = *n->floatAddress;
    return true;
  }
  if (n->intAddress) {
    *value = (float)*n->intAddress;
    return true;
  }
  if (n->type == N_INT_THIS && f->thisInt) {
    *value = (float)f->thisInt[n->number];
    return true;
  }
  return false;
}

// The float value of a tree, as the full evaluator gives it.
inline float Float(CScriptFunction* f, ScriptExprNode* n) {
  if (!n) return 0.0f;
  float a, b;
  if (PlainLeaf(f, n, &a)) return a;
  const int type = n->type;
  if ((type == N_MUL || type == N_ADD || type == N_DIV) && n->left && n->right && PlainLeaf(f, n->left, &a) &&
      PlainLeaf(f, n->right, &b))
    return type == N_MUL ? a * b : type == N_ADD ? a + b : a / b;
  return f->EvaluateTree(n);
}

inline int Truncate(float v) {
  if (!(v == v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return (-2147483647 - 1);
  return (int)v;
}

// A condition, as the full tester gives it.
inline bool Test(CScriptFunction* f, ScriptExprNode* n) {
  if (!n) return false;
  float a, b;
  if (n->type >= N_EQ && n->type <= N_NE && n->left && n->right && PlainLeaf(f, n->left, &a) &&
      PlainLeaf(f, n->right, &b)) {
    switch (n->type) {
      case N_EQ: return Truncate(a) == Truncate(b);
      case N_NE: return Truncate(a) != Truncate(b);
      case N_GE: return a >= b;
      case N_LE: return a <= b;
      case N_GT: return a > b;
      case N_LT: return a < b;
      default: break;
    }
  }
  return f->TestTree(n);
}

inline void Assign(CScriptFunction* f, float value, ScriptExprNode* n) {
  if (n && n->type == N_FLOAT_THIS && f->thisFloat) {
    f->thisFloat[n->number] = value;
    return;
  }
  f->AssignTree(value, n);
}

inline void Add(CScriptFunction* f, float value, ScriptExprNode* n) {
  if (n && n->type == N_FLOAT_THIS && f->thisFloat) {
    f->thisFloat[n->number] += value;
    return;
  }
  f->AddToTree(value, n);
}

}  // namespace script_fast
