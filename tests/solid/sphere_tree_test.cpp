// Sphere trees: the merge levels, containment of every leaf in its ancestors, and the BALLSv1
// file written and read back.

#include "solid/sphere_tree.h"
#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// Level starts at 0, which marks a node no build has touched yet, and the three children start at
// -1, meaning none. A plain zero would name node 0 as a child.
SphereNode Leaf(float x, float y, float z, float r)
{
    SphereNode n{};
    n.x = x;
    n.y = y;
    n.z = z;
    n.radius = r;
    n.child[0] = n.child[1] = n.child[2] = -1;
    return n;
}

// The old array is released with free, so tree.nodes must be null or a malloc block. The new one
// holds exactly the leaves with no spare room, and count must follow it.
void SetLeaves(CSphereTree& tree, const std::vector<SphereNode>& leaves)
{
    free(tree.nodes);
    tree.nodes = (SphereNode*)malloc(leaves.size() * sizeof(SphereNode));
    memcpy(tree.nodes, leaves.data(), leaves.size() * sizeof(SphereNode));
    tree.count = (int)leaves.size();
}

// The cast makes each product and the sum double, so squaring coordinates such as 80000 does not
// lose the small terms.
double Distance(const SphereNode& a, float x, float y, float z)
{
    return std::sqrt(((double)a.x - x) * (a.x - x) + ((double)a.y - y) * (a.y - y) + ((double)a.z - z) * (a.z - z));
}

// An enclosing sphere may touch the inner one exactly: a root at x = 2.5 with radius 3.5 over a
// leaf at x = 5 with radius 1 gives 2.5 + 1 = 3.5. Rounding could tip that either way, hence the
// slack, relative for large spheres and absolute for small ones.
bool Contains(const SphereNode& outer, const SphereNode& inner)
{
    return Distance(outer, inner.x, inner.y, inner.z) + inner.radius <= outer.radius * (1.0 + 1e-5) + 1e-5;
}

