#pragma once

// CObject3D, the engine's named triangle mesh, with its vertex and face records.
//
// The three records are byte-packed: the renderer, the model loader and the mesh serialiser address
// their fields by position, and copies move whole records with one block copy. Records that hold
// pointers keep their field order with native pointers, so their sizes grow by the pointer width.
//
// Packed members may sit at odd addresses (a Vertex3D is 126 bytes), so code reads a vector field
// into a local, works on the local and stores it back, rather than calling members on the field
// in place.

#include "foundation/matrix4x4.h"
#include "foundation/quaternion.h"
#include "foundation/vector3.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct CBlockStream;
struct CEdgeList;
struct CMemoryReader;

#pragma pack(push, 1)

struct Vertex3D {
    Vector3 position;
    Vector3 savedPosition;       // scratch copy of position while morph keys are processed
    Vector3 transformedPosition; // position after the last transform
    Vector3 normal;
    Vector3 transformedNormal;
    float uv0[2];
    float uv1[2];
    float color[4]; // r, g, b, a from 0 to 1
    float blendWeights[4];
    uint8_t blendIndices[4];
    int32_t mark; // work integer: group membership, hit count, remap index
    // Work integer: selection of the smoothing passes; the shadow decals call it frontOfPlane.
    union {
        int32_t select;
        int32_t frontOfPlane;
    };
    int16_t useMark; // the renderer marks the vertices a tag uses
    float work;      // signed plane distance while the solid modeller clips

    // Every field starts at zero: builders set only what they use (a box sets no colours), and
    // the rest must not read as whatever the heap held.
    Vertex3D() { memset(static_cast<void*>(this), 0, sizeof(*this)); }

    void SetColor(float r, float g, float b, float a)
    {
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
    void SetPosition(float x, float y, float z) { position = Vector3{x, y, z}; }
    void SetSavedPosition(float x, float y, float z) { savedPosition = Vector3{x, y, z}; }
    void SetTransformedPosition(float x, float y, float z) { transformedPosition = Vector3{x, y, z}; }
};

// Corners 0, 1, 2 run in the order of the three indices. No constructor: a new face array holds
// whatever the allocator returned. Second names of a field are those the renderer uses.
struct Face3D {
    int32_t index[3];
    Vertex3D* vertex[3]; // rebuilt by CObject3D::LinkFaceVertices
    Vector3 normal;
    Vector3 transformedNormal;
    // u then v of corners 0, 1, 2; the per-face world bounds overwrite them with the face's world
    // centre and half-extents.
    float cornerUV[6];
    float color[4];
    int16_t tag; // group tag, 0 = none
    int32_t neighbour[3]; // face across edge 0-1, 1-2, 2-0, or -1
    union {
        uint8_t edgeByte;
        uint8_t lightmapSize; // extent in the lightmap atlas, in quarter blocks
    };
    uint8_t reserved103;
    float workLength;
    int16_t material;
    union {
        int16_t secondMaterial;
        int16_t texture2;
    };
    union {
        int32_t attribute;
        int32_t lightmapCell;
    };
    union {
        int32_t attribute2;
        int32_t lightmapCell2;
    };
    union {
        uint8_t drawFlags;
        uint8_t layer; // 0 opaque, 1 alpha, 2 additive
    };
    union {
        uint8_t visited;
        uint8_t shadowUsed;
    };
    int16_t savedTag;
    union {
        int16_t tag2;
        int16_t hasFrontCorner;
    };
    // The first three bytes name the lights baked into a lightmap receiver's face.
    union {
        uint8_t reserved126[10];
        uint8_t lightNumbers[3];
    };

