/*
 * Thins a mesh with one pass of edge collapses and returns the result as a new object.
 * CreateSimplifiedCopy first fills working fields on the source (select, workLength, tag, tag2,
 * neighbour); CanCollapsePair reads select and workLength, so it gives meaningful answers only
 * after that step. Accepted collapses move vertices in a working copy, whose marks keep a later
 * collapse away from faces already disturbed. Near-equal positions are then welded, surviving
 * faces renumbered and normals computed afresh. The source keeps its positions, but its working
 * fields are left changed.
 */
#include "mesh/object3d.h"

#include "mesh/edge_index.h"
#include "mesh/point_grid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

Vector3 Corner(const Face3D& f, int k) { return f.vertex[k]->position; }

float MeanEdgeLength(const Face3D& f)
{
    return ((Corner(f, 1) - Corner(f, 0)).Length() + (Corner(f, 2) - Corner(f, 1)).Length() +
            (Corner(f, 0) - Corner(f, 2)).Length()) /
           3.0f;
}

float EdgeLength(const Face3D& f, int k) { return (Corner(f, (k + 1) % 3) - Corner(f, k)).Length(); }

// Does b hold the edge a -> b reversed as one of its edges?
bool HasReversedEdge(const Face3D& f, int a, int b)
{
    // Neighbours wound the same way walk their common edge in opposite directions: (0, 1, 2) and
    // (2, 1, 3) share 1 -> 2, which the second face holds as 2 -> 1. Faces with opposite winding
    // therefore never match here.
    for (int m = 0; m < 3; m++)
        if (f.index[m] == b && f.index[(m + 1) % 3] == a) return true;
    return false;
}

} // namespace

float GetLongestEdgeLength(const Face3D& face)
{
    return std::max(std::max(EdgeLength(face, 0), EdgeLength(face, 1)), EdgeLength(face, 2));
}

int TestFacePair(const Face3D& a, const Face3D& b, int& first, int& second)
{
    const Vector3 na = a.normal, nb = b.normal;
    // Written as a negated test so that a NaN normal is refused as well.
    if (!(na.Dot(nb) > 0.9f)) return -1;
    const float la = MeanEdgeLength(a), lb = MeanEdgeLength(b);
    // The mean edge lengths must differ by less than a factor of 1.5 either way. With la = 2 and
    // lb = 3 the lower bound is 3 / 1.5 = 2, and 2 > 2 fails, so the pair is refused.
    if (!(la < 1.5f * lb && la > lb / 1.5f)) return -1;
    for (int k = 0; k < 3; k++) {
        if (!HasReversedEdge(b, a.index[k], a.index[(k + 1) % 3])) continue;
        const float own = EdgeLength(b, k);
        if (own > EdgeLength(b, (k + 1) % 3) || own > EdgeLength(b, (k + 2) % 3)) return -1;
        // Both outputs are written only on success, in a's winding order, and the result is the
        // edge's slot in a.
        first = a.index[k];
        second = a.index[(k + 1) % 3];
        return k;
    }
    return -1;
}

int CObject3D::CountVertexUses(int vertex) const
{
    // Counts corners rather than faces, so a face naming the vertex twice adds 2.
    // CreateSimplifiedCopy gathers the same counts for all vertices at once in select.
    int uses = 0;
    for (int f = 0; f < faceCount; f++)
        for (int k = 0; k < 3; k++) uses += faces[f].index[k] == vertex;
    return uses;
}

bool CObject3D::CanCollapsePair(int a, int b, int c, int d, int e, int g) const
{
    int p = 0, q = 0;
    if (TestFacePair(faces[a], faces[b], p, q) < 0) return false;
    // Here select must hold corner counts; an end used by more than six corners refuses the
    // collapse.
    if (vertices[p].select > 6 || vertices[q].select > 6) return false;
    const int six[6] = {a, b, c, d, e, g};
    // The shortest workLength of the six faces sets the scale, capped at 10000. If it is 1, a face
    // whose longest edge is 3.5 exceeds 3 and refuses the whole collapse.
    float s = 10000.0f;
    for (const int f : six) s = std::min(s, faces[f].workLength);
    for (const int f : six)
        if (faces[f].workLength > 3.0f * s) return false;
    // Each end travels half the edge to reach the midpoint, and that distance may not exceed the
    // longest edge of any of the four outer faces.
    const float h = (vertices[q].position - vertices[p].position).Length() * 0.5f;
    for (const int f : {c, d, e, g})
        if (h > faces[f].workLength) return false;
    return true;
}

