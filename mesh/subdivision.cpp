/*
 * Builds finer copies of a mesh by putting a new vertex on each edge of the selected faces and
 * replacing each such face with four. The public methods choose the faces, a Plan of what to copy
 * and, where needed, a callback that adjusts the new vertices; Subdivide does the rest.
 * SmoothSubdivide adds displaced edge vertices and matching morph keys. Source vertices keep their
 * indices in the result, with edge vertices after them. Some methods also write marks or tag2 on
 * the source, and the by-value forms hand over the arrays of a heap-built copy.
 */
#include "mesh/edge_index.h"
#include "mesh/object3d.h"
#include "mesh/point_grid.h"
#include "mesh/subdivision_common.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

std::vector<int> CoincidentRepresentatives(const CObject3D& o)
{
    const int nv = std::max(o.vertexCount, 0);
    std::vector<Vector3> points((size_t)nv);
    for (int v = 0; v < nv; v++) points[(size_t)v] = o.vertices[v].position;
    constexpr float LIMIT = 0.001f;
    PointGrid grid;
    grid.Build(points.data(), nullptr, nv, PointGrid::SuggestCellSize(points.data(), nv, LIMIT));
    std::vector<int> rep((size_t)nv);
    for (int i = 0; i < nv; i++) {
        int best = -1;
        grid.ForEachNear(points[(size_t)i], LIMIT, [&](int j) {
            // The test on j comes first because rep is filled only below i. Only a vertex that
            // represents itself may be joined, so representatives never chain: at x = 0, 0.0008
            // and 0.0016 the second joins the first, but the third stands alone because its near
            // neighbour is no representative.
            if (j >= i || j <= best || rep[(size_t)j] != j) return;
            if ((points[(size_t)i] - points[(size_t)j]).Length() < LIMIT) best = j;
        });
        rep[(size_t)i] = best >= 0 ? best : i;
    }
    return rep;
}