    void SetIndices(int a, int b, int c)
    {
        index[0] = a;
        index[1] = b;
        index[2] = c;
    }
    void SetColor(float r, float g, float b, float a)
    {
        color[0] = r;
        color[1] = g;
        color[2] = b;
        color[3] = a;
    }
};

#pragma pack(pop)

// One entry of a morph key: a key is an array of vertexCount of them, in vertex order.
struct MorphKeyVertex {
    Vector3 position;
    Vector3 normal;
};

static_assert(sizeof(Vertex3D) == 126);
static_assert(sizeof(MorphKeyVertex) == 24);
static_assert(sizeof(Face3D) == 136 + 3 * (sizeof(void*) - 4));
static_assert(offsetof(Face3D, tag) == 88 + 3 * (sizeof(void*) - 4));
static_assert(offsetof(Face3D, reserved126) == 126 + 3 * (sizeof(void*) - 4));

// Flag of CObject3D::flags: place the object by its two stored matrices instead of its pose.
constexpr int32_t OBJECT_HAS_MATRICES = 0x200;

#pragma pack(push, 1)

struct CObject3D {
    char name[128];
    int32_t flags; // OBJECT_HAS_MATRICES
    int32_t vertexCount;
    int32_t faceCount;
    Vector3 position; // placement used by TransformByPose
    Vector3 rotation; // Euler angles in degrees
    Vertex3D* vertices;
    Face3D* faces;
    void* skinInfluences; // per-vertex skinning records of the model loader; not released here
    Matrix4x4 reservedTransform0; // stored position matrix (OBJECT_HAS_MATRICES)
    Matrix4x4 reservedTransform1; // stored normal matrix
    Quaternion storedRotation;
    uint8_t reserved320[8];
    int32_t reserved328;
    float cachedRadius; // largest distance of a vertex from the origin; negative = not computed
    uint8_t reserved336[41];
    CEdgeList* edgeList;
    int32_t* coincidentRows; // vertexCount rows of COINCIDENT_ROW_WIDTH int32
    int32_t reserved385;
    CObject3D* subObjectA;
    CObject3D* subObjectB;
    int32_t reserved397;
    uint8_t reserved401[8];
    uint32_t userWords[16];
    uint8_t reserved473[64];
    Vector3 boxMin;
    Vector3 boxMax;
    MorphKeyVertex* morphKeys[256];
    int32_t morphKeyCount;
    float morphValue;
    int32_t textureSlot;
    int32_t userInt0;
    int32_t userInt1;
    int32_t userInt2;
    int32_t flipMode;
    uint8_t reserved1613[12];
    int32_t reserved1625;
    float bounds[6]; // min x, max x, min y, max y, min z, max z
    float userFloats[24];
    int32_t userInt3;
    int32_t hitFace;
    Vector3 hitPoint;
    float hitParameter;
    Vector3 hitNormal;
    uint8_t reserved1785[16];
    uint8_t modified;
    uint8_t reserved1802;
    uint8_t userFlag;
    uint8_t reserved1804[4];
    int32_t reserved1808;
    char* keyNames; // morph key names, each NUL-terminated, one after the other (malloc)
    float reserved1816;
    uint8_t* vertexExtraA; // vertexCount x 12 bytes (new[])
    uint8_t* vertexExtraB;
    uint8_t* packedBlob; // packed form of the geometry (malloc)
    int16_t extendedFormat;
    int32_t reserved1834;
    int32_t reserved1838;
    uint8_t reserved1842[16];
    Vector3 boxCentre;
    uint8_t reserved1870[4];
    int32_t reserved1874;
    int32_t reserved1878;
    uint8_t reserved1882[36];

    CObject3D();

    // Record, allocation, links, copies (object3d.cpp).
    void Allocate(int vertexCount, int faceCount);
    void AllocateWithMaterial(int vertexCount, int faceCount, int16_t material);
    void LinkFaceVertices();
    void SetMaterial(int16_t material);
    void CopySettingsFrom(const CObject3D& source);
    CObject3D* Clone() const;
    CObject3D CloneByValue() const;
    int GetKeyNamesLength() const;
    void Free();

