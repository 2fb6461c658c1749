#include "solid/obb_tree.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <numbers>

// Faces that must stay wholly on the far side of a split for the node to be split at all.
static constexpr int OBB_MIN_SPLIT_FACES = 8;

// Rounds of edge-length subdivision before a tree is fitted, and the edge length they aim at
// as a fraction of the object's radius.
static constexpr int OBB_SUBDIVISION_ROUNDS = 5;
static constexpr float OBB_EDGE_FRACTION = 1.0f / 20.0f;

OBBNode::OBBNode()
    : reserved0(0), type(OBB_LEAF), centre{0.0f, 0.0f, 0.0f}, axes{}, halfExtents{}, negHalfExtents{},
      reserved1{}, unused(0), first(nullptr), second(nullptr), leafCount(0)
{
}

static void SetWorldAxes(OBBNode& node)
{
    node.axes[0] = Vector3{1.0f, 0.0f, 0.0f};
    node.axes[1] = Vector3{0.0f, 1.0f, 0.0f};
    node.axes[2] = Vector3{0.0f, 0.0f, 1.0f};
}

void OBBNode::InitBox(float sx, float sy, float sz)
{
    type = OBB_LEAF;
    centre = Vector3{0.0f, 0.0f, 0.0f};
    SetWorldAxes(*this);
    const float size[3] = {sx, sy, sz};
    for (int k = 0; k < 3; k++) {
        halfExtents[k] = size[k] / 2.0f;
        negHalfExtents[k] = -halfExtents[k];
    }
    first = nullptr;
    second = nullptr;
}

static void SetExtents(OBBNode& node, const float lo[3], const float hi[3])
{
    for (int k = 0; k < 3; k++) {
        node.halfExtents[k] = (hi[k] - lo[k]) / 2.0f;
        node.negHalfExtents[k] = -node.halfExtents[k];
    }
}

Matrix4x4 ComputeEigenvectors(Matrix4x4 m)
{
    double a[3][3], v[3][3];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) {
            a[i][j] = m.m[i][j];
            v[i][j] = i == j ? 1.0 : 0.0;
        }
    static const int PAIRS[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    for (int iteration = 0; iteration < 500; iteration++) {
        double largest = 0.0;
        for (const auto& pair : PAIRS) largest = std::max(largest, std::fabs(a[pair[0]][pair[1]]));
        int p = 0, q = 1;
        for (const auto& pair : PAIRS)
            if (std::fabs(a[pair[0]][pair[1]]) >= largest - 1e-8) {
                p = pair[0];
                q = pair[1];
            }
        // The rotation that zeroes a[p][q]. Diagonal entries that are equal or nearly so still
        // get their turn (a quarter turn when equal): with no turn there the pivot would never
        // shrink, and the identity would come back in place of the eigenvectors.
        const double diff = a[q][q] - a[p][p];
        const double b = a[p][q];
        double angle = 0.0;
        if (diff != 0.0)
            angle = std::atan(2.0 * b / diff) / 2.0;
        else if (b != 0.0)
            angle = std::copysign(std::numbers::pi / 4.0, b);
        const double c = std::cos(angle), s = std::sin(angle);

        // A = transpose(R) A R and V = transpose(R) V, R being the identity but for rows and
        // columns p and q.
        double r[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        r[p][p] = r[q][q] = c;
        r[p][q] = s;
        r[q][p] = -s;
        double ar[3][3], next[3][3], nextV[3][3];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) ar[i][j] = a[i][0] * r[0][j] + a[i][1] * r[1][j] + a[i][2] * r[2][j];
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                next[i][j] = r[0][i] * ar[0][j] + r[1][i] * ar[1][j] + r[2][i] * ar[2][j];
                nextV[i][j] = r[0][i] * v[0][j] + r[1][i] * v[1][j] + r[2][i] * v[2][j];
            }
        double offDiagonal = 0.0;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++) {
                a[i][j] = next[i][j];
                v[i][j] = nextV[i][j];
                if (i != j)
                    offDiagonal += a[i][j] * a[i][j];
            }
        if (offDiagonal < 1e-8)
            break;
    }
    Matrix4x4 out;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) out.m[i][j] = (float)v[i][j];
    return out;
}

