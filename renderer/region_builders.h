// Steps shared by the builders that lay decals on the face regions of a receiver placed with a
// region tree: the checks of their input, the occluder's placement and classification, the
// reference plane of a region, region groups, and the vertices in front of a region's plane.
#pragma once

#include "mesh/object_instance.h"
#include "renderer/face_group.h"
#include "renderer/shadow_builders.h"

namespace shadow {

// The receiver's object when the instance has one with a region tree, else null (one message).
CObject3D* RegionReceiver(CObjectInstance* instance, const char* operation);

// The mesh that casts the shadow (the occluder's second sub-object when it has one), or null
// (one message) when there is none or it does not fit the scratch arrays.
CObject3D* UsedOccluder(CObject3D* occluder, const char* operation);
// The inputs of a shadow decal on regions: the receiver, the light's position and the used
// occluder; false when one is missing (one message) or the context has no projection object.
bool ShadowDecalInputs(const CRenderContext* context, int light, CObject3D* occluder, CObjectInstance* instance,
                       const char* operation, CObject3D** receiver, Vector3* L, CObject3D** used);
// A mesh that fits the scratch arrays, or false (one message).
bool FitsScratch(const CObject3D* mesh, const char* what, const char* operation);

// Places the used occluder by the occluder's matrices (stored ones or its pose), computes the
// cached radii, sets the world transform to the identity and tags the used occluder's faces: 1
// when turned away from the light or edge-on, from their world corners (mean taken with the
// factor `third`) and world normals; `shadowUsed` is cleared when `clearUsed`. Returns the
// occluder's world position (the translation of its position matrix).
Vector3 PlaceOccluder(CRenderContext* context, CObject3D* occluder, CObject3D* used, CObject3D* receiver,
                      const Vector3& L, float third, bool clearUsed = true);

// The reference plane of a region: its first face's world corners q, world normal n (as
// stored), d = -(n . q0), and plane (a, b, c, d), divided by |n| when `normalise` and |n| > 0;
// the centroid c = (q0 + q1 + q2) times `third`. False for a region without a valid face.
struct RegionPlane {
    int face;
    Vector3 q[3];
    Vector3 n;
    float plane[4];
    Vector3 c;
};
bool ReferencePlane(const CObject3D& mesh, const FaceRegion& region, bool normalise, float third, RegionPlane* out);

// The point where the ray from the light through W meets the plane (a, b, c, d).
Vector3 ProjectOntoPlane(const float plane[4], const Vector3& L, const Vector3& W);

// Regions in list order, grouped by key: a key not met yet adds a group at the end. The key
// function returns the key and sets the two key parts.
using RegionKey = int (*)(const FaceRegion& region, int* first, int* second);
void GroupRegions(const CFaceRegionPointerList* regions, CFaceGroupList* groups, RegionKey key);
// Keys: material and tag (first part the material, second the tag), or the material alone.
int TagAndMaterialKey(const FaceRegion& region, int* first, int* second);
int MaterialKey(const FaceRegion& region, int* first, int* second);

// The receiver's uv0 over the plane of a region's reference face, at any point of that plane.
struct ReceiverUV {
    TriangleWeights weights;
    const float* corner[3];
    ReceiverUV(const CObject3D& receiver, const RegionPlane& rp);
    void At(const Vector3& P, float out[2]) const;
};

// Writes the marked scratch vertices below vertexCount, already flattened onto the region's
// plane, into the target from *V on with the receiver's uv0 at their points and the colour rgb
// (opaque). map[i] takes each one's target vertex, -1 for the others and for those that found
// the target full (which sets *full).
void WriteFlattenedVertices(CRenderObject* target, const Scratch& scratch, int vertexCount, const ReceiverUV& uv,
                            const float rgb[3], int* V, bool* full);

// Closes a shadow-decal batch: the triangles from *lastEnd to T, when there are any, drawn with
// the group's two key parts; *lastEnd moves to T.
void AppendGroupBatch(CRenderObject* target, const FaceGroup& group, int* lastEnd, int T);

// Sets frontOfPlane on the used occluder's vertices whose Step D parameter for the plane is
// above 0.99999 (between the plane and the light); true when one is. Then, for its faces tagged
// 1, hasFrontCorner when a corner has it.
bool MarkFrontOfPlane(CObject3D* used, const float plane[4], const Vector3& L);

// Copies the occluder faces tagged 1, with a front corner and (when `skipUsed`) not yet used
// whole, into the clip array: corners, pointers to the scratch vertices, state 0, clip flag 0,
// the face's index in the two bytes after the state. Returns their number.
int CollectShadowTriangles(const CObject3D& used, const Scratch& scratch, bool skipUsed);

// After a clip: inside triangles get state 1 and mark their corners (an unsplit one marks its
// source face used whole when `markUsed`), the others state 0. The vertices from `firstNew` on
// start unmarked. True when a triangle is inside.
bool TakeInsideTriangles(CObject3D* used, const Scratch& scratch, int triangleCount, int firstNew, int vertexCount,
                         bool markUsed);

// Locks the target's buffers; unlocks them and sets the draw counts.
void LockTarget(CRenderObject* target);
void UnlockTarget(CRenderObject* target, int vertices, int triangles);

// The write position of an appending call: the target's draw counts, kept within its capacity.
void AppendPosition(const CRenderObject* target, int* vertices, int* triangles);
// Locks the target for a projection drawn by batches: with flags bit 0 it starts empty and its
// batches are cleared, else it appends (AppendPosition).
void StartProjection(CRenderObject* target, int flags, int* vertices, int* triangles);

// Ends a shadow decal on regions: one message when the target filled up, the target unlocked
// with its counts and drawn batch by batch with the depth bias (DrawWithBias).
void FinishShadowDecals(CRenderContext* context, CRenderObject* target, const char* operation, bool full,
                        int vertices, int triangles);

// Draws the target with the slope-scaled depth bias of the region decals, when the engine
// variable "E" is missing or non-zero and there is a triangle.
void DrawWithBias(CRenderContext* context, CRenderObject* target, int triangles);

}  // namespace shadow
