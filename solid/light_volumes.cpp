/*
 * Builds BSP trees that bound the space cut out by a point light, from planes through the light
 * and the edges of a face, a region or a tagged group of faces. A single face gives a fixed chain
 * of three splits. A region's loops become thin triangles in a shared pool, which is partitioned
 * recursively: a state number tells which node a triangle waits for, and cut pieces are appended
 * at the end. A tagged group goes through the general polygon tree builder instead. The face,
 * region and edge builders overwrite root without freeing it, so an old tree must be released
 * first.
 */
#include "solid/csg_context.h"

#include "mesh/edge_list.h"
#include "mesh/face_tree.h"
#include "mesh/object3d.h"
#include "mesh/polygon.h"

#include <cstdio>

// The region builder's pools. Every call starts them again from the beginning.
int g_ShadowIndexPool[SHADOW_POOL_SIZE];
// Both pools are global, so two region builds must not overlap. A finished tree does not depend on
// them, because its nodes hold copies of the plane numbers.
ShadowTriangle g_ShadowTrianglePool[SHADOW_POOL_SIZE];

namespace {

SolidTreeNode* NewLeaf(int kind)
{
    SolidTreeNode* node = new SolidTreeNode{};
    node->kind = kind;
    return node;
}

SolidTreeNode* NewSplit(Vector3 normal, float d, SolidTreeNode* front, SolidTreeNode* back)
{
    SolidTreeNode* node = new SolidTreeNode{};
    node->kind = SOLID_SPLIT;
    node->a = normal.x;
    node->b = normal.y;
    node->c = normal.z;
    node->d = d;
    node->front = front;
    node->back = back;
    return node;
}

Vector3 Corner(const ShadowTriangle& t, int k) { return Vector3{t.corner[3 * k], t.corner[3 * k + 1], t.corner[3 * k + 2]}; }

void SetCorner(ShadowTriangle& t, int k, Vector3 p)
{
    t.corner[3 * k] = p.x;
    t.corner[3 * k + 1] = p.y;
    t.corner[3 * k + 2] = p.z;
}

// The side plane through the light and the edge from a to b: normal (a - L) x (b - L).
Vector3 SideNormal(Vector3 light, Vector3 a, Vector3 b)
{
    // Swapping a and b turns the normal round, so the direction of an edge decides which side of
    // its plane is the front.
    Vector3 n = (a - light).Cross(b - light);
    n.Normalize();
    return n;
}

// Builds the node for the pool's triangles that match (side, depth). Null when none match;
// overflow is raised when a split found the pool full, and the partial subtree is then freed.
SolidTreeNode* BuildShadowNode(CCSGContext& context, float toleranceSign, ShadowTriangle* pool, int count,
                               int capacity, int depth, int side, bool& overflow)
{
    int splitter = -1;
    for (int i = 0; i < count && splitter < 0; i++)
        if (ShadowTriangleMatches(side, depth, pool[i].state)) splitter = i;
    if (splitter < 0) return nullptr;

    ShadowTriangle& s = pool[splitter];
    // State -1 matches no node, not even side -1, which takes states from 0 up, so the splitter is
    // not handed down to the children.
    s.state = -1;
    const Vector3 normal{s.normal[0], s.normal[1], s.normal[2]};
    // This puts the plane through corner 0: normal (0, 0, 1) and corner (5, 5, 2) give d = -2, so
    // a point at z = 3 has value 1 and lies in front.
    const float d = -normal.Dot(Corner(s, 0));
    SolidTreeNode* node = NewSplit(normal, d, nullptr, nullptr);

    int backCount = 0;
    int frontCount = 0;
    // Cuts raise count while the loop runs. The appended pieces already have a child's state, and
    // at the root, where side -1 accepts 2 and 3 as well as 0, they would be sorted a second time.
    const int levelCount = count;
    for (int i = 0; i < levelCount; i++) {
        if (i == splitter || !ShadowTriangleMatches(side, depth, pool[i].state)) continue;
        if (!SplitShadowTriangle(&pool[i], pool, toleranceSign, node->a, node->b, node->c, node->d, &count,
                                 depth, &backCount, &frontCount, capacity)) {
            overflow = true;
            break;
        }
    }
    // The back subtree is finished before the front one starts. Both begin from the same count, so
    // the front may reuse the slots of pieces the back appended. Waiting front triangles keep
    // state depth × 2 + 3, which no deeper node matches.
    if (!overflow && backCount > 0) node->back = BuildShadowNode(context, toleranceSign, pool, count, capacity, depth + 1, 0, overflow);
    if (!overflow && frontCount > 0) node->front = BuildShadowNode(context, toleranceSign, pool, count, capacity, depth + 1, 1, overflow);
    if (overflow) {
        if (node->back) context.FreeTree(node->back);
        if (node->front) context.FreeTree(node->front);
        delete node;
        return nullptr;
    }
    if (!node->back) node->back = NewLeaf(SOLID_INSIDE);
    if (!node->front) node->front = NewLeaf(SOLID_OUTSIDE);
    return node;
}

} // namespace

