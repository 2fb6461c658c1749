// Light spots and projector meshes: a patch (a grid across the light direction, or a projector
// mesh) is clipped against the light pyramid of every receiving face turned to the light, and
// the parts inside are moved along the light's rays onto the face's plane, into the projection
// object, keeping the patch's texture coordinates.
#include <cmath>
#include <cstdio>
#include <vector>

#include "renderer/shadow_builders.h"
#include "solid/csg_context.h"

using namespace shadow;

namespace {

// The scratch arrays of one call, and the running output into the target object.
struct Projection {
    // Must stay declared before the three pointers below, which are initialised from it in
    // declaration order.
    Scratch scratch = BuilderScratch();
    Vertex3D* vertices = scratch.vertices;
    ClipTriangle* triangles = scratch.triangles;
    // For each scratch vertex, its number in the target object, or -1 when it was not emitted.
    int* map = scratch.map;
    CRenderObject* target;
    // Both output counts run on across the receiving faces, so each face's part is appended after
    // the previous one.
    int outVertices = 0;
    int outTriangles = 0;
    // Once set, the face loops skip the remaining faces, but what was already emitted is still
    // finished and drawn.
    bool full = false;

    explicit Projection(CRenderObject* object) : target(object) {}

    // Point the context at the scratch arrays.
    void Attach(CCSGContext& csg, int triangleCount, int vertexCount)
    {
        AttachScratch(csg, scratch, triangleCount, vertexCount);
    }

    // Emits the marked vertices projected from the light onto the plane (from their positions or
    // their transformed positions), then the triangles of state 1 with reversed winding.
    void Emit(const CCSGContext& csg, const Vector3& L, const Vector3& n, float d, bool fromTransformed)
    {
        // Signed distance of the light from the face's plane; pv below is the same for the vertex.
        const float pl = Dot(n, L) + d;
        const int vertexCount = csg.vertexCount < SCRATCH_SIZE ? csg.vertexCount : SCRATCH_SIZE;
        for (int i = 0; i < vertexCount; ++i) {
            map[i] = -1;
            const Vertex3D& v = vertices[i];
            if (v.mark != 1) {
                continue;
            }
            if (outVertices >= target->vertexCount) {
                Overflow();
                continue;
            }
            const Vector3 p = fromTransformed ? v.transformedPosition : v.position;
            const float pv = Dot(n, p) + d;
            // Where the ray from L through p meets the plane. With the plane z = 0, L = (0, 0, 10)
            // and p = (1, 0, 5), pl is 10 and pv is 5, giving ((10, 0, 50) - (0, 0, 50)) / 5 = (2,
            // 0, 0).
            const Vector3 projected = Scale(Sub(Scale(p, pl), Scale(L, pv)), 1.0f / (pl - pv));
            target->SetVertexPositionV(outVertices, &projected);
            target->SetVertexTexCoord(outVertices, v.uv0[0], v.uv0[1]);
            target->SetVertexColorRGB(outVertices, 1.0f, 1.0f, 1.0f);
            // A corner shared by several triangles is written once, and the triangles find it
            // through the map.
            map[i] = outVertices++;
        }
        const int triangleCount = csg.triangleCount < SCRATCH_SIZE ? csg.triangleCount : SCRATCH_SIZE;
        if (!EmitClippedTriangles(target, triangles, triangleCount, map, vertexCount, &outTriangles)) {
            Overflow();
            return;
        }
    }

    void Overflow()
    {
        // Emit can come here for every vertex that finds no room, so the message is printed only
        // the first time.
        if (!full) {
            fprintf(stderr, "light spot: the projection object is full, the rest dropped\n");
        }
        full = true;
    }

