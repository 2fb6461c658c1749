/*
 * Derives new meshes from an existing one: cut by a plane, clipped to a rectangle in x and y,
 * welded on a grid, reduced to the faces of one tag or material, turned inside out, doubled, or
 * pushed onto a sphere. Cutting, welding and extracting first decide what survives and number it,
 * then fill freshly allocated arrays through that old-to-new vertex numbering. Each copy calls
 * LinkFaceVertices once its indices are final. Welding and extraction use the source vertices'
 * mark field as scratch, and welding their select field too, so they alter the mesh they read. The
 * ByValue forms wrap the pointer forms through ToValue.
 */
#include "mesh/object3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// New arrays start zeroed, so the fields an operation does not write hold 0.
void AllocateZeroed(CObject3D& o, int nv, int nf)
{
    o.Allocate(nv, nf);
    // The sizes are read back from the object, so clearing has to follow Allocate.
    memset((void*)o.vertices, 0, sizeof(Vertex3D) * (size_t)o.vertexCount);
    memset((void*)o.faces, 0, sizeof(Face3D) * (size_t)o.faceCount);
}

// Consumes a heap object made by one of the pointer-returning functions: it must not be null, and
// the pointer is dead afterwards.
CObject3D ToValue(CObject3D* copy)
{
    CObject3D result = *copy;
    delete copy;
    return result;
}

// Replaces dst.keyNames without releasing an earlier block, so dst has to be a fresh object. With
// no names in the source, dst is left as it was.
void CopyKeyNamesLikeClone(CObject3D& dst, const CObject3D& src)
{
    if (src.keyNames == nullptr) return;
    const int n = src.GetKeyNamesLength();
    // One zeroed byte follows the n copied ones. The block comes from calloc, so it pairs with
    // free and not with delete[].
    dst.keyNames = (char*)calloc((size_t)n + 1, 1);
    memcpy(dst.keyNames, src.keyNames, (size_t)n);
}

// The vertex fields that the welded and extracted copies carry.
void CopyRenderFields(Vertex3D& d, const Vertex3D& s, bool blend)
{
    d.position = s.position;
    d.normal = s.normal;
    memcpy(d.uv0, s.uv0, sizeof(d.uv0));
    memcpy(d.uv1, s.uv1, sizeof(d.uv1));
    memcpy(d.color, s.color, sizeof(d.color));
    // Without blend the weights and indices keep the zeros from AllocateZeroed. Fields not listed
    // here, such as mark and select, are not carried over in either case.
    if (!blend) return;
    memcpy(d.blendWeights, s.blendWeights, sizeof(d.blendWeights));
    memcpy(d.blendIndices, s.blendIndices, sizeof(d.blendIndices));
}

// Positive beyond the plane, negative behind it. The value is a true distance only when (a, b, c)
// has unit length; otherwise it is scaled by that length.
float PlaneSide(Vector3 p, float a, float b, float c, float d) { return a * p.x + b * p.y + c * p.z + d; }

} // namespace

