// The register and operation words of the modelling script.

#include "solid/modelling_script.h"

#include <cstring>

namespace {

// Turns a script word into its integer code by a linear search of one of two constant tables. The
// tables are separate because meaning depends on place: ADD gives 5012 as a register word but 9 as
// an operation.
struct ScriptWord {
    const char* word;
    int code;
};

// Codes must match the header's constants and run consecutively within a family, because the
// interpreter subtracts the first: A2 gives 2021 - 2019, so values[2].
const ScriptWord REGISTER_WORDS[] = {
    {"OBJ1", 0},    {"OBJ2", 1},    {"OBJ3", 2},    {"OBJ4", 3},    {"A0", 2019},   {"A1", 2020},
    {"A2", 2021},   {"A3", 2022},   {"X", 1111},    {"Y", 1112},    {"Z", 1113},    {"RGB0", 3001},
    {"RGB1", 3002}, {"RGB2", 3003}, {"RGB3", 3004}, {"ADD", 5012},  {"SUB", 5013},
};

const ScriptWord OPERATION_WORDS[] = {
    {"CUBE", SCRIPT_OP_CUBE},
    {"SPHERE", SCRIPT_OP_SPHERE},
    {"PLANE", SCRIPT_OP_PLANE},
    {"CYLINDER", SCRIPT_OP_CYLINDER},
    {"CENTER", SCRIPT_OP_CENTER},
    {"INVERSE", SCRIPT_OP_INVERSE},
    {"TESSELATE", SCRIPT_OP_TESSELATE},
    {"DUPLICATE", SCRIPT_OP_DUPLICATE},
    {"ADD", SCRIPT_OP_ADD},
    {"BOOLEEN", SCRIPT_OP_BOOLEEN},
    {"DUPLICATE_SELECTED", SCRIPT_OP_DUPLICATE_SELECTED},
    {"TAG_NT", SCRIPT_OP_TAG_NT},
    {"POS", SCRIPT_OP_POS},
    {"ROT", SCRIPT_OP_ROT},
    {"RESET", SCRIPT_OP_RESET},
    {"TEXTURE", SCRIPT_OP_TEXTURE},
    {"TESSELATE_SELECTED", SCRIPT_OP_TESSELATE_SELECTED},
    {"NORMALIZE", SCRIPT_OP_NORMALIZE},
    {"RADIUS", SCRIPT_OP_RADIUS},
    {"DIFFUSE", SCRIPT_OP_DIFFUSE},
    {"NEG", SCRIPT_OP_NEG},
    {"MUL", SCRIPT_OP_MUL},
    {"DIV", SCRIPT_OP_DIV},
    {"SUB", SCRIPT_OP_SUB},
    {"MOV", SCRIPT_OP_MOV},
    {"END", SCRIPT_OP_END},
};

// N comes from the array itself, so a new row needs no count; word must not be null, as strcmp
// reads it.
template <size_t N>
int FindWord(const ScriptWord (&table)[N], const char* word, int missing)
{
    for (const ScriptWord& entry : table)
        if (strcmp(entry.word, word) == 0)
            return entry.code;
    return missing;
}

} // namespace

// A miss is -1 because 0 is already OBJ1; object operands take it as the current object.
int ParseScriptRegister(const char* word) { return FindWord(REGISTER_WORDS, word, SCRIPT_NO_REGISTER); }

int ParseScriptOperation(const char* word) { return FindWord(OPERATION_WORDS, word, SCRIPT_OP_NONE); }