// A file that cannot be opened gives an empty vector, so callers compare the size or content to
// notice it.
std::vector<unsigned char> ReadBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Opening truncates the file, so a shorter case leaves no tail of a longer one written before
// under the same name. The stream closes on return, and the bytes are on disk before Load runs.
void WriteBytes(const char* path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

// Walks the tree down from the root: every child index is in range, every child sphere lies in
// its parent, and each node is reached at most once. Returns the nodes reached.
std::vector<int> ReachedFrom(const CSphereTree& tree, int root)
{
    // Nodes the walk never meets keep 0, which is how callers recognise leaves left out of the
    // tree.
    std::vector<int> reached(tree.count, 0);
    std::vector<int> stack{root};
    while (!stack.empty()) {
        const int n = stack.back();
        stack.pop_back();
        EXPECT_EQ(reached[n], 0) << "node " << n << " reached twice";
        reached[n]++;
        for (int k = 0; k < 3; k++) {
            const int c = tree.nodes[n].child[k];
            if (c < 0)
                continue;
            EXPECT_LT(c, tree.count);
            EXPECT_TRUE(Contains(tree.nodes[n], tree.nodes[c])) << "child " << c << " sticks out of " << n;
            stack.push_back(c);
        }
    }
    return reached;
}

TEST(SphereTree, FewLiveLeavesGetTheRootAtOnce)
{
    CSphereTree tree;
    // The spheres span x = -1 to 6 together, so the tightest one around both has its centre at 2.5
    // and radius 3.5.
    SetLeaves(tree, {Leaf(0, 0, 0, 1), Leaf(5, 0, 0, 1)});
    EXPECT_EQ(tree.BuildLevel(0, 1), 2);
    ASSERT_EQ(tree.count, 3);
    const SphereNode& root = tree.nodes[2];
    EXPECT_FLOAT_EQ(root.x, 2.5f);
    EXPECT_FLOAT_EQ(root.radius, 3.5f);
    EXPECT_EQ(root.child[0], 0);
    EXPECT_EQ(root.child[1], 1);
    EXPECT_EQ(root.child[2], -1);
    EXPECT_EQ(root.level, 2);
    EXPECT_EQ(tree.nodes[0].level, 1);

    // Three leaves: the radius-weighted mean of the centres.
    CSphereTree three;
    // The radii 1, 2 and 1 are the weights: x = 3 * 2 / 4 = 1.5 and y = 3 * 1 / 4 = 0.75.
    SetLeaves(three, {Leaf(0, 0, 0, 1), Leaf(3, 0, 0, 2), Leaf(0, 3, 0, 1)});
    three.BuildLevel(0, 1);
    ASSERT_EQ(three.count, 4);
    EXPECT_FLOAT_EQ(three.nodes[3].x, 1.5f);
    EXPECT_FLOAT_EQ(three.nodes[3].y, 0.75f);
    EXPECT_EQ(three.nodes[3].child[2], 2);
    // The result is not needed here. The expectations inside the walk check that the root encloses
    // all three leaves.
    ReachedFrom(three, 3);
}

TEST(SphereTree, LeavesInARowPairUpLevelByLevel)
{
    CSphereTree tree;
    // New nodes are appended after the leaves: 0 to 3 are the leaves, 4 and 5 the pairs, 6 the
    // root. The result of 3 is the number of levels, equal to the root's level.
    SetLeaves(tree, {Leaf(0, 0, 0, 1), Leaf(1, 0, 0, 1), Leaf(2, 0, 0, 1), Leaf(3, 0, 0, 1)});
    EXPECT_EQ(tree.BuildLevel(0, 1), 3);
    ASSERT_EQ(tree.count, 7);
    EXPECT_EQ(tree.nodes[4].child[0], 0);
    EXPECT_EQ(tree.nodes[4].child[1], 1);
    EXPECT_EQ(tree.nodes[5].child[0], 2);
    EXPECT_EQ(tree.nodes[5].child[1], 3);
    EXPECT_EQ(tree.nodes[6].child[0], 4);
    EXPECT_EQ(tree.nodes[6].child[1], 5);
    for (int i = 0; i < 4; i++) EXPECT_EQ(tree.nodes[i].level, 1);
    EXPECT_EQ(tree.nodes[4].level, 2);
    EXPECT_EQ(tree.nodes[6].level, 3);
}

TEST(SphereTree, DroppedLeavesStayOutOfTheTree)
{
    // The zero-radius leaf comes first, where a root over "the first two" would have taken it.
    CSphereTree tree;
    // The dropped leaf keeps its slot, so the indices of the others do not shift. The root joins 1
    // and 2, which span x = -1 to 5: centre 2, radius 3.
    SetLeaves(tree, {Leaf(9, 9, 9, 0), Leaf(0, 0, 0, 1), Leaf(4, 0, 0, 1)});
    tree.BuildLevel(0, 1);
    ASSERT_EQ(tree.count, 4);
    EXPECT_EQ(tree.nodes[0].level, SPHERE_NODE_DROPPED);
    EXPECT_EQ(tree.nodes[3].child[0], 1);
    EXPECT_EQ(tree.nodes[3].child[1], 2);
    EXPECT_FLOAT_EQ(tree.nodes[3].x, 2.0f);
    EXPECT_FLOAT_EQ(tree.nodes[3].radius, 3.0f);

    // A single live leaf is the top of its tree.
    CSphereTree single;
    // A negative radius drops a leaf just as zero does. With one leaf left nothing is merged, so
    // the count stays at 2.
    SetLeaves(single, {Leaf(1, 1, 1, -1), Leaf(0, 0, 0, 2)});
    single.BuildLevel(0, 1);
    EXPECT_EQ(single.count, 2);
    EXPECT_EQ(single.nodes[1].level, SPHERE_NODE_DROPPED);
}

// Leaves over the faces of a mesh, plus outliers that no distance rule would join: every
// corner of every face lies in its leaf and in every sphere above it, every live leaf hangs
// under the root once, and the build ends.
TEST(SphereTree, EveryVertexLiesInItsLeafAndItsAncestors)
{
    CObject3D sphere;
    sphere.MakeSphere(3.0f, 12);
    std::vector<SphereNode> leaves;
    for (int f = 0; f < sphere.faceCount; f++) {
        const Face3D& face = sphere.faces[f];
        Vector3 c{0, 0, 0};
        for (int k = 0; k < 3; k++) c += sphere.vertices[face.index[k]].position;
        c = c / 3.0f;
        float r = 0.0f;
        for (int k = 0; k < 3; k++) r = std::max(r, (sphere.vertices[face.index[k]].position - c).Length());
        // The small enlargement keeps the farthest corner inside after rounding; without it that
        // corner would lie right on the surface.
        leaves.push_back(Leaf(c.x, c.y, c.z, r * 1.0001f));
    }
    const int faceLeaves = (int)leaves.size();
    leaves.push_back(Leaf(50000, 0, 0, 1));
    leaves.push_back(Leaf(0, -80000, 0, 2));
    leaves.push_back(Leaf(7, 7, 7, 0));

    CSphereTree tree;
    SetLeaves(tree, leaves);
    const int levels = tree.BuildLevel(0, 1);
    ASSERT_GT(levels, 2);
    // Parents are appended after their children, so the last node is the root.
    const int root = tree.count - 1;
    // If each merge joins at least two spheres, n leaves need at most n - 1 inner nodes, so 2n - 1
    // in all. The limit lies just above that and catches a build that keeps adding parents without
    // joining anything.
    EXPECT_LE(tree.count, 2 * (int)leaves.size() + 1);

    // The nodes store only downward links, so the upward ones are gathered here. The root keeps
    // -1, which ends the climb below.
    std::vector<int> parent(tree.count, -1);
    for (int n = 0; n < tree.count; n++)
        for (int k = 0; k < 3; k++)
            if (tree.nodes[n].child[k] >= 0)
                parent[tree.nodes[n].child[k]] = n;
    const std::vector<int> reached = ReachedFrom(tree, root);
    for (int i = 0; i < (int)leaves.size(); i++)
        EXPECT_EQ(reached[i], leaves[i].radius > 0 ? 1 : 0) << "leaf " << i;

    // Leaves were pushed in face order, so leaf f belongs to face f and the climb can start at
    // node f. Testing the corners themselves at each ancestor does not rely on the
    // sphere-in-sphere check of the walk.
    for (int f = 0; f < faceLeaves; f++)
        for (int k = 0; k < 3; k++) {
            const Vector3 p = sphere.vertices[sphere.faces[f].index[k]].position;
            for (int n = f; n >= 0; n = parent[n])
                ASSERT_LE(Distance(tree.nodes[n], p.x, p.y, p.z), tree.nodes[n].radius * (1.0 + 1e-5))
                    << "face " << f << " corner " << k << " outside node " << n;
        }
    sphere.Free();
}

TEST(SphereTree, TooManyLeavesForShortChildIndicesAreRefused)
{
    std::vector<SphereNode> leaves;
    // The leaves alone would fit a 16-bit index, but 20000 leaves can need up to 19999 inner
    // nodes, and 39999 is past 32767. The refusal comes before anything changes: the count stays
    // and the levels are still 0.
    for (int i = 0; i < 20000; i++) leaves.push_back(Leaf((float)i, 0, 0, 1));
    CSphereTree tree;
    SetLeaves(tree, leaves);
    EXPECT_EQ(tree.BuildLevel(0, 1), -1);
    EXPECT_EQ(tree.count, 20000);
    EXPECT_EQ(tree.nodes[0].level, 0);
}

TEST(SphereTree, SavedFileReadsBackScaled)
{
    CSphereTree tree;
    SetLeaves(tree, {Leaf(1, 2, 3, 0.5f), Leaf(-1, 0, 4, 1), Leaf(0, 1, 0, 2)});
    // The links and level are set by hand, without a build, so that the file must carry them as
    // they stand. 255 is a level no build of three leaves would reach.
    tree.nodes[2].child[0] = 0;
    tree.nodes[2].child[1] = 1;
    tree.nodes[2].level = 255;
    memcpy(tree.nodes[1].reserved, "\x01\x02\x03\x04", 4);
    tree.value = 0.25f;
    ASSERT_EQ(tree.Save("three.balls"), 1);
    const std::vector<unsigned char> bytes = ReadBytes("three.balls");
    // 16 header bytes and three nodes of 27 bytes each: 16 + 81 = 97.
    ASSERT_EQ(bytes.size(), 97u);
    EXPECT_EQ(memcmp(bytes.data(), "BALLSv1\0\x03\0\0\0", 12), 0);
    // Searching backwards from position 0 can only match at the start of the name. The final dot
    // in the pattern keeps three.balls itself from matching.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_NE(entry.path().filename().string().rfind("three.balls.", 0), 0u) << "no temporary file is left";

    // The stored value is read past: the tree keeps its own.
    CSphereTree loaded;
    loaded.value = 0.75f;
    // The scale applies to centres and radii alike, while links, level and reserved bytes come
    // back unchanged.
    ASSERT_EQ(loaded.Load(2.0f, "three.balls"), 1);
    ASSERT_EQ(loaded.count, 3);
    EXPECT_FLOAT_EQ(loaded.value, 0.75f);
    EXPECT_FLOAT_EQ(loaded.nodes[0].x, 2.0f);
    EXPECT_FLOAT_EQ(loaded.nodes[0].z, 6.0f);
    EXPECT_FLOAT_EQ(loaded.nodes[0].radius, 1.0f);
    EXPECT_FLOAT_EQ(loaded.nodes[2].radius, 4.0f);
    EXPECT_EQ(loaded.nodes[2].child[1], 1);
    EXPECT_EQ(loaded.nodes[2].child[2], -1);
    EXPECT_EQ(loaded.nodes[2].level, 255);
    EXPECT_EQ(memcmp(loaded.nodes[1].reserved, "\x01\x02\x03\x04", 4), 0);
}

TEST(SphereTree, FailedSaveLeavesTheOldFile)
{
    CSphereTree tree;
    SetLeaves(tree, {Leaf(1, 2, 3, 0.5f)});
    ASSERT_EQ(tree.Save("kept.balls"), 1);
    const std::vector<unsigned char> before = ReadBytes("kept.balls");
    EXPECT_EQ(tree.Save("no_such_folder/kept.balls"), 0);
    // A name so long that the temporary file's name beside it is too long for the folder.
    const std::string longName = std::string(248, 'k') + ".balls";
    // The name has 248 + 6 = 254 characters, still valid under the usual limit of 255, so the
    // rename works while a longer name beside it cannot be created.
    std::filesystem::rename("kept.balls", longName);
    // The tree now differs from the file, so a save that wrote anything would show in the byte
    // comparison.
    tree.nodes[0].x = 9.0f;
    EXPECT_EQ(tree.Save(longName.c_str()), 0);
    EXPECT_EQ(ReadBytes(longName.c_str()), before);
    std::filesystem::remove(longName);
}

// Damaged files are refused whole: the tree keeps what it held.
TEST(SphereTree, DamagedFilesAreRefused)
{
    CSphereTree good;
    SetLeaves(good, {Leaf(1, 2, 3, 0.5f), Leaf(0, 0, 0, 1)});
    good.nodes[1].child[0] = 0;
    ASSERT_EQ(good.Save("good.balls"), 1);
    const std::vector<unsigned char> bytes = ReadBytes("good.balls");

    // The count sits right after the 8 magic bytes. The file has 16 + 2 * 27 = 70 bytes, so a
    // count of 3, which needs 97, runs past its end, and the huge count times 27 no longer fits in
    // 32 bits.
    auto withCount = [&](int32_t n) {
        std::vector<unsigned char> b = bytes;
        memcpy(b.data() + 8, &n, 4);
        return b;
    };
    std::vector<unsigned char> badMagic = bytes;
    badMagic[6] = '2';
    std::vector<unsigned char> badChild = bytes;
    const int16_t outside = 2;
    // Skips the header and node 0, then 18 bytes into node 1, to one of its child indices. With
    // two nodes, 2 is the smallest index out of range.
    memcpy(badChild.data() + 16 + 27 + 18, &outside, 2);
    const struct {
        const char* what;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"empty", {}},
        {"short header", std::vector<unsigned char>(bytes.begin(), bytes.begin() + 10)},
        {"negative count", withCount(-1)},
        {"huge count", withCount(0x7fffffff)},
        {"count beyond the nodes", withCount(3)},
        {"truncated node", std::vector<unsigned char>(bytes.begin(), bytes.end() - 1)},
        {"child outside", badChild},
    };
    for (const auto& c : cases) {
        WriteBytes("bad.balls", c.bytes);
        CSphereTree tree;
        // The tree holds a node before loading, so a refused file that had already replaced or
        // cleared the array would be noticed.
        SetLeaves(tree, {Leaf(7, 7, 7, 7)});
        EXPECT_EQ(tree.Load(1.0f, "bad.balls"), 0) << c.what;
        EXPECT_EQ(tree.count, 1) << c.what;
        EXPECT_FLOAT_EQ(tree.nodes[0].x, 7.0f) << c.what;
    }
    // The first 8 bytes are not compared: with another magic the nodes load all the same.
    WriteBytes("bad.balls", badMagic);
    CSphereTree otherMagic;
    EXPECT_EQ(otherMagic.Load(1.0f, "bad.balls"), 1);
    ASSERT_EQ(otherMagic.count, 2);
    EXPECT_FLOAT_EQ(otherMagic.nodes[0].x, 1.0f);
    EXPECT_EQ(otherMagic.nodes[1].child[0], 0);

    CSphereTree missing;
    EXPECT_EQ(missing.Load(1.0f, "missing.balls"), 0);
    EXPECT_EQ(missing.count, 0);

    // No nodes at all is a valid, empty tree.
    WriteBytes("empty.balls", withCount(0));
    // The file still carries the bytes of two nodes behind its header, so data beyond the count
    // does not make a load fail.
    CSphereTree empty;
    EXPECT_EQ(empty.Load(1.0f, "empty.balls"), 1);
    EXPECT_EQ(empty.count, 0);
}

} // namespace
