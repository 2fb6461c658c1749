#pragma once

// CObjectInstance: the renderer's placement of a CObject3D in the world, with a face index over
// it and its object-to-world matrix, as far as the mesh code builds and updates it.

#include "foundation/matrix4x4.h"
#include "mesh/face_tree.h"

#include <cstdint>

struct CObject3D;

// The face index of an instance: a CFaceTree or a CFaceRegionTree. A face tree uses the first two
// words of the region tree's layout, so CFaceRegionTree::Free releases either.
union FaceIndex {
    CFaceTree faceTree;
    CFaceRegionTree regionTree;
    FaceIndex() : regionTree() {}
};

#pragma pack(push, 1)
struct CObjectInstance {
    CObject3D* object;
    uint8_t reserved4[48]; // the renderer's own fields
    FaceIndex spatialIndex;
    Matrix4x4 worldMatrix; // object to world, row-vector convention
    float buildParamA;     // the two float arguments of the build operations
    float buildParamB;
    uint8_t built;
    uint8_t explicitMatrix; // SetMatrix was called: worldMatrix is used unchanged

    CObjectInstance() : object(nullptr), reserved4{}, buildParamA(0), buildParamB(0), built(0), explicitMatrix(0) {}

    void BuildFaceTree(CObject3D* object, int depth, float a, float b);
    void BuildRegionTree(CObject3D* object, int depth, float a, float b);
    void BuildRegionTreeForTaggedFaces(CObject3D* object, int ignored, float a, float b);
    void SetMatrix(Matrix4x4 matrix);
    // Brings the object's vertices and normals to world space and writes every face's world
    // centre and half-extents over its corner UVs.
    void UpdateWorldFaces();
};
#pragma pack(pop)