    // Marks the corners of the inside triangles (state 1); returns whether there was one. The
    // vertices that clipping appended after the first `kept` start unmarked.
    bool MarkInside(int triangleCount, int kept, int vertexCount)
    {
        // The arrays are reused from face to face, so these slots may still hold marks from an
        // earlier one. The first `kept` vertices are the caller's to unmark before clipping.
        for (int i = kept; i < vertexCount && i < SCRATCH_SIZE; ++i) {
            vertices[i].mark = 0;
        }
        bool any = false;
        for (int k = 0; k < triangleCount; ++k) {
            ClipTriangle& t = triangles[k];
            if (t.state != 1) {
                continue;
            }
            any = true;
            for (int c = 0; c < 3; ++c) {
                if (t.index[c] >= 0 && t.index[c] < SCRATCH_SIZE) {
                    vertices[t.index[c]].mark = 1;
                }
            }
        }
        return any;
    }
};

// The receiving mesh posed by its rotation and position, its faces' corner pointers linked (the
// light pyramid of a face is built through them).
void PoseReceiver(CObject3D* mesh)
{
    mesh->LinkFaceVertices();
    Matrix4x4 position, normal;
    PoseMatrices(*mesh, false, &position, &normal);
    mesh->TransformByMatrices(position, normal);
}

// Gives the plane in the form Dot(n, p) + d = 0, with d taken from the face's first corner: a face
// at z = 2 with normal (0, 0, 1) gets d = -2. It reads the transformed normal and position, so
// PoseReceiver has to run first.
void FacePlane(const CObject3D& mesh, const Face3D& face, Vector3* n, float* d)
{
    *n = face.transformedNormal;
    *d = -Dot(*n, mesh.vertices[face.index[0]].transformedPosition);
}

void SetTriangle(ClipTriangle& t, Vertex3D* vertices, int a, int b, int c)
{
    // Resets the whole entry, because the slot may keep the state of a triangle from the previous
    // face.
    t = ClipTriangle{};
    t.index[0] = a;
    t.index[1] = b;
    t.index[2] = c;
    t.vertex[0] = &vertices[a];
    t.vertex[1] = &vertices[b];
    t.vertex[2] = &vertices[c];
}

void Finish(CRenderContext* context, Projection& p)
{
    IdentityWorld(context);
    p.target->Unlock();
    p.target->UnlockIndices();
    p.target->drawVertexCount = p.outVertices;
    // Three indices per triangle; with nothing emitted both counts become 0, so the previous
    // contents are not drawn again.
    p.target->drawIndexCount = 3 * p.outTriangles;
}

}  // namespace

void CRenderContext::DrawLightSpot(int light, float x, float y, float z, float halfSizeU, float halfSizeV,
    CObject3D* mesh, int n)
{
    ProjectLightSpot(light, halfSizeU, Vector4{ x, y, z, halfSizeV }, mesh, n);
}

