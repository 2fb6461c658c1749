/*
 * Builds small pair sets and checks the index, count and flag that adding and searching give. A
 * pair keeps the order in which it was first added; Find and Add take either order, FindOrdered
 * only the stored one, and Append stores without searching. An index is the place in items, in
 * order of adding.
 */
#include "foundation/pair_set.h"

#include <gtest/gtest.h>

namespace {

TEST(CPairSet, FindInEitherOrder)
{
    CPairSet s(4);
    EXPECT_EQ(s.Find(3, 5), -1);
    s.Add(3, 5);
    EXPECT_EQ(s.Find(5, 3), 0);
    EXPECT_EQ(s.Find(3, 5), 0);
    EXPECT_EQ(s.FindOrdered(3, 5), 0);
    EXPECT_EQ(s.FindOrdered(5, 3), -1);
    s.Add(5, 3);
    EXPECT_EQ(s.count, 1);
    s.Add(5, 7);
    EXPECT_EQ(s.Find(7, 5), 1);
    EXPECT_EQ(s.Find(3, 7), -1);
}

TEST(CPairSet, AddOrFlagMarksSecondMeeting)
{
    CPairSet s(4);
    s.AddOrFlag(3, 5);
    EXPECT_EQ(s.items[0].flag, 0);
    s.AddOrFlag(5, 3);
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.items[0].flag, 1);
    s.AddOrFlag(3, 5);
    EXPECT_EQ(s.items[0].flag, 1);

    s.AddOrFlag(3, 8);
    EXPECT_EQ(s.FindUnflagged(3), 1);
    EXPECT_EQ(s.FindUnflagged(8), -1); // 8 is only ever the second value
    s.AddOrFlag(8, 3);
    EXPECT_EQ(s.FindUnflagged(3), -1);
}

TEST(CPairSet, AppendDoesNotSearch)
{
    CPairSet s(2);
    s.Append(1, 2);
    s.Append(2, 1);
    EXPECT_EQ(s.count, 2);
    // Both stored pairs match in either order, and the first one wins.
    EXPECT_EQ(s.Find(2, 1), 0);
    EXPECT_EQ(s.FindOrdered(2, 1), 1);
}

TEST(CPairSet, NumbersTheEdgesOfAMesh)
{
    // Two triangles sharing the edge 1-2: five edges, the shared one flagged.
    const int faces[2][3] = {{0, 1, 2}, {2, 1, 3}};
    CPairSet s(3 * 2);
    // The first triangle adds 0-1, 1-2 and 2-0; the second meets 2-1 again, which flags item 1,
    // and adds 1-3 and 3-2.
    for (const auto& f : faces)
        for (int k = 0; k < 3; ++k)
            s.AddOrFlag(f[k], f[(k + 1) % 3]);
    EXPECT_EQ(s.count, 5);
    const int shared = s.Find(2, 1);
    ASSERT_GE(shared, 0);
    for (int i = 0; i < s.count; ++i)
        EXPECT_EQ(s.items[i].flag, i == shared ? 1 : 0);
}

TEST(CPairSet, GrowsInsteadOfOverrunning)
{
    CPairSet s(2);
    for (int i = 0; i < 100; ++i)
        s.Add(i, i + 1);
    EXPECT_EQ(s.count, 100);
    EXPECT_GE(s.capacity, 100);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(s.Find(i + 1, i), i);
    // Growth has to work from a capacity of 0 too, where doubling alone would stay at 0.
    CPairSet zero(0);
    zero.Add(1, 2);
    EXPECT_EQ(zero.Find(2, 1), 0);
}

} // namespace