// A face naming a vertex the object does not have would be read, and its vertex marked, outside
// the vertex array: such an object gets no box, and one line says why.
static bool FacesInRange(const CObject3D* object, const char* operation)
{
    if (!object)
        return false;
    for (int f = 0; f < object->faceCount; f++)
        for (int k = 0; k < 3; k++)
            if (object->faces[f].index[k] < 0 || object->faces[f].index[k] >= object->vertexCount) {
                std::fprintf(stderr, "%s: face %d names a vertex the object does not have\n", operation, f);
                return false;
            }
    return true;
}

// Fits node's axes, centre and extents to the corners of the faces that the selector accepts,
// from positions or transformed positions; leaves every vertex of those faces marked 1 and the
// others 0. Returns the number of faces; with none the node is an empty box at the origin.
template <typename Selector>
static int FitOrientedBox(CObject3D& object, bool transformed, Selector accepts, OBBNode& node)
{
    auto corner = [&](int v) -> Vector3 {
        const Vertex3D& vertex = object.vertices[v];
        return transformed ? vertex.transformedPosition : vertex.position;
    };
    for (int v = 0; v < object.vertexCount; v++) object.vertices[v].mark = 0;
    int faces = 0;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int f = 0; f < object.faceCount; f++) {
        const Face3D& face = object.faces[f];
        if (!accepts(face))
            continue;
        faces++;
        for (int k = 0; k < 3; k++) {
            object.vertices[face.index[k]].mark = 1;
            const Vector3 p = corner(face.index[k]);
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
    }
    SetWorldAxes(node);
    if (faces == 0)
        return 0;

    const double corners = 3.0 * faces;
    const Vector3 mean{(float)(sum[0] / corners), (float)(sum[1] / corners), (float)(sum[2] / corners)};
    double covariance[3][3] = {};
    for (int f = 0; f < object.faceCount; f++) {
        const Face3D& face = object.faces[f];
        if (!accepts(face))
            continue;
        for (int k = 0; k < 3; k++) {
            const Vector3 d = corner(face.index[k]) - mean;
            const double e[3] = {d.x, d.y, d.z};
            for (int i = 0; i < 3; i++)
                for (int j = 0; j < 3; j++) covariance[i][j] += e[j] * e[i];
        }
    }
    Matrix4x4 c;
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) c.m[i][j] = (float)(covariance[i][j] / corners);
    const Matrix4x4 eigen = ComputeEigenvectors(c);
    for (int k = 0; k < 3; k++) {
        Vector3 axis{eigen.m[k][0], eigen.m[k][1], eigen.m[k][2]};
        const float length = axis.Length();
        if (length > 0.0f)
            axis = axis / length;
        node.axes[k] = axis;
    }

    float lo[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, hi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (int v = 0; v < object.vertexCount; v++) {
        if (object.vertices[v].mark == 0)
            continue;
        const Vector3 d = corner(v) - mean;
        for (int k = 0; k < 3; k++) {
            const float t = d.Dot(node.axes[k]);
            lo[k] = std::min(lo[k], t);
            hi[k] = std::max(hi[k], t);
        }
    }
    Vector3 centre = mean;
    for (int k = 0; k < 3; k++) centre += node.axes[k] * ((lo[k] + hi[k]) / 2.0f);
    node.centre = centre;
    SetExtents(node, lo, hi);
    return faces;
}

// Signed distance of a vertex from the plane through the centre across the given axis.
static float SplitDistance(const CObject3D& object, int v, const OBBNode& node, int axis)
{
    const Vector3 p = object.vertices[v].position;
    return (p - node.centre).Dot(node.axes[axis]);
}

