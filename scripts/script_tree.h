// One node of a compiled expression tree, and its release.
#pragma once

struct ScriptExprNode {
  char* text;
  int type;
  ScriptExprNode* left;
  ScriptExprNode* right;
  ScriptExprNode* link;
  ScriptExprNode* memberIndex;
  int member;
  int number;
  float floatValue;
  int* intAddress;
  float* floatAddress;

  void Init();
};

// Frees a node, its four sub-trees and its text; null is allowed.
void FreeTree(ScriptExprNode* node);