bool ShadowTriangleMatches(int side, int depth, int state)
{
    // Side -1 serves the root, whose triangles have not been assigned to a child yet.
    if (side == -1) return state >= 0;
    return state == side + depth * 2;
}

bool SplitShadowTriangle(ShadowTriangle* t, ShadowTriangle* pool, float toleranceSign, float a, float b,
                         float c, float d, int* poolCount, int depth, int* backCount, int* frontCount,
                         int poolCapacity)
{
    // These are the states of side 0 and side 1 at depth + 1: from depth 3 they are 8 and 9, which
    // the children look for as 0 + 4 × 2 and 1 + 4 × 2.
    const int backState = depth * 2 + 2;
    const int frontState = depth * 2 + 3;
    // The sign decides where a triangle lying in the plane goes: with 1 a distance of 0 is not
    // above 1e-5 and counts as back, with -1 it is above -1e-5 and counts as front.
    const float e = toleranceSign * 1e-5f;
    const Vector4 plane{a, b, c, d};
    float p[3];
    int front = 0;
    for (int k = 0; k < 3; k++) {
        p[k] = plane.DistanceTo(Corner(*t, k));
        if (p[k] > e) front++;
    }
    if (front == 0 || front == 3) {
        t->state = front == 0 ? backState : frontState;
        (*(front == 0 ? backCount : frontCount))++;
        return true;
    }

    int lone = 0;
    // With one corner in front this finds that corner; with two in front it finds the one that is
    // not.
    for (int k = 0; k < 3; k++)
        if ((p[k] > e) == (front == 1)) lone = k;
    const int next = (lone + 1) % 3;
    const int prev = (lone + 2) % 3;
    const float dm = p[lone] - p[next];
    const float dn = p[lone] - p[prev];
    // Fraction of the edge from the lone corner at which the plane value reaches 0. Values 2, -1,
    // -3 with the first corner alone give m = 2/3 and o = 2/5.
    const float m = dm != 0.0f ? p[lone] / dm : -1.0f;
    const float o = dn != 0.0f ? p[lone] / dn : -1.0f;
    // The lone side's state, and the other side's.
    const int loneState = front == 1 ? frontState : backState;
    const int otherState = front == 1 ? backState : frontState;
    int& loneCount = front == 1 ? *frontCount : *backCount;
    int& otherCount = front == 1 ? *backCount : *frontCount;

    // Cuts at the lone corner leave it whole on the far side; cuts at the other two corners, on
    // the lone corner's side.
    if (m < 0.01f && o < 0.01f) {
        // The fraction can even be slightly negative, since sides are judged against e but cuts
        // are made at 0: a lone value of 0.000005 against 1 and 1 gives about -0.000005.
        t->state = otherState;
        otherCount++;
        return true;
    }
    if (1.0f - m < 0.01f && 1.0f - o < 0.01f) {
        t->state = loneState;
        loneCount++;
        return true;
    }
    // Tested before anything is written, so a refused triangle keeps its corners and state. With a
    // capacity of 512, a count of 510 still fits and 511 does not.
    if (*poolCount + 2 > poolCapacity) {
        std::fprintf(stderr, "shadow triangle pool full (%d triangles): shadow tree dropped\n", poolCapacity);
        return false;
    }

    // The corners are copied out first because the triangle's own slot is overwritten with the
    // lone tip below.
    const Vector3 cl = Corner(*t, lone), cn = Corner(*t, next), cp = Corner(*t, prev);
    const Vector3 n1 = cl + (cn - cl) * m;
    const Vector3 n2 = cl + (cp - cl) * o;
    ShadowTriangle& first = pool[*poolCount];
    ShadowTriangle& second = pool[*poolCount + 1];
    // Copying the whole record gives both pieces the parent's normal, which they need when they
    // become splitters. They fill the quad n1, cn, cp, n2 in the parent's winding.
    first = *t;
    second = *t;
    SetCorner(*t, 0, cl);
    SetCorner(*t, 1, n1);
    SetCorner(*t, 2, n2);
    t->state = loneState;
    SetCorner(first, 0, n1);
    SetCorner(first, 1, cn);
    SetCorner(first, 2, cp);
    first.state = otherState;
    SetCorner(second, 0, n1);
    SetCorner(second, 1, cp);
    SetCorner(second, 2, n2);
    second.state = otherState;
    *poolCount += 2;
    loneCount += 1;
    otherCount += 2;
    return true;
}