namespace {

// FIELDS leaves mark and the blend data at the zeros set by allocation; the other two field modes
// add the mark or the blend data.
enum class VertexCopy { WHOLE, FIELDS, FIELDS_MARK, FIELDS_BLEND };
// The two field modes differ in whether attribute and tag2 are carried over; WHOLE takes the
// entire record.
enum class FaceCopy { WHOLE, FIELDS, FIELDS_ATTRIBUTE };

struct Plan {
    VertexCopy vertexCopy;
    FaceCopy faceCopy;
    bool clearTags;
    bool copyName;
    bool copySettings;
};

// The family's common frame: numbers the edges of the selected faces, copies the source vertices,
// lets newVertex fill each edge's vertex after the averages, and writes the faces in source
// order, four consecutive slots for a split face.
CObject3D* Subdivide(const CObject3D& src, const std::vector<char>& split, const Plan& plan, SubdivisionEdges& edges,
                     const std::function<void(CObject3D&, int, const SubdivisionEdges::Entry&)>& newVertex)
{
    // The split array needs an entry for each source face, and edges must arrive empty, since its
    // entry numbers become vertex offsets.
    const int V = std::max(src.vertexCount, 0), F = std::max(src.faceCount, 0);
    int S = 0;
    for (int f = 0; f < F; f++) {
        if (!split[(size_t)f]) continue;
        S++;
        const int32_t* x = src.faces[f].index;
        for (int k = 0; k < 3; k++) edges.Add(x[k], x[(k + 1) % 3]);
    }
    // A shared edge gets a single vertex. Two triangles with one common edge have V = 4, F = 2 and
    // E = 5, so splitting both gives 9 vertices and 2 + 3 * 2 = 8 faces; splitting just one gives
    // 7 vertices and 5 faces.
    const int E = (int)edges.entries.size();
    CObject3D* out = new CObject3D;
    if (plan.copyName) memcpy(out->name, src.name, sizeof out->name);
    else memset(out->name, 0, sizeof out->name);
    AllocateSubdivided(*out, V + E, F + 3 * S);
    for (int v = 0; v < V; v++) {
        Vertex3D& d = out->vertices[v];
        const Vertex3D& s = src.vertices[v];
        switch (plan.vertexCopy) {
        case VertexCopy::WHOLE: d = s; break;
        case VertexCopy::FIELDS: CopyVertexFields(d, s, false); break;
        case VertexCopy::FIELDS_MARK: CopyVertexFields(d, s, true); break;
        case VertexCopy::FIELDS_BLEND:
            CopyVertexFields(d, s, false);
            memcpy(d.blendWeights, s.blendWeights, sizeof d.blendWeights);
            memcpy(d.blendIndices, s.blendIndices, sizeof d.blendIndices);
            break;
        }
    }
    for (int k = 0; k < E; k++) {
        const auto& e = edges.entries[(size_t)k];
        // The averages come first so that the callback can start from the midpoint and override
        // what it needs. Ends a and b keep the direction in which the edge was first met, which
        // matters to callbacks that read only one end.
        AverageVertex(out->vertices[V + k], src.vertices[e.a], src.vertices[e.b]);
        if (newVertex) newVertex(*out, V + k, e);
    }
    int slot = 0;
    for (int f = 0; f < F; f++) {
        const Face3D& s = src.faces[f];
        Face3D base;
        if (plan.faceCopy == FaceCopy::WHOLE) base = s;
        else {
            memset((void*)&base, 0, sizeof base);
            CopyFaceFields(base, s, plan.faceCopy == FaceCopy::FIELDS_ATTRIBUTE);
        }
        if (!split[(size_t)f]) {
            out->faces[slot++] = base;
            continue;
        }
        const int32_t* x = s.index;
        // Every edge of a split face was added in the first loop, so Find cannot return -1 here.
        WriteFourWaySplit(out->faces + slot, base, V + edges.Find(x[0], x[1]), V + edges.Find(x[1], x[2]),
                          V + edges.Find(x[2], x[0]), false);
        slot += 4;
    }
    // A face copied whole still points at the source's vertices, and one copied by fields has null
    // pointers, so the faces must be linked to the new vertices before use.
    out->LinkFaceVertices();
    if (plan.clearTags) ClearFaceTags(*out);
    if (plan.copySettings) out->CopySettingsFrom(src);
    return out;
}

std::vector<char> SelectAll(const CObject3D& o) { return std::vector<char>((size_t)std::max(o.faceCount, 0), 1); }

std::vector<char> SelectByEdgeLength(const CObject3D& o, float limit)
{
    std::vector<char> split((size_t)std::max(o.faceCount, 0), 0);
    for (int f = 0; f < o.faceCount; f++) {
        const int32_t* x = o.faces[f].index;
        // The comparison is strict: an edge exactly as long as the limit does not select its face,
        // while a single longer edge does.
        split[(size_t)f] = limit < EdgeLength(o, x[0], x[1]) || limit < EdgeLength(o, x[1], x[2]) ||
                           limit < EdgeLength(o, x[2], x[0]);
    }
    return split;
}

// The largest distance of a vertex from the origin.
float LargestRadius(const CObject3D& o)
{
    float best = 0.0f;
    // Squared lengths order vertices just as lengths do, so one square root at the end is enough.
    for (int v = 0; v < o.vertexCount; v++) best = std::max(best, o.vertices[v].position.LengthSquared());
    return (float)std::sqrt((double)best);
}

// The smooth members: new vertices pushed along the mean normal of the two representatives by
// the edge's length times the factor (weight 0 keeps the midpoint); morph keys follow.
CObject3D* SmoothSubdivide(CObject3D& src, float factor, const std::vector<char>& split, const std::vector<int>& rep,
                           bool onlyFlagged)
{
    SubdivisionEdges edges;
    const Plan plan{VertexCopy::WHOLE, FaceCopy::FIELDS, true, false, true};
    CObject3D* out = Subdivide(src, split, plan, edges, [&](CObject3D& o, int v, const SubdivisionEdges::Entry& e) {
        const Vertex3D& a = src.vertices[e.a];
        const Vertex3D& b = src.vertices[e.b];
        // An edge met once lies on the border of the split region. With onlyFlagged its vertex
        // stays on the straight midpoint, so no gap opens towards an unsplit neighbour.
        const float weight = onlyFlagged && e.flag != 1 ? 0.0f : 1.0f;
        // Reading the representatives' normals gives coincident copies of an edge the same
        // direction, which keeps them from being pushed apart along a seam. The mean is not
        // normalised: opposite normals cancel to zero and the vertex stays at the midpoint.
        const Vector3 n = (src.vertices[rep[(size_t)e.a]].normal + src.vertices[rep[(size_t)e.b]].normal) * 0.5f;
        Vertex3D& d = o.vertices[v];
        d.normal = n;
        // The offset is subtracted, so a positive factor moves the vertex against the normal. For
        // an edge of length 2, factor 0.1 and normal (0, 0, 1), the midpoint drops by 0.2 in z.
        d.position = (a.position + b.position) * 0.5f - n * (EdgeLength(src, e.a, e.b) * factor * weight);
        d.mark = a.mark;
        memcpy(d.blendWeights, a.blendWeights, sizeof d.blendWeights);
        memcpy(d.blendIndices, a.blendIndices, sizeof d.blendIndices);
    });
    const int V = std::max(src.vertexCount, 0);
    const int E = (int)edges.entries.size();
    const int keys = std::max(src.morphKeyCount, 0);
    out->morphKeyCount = keys;
    for (int k = 0; k < keys; k++) {
        const MorphKeyVertex* key = src.morphKeys[k];
        // Each key gets its own array in the layout of the new vertices: V source entries, then
        // one per edge in entry order.
        MorphKeyVertex* dst = new MorphKeyVertex[(size_t)(V + E)];
        if (V > 0) memcpy(dst, key, sizeof(MorphKeyVertex) * (size_t)V);
        for (int i = 0; i < E; i++) {
            const auto& e = edges.entries[(size_t)i];
            const float weight = onlyFlagged && e.flag != 1 ? 0.0f : 1.0f;
            const Vector3 n = (key[rep[(size_t)e.a]].normal + key[rep[(size_t)e.b]].normal) * 0.5f;
            dst[V + i].normal = n;
            // Positions and normals come from the key, but the edge length is measured on the base
            // vertices, so it is the same in all keys.
            dst[V + i].position =
                (key[e.a].position + key[e.b].position) * 0.5f - n * (EdgeLength(src, e.a, e.b) * factor * weight);
        }
        out->morphKeys[k] = dst;
    }
    return out;
}

} // namespace

