#include "mesh/edge_list.h"

CEdgeList::CEdgeList(int cap)
    : items(new EdgeItem[cap > 0 ? cap : 0]), count(0),
      removedItems(new EdgeItem[cap > 0 ? cap : 0]), removedCount(0), capacity(cap)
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