// Keeps the part behind the plane (a·x + b·y + c·z + d <= 0). Cut faces make their own two new
// vertices; a cut face whose two other corners lie within 1e-5 of the plane stays whole when its
// lone corner is behind and is dropped when that corner is beyond.
CObject3D CutByPlane(const CObject3D& src, float a, float b, float c, float d)
{
    // Works in two passes over the faces. The first sorts each into DROP, WHOLE or CUT and counts
    // the output exactly; the second emits in source face order. Both read the same side values,
    // so a vertex cannot change sides between counting and writing.
    const Vector3 n{a, b, c};
    const int sv = std::max(src.vertexCount, 0), sf = std::max(src.faceCount, 0);
    std::vector<float> side((size_t)sv);
    for (int v = 0; v < sv; v++) side[(size_t)v] = PlaneSide(src.vertices[v].position, a, b, c, d);

    enum Kind { DROP, WHOLE, CUT };
    std::vector<Kind> kind((size_t)sf, DROP);
    std::vector<int> lone((size_t)sf, -1);
    std::vector<char> keep((size_t)sv, 0);
    int newVertices = 0, newFaces = 0;
    for (int f = 0; f < sf; f++) {
        const int32_t* x = src.faces[f].index;
        int beyond = 0;
        // A vertex exactly on the plane counts as behind, so a face that only touches the plane
        // from behind stays whole.
        for (int k = 0; k < 3; k++) beyond += side[(size_t)x[k]] > 0.0f;
        if (beyond == 3) continue;
        if (beyond == 0) {
            kind[(size_t)f] = WHOLE;
            for (int k = 0; k < 3; k++) keep[(size_t)x[k]] = 1;
            newFaces++;
            continue;
        }
        // The lone corner: the one behind among two beyond, the one beyond among two behind.
        int l = -1;
        for (int k = 0; k < 3; k++) {
            const float s = side[(size_t)x[k]];
            if (beyond == 2 ? s < 0.0f : s > 0.0f) l = k;
        }
        if (l < 0) continue; // two beyond and the third exactly on the plane: no area behind
        // The two other corners are taken in cyclic order after the lone one, which lets the
        // second pass keep the face's winding.
        const float sp = side[(size_t)x[(l + 1) % 3]], sq = side[(size_t)x[(l + 2) % 3]];
        // Cutting here would put both new vertices practically on top of existing corners and
        // leave a sliver. The 1e-5 is compared with the plane equation's value, so it is a
        // distance only for a plane with a unit normal.
        if (std::fabs(sp) < 1e-5f && std::fabs(sq) < 1e-5f) {
            if (beyond == 2) {
                kind[(size_t)f] = WHOLE;
                for (int k = 0; k < 3; k++) keep[(size_t)x[k]] = 1;
                newFaces++;
            }
            continue;
        }
        kind[(size_t)f] = CUT;
        lone[(size_t)f] = l;
        newVertices += 2;
        // One corner behind leaves a triangle; two behind leave a four-sided piece, which takes
        // two triangles.
        newFaces += beyond == 2 ? 1 : 2;
        // Only corners behind the plane are marked. A vertex used solely by dropped faces or
        // cut-off corners keeps remap -1 and is left out.
        if (beyond == 2) keep[(size_t)x[l]] = 1;
        else {
            keep[(size_t)x[(l + 1) % 3]] = 1;
            keep[(size_t)x[(l + 2) % 3]] = 1;
        }
    }
    std::vector<int> remap((size_t)sv, -1);
    int kept = 0;
    for (int v = 0; v < sv; v++)
        if (keep[(size_t)v]) remap[(size_t)v] = kept++;

    CObject3D out;
    memset(out.name, 0, sizeof(out.name));
    // Kept vertices fill 0 to kept - 1 in source order, and the cut vertices follow from index
    // kept onwards.
    AllocateZeroed(out, kept + newVertices, newFaces);
    for (int v = 0; v < sv; v++) {
        if (remap[(size_t)v] < 0) continue;
        const Vertex3D& s = src.vertices[v];
        Vertex3D& t = out.vertices[remap[(size_t)v]];
        // The other vertex fields, uv0, uv1 and the blend data among them, stay zero in a cut
        // mesh; texture coordinates travel with the face corners instead.
        t.position = s.position;
        t.normal = s.normal;
        memcpy(t.color, s.color, sizeof(t.color));
        t.mark = s.mark;
        t.select = s.select;
        t.useMark = s.useMark;
    }
    int nv = kept, nf = 0;
    for (int f = 0; f < sf; f++) {
        const Face3D& s = src.faces[f];
        // Appends one output face that inherits material, tag and tag2 from the source face being
        // processed. The three UV pointers must be in the same order as the three indices.
        auto emit = [&](int i0, int i1, int i2, const float* uv0, const float* uv1, const float* uv2) {
            Face3D& t = out.faces[nf++];
            t.SetIndices(i0, i1, i2);
            const float* uvs[3] = {uv0, uv1, uv2};
            for (int k = 0; k < 3; k++) {
                t.cornerUV[2 * k] = uvs[k][0];
                t.cornerUV[2 * k + 1] = uvs[k][1];
            }
            t.material = s.material;
            t.tag = s.tag;
            t.tag2 = s.tag2;
        };
        if (kind[(size_t)f] == WHOLE) {
            emit(remap[(size_t)s.index[0]], remap[(size_t)s.index[1]], remap[(size_t)s.index[2]], s.cornerUV,
                 s.cornerUV + 2, s.cornerUV + 4);
            continue;
        }
        if (kind[(size_t)f] != CUT) continue;
        const int l = lone[(size_t)f], p = (l + 1) % 3, q = (l + 2) % 3;
        const Vertex3D& L = src.vertices[s.index[l]];
        const Vertex3D& P = src.vertices[s.index[p]];
        const Vertex3D& Q = src.vertices[s.index[q]];
        const float dl = side[(size_t)s.index[l]];
        const Vector3 pl = L.position, pp = P.position, pq = Q.position;
        // Solves dl + t * ((P - L) · n) = 0 for the point where the edge from L meets the plane.
        // With dl = 3 and P at -1 the divisor is -4, so t = 0.75, three quarters of the way from L
        // to P. The length of n cancels out.
        const float t1 = -dl / (pp - pl).Dot(n);
        const float t2 = -dl / (pq - pl).Dot(n);
        float uvA[2], uvB[2];
        const float* uvL = s.cornerUV + 2 * l;
        const float* uvP = s.cornerUV + 2 * p;
        const float* uvQ = s.cornerUV + 2 * q;
        // Adds the vertex at fraction t from the lone corner L towards other, writes its UV to
        // uvOut and returns its index. Position, normal, colour and UV are interpolated; mark,
        // select and useMark cannot be, so they come from L, even when L itself is cut away.
        auto cutVertex = [&](const Vertex3D& other, float t, const float* uvO, float* uvOut) {
            Vertex3D& v = out.vertices[nv++];
            const Vector3 po = other.position;
            v.position = pl + (po - pl) * t;
            const Vector3 nl = L.normal, no = other.normal;
            Vector3 nn = nl + (no - nl) * t;
            // Interpolating shortens a normal: halfway between two perpendicular unit normals the
            // length is about 0.71.
            nn.Normalize();
            v.normal = nn;
            for (int k = 0; k < 4; k++) v.color[k] = L.color[k] + (other.color[k] - L.color[k]) * t;
            v.mark = L.mark;
            v.select = L.select;
            v.useMark = L.useMark;
            for (int k = 0; k < 2; k++) uvOut[k] = uvL[k] + (uvO[k] - uvL[k]) * t;
            return nv - 1;
        };
        const int A = cutVertex(P, t1, uvP, uvA);
        const int B = cutVertex(Q, t2, uvQ, uvB);
        const int lNew = remap[(size_t)s.index[l]], pNew = remap[(size_t)s.index[p]], qNew = remap[(size_t)s.index[q]];
        // The lone corner is behind, so the small triangle at L is what remains. A lies on edge
        // L-P and B on edge L-Q, so L, A, B turns the same way as L, P, Q.
        if (side[(size_t)s.index[l]] <= 0.0f) {
            emit(lNew, A, B, uvL, uvA, uvB);
        } else {
            // L is cut off and the outline A, P, Q, B remains. It is split along the diagonal P-B,
            // and both triangles keep the source winding.
            emit(qNew, B, pNew, uvQ, uvB, uvP);
            emit(pNew, B, A, uvP, uvB, uvA);
        }
    }
    out.vertexCount = nv;
    out.faceCount = nf;
    out.LinkFaceVertices();
    return out;
}

