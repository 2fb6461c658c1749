#pragma once

// Steps shared by the boolean operations: working copies, working storage and the resets that
// open and close every operation.

#include "solid/clip_common.h"

// Entries of the working arrays of the boolean operations.
constexpr int BOOLEAN_ARRAY_SIZE = 524288;

// A welded, coplanar-merged copy (the welded intermediate is released at once); null when the
// object is null or has a face naming a vertex it does not have (one line), when the merge
// refuses it, or when the merge's work takes the count of the context given beyond its limit.
CObject3D* MakeWeldedMergedCopy(CObject3D* object, CCSGContext* counted = nullptr);
// Frees and deletes an object made by an operation; null does nothing.
void ReleaseObject(CObject3D* object);

// Allocates the context's vertex and triangle arrays (zeroed, so every vertex's short field is
// 0) and sets their capacities; false (one line on stderr) when memory is short.
bool AllocateWorkingArrays(CCSGContext& c, int vertices, int triangles);
void FreeWorkingArrays(CCSGContext& c);

// Opens an operation: vertex count 0, every list emptied, the tree freed.
void ResetContext(CCSGContext& c);
// Closes an operation: the lists and the tree go, and the context is left without working
// arrays (they are freed when the operation allocated them).
void EmptyContext(CCSGContext& c, bool ownsArrays);

void ClearFaceTags(CObject3D& o);

// Copies the placement and per-object settings of the object whose triangles were kept.
void TakeSettings(CObject3D& result, const CObject3D& from);
