// Further boolean operations with other pre-processing, splitting or classification: a list
// clip through B's tree, classification by sampling, cutting only the faces of A that touch B,
// and cutting A by all of B's planes before classifying whole triangles.

#include "solid/boolean_common.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int SAMPLING_ARRAY_SIZE = 100000;
constexpr int PLANE_LIST_ARRAY_SIZE = 250000;

// Appends the object's vertices to the context's vertex list, as whole records or with only
// position, transformed position and the two UV pairs; returns the nodes' vertices by index.
std::vector<Vertex3D*> AppendVerticesToList(CCSGContext& c, const CObject3D& o, bool wholeRecords)
{
    std::vector<Vertex3D*> at((size_t)std::max(o.vertexCount, 0));
    for (int v = 0; v < o.vertexCount; v++) {
        const Vertex3D& s = o.vertices[v];
        Vertex3D d;
        if (wholeRecords) {
            d = s;
        } else {
            std::memset((void*)&d, 0, sizeof d);
            d.position = s.position;
            d.transformedPosition = s.transformedPosition;
            d.uv0[0] = s.uv0[0];
            d.uv0[1] = s.uv0[1];
            d.uv1[0] = s.uv1[0];
            d.uv1[1] = s.uv1[1];
        }
        at[(size_t)v] = &c.vertices.Append(d)->value;
    }
    c.vertexCount = c.vertices.count;
    return at;
}

// A face as a triangle whose corners point at the vertices given.
ClipTriangle FaceTriangle(const Face3D& f, Vertex3D* const* corners, int16_t state)
{
    ClipTriangle t{};
    for (int k = 0; k < 3; k++) {
        t.index[k] = f.index[k];
        t.vertex[k] = corners[k];
    }
    t.material = f.material;
    t.attribute = f.attribute;
    t.drawFlags = f.drawFlags;
    t.state = state;
    return t;
}

ClipTriangle FaceTriangleOnList(const Face3D& f, const std::vector<Vertex3D*>& at, int16_t state)
{
    Vertex3D* const corners[3] = {at[(size_t)f.index[0]], at[(size_t)f.index[1]], at[(size_t)f.index[2]]};
    return FaceTriangle(f, corners, state);
}

bool FaceValid(const CObject3D& o, const Face3D& f)
{
    for (int k = 0; k < 3; k++)
        if (f.index[k] < 0 || f.index[k] >= o.vertexCount) return false;
    return true;
}

// A face naming a vertex the object does not have would be read outside the vertex list or
// array: the operation is refused with a line instead.
bool FacesValid(const CObject3D& o, const char* operation)
{
    for (int f = 0; f < o.faceCount; f++)
        if (!FaceValid(o, o.faces[f])) {
            std::fprintf(stderr, "%s: face %d names a vertex the object does not have\n", operation, f);
            return false;
        }
    return true;
}

// The result of a list-based variant from the context's inside and outside lists (C is the
// object whose triangles were classified).
CObject3D* ListRuleResult(CCSGContext& c, CObject3D& C, int mode)
{
    const CClipTriangleList& I = c.insideTriangles;
    const CClipTriangleList& O = c.outsideTriangles;
    CObject3D* result = nullptr;
    if (I.count > 0 && O.count > 0) {
        const CClipTriangleList& kept = mode == 2 ? O : I;
        result = new CObject3D();
        result->Allocate(c.vertices.count, kept.count);
        int v = 0;
        for (const CVertexList::Node* n = c.vertices.first; n; n = n->next, v++) {
            Vertex3D& d = result->vertices[v];
            d.position = n->value.position;
            d.uv0[0] = n->value.uv0[0];
            d.uv0[1] = n->value.uv0[1];
            d.uv1[0] = n->value.uv1[0];
            d.uv1[1] = n->value.uv1[1];
        }
        int f = 0;
        for (const CClipTriangleList::Node* n = kept.first; n; n = n->next, f++) {
            const ClipTriangle& t = n->value;
            Face3D& face = result->faces[f];
            face.SetIndices(t.index[0], t.index[1], t.index[2]);
            face.material = (int16_t)t.material;
            face.attribute = t.attribute;
            face.drawFlags = t.drawFlags;
            face.tag = t.state;
        }
        TakeSettings(*result, C);
    } else if ((mode == 2 && I.count == 0) || (mode == 1 && O.count == 0)) {
        result = C.Clone();
    }
    if (result) {
        result->LinkFaceVertices();
        result->ComputeNormals(-1);
    }
    return result;
}

// A triangle array for the list-based splitting, set as the context's triangle array so that
// the splitting knows its room.
bool AllocateTriangleArray(CCSGContext& c, int entries)
{
    c.triangles = (ClipTriangle*)std::calloc((size_t)entries, sizeof(ClipTriangle));
    if (!c.triangles) {
        std::fprintf(stderr, "boolean operation: no memory for its triangle array\n");
        c.triangleCapacity = 0;
        return false;
    }
    c.triangleCapacity = entries;
    c.triangleCount = 0;
    return true;
}

