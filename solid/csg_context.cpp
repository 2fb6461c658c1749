#include "solid/csg_context.h"

#include "mesh/face_tree.h"

// Regions of the mesh code hold lists of contexts that only this library knows how to release;
// the hook is installed with the context itself, so any program that makes contexts has it.
namespace {
struct InstallContextListReleaser {
    InstallContextListReleaser() { g_FreeCSGContextList = FreeCSGContextList; }
};
const InstallContextListReleaser g_InstallContextListReleaser;
} // namespace

CCSGContext::CCSGContext()
    : root(nullptr), triangles(nullptr), triangleCount(0), vertexCount(0), vertexArray(nullptr),
      triangleCapacity(0), vertexCapacity(0), workLimit(0), workDone(0)
{
}

bool CCSGContext::SpendWork(long long steps)
{
    workDone += steps;
    return !WorkExceeded();
}

void CCSGContext::FreeTree(SolidTreeNode* node)
{
    // A loop down the back children, the long chain of a solid's tree, and recursion into the
    // front ones, so that the stack stays shallow.
    while (node) {
        SolidTreeNode* next = nullptr;
        if (node->kind == SOLID_SPLIT) {
            next = node->back;
            FreeTree(node->front);
        }
        delete node;
        node = next;
    }
}

void CCSGContext::FreeTreeAndPlanes()
{
    planes.Clear();
    FreeTree(root);
    root = nullptr;
}

void FreeCSGContextList(CCSGContextList* contexts)
{
    if (!contexts) return;
    for (CCSGContextList::Node* n = contexts->first; n; n = n->next) {
        CCSGContext& c = n->value;
        c.FreeTreeAndPlanes();
        c.spareList.Clear();
        c.vertices.Clear();
        c.insideTriangles.Clear();
        c.outsideTriangles.Clear();
        c.splitTriangles.Clear();
    }
    contexts->Clear();
    delete contexts;
}
