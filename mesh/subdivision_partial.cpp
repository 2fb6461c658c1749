/*
 * Builds a finer copy of a mesh by splitting only some of its faces, chosen by vertex marks or by
 * edge lengths against a limit. The marked and adaptive splits make two passes: the first
 * classifies faces and collects the edges to halve, the second writes the new faces. The midpoint
 * of edge entry i is stored at vertex V + i, behind the source vertices. The first pass also fixes
 * the face count used for allocation, so both passes must reach the same verdict on every face.
 * The centroid split leaves edges whole and needs no edge list.
 */
#include "mesh/object3d.h"
#include "mesh/subdivision_common.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The caller owns the returned object and must fill exactly nv vertices and nf faces, as the
// arrays are sized here and not grown later.
CObject3D* NewResult(const CObject3D& src, int nv, int nf)
{
    CObject3D* out = new CObject3D;
    memcpy(out->name, src.name, sizeof out->name);
    AllocateSubdivided(*out, nv, nf);
    return out;
}

// Runs last, once every vertex and face is written. Faces assigned whole from the source bring its
// vertex pointers and tags with them, so the links and tags are redone here.
void Finish(CObject3D& out, const CObject3D& src)
{
    out.LinkFaceVertices();
    ClearFaceTags(out);
    out.CopySettingsFrom(src);
}

void UVOf(const Face3D& f, int corner, float uv[2])
{
    uv[0] = f.cornerUV[2 * corner];
    uv[1] = f.cornerUV[2 * corner + 1];
}

// Edge classes against the limit: long when limit < d, short when limit > d, neither at d = limit.
struct EdgeClasses {
    bool isLong[3], isShort[3]; // edges 0-1, 1-2, 2-0
};

// Edge k runs from corner k to corner (k + 1) % 3, the numbering the splits rely on. With limit 2
// and lengths 1, 2, 3, edge 0 is short, edge 1 neither and edge 2 long.
EdgeClasses Classify(const CObject3D& o, const Face3D& f, float limit)
{
    EdgeClasses c;
    for (int k = 0; k < 3; k++) {
        const float d = EdgeLength(o, f.index[k], f.index[(k + 1) % 3]);
        c.isLong[k] = limit < d;
        c.isShort[k] = limit > d;
    }
    return c;
}