void FreeTriangleArray(CCSGContext& c)
{
    std::free(c.triangles);
    c.triangles = nullptr;
    c.triangleCapacity = 0;
    c.triangleCount = 0;
}

} // namespace

CObject3D* CCSGContext::ClipObjectByTreeLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float clipSign)
{
    if (!a || !b || !FacesValid(*a, "ClipObjectByTreeLists")) return nullptr;
    ResetContext(*this);
    BuildSolidTree(treeSign, -1.0f, b);
    a->TransformByPose();
    const std::vector<Vertex3D*> at = AppendVerticesToList(*this, *a, true);
    CClipTriangleList list;
    for (int f = 0; f < a->faceCount; f++) list.Append(FaceTriangleOnList(a->faces[f], at, a->faces[f].tag));
    if (list.first) ClipTriangleListByTree(clipSign, root, &list);
    CObject3D* result = ListRuleResult(*this, *a, mode);
    list.Clear();
    EmptyContext(*this, false);
    return result;
}

CObject3D* CCSGContext::ClipObjectBySampling(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign)
{
    // B's faces are read too, by the plane tests that select them.
    if (!a || !b || !FacesValid(*a, "ClipObjectBySampling") || !FacesValid(*b, "ClipObjectBySampling")) return nullptr;
    ResetContext(*this);
    a->ComputeNormals(-1);
    a->TransformByPose();
    b->TransformByPose();
    ClearFaceTags(*a);

    // Only B's faces that A's planes do not all leave in front take part in B's tree (all of
    // them when none qualifies).
    BuildSolidTree(treeSign, -1.0f, a);
    CollectTreePlanes(root);
    ClearFaceTags(*a);
    bool anyTaken = false;
    for (int f = 0; f < b->faceCount; f++) {
        const bool taken = root && TestFaceAgainstPlanes(-1.0f, &b->faces[f]) == -1;
        b->faces[f].tag = taken ? 0 : -1;
        anyTaken |= taken;
    }
    if (!anyTaken) ClearFaceTags(*b);
    FreeTreeAndPlanes();

    BuildSolidTree(treeSign, -1.0f, b);
    CollectTreePlanes(root);
    ClearFaceTags(*b);

    const std::vector<Vertex3D*> at = AppendVerticesToList(*this, *a, false);
    CObject3D* result = nullptr;
    if (AllocateTriangleArray(*this, SAMPLING_ARRAY_SIZE)) {
        bool fits = true;
        int mixed = 0;
        for (int f = 0; f < a->faceCount && fits; f++) {
            ClipTriangle t = FaceTriangleOnList(a->faces[f], at, 0);
            if (!HasSampleOutside(&t)) {
                insideTriangles.Append(t);
            } else if (HasSampleInside(&t)) {
                // One more triangle would be written past the working array.
                if (mixed == triangleCapacity) {
                    std::fprintf(stderr, "ClipObjectBySampling: more than %d triangles to cut\n", triangleCapacity);
                    fits = false;
                } else {
                    triangles[mixed++] = t;
                }
            } else {
                outsideTriangles.Append(t);
            }
        }
        const int count = fits ? SplitTrianglesByPlanesWithEdgeTable(0, triangles, mixed, sign) : -1;
        if (count >= 0) {
            for (int i = 0; i < count; i++) triangles[i].state = 0;
            ClassifyTrianglesIntoLists(sign, root, triangles, 0, 0, count);
            result = ListRuleResult(*this, *a, mode);
        }
        FreeTriangleArray(*this);
    }
    EmptyContext(*this, false);
    return result;
}

namespace {

// Tags the faces of A that touch B (0) and those that do not (-1), and B's faces likewise;
// returns whether any face of B touches A.
bool TagContactFaces(CObject3D& A, CObject3D& B)
{
    for (int f = 0; f < A.faceCount; f++) A.faces[f].tag = 0;
    for (int f = 0; f < B.faceCount; f++) B.faces[f].tag = -1;
    bool any = false;
    for (int i = 0; i < A.faceCount; i++) {
        bool touches = false;
        for (int k = 0; k < B.faceCount; k++) {
            if (FaceEdgeCrossesFace(&A.faces[i], &B.faces[k]) || FaceEdgeCrossesFace(&B.faces[k], &A.faces[i])) {
                B.faces[k].tag = 0;
                touches = true;
                any = true;
            }
        }
        if (!touches) A.faces[i].tag = -1;
    }
    return any;
}

struct ContactRules {
    bool welded;       // copies welded and merged; otherwise plain clones
    float treeTolerance;
    float clipSign;
    bool selectByState; // candidates by the clip's state before the centroid test
    const char* name;
};

} // namespace

