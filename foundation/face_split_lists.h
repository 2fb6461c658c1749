#pragma once

#include "foundation/list.h"

// Working record of the face-tree builders while they divide a face list by a plane: the face
// indices on each side.
struct FaceSplitLists {
    int field;
    CIntList front;
    CIntList back;

    FaceSplitLists() : field(0) {}
};
