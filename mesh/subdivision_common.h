#pragma once

// What the subdivision copies share: the numbering of split edges, zeroed allocation, the vertex
// averages and the four-way split of a face.

#include "mesh/object3d.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

// Distinct edges numbered in the order they are first met; an edge's new vertex is V + its number.
struct SubdivisionEdges {
    struct Entry {
        int a, b;  // as first met
        int flag;  // 1 once the edge is met again
    };
    std::vector<Entry> entries;
    std::unordered_map<uint64_t, int> numbers;

    static uint64_t Key(int a, int b)
    {
        const uint32_t lo = (uint32_t)(a < b ? a : b), hi = (uint32_t)(a < b ? b : a);
        return ((uint64_t)lo << 32) | hi;
    }
    int Find(int a, int b) const
    {
        const auto it = numbers.find(Key(a, b));
        return it == numbers.end() ? -1 : it->second;
    }
    // The edge's number; a new edge is appended, a known one flagged.
    int Add(int a, int b)
    {
        const auto [it, added] = numbers.emplace(Key(a, b), (int)entries.size());
        if (added) entries.push_back(Entry{a, b, 0});
        else entries[(size_t)it->second].flag = 1;
        return it->second;
    }
};

// Allocates with every byte of both arrays zeroed, so unwritten fields hold 0.
inline void AllocateSubdivided(CObject3D& o, int nv, int nf)
{
    o.Allocate(nv, nf);
    if (o.vertexCount > 0) memset((void*)o.vertices, 0, sizeof(Vertex3D) * (size_t)o.vertexCount);
    if (o.faceCount > 0) memset((void*)o.faces, 0, sizeof(Face3D) * (size_t)o.faceCount);
}

// Position, normal, UV0, UV1 and colour of the new vertex: the means of a and b.
inline void AverageVertex(Vertex3D& d, const Vertex3D& a, const Vertex3D& b)
{
    d.position = (a.position + b.position) * 0.5f;
    d.normal = (a.normal + b.normal) * 0.5f;
    for (int i = 0; i < 2; i++) {
        d.uv0[i] = (a.uv0[i] + b.uv0[i]) * 0.5f;
        d.uv1[i] = (a.uv1[i] + b.uv1[i]) * 0.5f;
    }
    for (int i = 0; i < 4; i++) d.color[i] = (a.color[i] + b.color[i]) * 0.5f;
}

// Position, normal, UV0, UV1, colour (and mark) of a source vertex.
inline void CopyVertexFields(Vertex3D& d, const Vertex3D& s, bool mark)
{
    d.position = s.position;
    d.normal = s.normal;
    memcpy(d.uv0, s.uv0, sizeof d.uv0);
    memcpy(d.uv1, s.uv1, sizeof d.uv1);
    memcpy(d.color, s.color, sizeof d.color);
    if (mark) d.mark = s.mark;
}

// The face fields a field-by-field copy writes (attribute and tag2 where asked).
inline void CopyFaceFields(Face3D& d, const Face3D& s, bool attributeAndTag2)
{
    memcpy(d.index, s.index, sizeof d.index);
    d.normal = s.normal;
    d.tag = s.tag;
    d.material = s.material;
    d.secondMaterial = s.secondMaterial;
    d.drawFlags = s.drawFlags;
    memcpy(d.color, s.color, sizeof d.color);
    memcpy(d.cornerUV, s.cornerUV, sizeof d.cornerUV);
    if (attributeAndTag2) {
        d.attribute = s.attribute;
        d.tag2 = s.tag2;
    }
}

inline void SetCornerUV(Face3D& f, const float a[2], const float b[2], const float c[2])
{
    f.cornerUV[0] = a[0];
    f.cornerUV[1] = a[1];
    f.cornerUV[2] = b[0];
    f.cornerUV[3] = b[1];
    f.cornerUV[4] = c[0];
    f.cornerUV[5] = c[1];
}

// The four faces of a face (i0, i1, i2) split at the vertices m01, m12, m20, written over four
// copies of the face; with keepUV every piece keeps the face's own corner UVs.
inline void WriteFourWaySplit(Face3D* out, const Face3D& base, int m01, int m12, int m20, bool keepUV)
{
    const int i0 = base.index[0], i1 = base.index[1], i2 = base.index[2];
    const float uv0[2] = {base.cornerUV[0], base.cornerUV[1]};
    const float uv1[2] = {base.cornerUV[2], base.cornerUV[3]};
    const float uv2[2] = {base.cornerUV[4], base.cornerUV[5]};
    const float mid01[2] = {(uv0[0] + uv1[0]) * 0.5f, (uv0[1] + uv1[1]) * 0.5f};
    const float mid12[2] = {(uv1[0] + uv2[0]) * 0.5f, (uv1[1] + uv2[1]) * 0.5f};
    const float mid20[2] = {(uv2[0] + uv0[0]) * 0.5f, (uv2[1] + uv0[1]) * 0.5f};
    for (int k = 0; k < 4; k++) out[k] = base;
    out[0].SetIndices(i0, m01, m20);
    out[1].SetIndices(m20, m01, m12);
    out[2].SetIndices(i1, m12, m01);
    out[3].SetIndices(i2, m20, m12);
    if (keepUV) return;
    SetCornerUV(out[0], uv0, mid01, mid20);
    SetCornerUV(out[1], mid20, mid01, mid12);
    SetCornerUV(out[2], uv1, mid12, mid01);
    SetCornerUV(out[3], uv2, mid20, mid12);
}

inline void ClearFaceTags(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) {
        o.faces[f].tag = 0;
        o.faces[f].tag2 = 0;
    }
}

// A new object's record returned by value: its arrays now belong to the receiver.
inline CObject3D SubdividedByValue(CObject3D* copy)
{
    CObject3D result = *copy;
    delete copy;
    return result;
}

// Length of the edge a-b: the single-precision result of a double-precision square root.
inline float EdgeLength(const CObject3D& o, int a, int b)
{
    return (o.vertices[b].position - o.vertices[a].position).Length();
}

// Representatives of vertices within 0.001 of an earlier representative (the last such wins).
std::vector<int> CoincidentRepresentatives(const CObject3D& o);
