/*
 * Checks a fresh CSG context's empty state and the global release hook.
 */
#include "solid/csg_context.h"

#include <gtest/gtest.h>

TEST(CsgContext, StartsEmptyAndInstallsTheRegionReleaser)
{
    CCSGContext c;
    EXPECT_EQ(c.root, nullptr);
    EXPECT_EQ(c.planes.GetCount(), 0);
    EXPECT_EQ(c.planes.cachedIndex, -1);
    EXPECT_EQ(c.vertices.GetCount(), 0);
    EXPECT_EQ(c.triangles, nullptr);
    // Compares addresses only; the releaser is not called here.
    EXPECT_EQ(g_FreeCSGContextList, &FreeCSGContextList);
}
