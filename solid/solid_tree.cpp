// Building solid trees: one polygon per face (or per group of coplanar faces), then a BSP
// build over the polygons that cuts every polygon straddling a node's plane.

#include "solid/csg_context.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

float PlaneValue(float a, float b, float c, float d, const float* p)
{
    return a * p[0] + b * p[1] + c * p[2] + d;
}

SolidTreeNode* NewLeaf(int kind)
{
    SolidTreeNode* n = new SolidTreeNode{};
    n->kind = kind;
    return n;
}

void AppendCorner(SolidTriangle& t, int corner, Vector3 p)
{
    t.p[corner * 3 + 0] = p.x;
    t.p[corner * 3 + 1] = p.y;
    t.p[corner * 3 + 2] = p.z;
}

// Adds one triangle of a face's three positions, either transformed or as stored, in the
// order 0, 2, 1 or 0, 1, 2.
void AddFaceTriangle(SolidPolygon& polygon, const CObject3D& o, const Face3D& f, bool transformed, bool reversed)
{
    SolidTriangle t;
    const int order[2][3] = {{0, 1, 2}, {0, 2, 1}};
    for (int k = 0; k < 3; k++) {
        const Vertex3D& v = o.vertices[f.index[order[reversed ? 1 : 0][k]]];
        AppendCorner(t, k, transformed ? v.transformedPosition : v.position);
    }
    polygon.triangles.Append(t);
}

// A face naming a vertex the object does not have would read outside its vertex array: such a
// face takes no part, like a face of degenerate normal.
bool FaceIndicesValid(const CObject3D& o, const Face3D& f)
{
    for (int k = 0; k < 3; k++)
        if (f.index[k] < 0 || f.index[k] >= o.vertexCount) return false;
    return true;
}

} // namespace

bool IsSolidTriangleInFront(const SolidTriangle& t, float a, float b, float c, float d)
{
    const float centroid[3] = {(t.p[0] + t.p[3] + t.p[6]) / 3.0f, (t.p[1] + t.p[4] + t.p[7]) / 3.0f,
                               (t.p[2] + t.p[5] + t.p[8]) / 3.0f};
    return PlaneValue(a, b, c, d, centroid) > -0.001f;
}

void SplitSolidTriangle(const SolidTriangle& t, CSolidTriangleList* front, float toleranceSign, float a, float b,
                        float c, float d, CSolidTriangleList* back)
{
    const float e = toleranceSign * 1e-5f;
    float p[3];
    int inFront = 0;
    for (int k = 0; k < 3; k++) {
        p[k] = PlaneValue(a, b, c, d, &t.p[k * 3]);
        if (p[k] > e) inFront++;
    }
    if (inFront == 0) {
        back->Append(t);
        return;
    }
    if (inFront == 3) {
        front->Append(t);
        return;
    }
    // The lone corner is the one corner alone on its side of the threshold.
    int lone = 0;
    for (int k = 0; k < 3; k++) {
        if ((p[k] > e) == (inFront == 1)) lone = k;
    }
    const int next = (lone + 1) % 3;
    const int prev = (lone + 2) % 3;
    const float s = p[lone] / (p[lone] - p[next]);
    const float u = p[lone] / (p[lone] - p[prev]);
    auto sendWhole = [&](const SolidTriangle& piece) {
        if (IsSolidTriangleInFront(piece, a, b, c, d)) front->Append(piece);
        else back->Append(piece);
    };
    if ((s < 1e-5f && u < 1e-5f) || (1.0f - s < 1e-5f && 1.0f - u < 1e-5f)) {
        sendWhole(t);
        return;
    }
    const float* L = &t.p[lone * 3];
    const float* N = &t.p[next * 3];
    const float* P = &t.p[prev * 3];
    float p1[3];
    float p2[3];
    for (int i = 0; i < 3; i++) {
        p1[i] = L[i] + s * (N[i] - L[i]);
        p2[i] = L[i] + u * (P[i] - L[i]);
    }
    const float* pieces[3][3] = {{L, p1, p2}, {p1, N, P}, {p1, P, p2}};
    for (const auto& piece : pieces) {
        SolidTriangle q;
        for (int k = 0; k < 3; k++)
            for (int i = 0; i < 3; i++) q.p[k * 3 + i] = piece[k][i];
        sendWhole(q);
    }
}