int CObject3D::FindFaceWithDirectedEdge(int from, int to) const
{
    for (int f = 0; f < faceCount; f++) {
        const int32_t* x = faces[f].index;
        // Direction counts: face (0, 1, 2) answers to 2 -> 0 but not to 0 -> 2. The first match in
        // array order wins.
        if ((x[0] == from && x[1] == to) || (x[1] == from && x[2] == to) || (x[2] == from && x[0] == to)) return f;
    }
    return -1;
}

CObject3D* CObject3D::CreateSubdividedCopy()
{
    SubdivisionEdges edges;
    return Subdivide(*this, SelectAll(*this), Plan{VertexCopy::WHOLE, FaceCopy::WHOLE, true, true, true}, edges, nullptr);
}

CObject3D* CObject3D::CreateSubdividedCopyByTag(int tag)
{
    std::vector<char> split((size_t)std::max(faceCount, 0), 0);
    // Tags are not cleared in this copy, so the four pieces inherit the tag and a second call with
    // the same value splits them again.
    for (int f = 0; f < faceCount; f++) split[(size_t)f] = (int)faces[f].tag == tag;
    SubdivisionEdges edges;
    return Subdivide(*this, split, Plan{VertexCopy::FIELDS, FaceCopy::FIELDS_ATTRIBUTE, false, true, true}, edges,
                     nullptr);
}

