#pragma once

// Unordered int pairs numbered by their order of addition, each with a flag; gives the edges of
// a mesh stable numbers. Items are only ever appended, so an index stays valid for the life of
// the set. The capacity given is the expected room; a set that fills up grows.
struct CPairSetItem {
    int a;
    int b;
    int flag; // 0 when added, 1 once the pair was met again (AddOrFlag)
};

struct CPairSet {
    CPairSetItem* items;
    int count;
    int capacity;

    explicit CPairSet(int capacity);
    ~CPairSet();
    CPairSet(const CPairSet&) = delete;
    CPairSet& operator=(const CPairSet&) = delete;

    // Index of the first item holding {a, b} or {b, a}; -1 when none.
    int Find(int a, int b) const;
    // Index of the first item holding a then b in this order; -1 when none.
    int FindOrdered(int a, int b) const;
    // Index of the first unflagged item whose first value is a; -1 when none.
    int FindUnflagged(int a) const;
    // Appends {a, b} when the pair is absent.
    void Add(int a, int b);
    // Appends {a, b} when the pair is absent, else flags the item found.
    void AddOrFlag(int a, int b);
    // Appends {a, b} without searching.
    void Append(int a, int b);
};