// One split node from the first polygon of the list, with the other polygons' pieces sorted
// into the lists of its two sides; the triangles examined and the pieces made go to the
// context's work count.
static SolidTreeNode* SplitNode(CCSGContext& context, float toleranceSign, const CSolidPolygonList& polygons,
                                CSolidPolygonList& frontPolygons, CSolidPolygonList& backPolygons)
{
    const SolidPolygon& first = polygons.first->value;
    SolidTreeNode* node = new SolidTreeNode{};
    node->kind = SOLID_SPLIT;
    node->a = first.nx;
    node->b = first.ny;
    node->c = first.nz;
    const float* corner = first.triangles.first ? first.triangles.first->value.p : nullptr;
    node->d = corner ? -(first.nx * corner[0] + first.ny * corner[1] + first.nz * corner[2]) : 0.0f;

    CSolidTriangleList frontPieces;
    CSolidTriangleList backPieces;
    for (CSolidPolygonList::Node* pn = polygons.first->next; pn; pn = pn->next) {
        const SolidPolygon& poly = pn->value;
        context.SpendWork(poly.triangles.count * CCSGContext::TREE_TRIANGLE_WORK);
        for (CSolidTriangleList::Node* tn = poly.triangles.first; tn; tn = tn->next)
            SplitSolidTriangle(tn->value, &frontPieces, toleranceSign, node->a, node->b, node->c, node->d,
                               &backPieces);
        // Every piece is allocated twice over: a triangle node and the polygon that adopts it.
        context.SpendWork((long long)(frontPieces.count + backPieces.count) * CCSGContext::TREE_PIECE_WORK);
        // Each piece becomes a polygon of its own with the parent polygon's normal.
        auto adopt = [&](CSolidTriangleList& pieces, CSolidPolygonList& into) {
            for (CSolidTriangleList::Node* tn = pieces.first; tn; tn = tn->next) {
                SolidPolygon& np = into.AppendEmpty()->value;
                np.triangles.Append(tn->value);
                np.nx = poly.nx;
                np.ny = poly.ny;
                np.nz = poly.nz;
            }
            pieces.Clear();
        };
        adopt(backPieces, backPolygons);
        adopt(frontPieces, frontPolygons);
    }
    return node;
}

SolidTreeNode* CCSGContext::BuildTreeFromPolygons(float toleranceSign, CSolidPolygonList* polygons)
{
    if (!polygons || !polygons->first) return nullptr;
    if (polygons->count == 1) {
        SolidTreeNode* node = SplitNode(*this, toleranceSign, *polygons, *polygons, *polygons);
        node->front = NewLeaf(SOLID_OUTSIDE);
        node->back = NewLeaf(SOLID_INSIDE);
        return node;
    }
    // The back side of a solid's tree is a long chain (every face of a convex part lies behind
    // the others), so the walk goes down the back children in a loop and recurses only into
    // the front ones. Beyond the work limit the node's sides become leaves: the tree stays
    // whole for freeing, and the caller, seeing the limit passed, does not use it.
    SolidTreeNode* root = nullptr;
    SolidTreeNode** link = &root;
    CSolidPolygonList current;
    const CSolidPolygonList* here = polygons;
    while (true) {
        CSolidPolygonList frontPolygons;
        CSolidPolygonList backPolygons;
        SolidTreeNode* node = SplitNode(*this, toleranceSign, *here, frontPolygons, backPolygons);
        *link = node;
        if (WorkExceeded()) {
            frontPolygons.Clear();
            backPolygons.Clear();
        }
        node->front =
            frontPolygons.first ? BuildTreeFromPolygons(toleranceSign, &frontPolygons) : NewLeaf(SOLID_OUTSIDE);
        frontPolygons.Clear();
        current.Clear();
        if (WorkExceeded()) backPolygons.Clear();
        if (!backPolygons.first) {
            node->back = NewLeaf(SOLID_INSIDE);
            break;
        }
        if (backPolygons.count == 1) {
            node->back = BuildTreeFromPolygons(toleranceSign, &backPolygons);
            backPolygons.Clear();
            break;
        }
        current = backPolygons; // takes the nodes over
        here = &current;
        link = &node->back;
    }
    current.Clear();
    return root;
}

