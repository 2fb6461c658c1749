// Scanning helpers shared by the two evaluators of code texts (the tree builder and the direct
// text evaluator): matching parentheses and finding operators outside them.
#pragma once

#include <cstring>

namespace code_text {

inline unsigned char At(const char* code, int i) { return (unsigned char)code[i]; }

// Index of the ')' matching the '(' at `open`, or -1 before `end`.
inline int MatchParen(const char* code, int open, int end) {
  int depth = 0;
  for (int i = open; i < end; ++i) {
    if (code[i] == '(') depth++;
    if (code[i] == ')' && --depth == 0) return i;
  }
  return -1;
}

// Drops parentheses that enclose the whole range [s, e), every such pair and not only the
// outer one: "((a))" with one pair dropped would be the operand "(a)", read as the number 0.
inline void StripEnclosing(const char* code, int* s, int* e) {
  while (*e - *s >= 2 && code[*s] == '(' && MatchParen(code, *s, *e) == *e - 1) {
    ++*s;
    --*e;
  }
}

// First of the characters in `set` at parenthesis depth 0 in [s, e), or -1.
inline int FindAtDepth0(const char* code, int s, int e, const char* set) {
  int depth = 0;
  for (int i = s; i < e; ++i) {
    const char c = code[i];
    if (c == '(') depth++;
    else if (c == ')') depth--;
    else if (depth == 0 && c && strchr(set, c)) return i;
  }
  return -1;
}

}  // namespace code_text
