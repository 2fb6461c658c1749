/*
 * Keeps int pairs in one array and finds them by scanning from the front, so a lookup takes time
 * in proportion to count. Add and AddOrFlag search first and pass new pairs to Append, the one
 * place where the array grows.
 */
#include "foundation/pair_set.h"

#include <cstring>

CPairSet::CPairSet(int initialCapacity)
    : items(new CPairSetItem[initialCapacity > 0 ? initialCapacity : 1]), count(0),
      capacity(initialCapacity > 0 ? initialCapacity : 1)
{
}

CPairSet::~CPairSet()
{
    delete[] items;
    items = nullptr;
}

int CPairSet::Find(int a, int b) const
{
    for (int i = 0; i < count; ++i) {
        const CPairSetItem& it = items[i];
        if ((it.a == a && it.b == b) || (it.a == b && it.b == a)) return i;
    }
    return -1;
}

int CPairSet::FindOrdered(int a, int b) const
{
    for (int i = 0; i < count; ++i)
        if (items[i].a == a && items[i].b == b) return i;
    return -1;
}

int CPairSet::FindUnflagged(int a) const
{
    for (int i = 0; i < count; ++i)
        if (items[i].flag == 0 && items[i].a == a) return i;
    return -1;
}

void CPairSet::Add(int a, int b)
{
    if (Find(a, b) < 0) Append(a, b);
}

// After AddOrFlag(3, 7) on an empty set, AddOrFlag(7, 3) flags item 0; a third call changes
// nothing.
void CPairSet::AddOrFlag(int a, int b)
{
    const int i = Find(a, b);
    if (i < 0) Append(a, b);
    else items[i].flag = 1;
}

void CPairSet::Append(int a, int b)
{
    // A caller that sized the set too small gets a larger array rather than an overrun; the
    // indices given so far stay the same.
    if (count >= capacity) {
        // The constructor keeps capacity at 1 or more, so doubling makes room.
        const int grown = capacity * 2;
        CPairSetItem* larger = new CPairSetItem[grown];
        std::memcpy(larger, items, sizeof(CPairSetItem) * (size_t)count);
        // Pointers into the old array end here.
        delete[] items;
        items = larger;
        capacity = grown;
    }
    items[count++] = CPairSetItem{a, b, 0};
}
