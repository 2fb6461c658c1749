#pragma once

// Walks and helpers shared by the face tree and the face-region tree (face_tree.cpp).

#include "foundation/list.h"
#include "foundation/matrix4x4.h"
#include "mesh/face_tree.h"

#include <functional>
#include <vector>

float FaceTreePlaneValue(const float plane[4], Vector3 p);
// The five points of a volume query, taken into object space by the inverse of world.
void FaceTreeToObjectSpace(const float points[15], const Matrix4x4& world, Vector3 out[5]);
// Calls leaf for every leaf that the convex hull of the five points may reach.
void WalkVolume(const FaceTreeNode* node, const Vector3 p[5], const std::function<void(const FaceTreeNode&)>& leaf);
// Calls leaf for every leaf within radius of the point.
void WalkNearPoint(const FaceTreeNode* node, Vector3 p, float radius, const std::function<void(const FaceTreeNode&)>& leaf);
// Releases a result list and puts a new empty one in its place.
void ReplaceResult(CIntList*& list);
// The face tree's node builder over the listed faces (main or alternate by the global setting).
FaceTreeNode* BuildFaceTreeNodes(int depth, const std::vector<int>& faces, const CObject3D& o);