CObject3D* CObject3D::CreateCurvedSubdividedCopyByTag(float factor, int tag)
{
    std::vector<char> split((size_t)std::max(faceCount, 0), 0);
    // A tag of -1 selects every face, which is how CreateCurvedSubdividedCopy works.
    for (int f = 0; f < faceCount; f++) split[(size_t)f] = tag == -1 || (int)faces[f].tag == tag;
    const float R = LargestRadius(*this);
    EdgeIndex index;
    index.Build(*this);
    SubdivisionEdges edges;
    return Subdivide(*this, split, Plan{VertexCopy::FIELDS_BLEND, FaceCopy::FIELDS_ATTRIBUTE, true, true, true}, edges,
                     [&](CObject3D& o, int v, const SubdivisionEdges::Entry& e) {
                         Vertex3D& d = o.vertices[v];
                         const Vertex3D& a = vertices[e.a];
                         const Vertex3D& b = vertices[e.b];
                         Vector3 n = d.normal;
                         const float len = n.Length();
                         // The mean of two unit normals is shorter than 1 unless they agree, so it
                         // is rescaled; a zero mean is left as it is to avoid dividing by zero.
                         if (len > 0.0f) n = n / len;
                         d.normal = n;
                         // The new vertex follows the first blend index of each end in equal
                         // parts; any further influences of the ends are dropped.
                         d.blendWeights[0] = d.blendWeights[1] = 0.5f;
                         d.blendWeights[2] = d.blendWeights[3] = 0.0f;
                         d.blendIndices[0] = a.blendIndices[0];
                         d.blendIndices[1] = b.blendIndices[0];
                         d.blendIndices[2] = d.blendIndices[3] = 0;
                         // Only an edge between two faces bends. An object of no size does not:
                         // the bend divides by R, and 0 / 0 would put the midpoint at NaN.
                         if (R <= 0.0f || index.FirstOther(e.b, e.a, -1) < 0) return;
                         const Vector3 dir = b.position - a.position;
                         const float L = dir.Length();
                         const Vector3 u = L > 0.0f ? dir / L : dir;
                         // The shift grows with the edge's slope against a's normal and its length
                         // relative to the object. A dot product of 0.5 with factor 1, L = 2 and R
                         // = 10 gives 0.1. Where the edge falls away from a's normal the product
                         // is negative, so a positive factor moves the vertex against n.
                         const float s = u.Dot(a.normal) * factor * L / R;
                         d.position = d.position + n * s;
                     });
}

CObject3D* CObject3D::CreateCurvedSubdividedCopy(float factor) { return CreateCurvedSubdividedCopyByTag(factor, -1); }

CObject3D* CObject3D::CreateSubdividedCopyByEdgeLength(float limit)
{
    SubdivisionEdges edges;
    return Subdivide(*this, SelectByEdgeLength(*this, limit),
                     Plan{VertexCopy::FIELDS_MARK, FaceCopy::FIELDS, true, true, true}, edges,
                     [&](CObject3D& o, int v, const SubdivisionEdges::Entry& e) { o.vertices[v].mark = vertices[e.a].mark; });
}

CObject3D* CObject3D::CreateSubdividedCopyWithFaceLimit(float limit, int maximumFaces)
{
    std::vector<char> split((size_t)std::max(faceCount, 0), 0);
    // The limit is compared with the source's face count, not the result's: with a maximum of 100,
    // a source of 100 faces may grow to 400. Above the limit nothing is selected and the result is
    // an unsplit copy.
    if (faceCount <= maximumFaces) {
        split = SelectByEdgeLength(*this, limit);
        // The selection stays readable on the source as tag2 = 2. The copy does not show it,
        // because its tags are cleared.
        for (int f = 0; f < faceCount; f++) faces[f].tag2 = split[(size_t)f] ? 2 : 0;
    }
    const VertexCopy copy = faceCount > maximumFaces ? VertexCopy::WHOLE : VertexCopy::FIELDS_MARK;
    SubdivisionEdges edges;
    return Subdivide(*this, split, Plan{copy, FaceCopy::WHOLE, true, true, true}, edges,
                     [&](CObject3D& o, int v, const SubdivisionEdges::Entry& e) { o.vertices[v].mark = vertices[e.a].mark; });
}