void CRenderContext::ProjectLightSpot(int light, float halfSizeU, Vector4 pointAndHalfSizeV, CObject3D* mesh, int n)
{
    Vector3 L;
    if (!LightPosition(this, light, mesh, "ProjectLightSpot", &L) || projectionObject == nullptr) {
        return;
    }
    // A grid whose vertices or triangles would not fit the scratch arrays is refused before
    // anything is written. A grid of no cells (n of 0 or less) has nothing to clip: the object is
    // only started anew.
    if (n > 100) {
        fprintf(stderr, "ProjectLightSpot: a grid of %d cells a side does not fit, nothing drawn\n", n);
        return;
    }
    // Corners are one more than cells on each side: the largest grid, n = 100, has 10201 vertices
    // and 20000 triangles.
    const int gridVertices = n > 0 ? (n + 1) * (n + 1) : 0;
    const Vector3 P = { pointAndHalfSizeV.x, pointAndHalfSizeV.y, pointAndHalfSizeV.z };
    Vector3 D = Sub(P, L);
    const float length = sqrtf(Dot(D, D));
    // With the light exactly on the point D stays zero, and the facing test below then rejects
    // every face.
    if (length > 0.0f) {
        D = Scale(D, 1.0f / length);
    }
    const Vector3 U = Scale(ComputePerpendicular(D, 0), halfSizeU);
    const Vector3 V = Scale(ComputePerpendicular(D, 1), pointAndHalfSizeV.w);
    // The grid's corner at s = t = 0; U and V are half extents, so the opposite corner lies at C0
    // + 2U + 2V.
    const Vector3 C0 = Sub(Sub(P, U), V);
    PoseReceiver(mesh);

    Projection p(projectionObject);
    CRenderObject* o = projectionObject;
    // Emit writes into the locked buffers and Finish unlocks them, so no return may be added
    // between the two.
    o->Lock();
    o->LockIndices();
    o->drawBatches.Clear();
    o->alternatePath = 1;
    for (int f = 0; f < mesh->faceCount && n > 0; ++f) {
        const Face3D& face = mesh->faces[f];
        if (!FaceValid(*mesh, face) || p.full) {
            continue;
        }
        Vector3 normal;
        float d;
        FacePlane(*mesh, face, &normal, &d);
        // The spot's one direction D is used for all faces. Written as a negated comparison, the
        // test also drops a face whose normal is not a number.
        if (!(Dot(normal, D) < 0.0f)) {
            continue;
        }
        CCSGContext csg;
        csg.BuildFaceLightVolume(mesh, f, L.x, L.y, L.z);
        // The grid is laid anew for every face, since clipping works in these same arrays.
        for (int k = 0; k <= n; ++k) {
            for (int j = 0; j <= n; ++j) {
                Vertex3D& v = p.vertices[k * (n + 1) + j];
                const float s = (float)j / (float)n, t = (float)k / (float)n;
                // For n = 2 the middle vertex has j = k = 1 and index 4; s and t are 0.5, which
                // puts it at C0 + U + V, the point P itself, with texture coordinates (0.5, 0.5).
                v.position = Add(C0, Add(Scale(U, 2.0f * s), Scale(V, 2.0f * t)));
                v.transformedPosition = v.position;
                v.uv0[0] = s;
                v.uv0[1] = t;
                v.mark = 0;
            }
        }
        int count = 0;
        for (int j = 0; j < n; ++j) {
            for (int k = 0; k < n; ++k) {
                const int a = k * (n + 1) + j, b = k * (n + 1) + j + 1, c = (k + 1) * (n + 1) + j,
                          e = (k + 1) * (n + 1) + j + 1;
                // Each cell is split along the diagonal a-e. With n = 2 the first cell has a = 0,
                // b = 1, c = 3 and e = 4, giving triangles 0, 4, 1 and 0, 3, 4.
                SetTriangle(p.triangles[count++], p.vertices, a, e, b);
                SetTriangle(p.triangles[count++], p.vertices, a, c, e);
            }
        }
        p.Attach(csg, count, gridVertices);
        if (csg.root != nullptr && csg.ClipTrianglesByTreeWithUV(0, 0, csg.root, 1.0f)) {
            const int clipped = csg.triangleCount < SCRATCH_SIZE ? csg.triangleCount : SCRATCH_SIZE;
            for (int k = 0; k < clipped; ++k) {
                // Translates the clipper's result into the 1 or 0 that MarkInside and Emit test.
                p.triangles[k].state = p.triangles[k].state == CLIP_INSIDE ? 1 : 0;
            }
            if (p.MarkInside(clipped, gridVertices, csg.vertexCount)) {
                p.Emit(csg, L, normal, d, false);
            }
        }
        // The volume is built per face and released at the end of the same pass; the skips above
        // all come before it is built.
        csg.FreeTreeAndPlanes();
    }
    Finish(this, p);
    // The batch list is empty and alternatePath is still 1 here, so the object draws nothing if it
    // is drawn later.
    if (p.outTriangles == 0) {
        return;
    }
    // A missing "E" reads as -666 and so also draws at once; only an explicit 0 leaves the spot as
    // a batch.
    if (GetVariable("E") != 0) {
        // Drawn whole, and left to be drawn whole: with the batch byte set and no batch, the
        // object renderer would draw nothing at all.
        o->alternatePath = 0;
        currentObject = o;
        SetState(11, 4);
        DrawCurrentObject();
        SetState(11, 0);
    } else {
        // Covers all the emitted indices and notes the texture bound to stage 0 at this moment, as
        // a later draw may find another one bound.
        const DrawBatch batch = { 0, 3 * p.outTriangles, -1, -1, (int16_t)boundTexture[0], 0, -1, 0, 1, 0 };
        o->drawBatches.Append(batch);
    }
}