// Moves to tag group + 1 the faces of the group whose corners do not all lie on the given side
// (+1 positive, -1 negative) of the split; returns how many were moved.
static int TagFacesOffSide(CObject3D& object, int group, const OBBNode& node, int axis, int side)
{
    int moved = 0;
    for (int f = 0; f < object.faceCount; f++) {
        Face3D& face = object.faces[f];
        if (face.tag != group)
            continue;
        bool wholly = true;
        for (int k = 0; k < 3; k++) {
            const float d = SplitDistance(object, face.index[k], node, axis);
            wholly = wholly && (side > 0 ? d > 0.0f : d < 0.0f);
        }
        if (!wholly) {
            face.tag = (int16_t)(group + 1);
            moved++;
        }
    }
    return moved;
}

static void RetagFaces(CObject3D& object, int from, int to)
{
    for (int f = 0; f < object.faceCount; f++)
        if (object.faces[f].tag == from)
            object.faces[f].tag = (int16_t)to;
}

// Index of the largest of three values; the first of equal largest ones.
static int LargestOfThree(const float value[3])
{
    int best = 0;
    for (int k = 1; k < 3; k++)
        if (value[k] > value[best])
            best = k;
    return best;
}

OBBNode* COBBTree::BuildNode(CObject3D* object, int group, int depth)
{
    if (!FacesInRange(object, "COBBTree::BuildNode"))
        return nullptr;
    if (group == 0)
        leafCount = 0;
    OBBNode* node = new OBBNode();
    const int faces =
        FitOrientedBox(*object, false, [group](const Face3D& face) { return face.tag == group; }, *node);

    if (faces > 0 && depth >= 1) {
        const int axis = LargestOfThree(node->halfExtents);
        const int moved = TagFacesOffSide(*object, group, *node, axis, 1);
        if (faces - moved < OBB_MIN_SPLIT_FACES) {
            RetagFaces(*object, group + 1, group);
            lastLeafDepth = depth;
        } else {
            node->type = OBB_INNER;
            node->first = BuildNode(object, group + 1, depth - 1);
            RetagFaces(*object, group + 1, group);
            // Faces that cross the plane belong to both children.
            TagFacesOffSide(*object, group, *node, axis, -1);
            node->second = BuildNode(object, group + 1, depth - 1);
            RetagFaces(*object, group + 1, group);
        }
    }
    if (node->type == OBB_LEAF)
        leafCount++;
    if (group == 0)
        node->leafCount = leafCount;
    return node;
}

static void FreeObject(CObject3D* object)
{
    if (object) {
        object->Free();
        delete object;
    }
}

OBBNode* COBBTree::BuildFromObject(CObject3D* object, int depth)
{
    if (!FacesInRange(object, "COBBTree::BuildFromObject"))
        return nullptr;
    // Subdivide until no edge stays much longer than a twentieth of the object's radius, so
    // that the boxes fit the surface and not just the corners of long faces.
    const float limit = object->GetRadius() * OBB_EDGE_FRACTION;
    CObject3D* copy = object->CreateSubdividedCopyByEdgeLength(limit);
    for (int round = 1; round < OBB_SUBDIVISION_ROUNDS && copy; round++) {
        CObject3D* finer = copy->CreateSubdividedCopyByEdgeLength(limit);
        FreeObject(copy);
        copy = finer;
    }
    if (!copy)
        return nullptr;
    for (int f = 0; f < copy->faceCount; f++) copy->faces[f].tag = 0;
    OBBNode* root = BuildNode(copy, 0, depth);
    FreeObject(copy);
    return root;
}

OBBNode* FitBoxExcludingMaterial(CObject3D* object, int material)
{
    if (!FacesInRange(object, "FitBoxExcludingMaterial"))
        return nullptr;
    OBBNode* node = new OBBNode();
    FitOrientedBox(*object, true, [material](const Face3D& face) { return face.material != material; }, *node);
    return node;
}