CObject3D CObject3D::ClipToRectangle(float minX, float minY, float maxX, float maxY, int material, float uOffset,
                                     float vOffset) const
{
    // Each plane is written so that the wanted side is negative: x - maxX here, minX - x for the
    // opposite border. Every cut works on the result of the one before, and z is never limited.
    // The normals have unit length, so the tolerance in CutByPlane is a real distance.
    CObject3D a = CutByPlane(*this, 1, 0, 0, -maxX);
    CObject3D b = CutByPlane(a, 0, 1, 0, -maxY);
    // An intermediate mesh may be freed only after the next cut has read it.
    a.Free();
    CObject3D c = CutByPlane(b, -1, 0, 0, minX);
    b.Free();
    CObject3D result = CutByPlane(c, 0, -1, 0, minY);
    c.Free();
    for (int f = 0; f < result.faceCount; f++) {
        result.faces[f].material = (int16_t)material;
        for (int k = 0; k < 3; k++) {
            result.faces[f].cornerUV[2 * k] -= uOffset;
            result.faces[f].cornerUV[2 * k + 1] -= vOffset;
        }
    }
    return result;
}

// Vertices in one cell of a grid of the tolerance weld into the first vertex met in that cell.
CObject3D* CObject3D::CreateGridWeldedCopy(float tolerance)
{
    // The number of cells per unit is cut to a whole number, so a tolerance of 0.3 gives 3 cells
    // per unit, each a third wide. The tolerance has to be above 0; above 1 the scale becomes 0
    // and all vertices share one cell.
    const float scale = (float)(int)(1.0f / tolerance);
    // A coordinate beyond the range of an integer (or NaN) has no cell number of its own; it is
    // held at the range's end so that converting it is defined instead of undefined behaviour.
    auto cell = [scale](float x) {
        // Truncation goes towards zero, so the cell around 0 is twice as wide as the others.
        // Cells, not distances, decide: at 4 cells per unit, 0.01 and 0.24 weld while 0.24 and
        // 0.26 do not.
        const double c = std::trunc((double)(x * scale));
        // NaN is tested before the clamp because std::clamp would hand it through unchanged. The
        // limits lie just inside the range of int64_t, about 9.22e18.
        return (int64_t)std::clamp(std::isnan(c) ? 0.0 : c, -9.0e18, 9.0e18);
    };
    // The standard library has no hash for std::array. This one only spreads the keys; the map
    // still compares all three cell numbers, so a hash collision cannot weld different cells.
    struct CellHash {
        size_t operator()(const std::array<int64_t, 3>& k) const
        {
            return (size_t)((uint64_t)k[0] * 0x9E3779B97F4A7C15ull ^ (uint64_t)k[1] * 0xC2B2AE3D27D4EB4Full ^
                            (uint64_t)k[2] * 0x165667B19E3779F9ull);
        }
    };
    std::unordered_map<std::array<int64_t, 3>, int, CellHash> first;
    int nv = 0;
    for (int v = 0; v < vertexCount; v++) {
        const Vector3 p = vertices[v].position;
        const std::array<int64_t, 3> key{cell(p.x), cell(p.y), cell(p.z)};
        // After this loop mark is 1 on the vertex that represents its cell and 0 on the rest, and
        // select holds the new index for both. The representative comes earlier in the array, so
        // its select is already set when a duplicate reads it.
        vertices[v].mark = 1;
        const auto it = first.find(key);
        if (it != first.end()) {
            vertices[v].mark = 0;
            vertices[v].select = vertices[it->second].select;
        } else {
            vertices[v].select = nv++;
            first.emplace(key, v);
        }
    }
    CObject3D* out = new CObject3D();
    AllocateZeroed(*out, nv, faceCount);
    const int nk = std::max(morphKeyCount, 0);
    out->morphKeyCount = nk;
    // Sized by the source's vertex count, which is never below nv, so every new index fits.
    for (int k = 0; k < nk; k++) out->morphKeys[k] = new MorphKeyVertex[std::max(vertexCount, 0)];
    for (int v = 0; v < vertexCount; v++) {
        if (vertices[v].mark != 1) continue;
        const int t = vertices[v].select;
        // The representative supplies all fields and key positions; nothing is averaged over the
        // vertices welded into it.
        CopyRenderFields(out->vertices[t], vertices[v], true);
        for (int k = 0; k < nk; k++) out->morphKeys[k][t] = morphKeys[k][v];
    }
    int nf = 0;
    for (int f = 0; f < faceCount; f++) {
        const Face3D& s = faces[f];
        const int a = vertices[s.index[0]].select, b = vertices[s.index[1]].select, c = vertices[s.index[2]].select;
        // Only a face whose three corners welded into one vertex is dropped. One that ends up as
        // 4, 4, 7 is kept.
        if (a == b && b == c) continue;
        Face3D& t = out->faces[nf++];
        t.SetIndices(a, b, c);
        t.normal = s.normal;
        memcpy(t.color, s.color, sizeof(t.color));
        memcpy(t.cornerUV, s.cornerUV, sizeof(t.cornerUV));
        t.tag = s.tag;
        t.material = s.material;
        t.secondMaterial = s.secondMaterial;
        t.drawFlags = s.drawFlags;
        // In the copy tag2 holds the index of the source face, not the source's tag2. The field
        // has 16 bits, so the index is exact up to 32,767.
        t.tag2 = (int16_t)f;
    }
    // The array was allocated for all source faces; the count is lowered before linking so that
    // the unused tail is not treated as faces.
    out->faceCount = nf;
    out->LinkFaceVertices();
    memcpy(out->name, name, sizeof(name));
    out->CopySettingsFrom(*this);
    return out;
}

