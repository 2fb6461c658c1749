#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

// The engine's intrusive doubly linked lists. A node holds its element by value at its start,
// followed by the links, so a node pointer is also a pointer to its element; callers walk the
// lists through `first`, `next` and the cursor and read the element in place.
//
// The headers have no destructor and copy shallowly: the owner empties a list with Clear before
// it goes. Clear and the remove operations release each element: its destructor runs, and an
// element that is itself a list is emptied first (ReleaseListElement).

template <typename T>
struct CList;
template <typename T, typename K>
struct CKeyedList;

template <typename T>
inline void ReleaseListElement(T&)
{
}
template <typename T>
inline void ReleaseListElement(CList<T>& list)
{
    list.Clear();
}
template <typename T, typename K>
inline void ReleaseListElement(CKeyedList<T, K>& list)
{
    list.Clear();
}

#if defined(__SANITIZE_ADDRESS__)
#define RUVEX_LIST_NODE_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUVEX_LIST_NODE_POOL 0
#endif
#endif
#ifndef RUVEX_LIST_NODE_POOL
#define RUVEX_LIST_NODE_POOL 1
#endif

// List nodes are many and small, and lists are built and emptied in bursts (a polygon's loop,
// a glyph's outlines). Released nodes of one size are kept on a free list of their thread, up
// to a limit, and handed out again, so that such bursts seldom reach the allocator. Builds
// with the address sanitizer allocate every node afresh, so that a node used after its
// release is still caught.
struct ListNodeFreeList {
    struct Free {
        Free* next;
    };
    static constexpr int LIMIT = 16384;
    Free* head = nullptr;
    int count = 0;
    ~ListNodeFreeList();
};

template <size_t Size>
struct ListNodePool {
    // Set when the thread's free list is gone (the thread is ending): nodes released after
    // that go straight back to the allocator.
    static inline thread_local bool closed = false;

    static ListNodeFreeList& FreeList()
    {
        static thread_local struct Owner : ListNodeFreeList {
            ~Owner() { closed = true; }
        } list;
        return list;
    }
    static void* Take()
    {
        if (RUVEX_LIST_NODE_POOL && !closed) {
            ListNodeFreeList& list = FreeList();
            if (list.head) {
                ListNodeFreeList::Free* f = list.head;
                list.head = f->next;
                --list.count;
                return f;
            }
        }
        return ::operator new(Size);
    }
    static void Give(void* p)
    {
        if (RUVEX_LIST_NODE_POOL && !closed) {
            ListNodeFreeList& list = FreeList();
            if (list.count < ListNodeFreeList::LIMIT) {
                ListNodeFreeList::Free* f = static_cast<ListNodeFreeList::Free*>(p);
                f->next = list.head;
                list.head = f;
                ++list.count;
                return;
            }
        }
        ::operator delete(p);
    }
};

inline ListNodeFreeList::~ListNodeFreeList()
{
    while (head) {
        Free* f = head;
        head = f->next;
        ::operator delete(f);
    }
    count = 0;
}

template <typename T>
struct CListNode {
    T value;
    CListNode* next;
    CListNode* prev;

    static void* operator new(size_t)
    {
        static_assert(alignof(CListNode) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return ListNodePool<sizeof(CListNode)>::Take();
    }
    static void operator delete(void* p) { ListNodePool<sizeof(CListNode)>::Give(p); }
};

template <typename T>
struct CList {
    using Node = CListNode<T>;
    static constexpr int SLOT_CURSORS = 9;

    Node* first;
    Node* last;
    Node* cursor;
    Node* slotCursors[SLOT_CURSORS];
    int count;
    int cachedIndex;
    Node* cachedNode;

    CList()
        : first(nullptr), last(nullptr), cursor(nullptr), slotCursors{}, count(0), cachedIndex(-1),
          cachedNode(nullptr)
    {
    }

    // Deletes every node; the cursors and the cached node are left as they were.
    void Clear()
    {
        Node* n = first;
        while (n) {
            Node* next = n->next;
            DeleteNode(n);
            n = next;
        }
        first = last = nullptr;
        count = 0;
        cachedIndex = -1;
    }