void CRenderContext::DrawProjectedMesh(int light, CObject3D* projector, CObject3D* mesh)
{
    Vector3 L;
    if (!LightPosition(this, light, mesh, "DrawProjectedMesh", &L) || projectionObject == nullptr) {
        return;
    }
    // Checked before the copies below, which put one scratch entry per projector vertex and at
    // most one per face.
    if (projector == nullptr || projector->vertexCount > SCRATCH_SIZE || projector->faceCount > SCRATCH_SIZE) {
        fprintf(stderr, "DrawProjectedMesh: no projector or one above %d vertices or faces, nothing drawn\n",
            SCRATCH_SIZE);
        return;
    }
    CRenderObject* o = projectionObject;
    o->drawBatches.Clear();
    o->alternatePath = 0;
    PoseReceiver(mesh);
    Matrix4x4 rotation;
    rotation.RotateDegrees(projector->rotation.x, projector->rotation.y, projector->rotation.z);
    Matrix4x4 translation;
    translation.Translate(projector->position.x, projector->position.y, projector->position.z);
    const Matrix4x4 place = MultiplyMatrices(rotation, translation);
    for (int v = 0; v < projector->vertexCount; ++v) {
        projector->vertices[v].transformedPosition = TransformPoint(projector->vertices[v].position, place);
    }
    Projection p(o);
    // Copied once for all faces: clipping appends its new vertices after these, so only the marks
    // need clearing for each face.
    for (int v = 0; v < projector->vertexCount; ++v) {
        Vertex3D& scratch = p.vertices[v];
        scratch.position = projector->vertices[v].position;
        scratch.transformedPosition = projector->vertices[v].transformedPosition;
        scratch.uv0[0] = projector->vertices[v].uv0[0];
        scratch.uv0[1] = projector->vertices[v].uv0[1];
    }
    o->Lock();
    o->LockIndices();
    for (int f = 0; f < mesh->faceCount; ++f) {
        const Face3D& face = mesh->faces[f];
        if (!FaceValid(*mesh, face) || p.full) {
            continue;
        }
        Vector3 normal;
        float d;
        FacePlane(*mesh, face, &normal, &d);
        const float pl = Dot(normal, L) + d;
        bool between = false;
        for (int v = 0; v < projector->vertexCount && !between; ++v) {
            const float pq = Dot(normal, projector->vertices[v].transformedPosition) + d;
            // True for a vertex lying between the plane and the light. With pl = 10, a vertex at 5
            // gives 10 / 5 = 2 and passes; one behind the plane at -5 gives 0.67, and one beyond
            // the light at 15 gives -2. A single such vertex is enough to keep the face.
            between = pl / (pl - pq) > 1.0f;
        }
        const Vector3 c = Scale(Add(Add(mesh->vertices[face.index[0]].transformedPosition,
                                        mesh->vertices[face.index[1]].transformedPosition),
                                    mesh->vertices[face.index[2]].transformedPosition),
            0.33333334f);
        // The centre lies on the plane, so this product equals -pl and the test asks for a light
        // in front of the face. It is needed because the ratio above also passes when light and
        // vertex are both behind: -10 / -5 = 2.
        if (!between || !(Dot(normal, Sub(c, L)) < 0.0f)) {
            continue;
        }
        for (int v = 0; v < projector->vertexCount; ++v) {
            p.vertices[v].mark = 0;
        }
        CCSGContext csg;
        csg.BuildFaceLightVolume(mesh, f, L.x, L.y, L.z);
        int count = 0;
        for (int k = 0; k < projector->faceCount; ++k) {
            const Face3D& source = projector->faces[k];
            if (FaceValid(*projector, source)) {
                // Invalid projector faces are left out and the rest are packed together, so count
                // may be below faceCount.
                SetTriangle(p.triangles[count++], p.vertices, source.index[0], source.index[1],
                    source.index[2]);
            }
        }
        p.Attach(csg, count, projector->vertexCount);
        if (csg.root != nullptr) {
            csg.CollectTreePlanes(csg.root);
            // Unlike the grid, the triangles are first cut along the planes of the light volume,
            // and each piece is then tested against the tree as a whole.
            const int split = csg.SplitTrianglesByPlanesWithUV(0, p.triangles, count, -1.0f);
            if (split > 0) {
                // Emit takes its triangle count from the context, so it has to be the count after
                // splitting.
                csg.triangleCount = split;
                for (int k = 0; k < split && k < SCRATCH_SIZE; ++k) {
                    p.triangles[k].state = csg.IsTriangleInside(csg.root, &p.triangles[k]) ? 1 : 0;
                }
                if (p.MarkInside(split < SCRATCH_SIZE ? split : SCRATCH_SIZE, projector->vertexCount, csg.vertexCount)) {
                    // The projector was posed into transformedPosition, so that is what gets
                    // projected; the grid's positions were already in place.
                    p.Emit(csg, L, normal, d, true);
                }
            }
        }
        csg.FreeTreeAndPlanes();
    }
    Finish(this, p);
    // With "E" at 0 the projected mesh stays in the object undrawn, and no batch is recorded for
    // it.
    if (p.outTriangles > 0 && GetVariable("E") != 0) {
        currentObject = o;
        SetState(11, 2);
        DrawCurrentObject();
        SetState(11, 0);
    }
}
