/*
 * Sets a node to its empty state and releases whole trees depth first, the text with free and the
 * node with delete.
 */
#include "scripts/script_tree.h"

#include <cstdlib>

void ScriptExprNode::Init() {
  text = nullptr;
  type = -1;
  left = right = link = memberIndex = nullptr;
  member = 0;
  number = 0;
  floatValue = 0.0f;
  intAddress = nullptr;
  floatAddress = nullptr;
}

void FreeTree(ScriptExprNode* node) {
  if (!node) return;
  FreeTree(node->left);
  FreeTree(node->right);
  FreeTree(node->link);
  FreeTree(node->memberIndex);
  free(node->text);
  delete node;
}
