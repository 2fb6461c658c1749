// CRenderContext::CreateRenderObject: a render object built from a mesh, its faces reordered so
// that faces sharing textures, lightmap pages and blend layer are contiguous, with one draw
// batch per run.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "mesh/object3d.h"
#include "renderer/render_context.h"
#include "renderer/render_object.h"

// Builds a render object in three steps: mesh vertices are copied into its vertex data, faces are
// gathered into lists under a packed key, and those lists become triangles and draw batches. The
// format flags choose between two paths, one keeping the mesh's vertex numbering and one giving
// each face group its own copies of the vertices it uses. Both write vertices between Lock and
// Unlock, then share one step that locks the indices, so vertex numbers must be final before any
// triangle is written. The grouped path uses the mesh's vertex marks as scratch space, so it
// changes the mesh.
BatchGroup::BatchGroup() : faces{}, counts{} {}

namespace {

constexpr int MAX_GROUPS = 8;
// The flags under which Key folds texture2 into field A. EmitBatches tests the same set to read it
// back, so this mask and the sum in Key must change together.
constexpr int32_t TEXTURE2_KEY_FLAGS = RO_TEXCOORDS2 | RO_ENV_MAPPED | RO_TEXTURE2_KEY;

// Batch key: material, the second-texture and first-page field, the second-page field and the
// layer, each in a field of 16 bits (the layer 8) so that no number up to the texture
// manager's 2,048 slots spills into its neighbour. Ordered like the fields it packs.
struct BatchKey {
    // Each number is cut to its field width before the shift, so a negative one cannot set bits in
    // the fields above it. For example, material 3, a 5, b 0 and layer 2 give 3 << 40 | 5 << 24 |
    // 2.
    static uint64_t Make(int material, int a, int b, int layer)
    {
        return (uint64_t)(uint16_t)material << 40 | (uint64_t)(uint16_t)a << 24 | (uint64_t)(uint16_t)b << 8
            | (uint8_t)layer;
    }
    // The signed 16-bit cast drops the higher fields and restores negative numbers: -1 is stored
    // as 0xFFFF and read back as -1. Layer is unsigned instead and comes back as 0 to 255.
    static int Material(uint64_t key) { return (int16_t)(key >> 40); }
    static int FieldA(uint64_t key) { return (int16_t)(key >> 24); }
    static int FieldB(uint64_t key) { return (int16_t)(key >> 8); }
    static int Layer(uint64_t key) { return (int)(key & 0xFF); }
};

// The grouping list: nodes in batch order, searched from the node last found so that runs of
// faces with one key cost one comparison.
struct GroupList {
    struct Node {
        BatchGroup group;
        uint64_t key;
        // Links are positions in the nodes vector, not pointers, because push_back may move the
        // whole array. A link of -1 ends the chain.
        int next, prev;
    };
    std::vector<Node> nodes;
    int first = -1, last = -1, cursor = -1;
    int faceCapacity;

    explicit GroupList(int faces) : faceCapacity(faces) {}
    // The list owns the face arrays that AddFace allocates. A copied GroupList would free them
    // twice, so pass it by reference.
    ~GroupList()
    {
        for (Node& n : nodes)
            for (int32_t* faces : n.group.faces) free(faces);
    }

    int NewNode(uint64_t key)
    {
        nodes.push_back(Node{BatchGroup(), key, -1, -1});
        return (int)nodes.size() - 1;
    }
    int Append(uint64_t key)
    {
        const int n = NewNode(key);
        nodes[n].prev = last;
        if (last >= 0) nodes[last].next = n;
        else first = n;
        last = n;
        return n;
    }

    // Walks back from the cursor when the key there is larger than the wanted one and forward
    // otherwise, until a key matches or the chain ends. With keys 10 and 20 and the cursor on 20,
    // looking for 5 walks back to 10, finds no match and puts a new node in front of it.
    int FindOrAdd(uint64_t key)
    {
        if (first < 0) return Append(key);
        int at = cursor >= 0 ? cursor : first;
        if (cursor >= 0 && nodes[at].key > key) {
            while (nodes[at].key != key && nodes[at].prev >= 0) at = nodes[at].prev;
        } else {
            while (nodes[at].key != key && nodes[at].next >= 0) at = nodes[at].next;
        }
        cursor = at;
        if (nodes[at].key == key) return at;
        if (nodes[at].next < 0) return Append(key);
        // The backward walk reached the first node: the new key goes in front of it.
        const int n = NewNode(key);
        nodes[n].next = at;
        nodes[at].prev = n;
        first = n;
        return n;
    }