CObject3D CObject3D::CreateGridWeldedCopyByValue() { return ToValue(CreateGridWeldedCopy(0.001f)); }

namespace {

// The faces accepted by select, with the vertices they use (in source order) and, for the tag
// form, the morph keys, key names, name and settings.
template <typename Select>
CObject3D* ExtractFaces(CObject3D& src, Select select, bool full)
{
    // The marks are cleared first because the numbering below takes every vertex marked 1 as used;
    // a mark left from earlier work would bring in stray vertices.
    for (int v = 0; v < src.vertexCount; v++) src.vertices[v].mark = 0;
    int nf = 0;
    for (int f = 0; f < src.faceCount; f++) {
        // The test runs again in the fill pass and must give the same answers there, since nf
        // sized the face array. It may therefore not depend on vertex marks, which change in
        // between.
        if (!select(src.faces[f])) continue;
        nf++;
        for (int k = 0; k < 3; k++) src.vertices[src.faces[f].index[k]].mark = 1;
    }
    std::vector<int> remap((size_t)std::max(src.vertexCount, 0), -1);
    int nv = 0;
    for (int v = 0; v < src.vertexCount; v++)
        if (src.vertices[v].mark == 1) remap[(size_t)v] = nv++;
    CObject3D* out = new CObject3D();
    AllocateZeroed(*out, nv, nf);
    const int nk = full ? std::max(src.morphKeyCount, 0) : 0;
    for (int k = 0; k < nk; k++) out->morphKeys[k] = new MorphKeyVertex[nv];
    out->morphKeyCount = nk;
    if (full) CopyKeyNamesLikeClone(*out, src);
    for (int v = 0; v < src.vertexCount; v++) {
        const int t = remap[(size_t)v];
        if (t < 0) continue;
        CopyRenderFields(out->vertices[t], src.vertices[v], full);
        for (int k = 0; k < nk; k++) out->morphKeys[k][t] = src.morphKeys[k][v];
    }
    int w = 0;
    for (int f = 0; f < src.faceCount; f++) {
        const Face3D& s = src.faces[f];
        if (!select(s)) continue;
        Face3D& t = out->faces[w++];
        // Every corner of a selected face was marked above, so none of these lookups can give -1.
        t.SetIndices(remap[(size_t)s.index[0]], remap[(size_t)s.index[1]], remap[(size_t)s.index[2]]);
        t.normal = s.normal;
        memcpy(t.color, s.color, sizeof(t.color));
        memcpy(t.cornerUV, s.cornerUV, sizeof(t.cornerUV));
        t.tag = s.tag;
        t.material = s.material;
        t.secondMaterial = s.secondMaterial;
        t.attribute = s.attribute;
        t.attribute2 = s.attribute2;
        t.drawFlags = s.drawFlags;
    }
    out->LinkFaceVertices();
    if (full) {
        memcpy(out->name, src.name, sizeof(src.name));
        out->CopySettingsFrom(src);
    }
    return out;
}

} // namespace

