/*
 * Checks a doubly linked list that carries a cursor and a cached position, its keyed variant, and
 * two small users of the list. A typical test builds a list with Make or Append, changes it, and
 * passes it to Values, which proves the links, the last pointer and the count before handing back
 * the elements for comparison. The cursor (moved by First, Next, Seek and the operations at the
 * cursor) and the cache (used by GetAt) are separate state, and the tests pin down which operation
 * touches which. A randomised test replays the same operations on std::list. Lists are emptied by
 * an explicit Clear or by removals before they go out of scope.
 */
#include "foundation/face_split_lists.h"
#include "foundation/list.h"
#include "foundation/logo_strokes.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <vector>

namespace {

// The values of a list walked through the links, checked in both directions.
std::vector<int> Values(const CIntList& l)
{
    std::vector<int> out;
    // Trails one node behind n, so the back link of the first node has to be null and later ones
    // have to name the node just visited.
    const CListNode<int>* prev = nullptr;
    for (const CListNode<int>* n = l.first; n; n = n->next) {
        EXPECT_EQ(n->prev, prev);
        out.push_back(n->value);
        prev = n;
    }
    // After the loop prev is the final node, or null for an empty list, so an empty list must have
    // a null last as well.
    EXPECT_EQ(l.last, prev);
    EXPECT_EQ((int)out.size(), l.count);
    return out;
}

// Values are ten times the position, so a value tells where its element started: Make(4) holds 0,
// 10, 20, 30.
CIntList Make(int n)
{
    CIntList l;
    for (int i = 0; i < n; ++i)
        l.Append(i * 10);
    return l;
}

TEST(CList, AppendPushFrontAndWalk)
{
    CIntList l;
    EXPECT_EQ(l.First(), nullptr);
    EXPECT_EQ(l.Last(), nullptr);
    l.Append(2);
    l.PushFront(1);
    CListNode<int>* n = l.Append(3);
    EXPECT_EQ(n, l.last);
    EXPECT_EQ((void*)n, (void*)&n->value); // the element stands at the start of the node
    EXPECT_EQ(Values(l), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(l.GetCount(), 3);

    std::vector<int> walked;
    // Next returns null after the last node, which ends the walk.
    for (CListNode<int>* c = l.First(); c; c = l.Next())
        walked.push_back(c->value);
    EXPECT_EQ(walked, (std::vector<int>{1, 2, 3}));

    // Numbered cursors walk independently of each other and of the main cursor.
    l.First();
    // Cursor 8 is run to its end while cursor 0 takes a single step in between; a shared position
    // would show up as a wrong value here.
    EXPECT_EQ(l.FirstAt(8)->value, 1);
    EXPECT_EQ(l.FirstAt(0)->value, 1);
    EXPECT_EQ(l.NextAt(8)->value, 2);
    EXPECT_EQ(l.NextAt(8)->value, 3);
    EXPECT_EQ(l.NextAt(0)->value, 2);
    EXPECT_EQ(l.NextAt(8), nullptr);
    // Still where First put it, although two other cursors have moved since.
    EXPECT_EQ(l.cursor, l.first);

    l.Clear();
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(l.count, 0);
    // An index of -1 means that no position is cached.
    EXPECT_EQ(l.cachedIndex, -1);
}

TEST(CList, CopyFromKeepsOrderAndCopyReversedFromReversesIt)
{
    CIntList source;
    for (int v : {1, 2, 3}) source.Append(v);
    CIntList copy;
    copy.Append(9); // replaced, not kept
    copy.CopyFrom(source);
    EXPECT_EQ(Values(copy), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copy.GetCount(), 3);
    // The copy already holds three elements. They are replaced, so the count stays 3 instead of
    // growing to 6.
    copy.CopyReversedFrom(source);
    EXPECT_EQ(Values(copy), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_EQ(Values(source), (std::vector<int>{1, 2, 3}));
    copy.Clear();
    source.Clear();
}

TEST(CList, GetAtWalksFromCacheAndStopsAtEnds)
{
    CIntList empty;
    // Plants a stale index in an empty list: GetAt has to return null and reset the index rather
    // than trust it.
    empty.cachedIndex = 3;
    EXPECT_EQ(empty.GetAt(0), nullptr);
    EXPECT_EQ(empty.cachedIndex, -1);

    CIntList l = Make(5);
    // Positions outside the list are clamped, 7 to 4 and -2 to 0, and the cache records the
    // clamped position, not the requested one.
    EXPECT_EQ(l.GetAt(7), l.last);
    EXPECT_EQ(l.cachedIndex, 4);
    EXPECT_EQ(l.GetAt(-2), l.first);
    EXPECT_EQ(l.cachedIndex, 0);
    EXPECT_EQ(l.GetAt(3)->value, 30);
    EXPECT_EQ(l.cachedIndex, 3);

    CIntList six = Make(6);
    // The order covers a step forward (2 to 4), a step back (4 to 1), the same position twice, and
    // a move from the last node to the first.
    for (const int i : {2, 4, 1, 1, 5, 0}) {
        EXPECT_EQ(six.GetAt(i)->value, i * 10);
        EXPECT_EQ(six.cachedIndex, i);
        EXPECT_EQ(six.cachedNode->value, i * 10);
    }
    // Adding or removing drops the cache, so a later lookup walks from the first node again.
    six.GetAt(3);
    six.RemoveFirst();
    EXPECT_EQ(six.cachedIndex, -1);
    // The list is now 10, 20, 30, 40, 50. A cache that survived the removal would still name the
    // node holding 30.
    EXPECT_EQ(six.GetAt(3)->value, 40);
    six.PushFront(-1);
    EXPECT_EQ(six.cachedIndex, -1);
    // With -1 in front, position 3 holds 30 again, while the node cached by the previous lookup
    // holds 40.
    EXPECT_EQ(six.GetAt(3)->value, 30);

    // GetAt leaves the cursor; Seek moves it.
    l.First();
    l.GetAt(2);
    EXPECT_EQ(l.cursor, l.first);
    EXPECT_EQ(l.Seek(2)->value, 20);
    EXPECT_EQ(l.cursor->value, 20);
    // Seek on an empty list returns null and leaves the cursor null.
    EXPECT_EQ(empty.Seek(1), nullptr);
    EXPECT_EQ(empty.cursor, nullptr);
    l.Clear();
    six.Clear();
}

TEST(CList, RemoveAtIgnoresPositionsPastTheEnd)
{
    CIntList l = Make(4);
    // Fills the cache, so that the check below can see it being dropped even though position 4 is
    // one past the end and nothing is removed.
    l.GetAt(2);
    l.RemoveAt(4);
    EXPECT_EQ(l.cachedIndex, -1);
    EXPECT_EQ(Values(l), (std::vector<int>{0, 10, 20, 30}));
    l.RemoveAt(9);
    EXPECT_EQ(l.count, 4);
    // A negative position acts as 0 and removes the first element. The rule differs from GetAt,
    // which clamps at both ends.
    l.RemoveAt(-1);
    EXPECT_EQ(Values(l), (std::vector<int>{10, 20, 30}));
    l.RemoveAt(1);
    EXPECT_EQ(Values(l), (std::vector<int>{10, 30}));
    // Removes the last of two elements, so last has to move back to the remaining node; Values
    // checks that.
    l.RemoveAt(1);
    EXPECT_EQ(Values(l), (std::vector<int>{10}));
    l.RemoveAt(0);
    EXPECT_EQ(Values(l), (std::vector<int>{}));
    // Removals from an empty list do nothing and must not push the count below 0.
    l.RemoveAt(0);
    l.RemoveFirst();
    l.RemoveLast();
    EXPECT_EQ(l.count, 0);
}

TEST(CList, InsertAfterCursor)
{
    CIntList l = Make(2);
    // A null cursor means insertion at the front. The cursor then moves to the new node, as it
    // does for the other insertions here.
    l.cursor = nullptr;
    l.InsertAfterCursor(-5);
    EXPECT_EQ(l.cursor, l.first);
    EXPECT_EQ(l.first->value, -5);
    l.cursor = l.last;
    l.InsertAfterCursor(99);
    EXPECT_EQ(l.cursor, l.last);
    // The list is -5, 0, 10, 99 and position 1 holds 0, so 5 lands between 0 and 10.
    l.Seek(1);
    l.InsertAfterCursor(5);
    EXPECT_EQ(l.cursor->value, 5);
    EXPECT_EQ(l.cachedIndex, -1);
    EXPECT_EQ(Values(l), (std::vector<int>{-5, 0, 5, 10, 99}));
    CIntList empty;
    empty.cursor = nullptr;
    empty.InsertAfterCursor(1);
    EXPECT_EQ(Values(empty), (std::vector<int>{1}));
    l.Clear();
    empty.Clear();
}

TEST(CList, RemoveCurrentMovesCursorToSuccessor)
{
    CIntList l = Make(4);
    l.First();
    EXPECT_EQ(l.RemoveCurrent(), l.first);
    EXPECT_EQ(l.first->value, 10);
    // The list is 10, 20, 30. Removing 20 returns 30 and leaves the cursor there, so the next call
    // removes 30 and runs off the end.
    l.Seek(1);
    EXPECT_EQ(l.RemoveCurrent()->value, 30);
    EXPECT_EQ(l.RemoveCurrent(), nullptr); // the last node
    EXPECT_EQ(l.cursor, nullptr);
    EXPECT_EQ(Values(l), (std::vector<int>{10}));
    l.First();
    EXPECT_EQ(l.RemoveCurrent(), nullptr); // single node: the list empties
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.RemoveCurrent(), nullptr); // empty: nothing happens

    // Deleting while walking: keep the odd values.
    CIntList w;
    for (int i = 0; i < 7; ++i)
        w.Append(i);
    CListNode<int>* n = w.First();
    // RemoveCurrent has already stepped to the successor, so a Next after it would skip a node;
    // the loop calls one or the other. Removing the final 6 returns null and ends the loop.
    while (n)
        n = n->value % 2 == 0 ? w.RemoveCurrent() : w.Next();
    EXPECT_EQ(Values(w), (std::vector<int>{1, 3, 5}));
    w.Clear();
}

TEST(CList, ClearAndRemovalsLeaveTheCursor)
{
    CIntList l = Make(3);
    // Kept as an address for comparison. Its node is gone after RemoveLast, so it must not be
    // dereferenced.
    CListNode<int>* at = l.Seek(2);
    l.RemoveLast();
    EXPECT_EQ(l.cursor, at); // stale: a walk starts again with First
    l.Clear();
    EXPECT_EQ(l.cursor, at);
    EXPECT_EQ(l.First(), nullptr);
}

// An element that counts its destructions, to show that removals release elements.
int g_destroyed = 0;
struct Counted {
    int v = 0;
    ~Counted() { ++g_destroyed; }
};

TEST(CList, ElementsAreReleasedOnRemovalAndClear)
{
    // The counter is global, so it is reset in case the test runs more than once in a process.
    g_destroyed = 0;
    CList<Counted> l;
    // AppendEmpty fills the list without a temporary Counted, whose destruction would add to the
    // count.
    for (int i = 0; i < 5; ++i)
        l.AppendEmpty()->value.v = i;
    l.RemoveFirst();
    l.RemoveLast();
    // The values left are 1, 2, 3, so this drops 2. RemoveCurrent then drops 1, and the fifth
    // destruction, that of 3, is left to Clear.
    l.RemoveAt(1);
    l.First();
    l.RemoveCurrent();
    EXPECT_EQ(g_destroyed, 4);
    l.Clear();
    EXPECT_EQ(g_destroyed, 5);

    // A list of lists empties each inner list (ASan would report the inner nodes otherwise).
    CList<CIntList> outer;
    for (int i = 0; i < 3; ++i) {
        CIntList& inner = outer.AppendEmpty()->value;
        // Shows that the inner list was constructed: memory that was merely zeroed would give 0,
        // not -1.
        EXPECT_EQ(inner.cachedIndex, -1);
        for (int k = 0; k < 4; ++k)
            inner.Append(k);
    }
    outer.RemoveAt(1);
    EXPECT_EQ(outer.count, 2);
    outer.Clear();
}

TEST(CList, MatchesReferenceUnderRandomOperations)
{
    // A fixed seed repeats the same sequence of operations on each run, so a failing step can be
    // reproduced.
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        CIntList l;
        std::list<int> ref;
        // The reference cursor: an iterator, or end() for null.
        auto refCursor = ref.end();
        // False when the cursor may name a removed element. Both cursors are then left unread,
        // since using an invalid std::list iterator is undefined, until a Seek or a reset in case
        // 7 gives them a position again.
        bool cursorValid = false;
        // Numbers the inserted elements, so values are unique within a round and a misplaced
        // element cannot hide behind an equal one.
        int next = 0;
        for (int step = 0; step < 400; ++step) {
            const int op = (int)(rng() % 9);
            const int size = (int)ref.size();
            // Runs from -1 to size + 1, so positions outside both ends turn up. With 5 elements it
            // is -1 to 6; with none it is -1 to 1.
            const int index = size ? (int)(rng() % (size + 3)) - 1 : (int)(rng() % 3) - 1;
            switch (op) {
            case 0:
                // Additions keep cursorValid as it is: std::list iterators survive insertion, and
                // the list's cursor stays on its node.
                l.Append(next);
                ref.push_back(next++);
                break;
            case 1:
                l.PushFront(next);
                ref.push_front(next++);
                break;
            case 2: {
                CListNode<int>* n = l.GetAt(index);
                if (!size) {
                    EXPECT_EQ(n, nullptr);
                    break;
                }
                const int clamped = index < 0 ? 0 : (index >= size ? size - 1 : index);
                EXPECT_EQ(n->value, *std::next(ref.begin(), clamped));
                EXPECT_EQ(l.cachedIndex, clamped);
                break;
            }
            case 3:
                // Mirrors RemoveAt: past the end nothing goes, and a negative position takes the
                // front element.
                if (size && index < size) ref.erase(std::next(ref.begin(), index < 0 ? 0 : index));
                l.RemoveAt(index);
                cursorValid = false;
                break;
            case 4:
                if (size) ref.pop_front();
                l.RemoveFirst();
                cursorValid = false;
                break;
            case 5:
                if (size) ref.pop_back();
                l.RemoveLast();
                cursorValid = false;
                break;
            case 6: {
                CListNode<int>* n = l.Seek(index);
                if (size) {
                    const int clamped = index < 0 ? 0 : (index >= size ? size - 1 : index);
                    refCursor = std::next(ref.begin(), clamped);
                    EXPECT_EQ(n->value, *refCursor);
                }
                cursorValid = size > 0;
                break;
            }
            case 7:
                if (!cursorValid) {
                    l.cursor = nullptr;
                    refCursor = ref.end();
                    cursorValid = true;
                }
                l.InsertAfterCursor(next);
                // Inserting before the successor equals inserting after the cursor, and end()
                // stands for the null cursor, hence the front. The returned iterator names the new
                // element, just as the list's cursor does.
                refCursor = refCursor == ref.end() ? ref.insert(ref.begin(), next)
                                                   : ref.insert(std::next(refCursor), next);
                ++next;
                EXPECT_EQ(l.cursor->value, *refCursor);
                break;
            case 8:
                if (cursorValid && refCursor != ref.end()) {
                    CListNode<int>* n = l.RemoveCurrent();
                    refCursor = ref.erase(refCursor);
                    if (refCursor == ref.end()) {
                        EXPECT_EQ(n, nullptr);
                        // With the last element gone the cursor is null and the iterator is end(),
                        // so the next insertion restarts from a null cursor.
                        cursorValid = false;
                    } else {
                        EXPECT_EQ(n->value, *refCursor);
                    }
                }
                break;
            }
            // ASSERT leaves the test at the first mismatch; once the two lists differ, later steps
            // would tell nothing new.
            ASSERT_EQ(Values(l), std::vector<int>(ref.begin(), ref.end())) << "step " << step;
        }
        l.Clear();
    }
}

TEST(CKeyedList, IntKeys)
{
    CKeyedList<int> l;
    EXPECT_EQ(l.Find(3), nullptr);
    // CurrentKey has to cope with a null cursor, for which it returns a zero key.
    l.cursor = nullptr;
    EXPECT_EQ(l.CurrentKey(), 0);
    EXPECT_EQ(l.First(), nullptr);

    CKeyedListNode<int>* a = l.FindOrAdd(7);
    a->value = 70;
    l.AddKey(3);
    l.AddKey(7); // a duplicate, added without looking
    EXPECT_EQ(l.count, 3);
    // Lookups run from the front, so they find the older of the two nodes with key 7, and
    // FindOrAdd adds nothing.
    EXPECT_EQ(l.FindOrAdd(7), a);
    EXPECT_EQ(l.Find(7), a);
    EXPECT_EQ(l.count, 3);
    EXPECT_EQ(l.last->key, 7);
    EXPECT_EQ(l.last->prev->key, 3);
    EXPECT_EQ(l.last->prev->prev, a);
    EXPECT_EQ(a->prev, nullptr);

    std::vector<int> keys;
    for (auto* n = l.First(); n; n = l.Next())
        keys.push_back(l.CurrentKey());
    EXPECT_EQ(keys, (std::vector<int>{7, 3, 7}));
    l.First();
    l.AddKey(9); // the cursor does not move
    EXPECT_EQ(l.CurrentKey(), 7);

    // First on an empty list leaves the cursor alone.
    CKeyedListNode<int>* cur = l.cursor;
    l.Clear();
    EXPECT_EQ(l.count, 0);
    EXPECT_EQ(l.First(), nullptr);
    // Compared as an address; the node itself was released by Clear.
    EXPECT_EQ(l.cursor, cur);
}

TEST(CKeyedList, TextKeysAndElementsHoldingLists)
{
    struct Operand {
        int kind;
        char text[128];
        unsigned char flag;
    };
    CKeyedList<Operand, KeyText> ops;
    EXPECT_EQ(ops.Find("r0"), nullptr);
    ops.AddKey("c[3].x", Operand{2, "c3", 1});
    ops.AddKey("r0", Operand{1, "r0", 0});
    ops.AddKey("c[3].x", Operand{9, "dup", 0});
    const auto* found = ops.Find("c[3].x");
    ASSERT_NE(found, nullptr);
    // The first node added under this key wins, not the later one with kind 9.
    EXPECT_EQ(found->value.kind, 2);
    EXPECT_STREQ(found->value.text, "c3");
    // Keys are compared whole; a prefix of a stored key does not match.
    EXPECT_EQ(ops.Find("c[3]"), nullptr);
    auto* added = ops.FindOrAdd("v1");
    EXPECT_EQ(added, ops.last);
    // Operand initialises nothing itself, so the 0 depends on the list zeroing a new element.
    EXPECT_EQ(added->value.kind, 0);
    EXPECT_EQ(ops.count, 4);
    ops.cursor = nullptr;
    EXPECT_STREQ(ops.CurrentKey(), "");
    ops.First();
    EXPECT_STREQ(ops.CurrentKey(), "c[3].x");

    // A key longer than the key text is cut, not overrun.
    const std::string longKey(700, 'k');
    ops.AddKey(longKey.c_str());
    EXPECT_EQ(std::strlen(ops.last->key.text), 511u);
    ops.Clear();

    // Index groups: each element is a list, emptied when the keyed list is cleared.
    CKeyedList<CIntList> groups;
    // The remainder picks the group: 0, 3, 6, 9 go to key 0, then 1, 4, 7 to key 1 and 2, 5, 8 to
    // key 2.
    for (int i = 0; i < 10; ++i)
        groups.FindOrAdd(i % 3)->value.Append(i);
    EXPECT_EQ(groups.count, 3);
    EXPECT_EQ(groups.Find(1)->value.count, 3);
    groups.Clear();
}

TEST(CKeyedList, NewNodesRunTheElementConstructor)
{
    struct Context {
        void* root;
        CList<int> planes;
        // Records where the constructor ran. It equals the element's address only if the element
        // was built inside its node and not copied there afterwards.
        Context() : root(this) {}
    };
    CKeyedList<Context> contexts;
    contexts.AddKey(4);
    auto* n = contexts.FindOrAdd(5);
    EXPECT_EQ(n->value.root, &n->value);
    EXPECT_EQ(contexts.first->value.root, &contexts.first->value);
    EXPECT_EQ(n->value.planes.cachedIndex, -1);
    contexts.Clear();
}

TEST(LogoStrokes, AddLogoStrokeAppendsEmptyStroke)
{
    // The list is global and might already hold strokes, so the count is checked relative to this
    // value.
    const int before = g_LogoStrokes.count;
    g_LogoStrokes.GetAt(0);
    LogoStroke* s = AddLogoStroke();
    // The stroke stands at the start of its node, so both pointers carry the same address.
    EXPECT_EQ((void*)s, (void*)g_LogoStrokes.last);
    EXPECT_EQ(g_LogoStrokes.count, before + 1);
    EXPECT_EQ(g_LogoStrokes.cachedIndex, -1);
    EXPECT_EQ(s->points.count, 0);
    EXPECT_EQ(s->points.first, nullptr);
    s->points.Append(Vector3{1, 2, 3});
    EXPECT_EQ(s->points.GetAt(0)->value.y, 2.0f);
    // Empties the points first, because the strokes that hold them can no longer be reached once
    // the outer list is cleared.
    for (auto* n = g_LogoStrokes.First(); n; n = g_LogoStrokes.Next())
        n->value.points.Clear();
    g_LogoStrokes.Clear();
}

TEST(FaceSplitLists, StartsEmpty)
{
    FaceSplitLists s;
    EXPECT_EQ(s.field, 0);
    EXPECT_EQ(s.front.count, 0);
    EXPECT_EQ(s.back.first, nullptr);
    // The -1 comes from the list's constructor; zero-filled memory would satisfy the other checks
    // but not this one.
    EXPECT_EQ(s.back.cachedIndex, -1);
}

} // namespace