    void AddFace(int node, int group, int face)
    {
        BatchGroup& g = nodes[node].group;
        // Allocated on the first face of this group and sized for every face in the mesh. The
        // callers add each face once, so the count cannot pass the capacity, which is not checked
        // here.
        if (g.faces[group] == nullptr) g.faces[group] = (int32_t*)malloc((size_t)faceCapacity * sizeof(int32_t));
        g.faces[group][g.counts[group]++] = face;
    }
};

struct LightmapCell {
    int page, column, row, subColumn, subRow, size;
};

// The lightmap entry at an index; an index outside the list takes entry 0, an empty list a
// zero cell.
LightmapCell ReadCell(CRenderContext* context, int index)
{
    CList<LightmapEntry>& list = context->lightmapPageList;
    if (list.count <= 0) return LightmapCell{0, 0, 0, 0, 0, 0};
    if (index < 0 || index >= list.count) index = 0;
    const LightmapEntry& e = list.GetAt(index)->value;
    // Only the entry's width is taken as the size, and FaceWrites scales both u and v by it.
    return LightmapCell{e.page, e.column, e.row, e.subColumn, e.subRow, e.width};
}

// Clamps the tag so that it can index a BatchGroup's arrays: -3 becomes group 0, 5 stays 5 and 12
// becomes 7.
int FaceGroup(const Face3D& face)
{
    return face.tag < 0 ? 0 : (face.tag >= MAX_GROUPS ? MAX_GROUPS - 1 : face.tag);
}

struct Builder {
    CRenderContext* context;
    CObject3D* mesh;
    CRenderObject* o;
    int flags;
    // Held apart from flags because CreateRenderObject strips RO_SINGLE_COPY from them. When true,
    // object vertex numbers equal mesh vertex numbers.
    bool singleCopy;

    // Must pass before a face index is used on mesh->vertices. Corners that fail are drawn with
    // object vertex 0.
    bool Valid(int v) const { return v >= 0 && v < mesh->vertexCount; }

    void CopyVertex(int n, int v)
    {
        const Vertex3D& src = mesh->vertices[v];
        // With RO_TEXCOORDS3 but not RO_SIGN_PAIR only colour, position and the first texture pair
        // are written. The early return skips normals, skinning and the remap entry, whatever the
        // other flags say.
        if ((flags & (RO_TEXCOORDS3 | RO_SIGN_PAIR)) == RO_TEXCOORDS3) {
            if (singleCopy) o->SetVertexColorRGB(n, 1.0f, 1.0f, 1.0f);
            else o->SetVertexColorRGB(n, src.color[0], src.color[1], src.color[2]);
            const Vector3 p = src.position;
            o->SetVertexPositionV(n, &p);
            o->SetVertexTexCoord(n, src.uv0[0], src.uv0[1]);
            return;
        }
        const bool transformed = (flags & RO_TRANSFORMED) != 0;
        if (flags & RO_COLOURS) o->SetVertexColor(n, src.color[0], src.color[1], src.color[2], src.color[3]);
        if (flags & RO_NORMALS) {
            const Vector3 normal = transformed ? src.transformedNormal : src.normal;
            o->SetVertexNormalV(n, &normal);
        }
        const Vector3 p = transformed ? src.transformedPosition : src.position;
        o->SetVertexPositionV(n, &p);
        // Records which mesh vertex each object vertex came from. The grouped path needs this
        // because one mesh vertex can have several copies.
        if ((flags & RO_KEEP_REMAP) && o->vertexRemap != nullptr) o->vertexRemap[n] = singleCopy ? n : v;
        if (flags & RO_TEXCOORDS) o->SetVertexTexCoord(n, src.uv0[0], src.uv0[1]);
        if (flags & RO_TEXCOORDS2) o->SetVertexTexCoord2(n, src.uv1[0], src.uv1[1]);
        if (flags & RO_SKINNED)
            for (int k = 0; k < 4; ++k) {
                o->SetVertexBlendWeight(n, k, src.blendWeights[k]);
                o->SetVertexBoneIndex(n, k, src.blendIndices[k]);
            }
    }