// Adaptive split: faces with a long edge split in four, or in three when they also have a short
// edge (the last short edge is kept whole). The class goes into the source face's tag2.
CObject3D* Adaptive(CObject3D& src, float limit, bool byTag, int tag)
{
    const int V = std::max(src.vertexCount, 0), F = std::max(src.faceCount, 0);
    SubdivisionEdges edges;
    // cls is 0 for a face copied whole, 1 for three pieces, 2 for four; kept names the uncut edge
    // and is set for class 1 only.
    std::vector<int> cls((size_t)F, 0), kept((size_t)F, -1);
    int partial = 0, full = 0;
    // The two other edges of each short edge, in the given order.
    static const int OTHERS[3][2] = {{1, 2}, {0, 2}, {1, 0}};
    for (int f = 0; f < F; f++) {
        Face3D& face = src.faces[f];
        const int32_t* x = face.index;
        const EdgeClasses c = Classify(src, face, limit);
        const bool anyLong = c.isLong[0] || c.isLong[1] || c.isLong[2];
        const bool anyShort = c.isShort[0] || c.isShort[1] || c.isShort[2];
        int k = 0;
        // With limit 2, lengths 3, 3, 3 give class 2, lengths 1, 3, 3 class 1, and lengths 1, 1, 2
        // class 0, since short edges alone split nothing. By tag, a face with another tag stays
        // class 0 whatever its lengths.
        if (anyLong && (!byTag || (int)face.tag == tag)) k = anyShort ? 1 : 2;
        cls[(size_t)f] = k;
        face.tag2 = (int16_t)k;
        if (k == 1) {
            partial++;
            for (int e = 0; e < 3; e++) {
                if (!c.isShort[e]) continue;
                // With edges 0 and 1 short, the loop adds 1, 2, then 0, 2 and ends with edge 1
                // kept; the second pass then looks up edges 2 and 0, both in the list.
                kept[(size_t)f] = e;
                for (const int o : OTHERS[e]) edges.Add(x[o], x[(o + 1) % 3]);
            }
        } else if (k == 2) {
            full++;
            for (int e = 0; e < 3; e++) edges.Add(x[e], x[(e + 1) % 3]);
        }
    }
    const int E = (int)edges.entries.size();
    // Three pieces add two faces, four add three: ten faces with 2 partial and 3 full make 10 + 4
    // + 9 = 23.
    CObject3D* out = NewResult(src, V + E, F + 2 * partial + 3 * full);
    for (int v = 0; v < V; v++) CopyVertexFields(out->vertices[v], src.vertices[v], true);
    for (int i = 0; i < E; i++) {
        const auto& e = edges.entries[(size_t)i];
        AverageVertex(out->vertices[V + i], src.vertices[e.a], src.vertices[e.b]);
        out->vertices[V + i].mark = src.vertices[e.a].mark;
    }
    const int keys = std::max(src.morphKeyCount, 0);
    out->morphKeyCount = keys;
    for (int k = 0; k < keys; k++) {
        // Each key needs an entry for every vertex of the copy, so the midpoints follow in edge
        // order, each taking the entry of end a whole. The array passes to the copy.
        MorphKeyVertex* dst = new MorphKeyVertex[(size_t)(V + E)];
        if (V > 0) memcpy(dst, src.morphKeys[k], sizeof(MorphKeyVertex) * (size_t)V);
        for (int i = 0; i < E; i++) dst[V + i] = src.morphKeys[k][edges.entries[(size_t)i].a];
        out->morphKeys[k] = dst;
    }
    int slot = 0;
    for (int f = 0; f < F; f++) {
        const Face3D& s = src.faces[f];
        const int32_t* x = s.index;
        if (cls[(size_t)f] == 0) {
            out->faces[slot++] = s;
        } else if (cls[(size_t)f] == 2) {
            WriteFourWaySplit(out->faces + slot, s, V + edges.Find(x[0], x[1]), V + edges.Find(x[1], x[2]),
                              V + edges.Find(x[2], x[0]), false);
            slot += 4;
        } else {
            // Turns the corners so that the uncut edge is X-Y and Z lies opposite; P and Q then
            // halve the two edges meeting at Z. With edge 1 kept, X, Y, Z are corners 1, 2, 0.
            const int r = kept[(size_t)f];
            const int X = x[r], Y = x[(r + 1) % 3], Z = x[(r + 2) % 3];
            const int P = V + edges.Find(Y, Z), Q = V + edges.Find(Z, X);
            float uvX[2], uvY[2], uvZ[2];
            UVOf(s, r, uvX);
            UVOf(s, (r + 1) % 3, uvY);
            UVOf(s, (r + 2) % 3, uvZ);
            const float midYZ[2] = {(uvY[0] + uvZ[0]) * 0.5f, (uvY[1] + uvZ[1]) * 0.5f};
            const float midZX[2] = {(uvZ[0] + uvX[0]) * 0.5f, (uvZ[1] + uvX[1]) * 0.5f};
            Face3D* p = out->faces + slot;
            for (int k = 0; k < 3; k++) p[k] = s;
            // All three pieces keep the winding of X, Y, Z. The quad X, Y, P, Q left after cutting
            // off Z is divided along X-P.
            p[0].SetIndices(Y, P, X);
            SetCornerUV(p[0], uvY, midYZ, uvX);
            p[1].SetIndices(X, P, Q);
            SetCornerUV(p[1], uvX, midYZ, midZX);
            p[2].SetIndices(Q, P, Z);
            SetCornerUV(p[2], midZX, midYZ, uvZ);
            slot += 3;
        }
    }
    Finish(*out, src);
    return out;
}

} // namespace

// An edge is halved when both its ends are marked. Two marked corners therefore cut a face in two,
// three cut it in four, and fewer leave it whole.
CObject3D* CObject3D::CreateMarkedSubdividedCopy()
{
    const int V = std::max(vertexCount, 0), F = std::max(faceCount, 0);
    SubdivisionEdges edges;
    int nf = 0;
    const auto marked = [&](int a, int b) { return vertices[a].mark != 0 && vertices[b].mark != 0; };
    for (int f = 0; f < F; f++) {
        const int32_t* x = faces[f].index;
        // One face to start with and one more per halved edge, matching the slot step of 1 + count
        // in the second pass.
        nf++;
        for (int k = 0; k < 3; k++)
            if (marked(x[k], x[(k + 1) % 3])) {
                edges.Add(x[k], x[(k + 1) % 3]);
                nf++;
            }
    }
    const int E = (int)edges.entries.size();
    CObject3D* out = NewResult(*this, V + E, nf);
    for (int v = 0; v < V; v++) out->vertices[v] = vertices[v];
    for (int i = 0; i < E; i++) {
        const auto& e = edges.entries[(size_t)i];
        Vertex3D& d = out->vertices[V + i];
        AverageVertex(d, vertices[e.a], vertices[e.b]);
        // Weights and indices pair up slot by slot, so both come from end a; an average of indices
        // would name unrelated entries.
        memcpy(d.blendWeights, vertices[e.a].blendWeights, sizeof d.blendWeights);
        memcpy(d.blendIndices, vertices[e.a].blendIndices, sizeof d.blendIndices);
    }
    int slot = 0;
    for (int f = 0; f < F; f++) {
        const Face3D& s = faces[f];
        const int32_t* x = s.index;
        bool m[3];
        int count = 0;
        // Must be the same test as in the first pass, because mid can look up only edges that were
        // added there.
        for (int k = 0; k < 3; k++) count += (m[k] = marked(x[k], x[(k + 1) % 3]));
        const auto mid = [&](int a, int b) { return V + edges.Find(a, b); };
        Face3D* p = out->faces + slot;
        if (count == 0) {
            p[0] = s;
        } else if (count == 3) {
            WriteFourWaySplit(p, s, mid(x[0], x[1]), mid(x[1], x[2]), mid(x[2], x[0]), true);
        } else if (count == 1) {
            const int r = m[0] ? 0 : m[1] ? 1 : 2;
            const int A = x[r], B = x[(r + 1) % 3], C = x[(r + 2) % 3], M = mid(A, B);
            p[0] = p[1] = s;
            p[0].SetIndices(A, M, C);
            p[1].SetIndices(B, C, M);
        } else {
            // The unmarked edge runs Z -> X; then X -> Y and Y -> Z are marked.
            const int u = !m[0] ? 0 : !m[1] ? 1 : 2;
            const int Z = x[u], X = x[(u + 1) % 3], Y = x[(u + 2) % 3];
            const int Pm = mid(X, Y), Qm = mid(Y, Z);
            p[0] = p[1] = p[2] = s;
            p[0].SetIndices(Y, Qm, Pm);
            p[1].SetIndices(Pm, Qm, Z);
            p[2].SetIndices(Pm, Z, X);
        }
        slot += 1 + count;
    }
    Finish(*out, *this);
    return out;
}