// With no face of the tag the result is empty but keeps the name, settings and key count.
CObject3D* CObject3D::ExtractFacesByTag(int tag)
{
    return ExtractFaces(*this, [tag](const Face3D& f) { return (int)f.tag == tag; }, true);
}

// A negative material m selects every face whose material is not -m - 1.
CObject3D* CObject3D::ExtractFacesByMaterial(int material)
{
    if (material < 0) {
        // The shift by one makes room for excluding material 0, which has no negative of its own:
        // -1 selects all but material 0, -3 all but material 2.
        const int other = -material - 1;
        return ExtractFaces(*this, [other](const Face3D& f) { return (int)f.material != other; }, false);
    }
    return ExtractFaces(*this, [material](const Face3D& f) { return (int)f.material == material; }, false);
}

CObject3D CObject3D::ExtractFacesByMaterialByValue(int material) { return ToValue(ExtractFacesByMaterial(material)); }

// The logo mesh is the intro's, built before this is called.
CObject3D ExtractLogoFacesByTag(int tag) { return ToValue(g_LogoMesh->ExtractFacesByTag(tag)); }

// Turns the mesh inside out by reversing each face's winding and negating the stored normals. They
// are not recomputed, so edited or smoothed normals survive with their direction flipped.
CObject3D* CObject3D::CreateInvertedCopy() const
{
    CObject3D* out = new CObject3D();
    memcpy(out->name, name, sizeof(name));
    out->Allocate(vertexCount, faceCount);
    for (int v = 0; v < out->vertexCount; v++) {
        out->vertices[v] = vertices[v];
        const Vector3 n = vertices[v].normal;
        out->vertices[v].normal = Vector3{-n.x, -n.y, -n.z};
    }
    for (int f = 0; f < out->faceCount; f++) {
        Face3D& t = out->faces[f];
        t = faces[f];
        // Exchanging two corners reverses the winding, which has to agree with the negated normal.
        std::swap(t.index[1], t.index[2]);
        const Vector3 n = faces[f].normal;
        t.normal = Vector3{-n.x, -n.y, -n.z};
    }
    out->LinkFaceVertices();
    out->CopySettingsFrom(*this);
    return out;
}