// The two contact variants differ in their copies, tolerances and candidate selection.
static CObject3D* ClipByContact(CCSGContext& c, CObject3D* a, CObject3D* b, int keepMode, float treeSign, float sign,
                                const ContactRules& rules)
{
    if (!a || !b) return nullptr;
    CObject3D* A = rules.welded ? MakeWeldedMergedCopy(a) : a->Clone();
    CObject3D* B = rules.welded ? MakeWeldedMergedCopy(b->subObjectA ? b->subObjectA : b) : b->Clone();
    // A copy the merge refused (more coplanar regions than its 16-bit tags number, which it says)
    // leaves nothing to clip or test against: null, as ClipObjectBySolid gives, where the missing
    // copy would be read.
    if (!A || !B) {
        ReleaseObject(A);
        ReleaseObject(B);
        return nullptr;
    }
    ResetContext(c);
    CObject3D* result = nullptr;
    bool allocated = false;
    if (!FacesValid(*A, rules.name) || !FacesValid(*B, rules.name)) {
    } else if (A->vertexCount > BOOLEAN_ARRAY_SIZE || A->faceCount > BOOLEAN_ARRAY_SIZE) {
        // Copying A into the working arrays would write past their ends.
        std::fprintf(stderr, "%s: %d faces and %d vertices exceed the working arrays\n", rules.name, A->faceCount,
                     A->vertexCount);
    } else if ((allocated = AllocateWorkingArrays(c, BOOLEAN_ARRAY_SIZE, BOOLEAN_ARRAY_SIZE))) {
        if (rules.welded) {
            A->ComputeNormals(-1);
            B->ComputeNormals(-1);
        }
        A->TransformByPose();
        B->TransformByPose();
        for (int v = 0; v < A->vertexCount; v++) {
            const Vertex3D& s = A->vertices[v];
            Vertex3D& d = c.vertexArray[v];
            d.position = s.position;
            d.transformedPosition = s.transformedPosition;
            d.uv0[0] = s.uv0[0];
            d.uv0[1] = s.uv0[1];
        }
        if (TagContactFaces(*A, *B)) {
            // The touching faces of A are cut through the tree of the touching faces of B.
            std::vector<int> untouched;
            for (int f = 0; f < A->faceCount; f++) {
                const Face3D& s = A->faces[f];
                if (s.tag != 0) {
                    untouched.push_back(f);
                    continue;
                }
                ClipTriangle& t = c.triangles[c.triangleCount++];
                SetCorners(t, c.vertexArray, s.index);
                t.material = s.material;
                t.attribute = s.attribute;
                t.drawFlags = s.drawFlags;
                t.state = 0;
            }
            c.BuildSolidTree(treeSign, rules.treeTolerance, B);
            c.vertexCount = A->vertexCount;
            const bool clipped = c.ClipTrianglesByTreeWithUV(0, 0, c.root, rules.clipSign);
            std::vector<int> candidates;
            for (int i = 0; clipped && i < c.triangleCount; i++)
                if (!rules.selectByState || (c.triangles[i].state == CLIP_INSIDE) == (keepMode == 1))
                    candidates.push_back(i);
            if (!candidates.empty()) {
                CObject3D* r = new CObject3D();
                r->Allocate(c.vertexCount, (int)(candidates.size() + untouched.size()));
                for (int v = 0; v < c.vertexCount; v++) {
                    const Vertex3D& s = c.vertexArray[v];
                    Vertex3D& d = r->vertices[v];
                    d.position = s.position;
                    d.transformedPosition = s.transformedPosition;
                    d.uv0[0] = s.uv0[0];
                    d.uv0[1] = s.uv0[1];
                }
                c.FreeTreeAndPlanes();
                ClearFaceTags(*B);
                c.BuildSolidTree(treeSign, rules.treeTolerance, B);

                // Each face is written at the next place and stays only when the whole of B
                // puts its centroid on the side the keep mode asks for.
                auto keeps = [&](Face3D* face) {
                    return c.IsFaceInside(sign, c.root, face) == (keepMode == 1);
                };
                int kept = 0;
                for (const int i : candidates) {
                    const ClipTriangle& t = c.triangles[i];
                    Face3D& face = r->faces[kept];
                    face.SetIndices(t.index[0], t.index[1], t.index[2]);
                    for (int k = 0; k < 3; k++) face.vertex[k] = &r->vertices[t.index[k]];
                    face.material = (int16_t)t.material;
                    face.attribute = t.attribute;
                    face.drawFlags = t.drawFlags;
                    face.tag = 0;
                    if (keeps(&face)) kept++;
                }
                for (const int f : untouched) {
                    Face3D& s = A->faces[f];
                    if (!keeps(&s)) continue;
                    Face3D& face = r->faces[kept++];
                    face.SetIndices(s.index[0], s.index[1], s.index[2]);
                    face.material = s.material;
                    face.attribute = s.attribute;
                    face.tag = rules.welded ? 0 : s.tag;
                    face.drawFlags = s.drawFlags;
                }
                if (kept == 0) {
                    ReleaseObject(r);
                } else {
                    r->faceCount = kept;
                    r->LinkFaceVertices();
                    r->ComputeNormals(-1);
                    TakeSettings(*r, *A);
                    result = r;
                }
            }
        }
    }
    EmptyContext(c, allocated);
    ReleaseObject(A);
    ReleaseObject(B);
    return result;
}