CObject3D* CObject3D::CreateSubdividedCopyWithRaisedCorners()
{
    const float R = LargestRadius(*this);
    SubdivisionEdges edges;
    CObject3D* out =
        Subdivide(*this, SelectAll(*this), Plan{VertexCopy::FIELDS, FaceCopy::FIELDS, true, false, false}, edges, nullptr);
    // The first vertexCount vertices of the copy are the source's corners. Edge vertices were
    // averaged from the unraised source, so they stay on the original edges while the corners move
    // out by R times their normal.
    for (int v = 0; v < vertexCount; v++) {
        Vertex3D& d = out->vertices[v];
        d.position = d.position + d.normal * R;
    }
    return out;
}

CObject3D* CObject3D::CreateSmoothSubdividedCopy(float factor)
{
    const std::vector<int> rep = CoincidentRepresentatives(*this);
    // Written to the source before the split, so that the copied vertices carry it too: 1 for a
    // representative, 0 for a coincident duplicate. Each edge vertex then takes the mark of its
    // first end.
    for (int v = 0; v < vertexCount; v++) vertices[v].mark = rep[(size_t)v] == v ? 1 : 0;
    return SmoothSubdivide(*this, factor, SelectAll(*this), rep, false);
}

CObject3D* CObject3D::CreateSmoothSubdividedCopyOfTaggedFaces(float factor)
{
    std::vector<int> rep((size_t)std::max(vertexCount, 0));
    for (int v = 0; v < vertexCount; v++) {
        // Every vertex represents itself, so duplicates along a seam form separate edges. Those
        // met only once get weight 0 and stay at the midpoint.
        rep[(size_t)v] = v;
        vertices[v].mark = 1;
    }
    std::vector<char> split((size_t)std::max(faceCount, 0), 0);
    // Any nonzero tag selects a face, negative values included.
    for (int f = 0; f < faceCount; f++) split[(size_t)f] = faces[f].tag != 0;
    return SmoothSubdivide(*this, factor, split, rep, true);
}

// In these by-value forms the heap record is deleted after being copied, but its arrays live on in
// the returned object, whose holder has to release them.
CObject3D CObject3D::CreateSubdividedCopyByValue() { return SubdividedByValue(CreateSubdividedCopy()); }
CObject3D CObject3D::CreateSubdividedCopyByTagByValue(int tag) { return SubdividedByValue(CreateSubdividedCopyByTag(tag)); }
CObject3D CObject3D::CreateCurvedSubdividedCopyByTagByValue(float factor, int tag)
{
    return SubdividedByValue(CreateCurvedSubdividedCopyByTag(factor, tag));
}
CObject3D CObject3D::CreateCurvedSubdividedCopyByValue(float factor)
{
    return SubdividedByValue(CreateCurvedSubdividedCopyByTag(factor, -1));
}
CObject3D CObject3D::CreateSubdividedCopyByEdgeLengthByValue(float limit)
{
    return SubdividedByValue(CreateSubdividedCopyByEdgeLength(limit));
}
CObject3D CObject3D::CreateSubdividedCopyWithRaisedCornersByValue()
{
    return SubdividedByValue(CreateSubdividedCopyWithRaisedCorners());
}
CObject3D CObject3D::CreateSmoothSubdividedCopyByValue(float factor)
{
    return SubdividedByValue(CreateSmoothSubdividedCopy(factor));
}
CObject3D CObject3D::CreateSmoothSubdividedCopyOfTaggedFacesByValue(float factor)
{
    return SubdividedByValue(CreateSmoothSubdividedCopyOfTaggedFaces(factor));
}
