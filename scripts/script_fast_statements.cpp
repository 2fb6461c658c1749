#include "scripts/script_fast_statements.h"

#include "scripts/script_program.h"
#include "scripts/script_tree.h"
#include "scripts/script_tree_nodes.h"

bool g_ScriptFastStatements = true;

namespace {

// The leaf as the general path reads it: THIS float fields first (they never hold an address),
// then a float address, an int address and THIS int fields.
ScriptFastLeaf LeafOf(const ScriptExprNode* n) {
  ScriptFastLeaf leaf{};
  leaf.kind = SCRIPT_LEAF_NONE;
  if (!n) return leaf;
  leaf.number = n->number;
  if (n->type == N_FLOAT_THIS) {
    leaf.kind = SCRIPT_LEAF_THIS_FLOAT;
  } else if (n->floatAddress) {
    leaf.kind = SCRIPT_LEAF_FLOAT;
    leaf.floatAddress = n->floatAddress;
  } else if (n->intAddress) {
    leaf.kind = SCRIPT_LEAF_INT;
    leaf.intAddress = n->intAddress;
  } else if (n->type == N_INT_THIS) {
    leaf.kind = SCRIPT_LEAF_THIS_INT;
  }
  return leaf;
}

// A value tree of a plain leaf, or of one of * + / over two plain leaves, into q.
bool ValueOf(const ScriptExprNode* n, ScriptFastStatement& q) {
  if (!n) return false;
  q.a = LeafOf(n);
  if (q.a.kind != SCRIPT_LEAF_NONE) {
    q.operation = 0;
    return true;
  }
  if ((n->type == N_MUL || n->type == N_ADD || n->type == N_DIV) && n->left && n->right) {
    q.a = LeafOf(n->left);
    q.b = LeafOf(n->right);
    q.operation = (uint8_t)n->type;
    return q.a.kind != SCRIPT_LEAF_NONE && q.b.kind != SCRIPT_LEAF_NONE;
  }
  return false;
}

ScriptFastStatement Classify(const ScriptStatement& s) {
  ScriptFastStatement q{};
  q.kind = SCRIPT_FAST_NONE;
  q.jump = s.jump;
  if (s.kind == TYPE_CONDITION || s.kind == TYPE_WHILE) {
    const ScriptExprNode* n = s.tree;
    if (n && n->type >= N_EQ && n->type <= N_NE && n->left && n->right) {
      q.a = LeafOf(n->left);
      q.b = LeafOf(n->right);
      // N_EQ .. N_NE and the test kinds run in the same order.
      if (q.a.kind != SCRIPT_LEAF_NONE && q.b.kind != SCRIPT_LEAF_NONE)
        q.kind = (uint8_t)(SCRIPT_FAST_TEST_EQ + (n->type - N_EQ));
    }
    return q;
  }
  if (s.kind != TYPE_OPERATION || !s.text || !s.targetTree || s.targetTree->type != N_FLOAT_THIS) return q;
  q.target = s.targetTree->number;
  const char* const op = s.text;
  if (op[0] == '=') {
    if (ValueOf(s.tree, q)) q.kind = SCRIPT_FAST_SET;
  } else if (op[0] == '+' || op[0] == '-') {
    q.sign = op[0] == '+' ? 1.0f : -1.0f;
    if (op[1] != '=')
      q.kind = SCRIPT_FAST_STEP;
    else if (ValueOf(s.tree, q))
      q.kind = SCRIPT_FAST_ADD;
  }
  return q;
}

}  // namespace

void ClassifyFastStatements(CScriptFunction* f) {
  for (int i = 0; i < f->statementCount; ++i) f->fastStatements[i] = Classify(f->statements[i]);
}