    // Lightmap coordinates of one cell, and the sign pair of the face's texture space.
    void FaceWrites(const Face3D& face, const int corner[3])
    {
        // With S = 16, column 2, subColumn 1 and size 4, uOffset is 0.25 + 0.03125 = 0.28125 and
        // scale is 0.125, so a uv1 u from 0 to 1 lands between 0.28125 and 0.40625.
        const float S = (float)g_LightmapBlockSize;
        for (int which = 0; which < 2; ++which) {
            if (!(flags & (which == 0 ? RO_LAYOUT6 : RO_TEXCOORDS3))) continue;
            const LightmapCell cell = ReadCell(context, which == 0 ? face.lightmapCell : face.lightmapCell2);
            const float uOffset = (float)cell.column * S / 128.0f + (float)cell.subColumn * S / 512.0f;
            const float vOffset = (float)cell.row * S / 128.0f + (float)cell.subRow * S / 512.0f;
            const float scale = (float)cell.size * S / 512.0f;
            for (int c = 0; c < 3; ++c) {
                // The corner number of an invalid index is 0, so writing here would overwrite the
                // coordinates of object vertex 0.
                if (!Valid(face.index[c])) continue;
                const float* uv1 = mesh->vertices[face.index[c]].uv1;
                const float u = uv1[0] * scale + uOffset, v = uv1[1] * scale + vOffset;
                if (which == 0) o->SetVertexTexCoord2(corner[c], u, v);
                else o->SetVertexTexCoord3(corner[c], u, v);
            }
        }
        if (flags & RO_SIGN_PAIR) {
            float uv[3][2] = {};
            for (int c = 0; c < 3; ++c)
                if (Valid(face.index[c])) memcpy(uv[c], mesh->vertices[face.index[c]].uv0, sizeof uv[c]);
            // Twice the signed area of the face in uv0 space. Corners (0,0), (1,0), (0,1) give 1
            // and so s = 1; swapping the last two gives -1. A face with no area also takes -1.
            const float cross = (uv[2][1] - uv[0][1]) * (uv[1][0] - uv[0][0]) - (uv[1][1] - uv[0][1]) * (uv[2][0] - uv[0][0]);
            const float s = cross > 0 ? 1.0f : -1.0f;
            for (int c = 0; c < 3; ++c) o->SetVertexTexCoord4(corner[c], s, 1.0f);
        }
    }

    // A part whose flags are off contributes 0, so faces that differ only in that part still share
    // a key and are not split into separate batches.
    uint64_t Key(const Face3D& face) const
    {
        const int k = ((flags & RO_TEXCOORDS2) != 0) + ((flags & RO_ENV_MAPPED) != 0) + ((flags & RO_TEXTURE2_KEY) != 0);
        const int a = ((flags & RO_LAYOUT6) ? ReadCell(context, face.lightmapCell).page : 0) + k * face.texture2;
        const int b = (flags & RO_TEXCOORDS3) ? ReadCell(context, face.lightmapCell2).page : 0;
        return BatchKey::Make(face.material, a, b, face.layer);
    }