    // Normals (normals.cpp).
    void ComputeNormals(int tag);
    void ComputeNormalsPerTag();
    void ComputeSmoothNormalsPerTag();
    void ComputeSmoothNormals();
    void ComputeSmoothNormalsForTag(int tag);
    void ComputeVertexNormalsAll();
    void ComputeSmoothVertexNormals();
    void ComputeAreaWeightedNormals();
    void ComputeFaceNormalsLongEdges();
    void ComputeTransformedFaceNormalsLongEdges();
    void AccumulateTransformedNormal(int a, int b, int c);
    void FlipNormals();
    void BuildCoincidentRows();
    void FreeCoincidentRows();
    void AppendCoincidentIndex(int row, int vertex);
    int ZeroQuery(int, int) const { return 0; }

    // Transforms, bounds and centring (transforms.cpp).
    void TransformByMatrices(const Matrix4x4& positionMatrix, const Matrix4x4& normalMatrix);
    void TransformByPose();
    void BakeMatrices(Matrix4x4 positionMatrix, Matrix4x4 normalMatrix);
    Vector3& GetBoundingBoxCentre(Vector3& out) const;
    float GetExtent(int axis) const;
    void CenterOnBoundingBox();
    void CenterOnBoundingBoxKeepPlace();
    Vector3& GetCentroid(Vector3& out) const;
    Vector3& GetTransformedCentroid(Vector3& out) const;
    void CenterOnCentroid();
    float GetRadius() const;
    float ComputeBoundingSphere();
    float GetBoxVolume() const;
    float GetMinFacePlaneDistance() const;

    // Segment tests against faces in the transformed pose (segment_tests.cpp).
    bool IntersectSegmentWithFace(float sx, float sy, float sz, float ex, float ey, float ez,
                                  const Face3D& face);
    bool IntersectSegmentWithFaceStrict(float sx, float sy, float sz, float ex, float ey, float ez,
                                        const Face3D& face);
    bool IntersectSegmentWithMatrixFace(float sx, float sy, float sz, float ex, float ey, float ez,
                                        const Face3D& face, Matrix4x4 matrix);
    bool FindHitBeyond(float sx, float sy, float sz, float ex, float ey, float ez, float rx,
                       float ry, float rz);
    bool FindHitBeyondStrict(float sx, float sy, float sz, float ex, float ey, float ez, float rx,
                             float ry, float rz);