// Centroid of a face from its corners: their sum times one third, in single precision.
static Vector3 FaceCentroid(const CObject3D& object, const Face3D& face)
{
    const Vector3 sum =
        object.vertices[face.index[0]].position + object.vertices[face.index[1]].position + object.vertices[face.index[2]].position;
    return sum * (1.0f / 3.0f);
}

static float Component(Vector3 v, int k) { return k == 0 ? v.x : k == 1 ? v.y : v.z; }

OBBNode* BuildAxisAlignedBoxTree(CObject3D* object, int group, int depth)
{
    if (!FacesInRange(object, "BuildAxisAlignedBoxTree"))
        return nullptr;
    OBBNode* node = new OBBNode();
    SetWorldAxes(*node);
    int faces = 0;
    double sum[3] = {0.0, 0.0, 0.0};
    for (int f = 0; f < object->faceCount; f++) {
        const Face3D& face = object->faces[f];
        if (face.tag != group)
            continue;
        faces++;
        for (int k = 0; k < 3; k++) {
            const Vector3 p = object->vertices[face.index[k]].position;
            sum[0] += p.x;
            sum[1] += p.y;
            sum[2] += p.z;
        }
    }
    if (faces == 0)
        return node;

    const double corners = 3.0 * faces;
    const float mean[3] = {(float)(sum[0] / corners), (float)(sum[1] / corners), (float)(sum[2] / corners)};
    float lo[3] = {10000.0f, 10000.0f, 10000.0f}, hi[3] = {-10000.0f, -10000.0f, -10000.0f};
    for (int f = 0; f < object->faceCount; f++) {
        const Face3D& face = object->faces[f];
        if (face.tag != group)
            continue;
        for (int c = 0; c < 3; c++) {
            const Vector3 p = object->vertices[face.index[c]].position;
            for (int k = 0; k < 3; k++) {
                const float offset = Component(p, k) - mean[k];
                lo[k] = std::min(lo[k], offset);
                hi[k] = std::max(hi[k], offset);
            }
        }
    }
    node->centre = Vector3{mean[0] + (lo[0] + hi[0]) / 2.0f, mean[1] + (lo[1] + hi[1]) / 2.0f,
                           mean[2] + (lo[2] + hi[2]) / 2.0f};
    SetExtents(*node, lo, hi);
    if (depth <= 0)
        return node;

    // Split across the axis with the largest share of faces above the mean; when every face of
    // the object lies above it the share counts as largest.
    node->type = OBB_INNER;
    int above[3] = {0, 0, 0};
    for (int f = 0; f < object->faceCount; f++) {
        const Face3D& face = object->faces[f];
        if (face.tag != group)
            continue;
        const Vector3 centroid = FaceCentroid(*object, face);
        for (int k = 0; k < 3; k++)
            if (Component(centroid, k) > mean[k])
                above[k]++;
    }
    float ratio[3];
    for (int k = 0; k < 3; k++) {
        const int rest = object->faceCount - above[k];
        // With every face of the object above on this axis the ratio would divide by zero
        // (undefined in C++); the largest float ranks the same as the infinity it stands for.
        ratio[k] = rest > 0 ? (float)above[k] / (float)rest : FLT_MAX;
    }
    const int axis = LargestOfThree(ratio);

    for (int side = 1; side >= -1; side -= 2) {
        for (int f = 0; f < object->faceCount; f++) {
            Face3D& face = object->faces[f];
            if (face.tag != group)
                continue;
            const float offset = Component(FaceCentroid(*object, face), axis) - mean[axis];
            if (side > 0 ? offset > 0.0f : offset < 0.0f)
                face.tag = (int16_t)(group + 1);
        }
        OBBNode* child = BuildAxisAlignedBoxTree(object, group + 1, depth - 1);
        (side > 0 ? node->first : node->second) = child;
        RetagFaces(*object, group + 1, group);
    }
    return node;
}
