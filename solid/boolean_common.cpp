#include "solid/boolean_common.h"

#include <cstdio>
#include <cstdlib>

CObject3D* MakeWeldedMergedCopy(CObject3D* object, CCSGContext* counted)
{
    if (!object) return nullptr;
    // The weld reads every face's vertices: a face naming a vertex the object does not have would
    // be read outside its vertex array, so there is no copy (and the operation gives null).
    for (int f = 0; f < object->faceCount; f++)
        for (int k = 0; k < 3; k++)
            if (object->faces[f].index[k] < 0 || object->faces[f].index[k] >= object->vertexCount) {
                std::fprintf(stderr, "boolean operation: face %d names a vertex the object does not have\n", f);
                return nullptr;
            }
    CObject3D* welded = counted ? object->CreateWeldedCopy(1.0f, &counted->workDone, counted->workLimit)
                                : object->CreateWeldedCopy(1.0f);
    // Without faces there is nothing to merge, and the merge is not made for empty objects.
    if (!welded || welded->faceCount == 0) return welded;
    CObject3D* merged = counted ? welded->CreateCoplanarMergedCopy(&counted->workDone, counted->workLimit)
                                : welded->CreateCoplanarMergedCopy();
    ReleaseObject(welded);
    return merged;
}

void ReleaseObject(CObject3D* object)
{
    if (!object) return;
    object->Free();
    delete object;
}

bool AllocateWorkingArrays(CCSGContext& c, int vertices, int triangles)
{
    // Zeroed memory from the system: pages the operation never reaches are never touched, so
    // the large fixed capacity costs little.
    c.vertexArray = (Vertex3D*)std::calloc((size_t)vertices, sizeof(Vertex3D));
    c.triangles = (ClipTriangle*)std::calloc((size_t)triangles, sizeof(ClipTriangle));
    if (!c.vertexArray || !c.triangles) {
        std::fprintf(stderr, "boolean operation: no memory for its working arrays\n");
        FreeWorkingArrays(c);
        return false;
    }
    c.vertexCapacity = vertices;
    c.triangleCapacity = triangles;
    c.vertexCount = 0;
    c.triangleCount = 0;
    return true;
}

void FreeWorkingArrays(CCSGContext& c)
{
    std::free(c.vertexArray);
    std::free(c.triangles);
    c.vertexArray = nullptr;
    c.triangles = nullptr;
    c.vertexCapacity = c.triangleCapacity = 0;
    c.vertexCount = c.triangleCount = 0;
}

void ResetContext(CCSGContext& c)
{
    c.vertexCount = 0;
    c.insideTriangles.Clear();
    c.outsideTriangles.Clear();
    c.splitTriangles.Clear();
    c.vertices.Clear();
    c.FreeTreeAndPlanes();
}

void EmptyContext(CCSGContext& c, bool ownsArrays)
{
    ResetContext(c);
    if (ownsArrays) {
        FreeWorkingArrays(c);
        return;
    }
    c.vertexArray = nullptr;
    c.triangles = nullptr;
    c.vertexCapacity = c.triangleCapacity = 0;
    c.triangleCount = 0;
}

void ClearFaceTags(CObject3D& o)
{
    for (int f = 0; f < o.faceCount; f++) o.faces[f].tag = 0;
}

void TakeSettings(CObject3D& result, const CObject3D& from)
{
    result.CopySettingsFrom(from);
}
