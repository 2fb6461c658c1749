#pragma once

// CMeshBuilder gathers the geometry of several meshes into two fixed pools and makes one new
// mesh of everything gathered. Each append shifts the appended faces' indices by the vertices
// already pooled. The pools are allocated once at full size so that appending never
// reallocates; an append that would not fit is refused whole (false, one line on stderr).

#include "mesh/object3d.h"

#include <cstdint>

struct CMeshBuilder {
    static constexpr int VERTEX_CAPACITY = 300000;
    static constexpr int FACE_CAPACITY = 100000;

    int32_t vertexCount;
    int32_t faceCount;
    Vertex3D* vertexPool;
    Face3D* facePool;

    CMeshBuilder();
    ~CMeshBuilder();
    CMeshBuilder(const CMeshBuilder&) = delete;
    CMeshBuilder& operator=(const CMeshBuilder&) = delete;

    void Reset();

    // Appending. Each returns false, appending nothing, when the object would not fit.
    bool AppendObject(const CObject3D& object);
    bool AppendObjectUntransformed(const CObject3D& object);
    bool AppendObjectReversed(const CObject3D& object);
    bool AppendFacesWithTag(CObject3D& object, int16_t tag);
    bool AppendObjectWelded(float tolerance, CObject3D& object);
    bool AppendObjectByNormalGroups(CObject3D& object);
    bool AppendObjectByPlanes(CObject3D& object);
    bool AppendObjectPerFace(CObject3D& object);

    // Building: the pools and counts stay, so appending may go on.
    CObject3D* BuildObject();
    CObject3D& BuildObjectInto(CObject3D& object);
    void LinkFaceVertices();

    // Pooled-face helpers; faces are pool indices.
    int FindFaceAcrossEdge01(int face) const;
    int FindFaceAcrossEdge12(int face) const;
    int FindFaceAcrossEdge20(int face) const;
    int FindSecondFaceAcrossEdge01(int face) const;
    int FindSecondFaceAcrossEdge12(int face) const;
    int FindSecondFaceAcrossEdge20(int face) const;
    void BuildNeighbours();
    // The fills refuse tag 0, which would never mark a face.
    void FloodTagByNormal(int face, int seed, int16_t tag);
    void FloodTagByNormal(int face, int seed, int16_t tag, uint8_t unused);
    void FloodTagByNormalNeighbours(int face, int seed, int16_t tag);
    void FloodTagConnected(int face, uint8_t unused, int16_t tag);
    void FloodTagObjectByNormal(CObject3D& object, int face, int seed, int16_t tag);
    void TagCoplanarFaces(int face, int16_t tag, int maximum);
    bool EdgesAreCollinear(int a, int b, int c, int d) const;
    // The output array must have room for faceCount entries.
    void CollectEdgeNeighbours01(int face, int* out, int* count) const;
    void CollectEdgeNeighbours12(int face, int* out, int* count) const;
    void CollectEdgeNeighbours20(int face, int* out, int* count) const;
    bool HasFace(int a, int b, int c) const;
    void SortFacesByFarthestVertex(float x, float y, float z);
    void SortFacesByCentroidDistance(float x, float y, float z);

    // Runs a modelling script over clones of up to three input objects (the inputs are not
    // changed) and appends the object it builds. 1 when the script ran to its END and its
    // object (if any) was appended; 0, appending nothing, when the script is malformed (one
    // line on stderr) or its object does not fit. Defined by the solid modeller
    // (solid/modelling_script.cpp), whose booleans the scripts use.
    int RunModellingScript(const char* text);
    int RunModellingScript(const char* text, CObject3D* input1);
    int RunModellingScript(const char* text, CObject3D* input1, CObject3D* input2);
    int RunModellingScript(const char* text, CObject3D* input1, CObject3D* input2, CObject3D* input3);
};

// The builder constructed at program start.
extern CMeshBuilder g_MeshBuilder;

// Sets the face's normal from its first corner whose two edges are long enough and not
// parallel; false, leaving the face alone, when no corner qualifies.
bool ComputeFaceNormalAnyCorner(Face3D& face, const Vertex3D* vertices);

// Numbers the regions of faces joined across edges with nearly equal normals in tag2.
void TagNormalRegions(CObject3D& object);
