#include "mesh/object3d.h"

#include "mesh/edge_index.h"

#include <cmath>
#include <vector>

namespace {

// The first other face, in face order, that runs the edge a -> b the other way.
int ScanAcross(const CObject3D& o, int face, int a, int b)
{
    for (int i = 0; i < o.faceCount; i++) {
        if (i == face) continue;
        const int32_t* x = o.faces[i].index;
        if ((x[0] == b && x[1] == a) || (x[1] == b && x[2] == a) || (x[2] == b && x[0] == a)) return i;
    }
    return -1;
}

enum class Field { TAG, TAG2 };

int16_t& FieldOf(Face3D& f, Field field) { return field == Field::TAG ? f.tag : f.tag2; }

enum class Neighbours { LOOKUP, STORED };

// Depth-first fill from start: a face is taken while its field is 0 and accept(face) holds; its
// three neighbours are visited in order, each fully before the next, as a recursive fill would,
// but with an explicit stack so that large regions cannot exhaust the call stack. The first few
// faces find their neighbours by scanning; a larger region builds the edge index once.
template <typename Accept>
void Fill(CObject3D& o, int start, int16_t value, Field field, Neighbours source, Accept accept)
{
    // A fill with 0 would mark nothing and so never end: it does nothing.
    if (value == 0) return;
    constexpr int SCANNED_FACES = 16;
    EdgeIndex index;
    int taken = 0;
    std::vector<int> stack{start};
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        Face3D& face = o.faces[f];
        if (FieldOf(face, field) != 0 || !accept(face)) continue;
        FieldOf(face, field) = value;
        int next[3];
        if (source == Neighbours::STORED) {
            for (int k = 0; k < 3; k++) next[k] = face.neighbour[k];
        } else if (taken < SCANNED_FACES) {
            for (int k = 0; k < 3; k++) next[k] = ScanAcross(o, f, face.index[k], face.index[(k + 1) % 3]);
        } else {
            if (taken == SCANNED_FACES) index.Build(o);
            index.Across(o, f, next);
        }
        taken++;
        for (int k = 2; k >= 0; k--)
            if (next[k] >= 0) stack.push_back(next[k]);
    }
}

float NormalDot(const Face3D& a, const Face3D& b)
{
    const Vector3 na = a.normal, nb = b.normal;
    return na.Dot(nb);
}

bool Degenerate(const Face3D& f)
{
    const Vector3 n = f.normal;
    return n.Length() < 0.1f;
}

Vector3 Corner0(const CObject3D& o, const Face3D& f) { return o.vertices[f.index[0]].position; }

} // namespace

int CObject3D::FindFaceAcrossEdge01(int face) const
{
    return ScanAcross(*this, face, faces[face].index[0], faces[face].index[1]);
}

int CObject3D::FindFaceAcrossEdge12(int face) const
{
    return ScanAcross(*this, face, faces[face].index[1], faces[face].index[2]);
}

int CObject3D::FindFaceAcrossEdge20(int face) const
{
    return ScanAcross(*this, face, faces[face].index[2], faces[face].index[0]);
}

void CObject3D::FloodTag2ByNormal(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG2, Neighbours::LOOKUP,
         [&](const Face3D& f) { return NormalDot(s, f) > 0.999f; });
}

void CObject3D::FloodTag2ByNormalForBuilder(int start, int seed, int16_t value) { FloodTag2ByNormal(start, seed, value); }

// Connectivity only, over the stored neighbours; a fill that starts at its seed on an untagged
// face refreshes every face's neighbours first.
void CObject3D::FloodTagConnected(int start, int seed, int16_t value)
{
    if (value == 0) return;
    if (start == seed && faces[start].tag == 0) {
        EdgeIndex index;
        index.Build(*this);
        for (int f = 0; f < faceCount; f++) {
            int across[3];
            index.Across(*this, f, across);
            for (int k = 0; k < 3; k++) faces[f].neighbour[k] = across[k];
        }
    }
    Fill(*this, start, value, Field::TAG, Neighbours::STORED, [](const Face3D&) { return true; });
}

void CObject3D::StartTag2Fill(int start, int seed, int16_t value)
{
    if (value == 0 || faces[start].tag2 != 0) return;
    faces[start].tag2 = value;
    int next[3] = {FindFaceAcrossEdge01(start), FindFaceAcrossEdge12(start), FindFaceAcrossEdge20(start)};
    for (int k = 0; k < 3; k++)
        if (next[k] >= 0) FloodTag2ByNormal(next[k], seed, value);
}

void CObject3D::FloodTagByNormalStrict(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG, Neighbours::LOOKUP,
         [&](const Face3D& f) { return NormalDot(s, f) > 0.99999f || Degenerate(f); });
}

void CObject3D::FloodTagByNormal(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG, Neighbours::LOOKUP,
         [&](const Face3D& f) { return NormalDot(s, f) > 0.999f || Degenerate(f); });
}

void CObject3D::FloodTagByNormalLoose(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG, Neighbours::LOOKUP,
         [&](const Face3D& f) { return NormalDot(s, f) > 0.8f || Degenerate(f); });
}

void CObject3D::FloodTagByAttributes(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG, Neighbours::LOOKUP, [&](const Face3D& f) {
        return f.material == s.material && f.attribute == s.attribute && f.savedTag == s.savedTag &&
               NormalDot(s, f) > 0.9999f;
    });
}

void CObject3D::FloodTagByMaterial(int start, int seed, int16_t value)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG, Neighbours::LOOKUP,
         [&](const Face3D& f) { return f.material == s.material && NormalDot(s, f) > 0.999f; });
}

void CObject3D::FloodTag2WithinTag(int start, int seed, int16_t value, int16_t groupTag)
{
    const Face3D& s = faces[seed];
    Fill(*this, start, value, Field::TAG2, Neighbours::STORED, [&](const Face3D& f) {
        return f.tag == groupTag && (NormalDot(s, f) > 0.99999f || Degenerate(f));
    });
}

// Every untagged face in the plane of face a, connected or not.
void CObject3D::TagCoplanarFaces(int a, int16_t value)
{
    const Vector3 n = faces[a].normal;
    const float d = n.Dot(Corner0(*this, faces[a]));
    for (int j = 0; j < faceCount; j++) {
        Face3D& f = faces[j];
        if (j == a || f.tag != 0) continue;
        const Vector3 nj = f.normal;
        const Vector3 p = Corner0(*this, f);
        const bool taken = nj.Length() > 0.5f ? n.Dot(nj) > 0.99999f && std::fabs(d - nj.Dot(p)) < 0.001f
                                              : std::fabs(d - n.Dot(p)) < 0.001f;
        if (taken) f.tag = value;
    }
    faces[a].tag = value;
}

void CObject3D::TagCoplanarFaces2(int a, int16_t value)
{
    const Vector3 n = faces[a].normal;
    const float d = n.Dot(Corner0(*this, faces[a]));
    for (int j = 0; j < faceCount; j++) {
        Face3D& f = faces[j];
        if (j == a || f.tag2 != 0) continue;
        const Vector3 nj = f.normal;
        if (n.Dot(nj) > 0.99999f && std::fabs(d - nj.Dot(Corner0(*this, f))) < 1e-5f) f.tag2 = value;
    }
    faces[a].tag2 = value;
}