SolidTreeNode* CCSGContext::BuildTreeFromShadowTriangles(float toleranceSign, ShadowTriangle* pool, int count,
                                                         int depth, int side, int poolCapacity)
{
    bool overflow = false;
    // A null result means either that nothing matched or that the pool overflowed; the flag is not
    // passed on. The build uses up the pool's triangles by changing their states and corners.
    return BuildShadowNode(*this, toleranceSign, pool, count, poolCapacity, depth, side, overflow);
}

SolidTreeNode* CCSGContext::BuildFaceLightVolume(CObject3D* object, int face, int, float lx, float ly, float lz)
{
    // A face number outside the object would read a face record beyond its array.
    if (!object || face < 0 || face >= object->faceCount) {
        std::fprintf(stderr, "BuildFaceLightVolume: face %d is not a face of the object\n", face);
        return nullptr;
    }
    const Face3D& f = object->faces[face];
    const Vector3 light{lx, ly, lz};
    Vector3 v[3];
    for (int k = 0; k < 3; k++) v[k] = f.vertex[k]->transformedPosition;

    // Innermost first: plane 3's node holds the inside leaf behind it.
    SolidTreeNode* node = NewLeaf(SOLID_INSIDE);
    // The root holds edge 0 and each back child the next edge, so a point must be behind all three
    // planes to be inside. That needs corners whose cross product (v1 - v0) x (v2 - v0) points
    // away from the light. The face's own plane is not included, so the volume runs on beyond the
    // face.
    for (int k = 2; k >= 0; k--) {
        const Vector3 n = SideNormal(light, v[(k + 1) % 3], v[k]);
        node = NewSplit(n, -n.Dot(light), NewLeaf(SOLID_OUTSIDE), node);
    }
    root = node;
    // This leaf still belongs to the tree and is released with it.
    return root->front;
}

SolidTreeNode* CCSGContext::BuildFaceLightVolume(CObject3D* object, int face, float lx, float ly, float lz)
{
    return BuildFaceLightVolume(object, face, 0, lx, ly, lz);
}

