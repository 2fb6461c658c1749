// The element of the keyed lists with which the region builders group face regions: the two
// parts of the group's key and the regions that share it.
#pragma once

#include "foundation/list.h"
#include "mesh/face_tree.h"

struct FaceGroup {
    int firstKeyPart;
    int secondKeyPart;
    CList<FaceRegion*> regions; // not owned: clearing the list leaves the regions alone

    FaceGroup() : firstKeyPart(0), secondKeyPart(0) {}
    ~FaceGroup() { regions.Clear(); }
    FaceGroup(const FaceGroup&) = delete;
    FaceGroup& operator=(const FaceGroup&) = delete;
};

using CFaceGroupList = CKeyedList<FaceGroup>;