CObject3D* CObject3D::CreateAdaptiveSubdividedCopy(float limit) { return Adaptive(*this, limit, false, 0); }

CObject3D* CObject3D::CreateAdaptiveSubdividedCopyByTag(float limit, int tag) { return Adaptive(*this, limit, true, tag); }

// Each face with a long edge becomes three around a new vertex at its centroid. Its outer edges
// stay whole, so neighbours need no change, and each split adds one vertex and two faces.
CObject3D* CObject3D::CreateCentroidSplitCopy(float limit)
{
    const int V = std::max(vertexCount, 0), F = std::max(faceCount, 0);
    std::vector<char> split((size_t)F, 0);
    int C = 0;
    for (int f = 0; f < F; f++) {
        const EdgeClasses c = Classify(*this, faces[f], limit);
        split[(size_t)f] = c.isLong[0] || c.isLong[1] || c.isLong[2];
        C += split[(size_t)f];
    }
    CObject3D* out = NewResult(*this, V + C, F + 2 * C);
    for (int v = 0; v < V; v++) CopyVertexFields(out->vertices[v], vertices[v], true);
    int slot = 0, next = V;
    for (int f = 0; f < F; f++) {
        Face3D base;
        // Zeroed first, so that a field CopyFaceFields does not set is 0 rather than
        // indeterminate.
        memset((void*)&base, 0, sizeof base);
        CopyFaceFields(base, faces[f], false);
        if (!split[(size_t)f]) {
            out->faces[slot++] = base;
            continue;
        }
        const int32_t* x = faces[f].index;
        const int c = next++;
        Vertex3D& d = out->vertices[c];
        d.position = ((vertices[x[0]].position + vertices[x[1]].position) + vertices[x[2]].position) * 0.33333334f;
        d.normal = ((vertices[x[0]].normal + vertices[x[1]].normal) + vertices[x[2]].normal) * 0.33333334f;
        float uv[3][2], centre[2];
        for (int k = 0; k < 3; k++) UVOf(base, k, uv[k]);
        for (int i = 0; i < 2; i++) centre[i] = (float)((double)((uv[0][i] + uv[1][i]) + uv[2][i]) / 3.0);
        Face3D* p = out->faces + slot;
        for (int k = 0; k < 3; k++) {
            p[k] = base;
            // Corners 0-1, 1-2 and 2-0 are each closed by the centre, which keeps the winding.
            p[k].SetIndices(x[k], x[(k + 1) % 3], c);
            SetCornerUV(p[k], uv[k], uv[(k + 1) % 3], centre);
        }
        slot += 3;
    }
    Finish(*out, *this);
    return out;
}

CObject3D CObject3D::CreateMarkedSubdividedCopyByValue() { return SubdividedByValue(CreateMarkedSubdividedCopy()); }
CObject3D CObject3D::CreateAdaptiveSubdividedCopyByValue(float limit)
{
    return SubdividedByValue(CreateAdaptiveSubdividedCopy(limit));
}
CObject3D CObject3D::CreateAdaptiveSubdividedCopyByValue(float limit, int)
{
    return SubdividedByValue(CreateAdaptiveSubdividedCopy(limit));
}
CObject3D CObject3D::CreateAdaptiveSubdividedCopyByTagByValue(float limit, int tag)
{
    return SubdividedByValue(CreateAdaptiveSubdividedCopyByTag(limit, tag));
}
CObject3D CObject3D::CreateCentroidSplitCopyByValue(float limit) { return SubdividedByValue(CreateCentroidSplitCopy(limit)); }