CObject3D CObject3D::CreateInvertedCopyByValue() const { return ToValue(CreateInvertedCopy()); }

// The source's faces, each followed by the same triangle turned the other way on a second copy
// of the vertices; normals recomputed, so the two vertex sets face opposite ways.
CObject3D* CObject3D::CreateDoubleSidedCopy() const
{
    const int n = std::max(vertexCount, 0);
    CObject3D* out = new CObject3D();
    memcpy(out->name, name, sizeof(name));
    out->Allocate(2 * n, 2 * std::max(faceCount, 0));
    for (int v = 0; v < n; v++) {
        out->vertices[v] = vertices[v];
        out->vertices[n + v] = vertices[v];
    }
    for (int f = 0; f < faceCount; f++) {
        out->faces[2 * f] = faces[f];
        Face3D& back = out->faces[2 * f + 1];
        back = faces[f];
        // With n = 100, a face 4, 5, 6 gets the back face 104, 106, 105. The separate vertices let
        // each side have its own normals; on shared ones the two opposite directions would meet in
        // a single normal.
        back.SetIndices(faces[f].index[0] + n, faces[f].index[2] + n, faces[f].index[1] + n);
    }
    out->LinkFaceVertices();
    out->ComputeNormals(-1);
    out->CopySettingsFrom(*this);
    return out;
}

CObject3D CObject3D::CreateDoubleSidedCopyByValue() const { return ToValue(CreateDoubleSidedCopy()); }

// Every vertex moved along its direction from the origin to the distance of the farthest one;
// a vertex at the origin has no direction and stays where it is.
CObject3D* CObject3D::CreateSpherizedCopy() const
{
    // Measured once from the source, so that all vertices are scaled to the same distance.
    const float radius = GetRadius();
    CObject3D* out = new CObject3D();
    memcpy(out->name, name, sizeof(name));
    out->Allocate(vertexCount, faceCount);
    for (int v = 0; v < out->vertexCount; v++) {
        out->vertices[v] = vertices[v];
        const Vector3 p = vertices[v].position;
        const float len = p.Length();
        // With a radius of 5, a vertex at distance 2 is multiplied by 2.5. The test also prevents
        // a division by zero. Normals are carried over from the source shape.
        if (len > 0.0f) out->vertices[v].position = p * (radius / len);
    }
    for (int f = 0; f < out->faceCount; f++) out->faces[f] = faces[f];
    out->LinkFaceVertices();
    out->CopySettingsFrom(*this);
    return out;
}

CObject3D CObject3D::CreateSpherizedCopyByValue() const { return ToValue(CreateSpherizedCopy()); }