    Node* Append(const T& value) { return LinkLast(new Node{value, nullptr, nullptr}); }
    // Appends a default-constructed element that the caller fills in place.
    Node* AppendEmpty() { return LinkLast(new Node{}); }

    void PushFront(const T& value)
    {
        cachedIndex = -1;
        Node* n = new Node{value, nullptr, nullptr};
        if (first) {
            n->next = first;
            first->prev = n;
        } else {
            last = n;
        }
        first = n;
        ++count;
    }

    // The node at a position, walking from the cached node (or the first) and stopping at either
    // end: an index past the end gives the last node, a negative index the first. The node found
    // and its true position become the cache; null for an empty list.
    Node* GetAt(int index)
    {
        if (!first) {
            cachedIndex = -1;
            return nullptr;
        }
        Node* n;
        int pos;
        if (cachedIndex < 0) {
            n = first;
            pos = 0;
        } else {
            n = cachedNode;
            pos = cachedIndex;
        }
        while (pos < index && n->next) {
            n = n->next;
            ++pos;
        }
        while (pos > index && n->prev) {
            n = n->prev;
            --pos;
        }
        cachedNode = n;
        cachedIndex = pos;
        return n;
    }

    // GetAt, and the node found becomes the cursor.
    Node* Seek(int index)
    {
        cursor = GetAt(index);
        return cursor;
    }

    // Inserts after the cursor (at the front when it is null) and moves the cursor there.
    void InsertAfterCursor(const T& value)
    {
        cachedIndex = -1;
        if (!cursor) {
            PushFront(value);
            cursor = first;
            return;
        }
        if (cursor == last) {
            Append(value);
            cursor = last;
            return;
        }
        Node* n = new Node{value, cursor->next, cursor};
        cursor->next->prev = n;
        cursor->next = n;
        ++count;
        cursor = n;
    }

    // Removes the node at a position (index 0 or below: the first); an index at or past the
    // count removes nothing. The cursor is not updated.
    void RemoveAt(int index)
    {
        cachedIndex = -1;
        if (!first) return;
        Node* n = first;
        for (int i = 0; i < index; ++i) {
            if (!n->next) return;
            n = n->next;
        }
        if (n == first) {
            UnlinkFirst();
        } else if (n == last) {
            RemoveLast();
        } else {
            n->prev->next = n->next;
            n->next->prev = n->prev;
            DeleteNode(n);
            --count;
        }
    }

    void RemoveFirst()
    {
        cachedIndex = -1;
        if (count <= 0) return;
        UnlinkFirst();
    }

    void RemoveLast()
    {
        cachedIndex = -1;
        if (count <= 0) return;
        Node* old = last;
        last = old->prev;
        if (last) last->next = nullptr;
        DeleteNode(old);
        if (--count == 0) first = last = nullptr;
    }

    // Removes the cursor's node and returns the new cursor: its successor, or null when the last
    // node went. Walk-and-delete reads: First, then Next or RemoveCurrent until null.
    Node* RemoveCurrent()
    {
        cachedIndex = -1;
        if (count <= 0) return nullptr;
        if (cursor == first) {
            RemoveFirst();
            cursor = first;
            return cursor;
        }
        if (cursor == last) {
            cursor = nullptr;
            RemoveLast();
            return nullptr;
        }
        Node* n = cursor;
        cursor = n->next;
        n->prev->next = n->next;
        n->next->prev = n->prev;
        DeleteNode(n);
        --count;
        return cursor;
    }

    Node* First()
    {
        cursor = first;
        return cursor;
    }
    // The cursor must be on a node.
    Node* Next()
    {
        cursor = cursor->next;
        return cursor;
    }
    Node* Last() const { return last; }
    int GetCount() const { return count; }

    // Clear, then the other list's elements appended in order (walked with its cursor).
    void CopyFrom(CList& other)
    {
        Clear();
        for (Node* n = other.First(); n; n = other.Next()) Append(n->value);
    }
    // Clear, then each of the other list's elements pushed to the front: the reverse order.
    void CopyReversedFrom(CList& other)
    {
        Clear();
        for (Node* n = other.First(); n; n = other.Next()) PushFront(n->value);
    }

