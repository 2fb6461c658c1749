#include "mesh/edge_list.h"

#include <cstdio>
#include <cstring>

CEdgeList::CEdgeList(int cap)
    : items(new EdgeItem[cap > 0 ? cap : 0]), count(0),
      removedItems(new EdgeItem[cap > 0 ? cap : 0]), removedCount(0), capacity(cap > 0 ? cap : 0)
{
}

CEdgeList::~CEdgeList()
{
    delete[] items;
    delete[] removedItems;
    items = nullptr;
    removedItems = nullptr;
    count = 0;
    removedCount = 0;
}

int CEdgeList::FindReversed(int a, int b) const
{
    for (int i = 0; i < count; ++i)
        if (items[i].a == b && items[i].b == a) return i;
    return -1;
}

// The arrays never grow: an edge past the capacity would be written beyond the boundary array,
// so it is dropped (with a line saying so) and the caller told.
static bool AppendItem(CEdgeList& list, int a, int b)
{
    if (list.count >= list.capacity) {
        std::fprintf(stderr, "edge list full (%d edges): edge %d-%d dropped\n", list.capacity, a, b);
        return false;
    }
    EdgeItem& item = list.items[list.count++];
    item.a = a;
    item.b = b;
    item.flag = 0;
    return true;
}

bool CEdgeList::Add(int a, int b)
{
    const int reversed = FindReversed(a, b);
    if (reversed >= 0) {
        MoveToRemoved(reversed);
        return true;
    }
    return AppendItem(*this, a, b);
}

bool CEdgeList::AddUnique(int a, int b)
{
    for (int i = 0; i < count; ++i)
        if ((items[i].a == a && items[i].b == b) || (items[i].a == b && items[i].b == a)) return true;
    return AppendItem(*this, a, b);
}

int CEdgeList::FindUnflaggedFrom(int a) const
{
    for (int i = 0; i < count; ++i)
        if (items[i].flag == 0 && items[i].a == a) return i;
    return -1;
}

void CEdgeList::MoveToRemoved(int position)
{
    if (count <= 0 || position < 0 || position >= count) return;
    // Edges added and cancelled in turn pass more items through the removed array than the
    // capacity while the boundary array never fills: past the capacity the copy would be
    // written beyond the removed array, so it is kept to the first ones.
    if (removedCount < capacity) removedItems[removedCount++] = items[position];
    std::memmove(items + position, items + position + 1, sizeof(EdgeItem) * (count - position - 1));
    --count;
}