namespace {

// Releases what an unreturned result owns.
void Discard(CObject3D* o)
{
    o->Free();
    delete o;
}

} // namespace

// One pass of edge collapses over well-spread pairs of nearly coplanar faces of similar size.
CObject3D* CObject3D::CreateSimplifiedCopy()
{
    const int nv = std::max(vertexCount, 0), nf = std::max(faceCount, 0);
    const int nk = std::max(morphKeyCount, 0);
    for (int v = 0; v < nv; v++) vertices[v].select = 0;
    for (int f = 0; f < nf; f++)
        for (int k = 0; k < 3; k++) vertices[faces[f].index[k]].select++;
    EdgeIndex index;
    index.Build(*this);
    for (int f = 0; f < nf; f++) {
        Face3D& face = faces[f];
        face.workLength = GetLongestEdgeLength(face);
        face.tag = 0;
        face.tag2 = 0;
        index.Across(*this, f, face.neighbour);
    }
    // Collapses change only this copy, so the tests keep measuring source positions. The marks
    // start at 0 because here a nonzero mark means a vertex has been moved.
    std::vector<Vertex3D> work(vertices, vertices + nv);
    for (Vertex3D& v : work) v.mark = 0;
    std::vector<std::vector<MorphKeyVertex>> keys((size_t)nk);
    for (int k = 0; k < nk; k++) keys[(size_t)k].assign(morphKeys[k], morphKeys[k] + nv);

    auto locked = [&](int f) {
        for (int k = 0; k < 3; k++)
            if (work[(size_t)faces[f].index[k]].mark != 0) return true;
        return false;
    };
    // Tries to collapse f with partner K, whose other neighbours are c and d on f's side.
    auto tryPartner = [&](int f, int K, int c, int d) {
        const int32_t* kn = faces[K].neighbour;
        // K must list f among its own neighbours; if it does not, its two outer faces cannot be
        // told apart from f and the attempt fails.
        int slot = -1;
        for (int s = 0; s < 3 && slot < 0; s++)
            if (kn[s] == f) slot = s;
        if (slot < 0) return false;
        static const int otherSlots[3][2] = {{2, 1}, {0, 2}, {1, 0}};
        const int e = kn[otherSlots[slot][0]], g = kn[otherSlots[slot][1]];
        if (e < 0 || g < 0 || c < 0 || d < 0) return false;
        // The pair tests measure source positions, which are out of date for a face with a moved
        // corner. One marked corner among the six faces is therefore enough to refuse.
        for (const int x : {f, K, c, d, e, g})
            if (locked(x)) return false;
        int p = 0, q = 0;
        // CanCollapsePair keeps the edge it found to itself, so TestFacePair runs again to deliver
        // p and q.
        if (!CanCollapsePair(f, K, c, d, e, g) || TestFacePair(faces[f], faces[K], p, q) < 0) return false;
        faces[f].tag = -1;
        faces[K].tag = -1;
        for (const int x : {c, d, e, g}) {
            faces[x].tag = 1;
            faces[x].tag2 = 1;
        }
        const Vector3 mid = (work[(size_t)p].position + work[(size_t)q].position) * 0.5f;
        work[(size_t)p].position = mid;
        work[(size_t)q].position = mid;
        work[(size_t)p].mark = 1;
        work[(size_t)q].mark = 1;
        // Each morph key joins the two vertices at its own midpoint, so they coincide in every key
        // as well as in the base positions.
        for (auto& key : keys) {
            const Vector3 km = (key[(size_t)p].position + key[(size_t)q].position) * 0.5f;
            key[(size_t)p].position = km;
            key[(size_t)q].position = km;
        }
        return true;
    };
    // Faces only ever close, so the lowest open face never moves back.
    for (int f = 0; f < nf; f++) {
        if (faces[f].tag != 0 || faces[f].tag2 != 0) continue;
        const int R = faces[f].neighbour[0], S = faces[f].neighbour[1], T = faces[f].neighbour[2];
        // Every partner needs f's two other neighbours, so a missing one ends f's attempts.
        const bool collapsed = R >= 0 && S >= 0 && T >= 0 &&
                               (tryPartner(f, R, S, T) || tryPartner(f, S, R, T) || tryPartner(f, T, R, S));
        // A failed face is closed as a starting face but stays in the mesh. It can still be the
        // partner of a later face, since tryPartner reads no tags.
        if (!collapsed) faces[f].tag2 = 1;
    }

    // Vertices brought together weld into the last earlier one within 1e-5.
    std::vector<int> newIndex((size_t)nv, -1);
    std::vector<Vector3> points((size_t)nv);
    for (int v = 0; v < nv; v++) points[(size_t)v] = work[(size_t)v].position;
    PointGrid grid;
    grid.Build(points.data(), nullptr, nv, PointGrid::SuggestCellSize(points.data(), nv, 1e-5f));
    std::vector<int> kept;
    for (int i = 0; i < nv; i++) {
        int last = -1;
        const Vector3 p = points[(size_t)i];
        grid.ForEachNear(p, 1e-5f, [&](int j) {
            // Taking the highest j makes the result independent of the grid's visiting order.
            // Welds chain: at x = 0, 0.000008 and 0.000016 the third vertex is near only the
            // second, yet inherits the first one's number through it.
            if (j < i && j > last && (points[(size_t)j] - p).Length() <= 1e-5f) last = j;
        });
        if (last >= 0) {
            newIndex[(size_t)i] = newIndex[(size_t)last];
        } else {
            newIndex[(size_t)i] = (int)kept.size();
            kept.push_back(i);
        }
    }
    int keptFaces = 0;
    for (int f = 0; f < nf; f++) keptFaces += faces[f].tag >= 0;

    CObject3D* out = new CObject3D();
    memset(out->name, 0, sizeof(out->name));
    out->Allocate((int)kept.size(), keptFaces);
    memset((void*)out->vertices, 0, sizeof(Vertex3D) * kept.size());
    memset((void*)out->faces, 0, sizeof(Face3D) * (size_t)keptFaces);
    for (size_t k = 0; k < kept.size(); k++) {
        const Vertex3D& s = work[(size_t)kept[k]];
        Vertex3D& d = out->vertices[k];
        d.position = s.position;
        memcpy(d.uv0, s.uv0, sizeof(d.uv0));
        memcpy(d.uv1, s.uv1, sizeof(d.uv1));
    }
    int w = 0;
    for (int f = 0; f < nf; f++) {
        const Face3D& s = faces[f];
        if (s.tag < 0) continue;
        Face3D& d = out->faces[w++];
        d.SetIndices(newIndex[(size_t)s.index[0]], newIndex[(size_t)s.index[1]], newIndex[(size_t)s.index[2]]);
        d.tag = s.tag;
        d.tag2 = s.tag2;
        d.material = s.material;
        d.secondMaterial = s.secondMaterial;
        d.attribute = s.attribute;
        d.attribute2 = s.attribute2;
        d.drawFlags = s.drawFlags;
    }
    for (int k = 0; k < nk; k++) {
        out->morphKeys[k] = new MorphKeyVertex[kept.size()];
        for (size_t v = 0; v < kept.size(); v++) out->morphKeys[k][v] = keys[(size_t)k][(size_t)kept[v]];
    }
    out->LinkFaceVertices();
    out->ComputeNormals(-1);
    if (nk > 0) {
        const int n = out->vertexCount;
        for (int k = 0; k < nk; k++) {
            // Normals are computed from the object's current vertices, so each key's positions are
            // loaded in turn and the resulting normals stored in the key. Key 0 is loaded last,
            // which leaves the object in that pose.
            for (int v = 0; v < n; v++) out->vertices[v].position = out->morphKeys[k][v].position;
            out->ComputeNormals(-1);
            for (int v = 0; v < n; v++) out->morphKeys[k][v].normal = out->vertices[v].normal;
        }
        for (int v = 0; v < n; v++) out->vertices[v].position = out->morphKeys[0][v].position;
        out->ComputeNormals(-1);
        out->morphKeyCount = nk;
        if (keyNames != nullptr) {
            const int len = GetKeyNamesLength();
            out->keyNames = (char*)calloc((size_t)len + 1, 1);
            memcpy(out->keyNames, keyNames, (size_t)len);
        }
    }
    // These two values are saved around the settings copy so that the new object keeps its own.
    const int32_t int1 = out->userInt1;
    const uint8_t flag = out->userFlag;
    out->CopySettingsFrom(*this);
    out->userInt1 = int1;
    out->userFlag = flag;
    // A collapse always removes two faces and a weld at least one vertex, so equal counts mean
    // that nothing changed; the rebuilt object is dropped for a clone.
    if (out->vertexCount == vertexCount && out->faceCount == faceCount) {
        Discard(out);
        return Clone();
    }
    return out;
}