    // Numbered cursors (0 to 8) for walks that must not disturb the main cursor or each other.
    Node* FirstAt(int slot)
    {
        slotCursors[slot] = first;
        return first;
    }
    Node* NextAt(int slot)
    {
        slotCursors[slot] = slotCursors[slot]->next;
        return slotCursors[slot];
    }

private:
    static void DeleteNode(Node* n)
    {
        ReleaseListElement(n->value);
        delete n;
    }

    Node* LinkLast(Node* n)
    {
        cachedIndex = -1;
        if (!last) {
            first = last = n;
        } else {
            last->next = n;
            n->prev = last;
            last = n;
        }
        ++count;
        return n;
    }

    void UnlinkFirst()
    {
        Node* old = first;
        first = old->next;
        DeleteNode(old);
        if (--count == 0) first = last = nullptr;
        else first->prev = nullptr;
    }
};

using CIntList = CList<int>;

// Text key of a keyed list: at most 511 characters and the terminating zero (a longer key is
// cut to its first 511 characters).
struct KeyText {
    char text[512];
};

// How a key type is passed, compared and stored. Integer keys compare by value, text keys
// character by character.
template <typename K>
struct KeyTraits;

template <>
struct KeyTraits<int> {
    using Arg = int;
    static bool Equal(const int& stored, int key) { return stored == key; }
    static void Store(int& stored, int key) { stored = key; }
    static int Read(const int& stored) { return stored; }
    static int None() { return 0; }
};

template <>
struct KeyTraits<KeyText> {
    using Arg = const char*;
    static bool Equal(const KeyText& stored, const char* key) { return std::strcmp(stored.text, key) == 0; }
    static void Store(KeyText& stored, const char* key) { std::snprintf(stored.text, sizeof stored.text, "%s", key); }
    static const char* Read(const KeyText& stored) { return stored.text; }
    static const char* None() { return ""; }
};

template <typename T, typename K = int>
struct CKeyedListNode {
    T value;
    K key;
    CKeyedListNode* next;
    CKeyedListNode* prev;
};

// List whose nodes carry a key (an int, or a KeyText) for find-or-add. No cache, one cursor.
template <typename T, typename K = int>
struct CKeyedList {
    using Node = CKeyedListNode<T, K>;
    using KeyArg = typename KeyTraits<K>::Arg;

    Node* first;
    Node* last;
    Node* cursor;
    int count;

    CKeyedList() : first(nullptr), last(nullptr), cursor(nullptr), count(0) {}

    // Deletes every node; the cursor is left as it was.
    void Clear()
    {
        Node* n = first;
        while (n) {
            Node* next = n->next;
            ReleaseListElement(n->value);
            delete n;
            n = next;
        }
        first = last = nullptr;
        count = 0;
    }

    // The first node with the key, walking from the first; null when there is none.
    Node* Find(KeyArg key) const
    {
        for (Node* n = first; n; n = n->next)
            if (KeyTraits<K>::Equal(n->key, key)) return n;
        return nullptr;
    }

    // The first node with the key, or a new last node carrying it.
    Node* FindOrAdd(KeyArg key)
    {
        if (Node* n = Find(key)) return n;
        AddKey(key);
        return last;
    }

    // Appends a node with the key and a default-constructed element (or a copy of the element
    // given), without searching; the cursor is not moved.
    void AddKey(KeyArg key) { Link(new Node{}, key); }
    void AddKey(KeyArg key, const T& value) { Link(new Node{value, K{}, nullptr, nullptr}, key); }

    // The cursor node's key; 0 (or "") when the cursor is null.
    KeyArg CurrentKey() const { return cursor ? KeyTraits<K>::Read(cursor->key) : KeyTraits<K>::None(); }

    // An empty list returns null and leaves the cursor as it was.
    Node* First()
    {
        if (!first) return nullptr;
        cursor = first;
        return cursor;
    }
    // The cursor must be on a node.
    Node* Next()
    {
        cursor = cursor->next;
        return cursor;
    }
private:
    void Link(Node* n, KeyArg key)
    {
        KeyTraits<K>::Store(n->key, key);
        if (!last) {
            first = n;
            count = 1;
        } else {
            last->next = n;
            ++count;
        }
        n->prev = last;
        n->next = nullptr;
        last = n;
    }
};