void CCSGContext::BuildRegionShadowTree(float sign, CObject3D* object, FaceRegion* region, float toleranceSign,
                                        float lx, float ly, float lz)
{
    // Cleared first, so each early return below leaves the context without a tree.
    root = nullptr;
    if (!object || !region || !region->loops) return;
    const Vector3 light{lx, ly, lz};
    int count = 0;
    for (CPolygonList::Node* ln = region->loops->first; ln; ln = ln->next) {
        CIntList& loop = ln->value.loop;
        const int n = loop.count;
        if (n > SHADOW_POOL_SIZE) {
            std::fprintf(stderr, "BuildRegionShadowTree: a loop of %d vertices exceeds the %d-entry pool\n", n,
                         SHADOW_POOL_SIZE);
            return;
        }
        // One triangle is made per loop vertex, and the pieces cut later must fit in the same
        // pool.
        if (count + n > SHADOW_POOL_SIZE) {
            std::fprintf(stderr, "BuildRegionShadowTree: the side triangles exceed the %d-entry pool\n",
                         SHADOW_POOL_SIZE);
            return;
        }
        int i = 0;
        for (CIntList::Node* vn = loop.first; vn; vn = vn->next) g_ShadowIndexPool[i++] = vn->value;
        for (i = 0; i < n; i++) {
            const int fi = g_ShadowIndexPool[i];
            // The remainder closes the loop: with 4 vertices the last edge runs from entry 3 to
            // entry 0.
            const int si = g_ShadowIndexPool[(i + 1) % n];
            // A loop naming a vertex the object does not have would read beyond its vertex array.
            if (fi < 0 || fi >= object->vertexCount || si < 0 || si >= object->vertexCount) {
                std::fprintf(stderr, "BuildRegionShadowTree: loop vertex out of range\n");
                return;
            }
            const Vector3 f = object->vertices[fi].transformedPosition;
            const Vector3 s = object->vertices[si].transformedPosition;
            ShadowTriangle& t = g_ShadowTrianglePool[count++];
            // The far corner is pulled a hair towards the light so the sliver has an area.
            SetCorner(t, 0, s * 0.99999f + light * 0.00001f);
            SetCorner(t, 1, f);
            SetCorner(t, 2, s);
            // The normal comes from the full edge and the light, not from the thin triangle. A
            // sign of -1 exchanges the inside and outside of the tree.
            const Vector3 normal = SideNormal(light, f, s) * sign;
            t.normal[0] = normal.x;
            t.normal[1] = normal.y;
            t.normal[2] = normal.z;
            t.state = 0;
        }
    }
    root = BuildTreeFromShadowTriangles(toleranceSign, g_ShadowTrianglePool, count, 0, -1);
}

void CCSGContext::BuildEdgeShadowTree(CObject3D* object, int, float toleranceSign, float lx, float ly, float lz,
                                      int tag, float sign)
{
    root = nullptr;
    if (!object) return;
    int tagged = 0;
    for (int f = 0; f < object->faceCount; f++)
        if (object->faces[f].tag == tag) tagged++;

    // Edges met in both directions are inner edges; the rest outline the group.
    CEdgeList edges(3 * tagged);
    for (int f = 0; f < object->faceCount; f++) {
        const Face3D& face = object->faces[f];
        if (face.tag != tag) continue;
        for (int k = 0; k < 3; k++) edges.Add(face.index[k], face.index[(k + 1) % 3]);
    }

    const Vector3 light{lx, ly, lz};
    CList<SolidPolygon> polygons;
    for (int i = 0; i < edges.count; i++) {
        const int ia = edges.items[i].a, ib = edges.items[i].b;
        // An edge with a bad index is passed over and the others still count, whereas the region
        // builder gives up altogether.
        if (ia < 0 || ia >= object->vertexCount || ib < 0 || ib >= object->vertexCount) continue;
        const Vector3 a = object->vertices[ia].transformedPosition;
        const Vector3 b = object->vertices[ib].transformedPosition;
        const Vector3 ma = (light + a) * 0.5f;
        const Vector3 mb = (light + b) * 0.5f;
        SolidPolygon& polygon = polygons.AppendEmpty()->value;
        // The two triangles share the diagonal from ma to b and cover the quad ma, mb, b, a.
        polygon.triangles.Append(SolidTriangle{{ma.x, ma.y, ma.z, mb.x, mb.y, mb.z, b.x, b.y, b.z}});
        polygon.triangles.Append(SolidTriangle{{ma.x, ma.y, ma.z, b.x, b.y, b.z, a.x, a.y, a.z}});
        const Vector3 normal = SideNormal(light, a, b) * sign;
        polygon.nx = normal.x;
        polygon.ny = normal.y;
        polygon.nz = normal.z;
    }
    // This path does not use the shadow pool, so its 512-entry limit does not apply.
    root = BuildTreeFromPolygons(toleranceSign, &polygons);
    polygons.Clear();
}