CObject3D* CCSGContext::ClipObjectByContactFaces(CObject3D* a, CObject3D* b, int keepMode, float treeSign, float sign)
{
    return ClipByContact(*this, a, b, keepMode, treeSign, sign,
                         ContactRules{false, 0.0f, 0.0f, true, "ClipObjectByContactFaces"});
}

CObject3D* CCSGContext::ClipWeldedObjectByContactFaces(CObject3D* a, CObject3D* b, int keepMode, float treeSign,
                                                       float sign)
{
    return ClipByContact(*this, a, b, keepMode, treeSign, sign,
                         ContactRules{true, 1.0f, -1.0f, false, "ClipWeldedObjectByContactFaces"});
}

namespace {

struct PlaneListRules {
    bool welded;
    int arraySize;
    bool byCentroid;
    const char* name;
};

} // namespace

// Cuts A by every plane of B's tree, then classifies the whole pieces.
static CObject3D* ClipByPlaneLists(CCSGContext& c, CObject3D* a, CObject3D* b, int mode, float treeSign, float sign,
                                   const PlaneListRules& rules)
{
    if (!a || !b) return nullptr;
    CObject3D* A = rules.welded ? MakeWeldedMergedCopy(a) : a;
    CObject3D* B = rules.welded ? MakeWeldedMergedCopy(b->subObjectA ? b->subObjectA : b) : b;
    // A welded copy the merge refused: null, as in the contact variants.
    if (rules.welded && (!A || !B)) {
        ReleaseObject(A);
        ReleaseObject(B);
        return nullptr;
    }
    ResetContext(c);
    CObject3D* result = nullptr;
    if (FacesValid(*A, rules.name) && FacesValid(*B, rules.name) && AllocateTriangleArray(c, rules.arraySize)) {
        A->ComputeNormals(-1);
        B->ComputeNormals(-1);
        A->TransformByPose();
        B->TransformByPose();
        ClearFaceTags(*A);
        ClearFaceTags(*B);
        c.BuildSolidTree(treeSign, rules.welded ? -1.0f : sign, B);
        c.CollectTreePlanes(c.root);
        ClearFaceTags(*B);

        const std::vector<Vertex3D*> at = AppendVerticesToList(c, *A, false);
        // A's faces would be written past the working array.
        if (A->faceCount > c.triangleCapacity) {
            std::fprintf(stderr, "%s: %d faces exceed the working array\n", rules.name, A->faceCount);
        } else {
            for (int f = 0; f < A->faceCount; f++)
                c.triangles[f] = FaceTriangleOnList(A->faces[f], at, A->faces[f].tag);
            if (c.SplitTrianglesByPlanesToList(0, c.triangles, A->faceCount, sign)) {
                if (rules.byCentroid) c.ClassifyTriangleListByCentroid(sign, c.root, &c.splitTriangles);
                else c.ClassifyTriangleListByTree(sign, c.root, &c.splitTriangles);
                result = ListRuleResult(c, *A, mode);
                if (result && rules.welded)
                    for (int v = 0; v < result->vertexCount; v++)
                        result->vertices[v].uv1[0] = result->vertices[v].uv1[1] = 0.0f;
            }
        }
        FreeTriangleArray(c);
    }
    EmptyContext(c, false);
    if (rules.welded) {
        ReleaseObject(A);
        ReleaseObject(B);
    }
    return result;
}

CObject3D* CCSGContext::ClipWeldedObjectByPlaneLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign)
{
    return ClipByPlaneLists(*this, a, b, mode, treeSign, sign,
                            PlaneListRules{true, BOOLEAN_ARRAY_SIZE, false, "ClipWeldedObjectByPlaneLists"});
}

CObject3D* CCSGContext::ClipObjectByPlaneLists(CObject3D* a, CObject3D* b, int mode, float treeSign, float sign)
{
    return ClipByPlaneLists(*this, a, b, mode, treeSign, sign,
                            PlaneListRules{false, PLANE_LIST_ARRAY_SIZE, true, "ClipObjectByPlaneLists"});
}
