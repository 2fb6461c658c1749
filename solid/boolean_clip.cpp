// The boolean operation: A's surface cut along B's planes and through B's solid tree; the
// pieces that do not end inside make a new object.

#include "solid/boolean_common.h"

#include "mesh/work_count.h"

#include <cstdio>
#include <vector>

namespace {

// The result from the triangles whose state is not CLIP_INSIDE: the vertices they use, in
// array order, and one face per triangle, in array order. Null when none stays, or when the
// copy takes the work count beyond its limit.
CObject3D* BuildFromKeptTriangles(CCSGContext& c, const CObject3D& settingsFrom)
{
    for (int v = 0; v < c.vertexCount; v++) c.vertexArray[v].mark = 0;
    int kept = 0;
    for (int i = 0; i < c.triangleCount; i++) {
        const ClipTriangle& t = c.triangles[i];
        if (t.state == CLIP_INSIDE) continue;
        kept++;
        for (int k = 0; k < 3; k++) c.vertexArray[t.index[k]].mark = 1;
    }
    if (kept == 0) return nullptr;
    // The result's faces and vertices (at most three a face) are copied out.
    if (!c.SpendWork(4LL * kept * COPIED_ENTRY_WORK)) return nullptr;

    std::vector<int> newIndex((size_t)c.vertexCount, -1);
    int used = 0;
    for (int v = 0; v < c.vertexCount; v++)
        if (c.vertexArray[v].mark) newIndex[(size_t)v] = used++;

    CObject3D* result = new CObject3D();
    result->Allocate(used, kept);
    for (int v = 0; v < c.vertexCount; v++) {
        if (newIndex[(size_t)v] < 0) continue;
        const Vertex3D& s = c.vertexArray[v];
        Vertex3D& d = result->vertices[newIndex[(size_t)v]];
        d.position = s.position;
        d.uv0[0] = s.uv0[0];
        d.uv0[1] = s.uv0[1];
        d.uv1[0] = d.uv1[1] = 0.0f;
    }
    int f = 0;
    for (int i = 0; i < c.triangleCount; i++) {
        const ClipTriangle& t = c.triangles[i];
        if (t.state == CLIP_INSIDE) continue;
        Face3D& face = result->faces[f++];
        face.SetIndices(newIndex[(size_t)t.index[0]], newIndex[(size_t)t.index[1]], newIndex[(size_t)t.index[2]]);
        face.material = (int16_t)t.material;
        face.attribute = t.attribute;
        face.drawFlags = t.drawFlags;
        face.tag = 0;
    }
    TakeSettings(*result, settingsFrom);
    result->LinkFaceVertices();
    result->ComputeNormals(-1);
    return result;
}

} // namespace

CObject3D* CCSGContext::ClipObjectBySolid(CObject3D* a, CObject3D* b, int, float treeSign, float clipSign)
{
    if (!a || !b || !SpendWork(OPERATION_SETUP_WORK)) return nullptr;
    CObject3D* A = MakeWeldedMergedCopy(a, this);
    CObject3D* B = WorkExceeded() ? nullptr : MakeWeldedMergedCopy(b->subObjectA ? b->subObjectA : b, this);
    if (!A || !B) {
        ReleaseObject(A);
        ReleaseObject(B);
        return nullptr;
    }
    ResetContext(*this);

    A->ComputeNormals(-1);
    B->ComputeNormals(-1);
    A->TransformByPose();
    B->TransformByPose();
    ClearFaceTags(*A);
    ClearFaceTags(*B);

    CObject3D* result = nullptr;
    bool allocated = false;
    // Copying A′ into the working arrays would write past their ends.
    if (A->faceCount > BOOLEAN_ARRAY_SIZE || A->vertexCount > BOOLEAN_ARRAY_SIZE) {
        std::fprintf(stderr, "ClipObjectBySolid: %d faces and %d vertices exceed the working arrays\n",
                     A->faceCount, A->vertexCount);
    } else if ((allocated = AllocateWorkingArrays(*this, BOOLEAN_ARRAY_SIZE, BOOLEAN_ARRAY_SIZE))) {
        for (int v = 0; v < A->vertexCount; v++) {
            const Vertex3D& s = A->vertices[v];
            Vertex3D& d = vertexArray[v];
            d.position = s.position;
            d.transformedPosition = s.transformedPosition;
            d.uv0[0] = s.uv0[0];
            d.uv0[1] = s.uv0[1];
        }
        for (int f = 0; f < A->faceCount; f++) {
            const Face3D& s = A->faces[f];
            ClipTriangle& t = triangles[f];
            SetCorners(t, vertexArray, s.index);
            t.material = s.material;
            t.attribute = s.attribute;
            t.drawFlags = s.drawFlags;
            t.state = 0;
        }

        ClearFaceTags(*A);
        ClearFaceTags(*B);
        BuildSolidTree(treeSign, -1.0f, B);
        CollectTreePlanes(root);

        vertexCount = A->vertexCount;
        triangleCount = WorkExceeded() ? -1 : SplitTrianglesByPlanesWithUV(0, triangles, A->faceCount, -1.0f);
        if (triangleCount >= 0) {
            for (int i = 0; i < triangleCount; i++) triangles[i].state = 0;
            if (ClipTrianglesByTree(0, 0, root, clipSign)) result = BuildFromKeptTriangles(*this, *A);
        } else {
            triangleCount = 0;
        }
    }

    EmptyContext(*this, allocated);
    ReleaseObject(A);
    ReleaseObject(B);
    return result;
}