    // Writes the faces of every group list node in order into the index buffer and appends one
    // draw batch per non-empty (key, vertex group).
    void EmitBatches(GroupList& list, int highestGroup, const std::vector<std::vector<int>>& map)
    {
        o->LockIndices();
        // Counts triangles over all batches, so the batches follow one another without gaps: one
        // of 2 faces covers indices 0 to 6, and a next one of 3 covers 6 to 15, end excluded.
        int written = 0;
        for (int n = list.first; n >= 0; n = list.nodes[n].next) {
            const GroupList::Node& node = list.nodes[n];
            for (int g = 0; g <= highestGroup; ++g) {
                if (node.group.counts[g] <= 0) continue;
                const int firstIndex = 3 * written;
                int lowest = 1000000, highest = -1;
                for (int i = 0; i < node.group.counts[g]; ++i) {
                    const Face3D& face = mesh->faces[node.group.faces[g][i]];
                    int corner[3];
                    for (int c = 0; c < 3; ++c) {
                        const int v = face.index[c];
                        // The map is read only on the grouped path, which is why SingleCopy can
                        // pass an empty one.
                        corner[c] = !Valid(v) ? 0 : (singleCopy ? v : map[g][v]);
                        if (corner[c] < 0) corner[c] = 0;
                        if (corner[c] < lowest) lowest = corner[c];
                        if (corner[c] > highest) highest = corner[c];
                    }
                    o->SetTriangle(written++, (uint32_t)corner[0], (uint32_t)corner[1], (uint32_t)corner[2]);
                }
                DrawBatch batch{};
                batch.firstIndex = firstIndex;
                batch.endIndex = 3 * written;
                // The range starts one vertex below the lowest used and ends one past the highest,
                // clamped to the object. Corners 4 to 9 of 20 vertices give minVertex 3 and
                // vertexEnd 10.
                batch.minVertex = lowest - 1 < 0 ? 0 : lowest - 1;
                batch.vertexEnd = highest + 1 > o->vertexCount ? o->vertexCount : highest + 1;
                batch.texture = (int16_t)BatchKey::Material(node.key);
                if (flags & TEXTURE2_KEY_FLAGS) batch.texture2 = (int16_t)BatchKey::FieldA(node.key);
                if (flags & RO_LAYOUT6) batch.lightmapPage = (int16_t)BatchKey::FieldA(node.key);
                if (flags & RO_TEXCOORDS3) batch.lightmapPage2 = (int16_t)BatchKey::FieldB(node.key);
                batch.layer = (int16_t)BatchKey::Layer(node.key);
                batch.group = (int16_t)g;
                o->drawBatches.Append(batch);
            }
        }
        o->UnlockIndices();
    }

    void Grouped()
    {
        int highest = 0;
        for (int f = 0; f < mesh->faceCount; ++f)
            if (FaceGroup(mesh->faces[f]) > highest) highest = FaceGroup(mesh->faces[f]);
        // Marks the vertices used by the faces of one group.
        auto markGroup = [&](int g) {
            // Clears the marks of the previous group, so each call leaves only the vertices of
            // group g marked.
            for (int v = 0; v < mesh->vertexCount; ++v) mesh->vertices[v].mark = 0;
            for (int f = 0; f < mesh->faceCount; ++f)
                if (FaceGroup(mesh->faces[f]) == g)
                    for (int c = 0; c < 3; ++c)
                        if (Valid(mesh->faces[f].index[c])) mesh->vertices[mesh->faces[f].index[c]].mark = 1;
        };
        // A vertex counts once for each group that uses it, and unused vertices are dropped. Faces
        // (0,1,2) in group 0 and (0,2,3) in group 1 need 3 + 3 = 6 vertices.
        int total = 0;
        for (int g = 0; g <= highest; ++g) {
            markGroup(g);
            for (int v = 0; v < mesh->vertexCount; ++v) total += mesh->vertices[v].mark == 1;
        }
        // The extra entry keeps the request above zero bytes when no vertex is used.
        if (flags & RO_KEEP_REMAP) o->vertexRemap = (int32_t*)calloc((size_t)total + 1, sizeof(int32_t));
        o->Create(total, 3 * mesh->faceCount, 0);
        o->Lock();
        std::vector<std::vector<int>> map((size_t)highest + 1);
        int n = 0;
        for (int g = 0; g <= highest; ++g) {
            map[g].assign((size_t)mesh->vertexCount, -1);
            // Marks must be rebuilt because the counting pass left those of the last group. Both
            // passes have to select the same vertices, since Create was sized from the first.
            markGroup(g);
            for (int v = 0; v < mesh->vertexCount; ++v)
                if (mesh->vertices[v].mark == 1) {
                    CopyVertex(n, v);
                    // In the example of two faces above, map[1] sends mesh vertices 0, 2 and 3 to
                    // object vertices 3, 4 and 5.
                    map[g][v] = n++;
                }
        }
        GroupList list(mesh->faceCount);
        for (int f = 0; f < mesh->faceCount; ++f) {
            const Face3D& face = mesh->faces[f];
            const int g = FaceGroup(face);
            int corner[3];
            for (int c = 0; c < 3; ++c) corner[c] = Valid(face.index[c]) ? map[g][face.index[c]] : 0;
            // Has to follow CopyVertex: with RO_LAYOUT6 it replaces the second texture pair copied
            // from the mesh. Where faces share a vertex, the last face written wins.
            FaceWrites(face, corner);
            list.AddFace(list.FindOrAdd(Key(face)), g, f);
        }
        o->Unlock();
        EmitBatches(list, highest, map);
    }