void CCSGContext::BuildSolidTree(float sign, float toleranceSign, CObject3D* object)
{
    if (!object) return;
    CObject3D& o = *object;
    o.TransformByPose();

    // Faces that already carry a positive tag join the polygon of that number; collect them once
    // so that every polygon finds its members without a pass over all faces.
    std::vector<std::vector<int>> joiners;
    for (int f = 0; f < o.faceCount; f++) {
        Face3D& face = o.faces[f];
        const Vector3 n = face.normal;
        if (n.LengthSquared() < 0.5f || !FaceIndicesValid(o, face)) {
            face.tag = -1;
            continue;
        }
        if (face.tag > 0) {
            if ((int)joiners.size() <= face.tag) joiners.resize(face.tag + 1);
            joiners[face.tag].push_back(f);
        }
    }

    CSolidPolygonList polygons;
    const bool reversed = sign >= 0.0f;
    int number = 0;
    for (int seed = 0; seed < o.faceCount; seed++) {
        Face3D& s = o.faces[seed];
        if (s.tag != 0) continue;
        number++;
        s.tag = (int16_t)number;
        SolidPolygon& poly = polygons.AppendEmpty()->value;
        const Vector3 n = s.transformedNormal;
        poly.nx = n.x * sign;
        poly.ny = n.y * sign;
        poly.nz = n.z * sign;
        // Members in face order: the seed and the faces that carried its number on entry. The
        // seed joins whatever its 16-bit tag reads: from the 32,768th polygon on, the tag no
        // longer equals the number, and a scan by tag would leave those faces out of the tree.
        const std::vector<int>* others = number < (int)joiners.size() ? &joiners[number] : nullptr;
        size_t j = 0;
        bool seedDone = false;
        while (!seedDone || (others && j < others->size())) {
            int f;
            if (!seedDone && (!others || j >= others->size() || seed < (*others)[j])) {
                f = seed;
                seedDone = true;
            } else {
                f = (*others)[j++];
            }
            AddFaceTriangle(poly, o, o.faces[f], true, reversed);
        }
    }
    root = BuildTreeFromPolygons(toleranceSign, &polygons);
    polygons.Clear();
}

void CCSGContext::BuildSolidTreeFromCoplanarGroups(float sign, float toleranceSign, CObject3D* object)
{
    if (!object) return;
    CObject3D& o = *object;
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;

    CSolidPolygonList polygons;
    int number = 0;
    for (int seed = 0; seed < o.faceCount; seed++) {
        if (o.faces[seed].tag != 0) continue;
        if (!FaceIndicesValid(o, o.faces[seed])) {
            o.faces[seed].tag = -1;
            continue;
        }
        // Group numbers live in the faces' 16-bit tags: the 32,768th would wrap, gather none of
        // its faces and leave them out of the tree, so no tree is built rather than a wrong one.
        if (number == INT16_MAX) {
            std::fprintf(stderr, "BuildSolidTreeFromCoplanarGroups: more than %d coplanar groups; no tree built\n",
                         INT16_MAX);
            polygons.Clear();
            return;
        }
        number++;
        o.TagCoplanarFaces(seed, (int16_t)number);
        SolidPolygon& poly = polygons.AppendEmpty()->value;
        const Vector3 n = o.faces[seed].normal;
        poly.nx = n.x * sign;
        poly.ny = n.y * sign;
        poly.nz = n.z * sign;
        for (int f = seed; f < o.faceCount; f++) {
            const Face3D& face = o.faces[f];
            if (face.tag == number && FaceIndicesValid(o, face)) AddFaceTriangle(poly, o, face, false, false);
        }
    }
    root = BuildTreeFromPolygons(toleranceSign, &polygons);
    polygons.Clear();
}