    // Quad writers and the primitives of primitives.cpp.
    void ResetFaceAttributes();
    void SetQuadFaces(int f, int a, int b, int c, int d);
    void SetQuadFacesReversed(int f, int a, int b, int c, int d);
    void SetQuadFacesVertexUV(int f, int a, int b, int c, int d);
    void SetTriangleFace(int f, int a, int b, int c);
    void MakeBox(float sx, float sy, float sz);
    void MakeBoxFromBounds(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    void MakeCube(float sx, float sy, float sz);
    void MakePlane(float halfSize);
    void MakeCylinder(float height, float radius, int segments);
    void MakeSphere(float radius, int segments);

    // Further primitives (further_primitives.cpp).
    void MakeGrid(float sx, float sz, int divisions);
    void MakeCone(float height, float radius, int n);
    void MakeInnerPrism(float height, float radius, int n);
    void MakeInnerCappedPrism(float height, float radius, int n);
    void MakeTaperedTube(float height, float topRadius, float bottomRadius, int n);
    void BuildTaperedTubeFaces(float height, float topRadius, float bottomRadius, int n);
    void MakeArrow(float length, float shaftRadius, int n);
    void MakeFlaredTube(float height, float topRadius, float bottomRadius, int n);
    void BuildFlaredTubeFaces(float height, float topRadius, float bottomRadius, int n);
    void MakeTorus(float ringRadius, float tubeRadius, int n);
    void MakeInnerSphere(float radius, int n);
    void MakeInnerStaggeredSphere(float radius, int n);
    void MakeInnerFacetedSphere(float radius, int n);
    void BuildInnerFacetedSphere(float radius, int n);
    void MakeInnerTriangularPrism(float radius, float height);
    void MakeInnerCube(float sx, float sy, float sz);

    // Arches, staircases and round-headed slabs (architecture.cpp).
    void MakeArch(float innerRadius, float thickness, int n);
    void MakeArchWithRadii(float firstRadius, float secondRadius, float halfDepth, int n);
    void MakeSmoothArch(float innerRadius, float thickness, int n);
    void MakeStairs(float run, float slab, float width, float rise, int steps, float turnRadius,
                    float turnDegrees);
    void MakeJoinedStairs(float run, float slab, float width, float rise, int steps,
                          float turnRadius, float turnDegrees);
    void MakeArchedSlab(float width, float height, float depth, int n);
    void MakeArchedSlabFan(float width, float height, float depth, int n);

    // Materials, blend weights and pose baking (blend_weights.cpp).
    void SetAllMaterials(int16_t material);
    void SetAllSecondMaterials(int16_t material);
    void SetBlendWeightByAxis(int slot, char axis);
    void BlendTwoTransforms(int unused, Matrix4x4 a, Matrix4x4 b);
    void BakePose();

    // Edge neighbours by index, flood fills and coplanar tags (face_grouping.cpp). The fills
    // are called as (s, s, value); a value of 0 is refused (it would never mark a face).
    int FindFaceAcrossEdge01(int face) const;
    int FindFaceAcrossEdge12(int face) const;
    int FindFaceAcrossEdge20(int face) const;
    void FloodTag2ByNormal(int start, int seed, int16_t value);
    void FloodTag2ByNormalForBuilder(int start, int seed, int16_t value);
    void FloodTagConnected(int start, int seed, int16_t value);
    void StartTag2Fill(int start, int seed, int16_t value);
    void FloodTagByNormalStrict(int start, int seed, int16_t value);
    void FloodTagByNormal(int start, int seed, int16_t value);
    void FloodTagByNormalLoose(int start, int seed, int16_t value);
    void FloodTagByAttributes(int start, int seed, int16_t value);
    void FloodTagByMaterial(int start, int seed, int16_t value);
    void FloodTag2WithinTag(int start, int seed, int16_t value, int16_t groupTag);
    void TagCoplanarFaces(int face, int16_t value);
    void TagCoplanarFaces2(int face, int16_t value);

    // The version-1001 mesh record and the packed blob (mesh_serialise.cpp).
    void WriteMesh(CBlockStream& stream) const;
    // 1 when a record was read; 0 when the version is not 1001 (4 bytes consumed, object
    // unchanged) or the record is damaged (object unchanged, one line on stderr).
    int ReadMesh(CMemoryReader& reader);
    // Mode 1 packs: the blob's size, or -1 when already packed or when a vertex index does not
    // fit the record's 16 bits. Other modes unpack: the raw size, or -1 when not packed or when
    // the blob is damaged (the blob is then kept).
    int SetPacked(int mode);
    int Pack() { return SetPacked(1); }
    int Unpack() { return SetPacked(0); }

    // Weld copies and proximity tests (weld_copies.cpp).
    CObject3D* CreateWeldedCopyFixed();
    CObject3D* CreateWeldedCopyByAttribute(float tolerance);
    CObject3D* CreateWeldedCopy(float tolerance);
    // The same, adding to the work count the vertices and faces it copies and, for each vertex,
    // the earlier vertices it is compared with (coincident points make that grow as their
    // square); with a limit above 0, null once the count is beyond it.
    CObject3D* CreateWeldedCopy(float tolerance, long long* work, long long workLimit);
    CObject3D* CreateWeldedCopyWithKeys(float tolerance);
    CObject3D* CreateWeldedCopyWithKeysAndUV(float distanceLimit, float uvLimit);
    bool TouchesObject(const CObject3D& other) const;

    // Derived copies (derived_copies.cpp).
    CObject3D ClipToRectangle(float minX, float minY, float maxX, float maxY, int material, float uOffset,
                              float vOffset) const;
    CObject3D* CreateGridWeldedCopy(float tolerance = 0.001f);
    CObject3D CreateGridWeldedCopyByValue();
    CObject3D* ExtractFacesByTag(int tag);
    CObject3D* ExtractFacesByMaterial(int material);
    CObject3D ExtractFacesByMaterialByValue(int material);
    CObject3D* CreateInvertedCopy() const;
    CObject3D CreateInvertedCopyByValue() const;
    CObject3D* CreateDoubleSidedCopy() const;
    CObject3D CreateDoubleSidedCopyByValue() const;
    CObject3D* CreateSpherizedCopy() const;
    CObject3D CreateSpherizedCopyByValue() const;

    // Face flips, material regrouping and texture regions (face_flips.cpp).
    void FlipFaces();
    CObject3D* CreateCopyGroupedByMaterial();
    void TagUVRegion(int face, int referenceFace, int16_t regionTag);
    CObject3D* CreateCopySplitByUVRegions();

    // Positional edge look-ups and small edits (mesh_edits.cpp).
    int FindFaceAcrossEdge01ByPosition(int face) const;
    int FindFaceAcrossEdge12ByPosition(int face) const;
    int FindFaceAcrossEdge20ByPosition(int face) const;
    void OffsetAlongNormals(float distance);
    int ClearFaceTags(int unused);

    // Edge-collapse simplification (simplify.cpp).
    int CountVertexUses(int vertex) const;
    bool CanCollapsePair(int a, int b, int c, int d, int e, int g) const;
    CObject3D* CreateSimplifiedCopy();

    // Per-face bounds and the welded edge list (object_instance.cpp).
    void BuildFaceBoundsAndEdges();

    // Subdivision copies (subdivision.cpp).
    int FindFaceWithDirectedEdge(int from, int to) const;
    CObject3D* CreateSubdividedCopy();
    CObject3D CreateSubdividedCopyByValue();
    CObject3D* CreateSubdividedCopyByTag(int tag);
    CObject3D CreateSubdividedCopyByTagByValue(int tag);
    CObject3D* CreateCurvedSubdividedCopyByTag(float factor, int tag);
    CObject3D CreateCurvedSubdividedCopyByTagByValue(float factor, int tag);
    CObject3D* CreateCurvedSubdividedCopy(float factor);
    CObject3D CreateCurvedSubdividedCopyByValue(float factor);
    CObject3D* CreateSubdividedCopyByEdgeLength(float limit);
    CObject3D CreateSubdividedCopyByEdgeLengthByValue(float limit);
    CObject3D* CreateSubdividedCopyWithFaceLimit(float limit, int maximumFaces);
    CObject3D* CreateSubdividedCopyWithRaisedCorners();
    CObject3D CreateSubdividedCopyWithRaisedCornersByValue();
    CObject3D* CreateSmoothSubdividedCopy(float factor);
    CObject3D CreateSmoothSubdividedCopyByValue(float factor);
    CObject3D* CreateSmoothSubdividedCopyOfTaggedFaces(float factor);
    CObject3D CreateSmoothSubdividedCopyOfTaggedFacesByValue(float factor);

    // Partial and centroid subdivision copies (subdivision_partial.cpp).
    CObject3D* CreateMarkedSubdividedCopy();
    CObject3D CreateMarkedSubdividedCopyByValue();
    CObject3D* CreateAdaptiveSubdividedCopy(float limit);
    CObject3D CreateAdaptiveSubdividedCopyByValue(float limit);
    CObject3D CreateAdaptiveSubdividedCopyByValue(float limit, int ignored);
    CObject3D* CreateAdaptiveSubdividedCopyByTag(float limit, int tag);
    CObject3D CreateAdaptiveSubdividedCopyByTagByValue(float limit, int tag);
    CObject3D* CreateCentroidSplitCopy(float limit);
    CObject3D CreateCentroidSplitCopyByValue(float limit);

    // Planar region frames (planar_frames.cpp): an array of R + 2 records (RegionFrame in
    // lightmap mode 0, RegionFrameUV otherwise), record r for region r; released with delete[].
    void* BuildPlanarRegionMapping(int mode);
    void* BuildPlanarRegionLightmapMapping();

    // Automatic texture mapping and the lightmap atlas (texture_mapping.cpp, lightmap_atlas.cpp).
    void MapSpherical();
    void MapCylindrical();
    void MapBoxByNormal();
    void MapFrontBackPlanar();
    void MapPlanarRegions();
    void PackLightmapAtlas();
    void ScaleUV0(float su, float sv);
    void AccumulateEdgeLengths();
    void CentreOnWeightedCentroid();

    // Bevelled copy (bevel.cpp).
    CObject3D* CreateBevelledCopy();
    CObject3D CreateBevelledCopyByValue();

    // Coplanar region merge (coplanar_merge.cpp): every connected flat region is
    // re-triangulated from its outline; null when a tag-wise triangulation fails. Given a work
    // count, the merge adds the faces its region scans visit (each region looks across the
    // whole face array, so the work grows as regions x faces), the boundary edges its edge
    // list and its outline tracing look through (which grow as the square of a region's
    // boundary), the outline entries it triangulates and the faces and vertices it copies and,
    // with a limit above 0, returns null once the count is beyond it. The welded merge counts
    // its weld too.
    CObject3D* CreateCoplanarMergedCopy(long long* work = nullptr, long long workLimit = 0);
    CObject3D* CreateWeldedMergedCopy(long long* work = nullptr, long long workLimit = 0);
    CObject3D* CreateTagwiseCoplanarMergedCopy(int tagCount);
};

#pragma pack(pop)

// Positions in the serialised and packed layouts count a pointer as 4 bytes; here it has its
// native width, so every field after the first pointer moves by the difference.
static_assert(sizeof(CObject3D) == 1918 + 267 * (sizeof(void*) - 4));
static_assert(offsetof(CObject3D, vertexCount) == 132);
static_assert(offsetof(CObject3D, morphKeyCount) == 1585 + 263 * (sizeof(void*) - 4));

// Row width of the coincident-vertex table: up to COINCIDENT_ROW_WIDTH - 1 indices, then -1.
constexpr int COINCIDENT_ROW_WIDTH = 32;

// Per-face normal helpers (normals.cpp); each works on one face of the object.
bool ComputeFaceNormal(Face3D& face, CObject3D& object);
bool ComputeFaceNormalFromFirstCorner(Face3D& face, CObject3D& object);
bool ComputeTransformedFaceNormal(Face3D& face, CObject3D& object);
void AccumulateFaceNormal(Face3D& face, CObject3D& object);
void AccumulateSmoothFaceNormal(Face3D& face, CObject3D& object);
void AccumulateSmoothFaceNormalSelected(Face3D& face, CObject3D& object);

// Segment tests (segment_tests.cpp).
bool IsPointInTransformedFace(float x, float y, float z, const Face3D& face);

// Derived copies that are free functions (derived_copies.cpp).
CObject3D CutByPlane(const CObject3D& source, float a, float b, float c, float d);
CObject3D ExtractLogoFacesByTag(int tag);

// Proximity of two segments (weld_copies.cpp).
bool SegmentsCollinear(float p0x, float p0y, float p0z, float p1x, float p1y, float p1z, float q0x, float q0y,
                       float q0z, float q1x, float q1y, float q1z);

// FlipFaces on the object given (face_flips.cpp), and the first index of key in values.
void FlipFaces(CObject3D& object);
int FindIntIndex(int count, const int* values, int key);

// Positions closer than 0.001 (mesh_edits.cpp).
bool PositionsCoincide(Vector3 a, Vector3 b);

// Simplification helpers (simplify.cpp). TestFacePair returns the corner k of a whose edge
// k -> k + 1 b runs the other way, or -1.
float GetLongestEdgeLength(const Face3D& face);
int TestFacePair(const Face3D& a, const Face3D& b, int& first, int& second);

// The mesh of the logo intro, built, drawn and replaced by the game shell and read by the mesh
// operations that extract its faces.
extern CObject3D* g_LogoMesh;