    void SingleCopy()
    {
        if (flags & RO_KEEP_REMAP) o->vertexRemap = (int32_t*)calloc((size_t)mesh->vertexCount + 1, sizeof(int32_t));
        // The mesh holds at most 256 morph keys: a larger count would read past its key table.
        const int keys = mesh->morphKeyCount < 0 ? 0 : (mesh->morphKeyCount > 256 ? 256 : mesh->morphKeyCount);
        o->Create(mesh->vertexCount, 3 * mesh->faceCount, (flags & RO_MORPH_FRAMES) ? keys : 0);
        o->Lock();
        // Copies every vertex, used or not, so that face indices and morph key entries apply to
        // the object unchanged.
        for (int v = 0; v < mesh->vertexCount; ++v) CopyVertex(v, v);
        GroupList list(mesh->faceCount);
        for (int f = 0; f < mesh->faceCount; ++f) {
            const Face3D& face = mesh->faces[f];
            int corner[3];
            for (int c = 0; c < 3; ++c) corner[c] = Valid(face.index[c]) ? face.index[c] : 0;
            FaceWrites(face, corner);
            // Tags are ignored on this path: all faces go to group 0, matching the highest group
            // of 0 passed to EmitBatches.
            list.AddFace(list.FindOrAdd(Key(face)), 0, f);
        }
        o->Unlock();
        // One frame per morph key: positions and normals from the key, texture pairs from the mesh.
        if (flags & RO_MORPH_FRAMES)
            for (int k = 0; k < o->frameCount && k < keys; ++k) {
                const MorphKeyVertex* entries = mesh->morphKeys[k];
                // An absent key leaves its frame unwritten, but later keys still go to the frame
                // with their own number.
                if (entries == nullptr) continue;
                o->LockFrame(k);
                for (int v = 0; v < mesh->vertexCount; ++v) {
                    const Vector3 normal = entries[v].normal, p = entries[v].position;
                    if (flags & RO_NORMALS) o->SetVertexNormalV(v, &normal);
                    o->SetVertexPositionV(v, &p);
                    o->SetVertexTexCoord(v, mesh->vertices[v].uv0[0], mesh->vertices[v].uv0[1]);
                }
                o->UnlockFrame();
            }
        EmitBatches(list, 0, {});
    }
};

} // namespace

// Returns null for a null mesh or one without faces, so callers must test the result. Otherwise
// the object is newly allocated and no reference to it is kept here.
CRenderObject* CRenderContext::CreateRenderObject(CObject3D* mesh, int formatFlags)
{
    if (mesh == nullptr || mesh->faceCount <= 0 || mesh->faces == nullptr) return nullptr;
    CRenderObject* o = new CRenderObject();
    o->context = this;
    o->device = device;
    // Morph frames force the single copy because key entries are indexed by mesh vertex number,
    // which the grouped path does not preserve.
    const bool singleCopy = (formatFlags & (RO_SINGLE_COPY | RO_MORPH_FRAMES)) != 0;
    o->flags = singleCopy ? (formatFlags & ~RO_SINGLE_COPY) : formatFlags;
    Builder builder{this, mesh, o, o->flags, singleCopy};
    if (singleCopy) builder.SingleCopy();
    else builder.Grouped();
    o->alternatePath = 1;
    return o;
}

CRenderObject* CreateRenderObject(CObject3D* mesh, int formatFlags)
{
    if (g_CurrentRenderContext == nullptr) return nullptr;
    return g_CurrentRenderContext->CreateRenderObject(mesh, formatFlags);
}
