#pragma once

// The modelling script: a small text language that builds a mesh from primitives,
// subdivisions, face selections, colour gradients, merges and booleans. Words are separated by
// one space or one newline; a statement is a target word, an operation word and its operands;
// the word END ends the script. CMeshBuilder::RunModellingScript (mesh/mesh_builder.h) runs a
// script; this header holds its tokenizer and word tables.

#include <cstddef>

// Register codes of ParseScriptRegister.
constexpr int SCRIPT_OBJ1 = 0; // OBJ1..OBJ4: 0..3
constexpr int SCRIPT_OBJ4 = 3;
constexpr int SCRIPT_A0 = 2019; // A0..A3: 2019..2022
constexpr int SCRIPT_A3 = 2022;
constexpr int SCRIPT_AXIS_X = 1111; // X, Y, Z
constexpr int SCRIPT_AXIS_Y = 1112;
constexpr int SCRIPT_AXIS_Z = 1113;
constexpr int SCRIPT_RGB0 = 3001; // RGB0..RGB3: 3001..3004
constexpr int SCRIPT_RGB3 = 3004;
constexpr int SCRIPT_MODE_ADD = 5012; // BOOLEEN mode words
constexpr int SCRIPT_MODE_SUB = 5013;
constexpr int SCRIPT_NO_REGISTER = -1;

// Operation codes of ParseScriptOperation; 0 for a word that names none.
enum ScriptOperation {
    SCRIPT_OP_NONE = 0,
    SCRIPT_OP_CUBE = 1,
    SCRIPT_OP_SPHERE = 2,
    SCRIPT_OP_PLANE = 3,
    SCRIPT_OP_CYLINDER = 4,
    SCRIPT_OP_CENTER = 5,
    SCRIPT_OP_INVERSE = 6,
    SCRIPT_OP_TESSELATE = 7,
    SCRIPT_OP_DUPLICATE = 8,
    SCRIPT_OP_ADD = 9,
    SCRIPT_OP_BOOLEEN = 10,
    SCRIPT_OP_DUPLICATE_SELECTED = 11,
    SCRIPT_OP_TAG_NT = 12,
    SCRIPT_OP_POS = 13,
    SCRIPT_OP_ROT = 14,
    SCRIPT_OP_RESET = 15,
    SCRIPT_OP_TEXTURE = 16,
    SCRIPT_OP_TESSELATE_SELECTED = 17,
    SCRIPT_OP_NORMALIZE = 18,
    SCRIPT_OP_RADIUS = 19,
    SCRIPT_OP_DIFFUSE = 20,
    SCRIPT_OP_NEG = 21,
    SCRIPT_OP_MUL = 22,
    SCRIPT_OP_DIV = 23,
    SCRIPT_OP_SUB = 24,
    SCRIPT_OP_MOV = 25,
    SCRIPT_OP_END = -1,
};

// The current word: at most SCRIPT_TOKEN_SIZE - 1 characters and a NUL.
constexpr int SCRIPT_TOKEN_SIZE = 1024;
extern char g_ScriptToken[SCRIPT_TOKEN_SIZE];

// Copies the word at position (up to the next space, newline or the end of the text) into
// g_ScriptToken and moves position one past its separator; a carriage return belongs to the
// word it ends. Returns g_ScriptToken, or null
// with position unchanged when the text has ended (text[position] is NUL) or when the word
// does not fit the buffer.
char* ReadScriptToken(const char* text, size_t& position);

// What one run may spend, so that a script ends in bounded time and memory:
// - booleanWork: the work steps (CCSGContext's count, one to two nanoseconds each in a release
//   build: the coplanar merge does more per step than the splits) that all the BOOLEEN
//   statements of one run share. The boolean's cost grows much faster than its operands (a cube
//   by a 24-segment sphere takes about a second, by a 96-segment one over a minute, by two large
//   spheres hours), so without it a short script holds its caller for hours. The default of ten
//   to twenty seconds' work lets through what a person models; the boolean that goes beyond it
//   stops where it is and the run fails.
// - objectFaces: the faces one made object may have (SPHERE, CYLINDER, TESSELATE and
//   TESSELATE_SELECTED): a few words ask for any size (SPHERE 1 30000 is nearly two billion
//   faces, a cube tessellated twenty times four thousand billion), which would exhaust the
//   memory. The default, a million faces (about 210 MB), is ten times what the builder can
//   take in.
// Callers that must keep each script short (the fuzzer) lower them.
struct ModellingScriptLimits {
    long long booleanWork;
    long long objectFaces;
};
extern ModellingScriptLimits g_ModellingScriptLimits;

// Exact, case-sensitive look-ups in the two word tables.
int ParseScriptRegister(const char* word);
int ParseScriptOperation(const char* word);
