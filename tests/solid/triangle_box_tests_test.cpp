/*
 * Checks whether an edge of one face meets another face, the bounding box of a face, and the
 * overlap of two boxes. Hand-picked cases fix the answers at the borders, such as corners in a
 * plane or boxes that only touch. The edge and overlap checks then run on random input against
 * separate calculations made here. Faces are built from transformed corners and a matching normal,
 * while the edge reference derives its own normal from the same corners in double. It sets aside
 * cases too close to call, so the number of decided ones is checked too.
 */
#include "solid/csg_context.h"

#include "mesh/object3d.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>

namespace {

// One posed face: three corners in transformed positions and the normal as the engine computes
// it, normalise((c2 - c0) x (c1 - c0)).
struct PosedFace {
    Vertex3D corners[3];
    Face3D face{};

    PosedFace(Vector3 a, Vector3 b, Vector3 c)
    {
        const Vector3 p[3] = {a, b, c};
        for (int k = 0; k < 3; k++) {
            corners[k].transformedPosition = p[k];
            face.index[k] = k;
            // The face points into this object's own corners. A copy would still point at the
            // original's, so faces are built in place and passed by reference.
            face.vertex[k] = &corners[k];
        }
        // With this order the normal is opposite to (b - a) x (c - a): the corners (0,0,0),
        // (2,0,0), (0,2,0) give (0,0,-1).
        Vector3 n = (c - a).Cross(b - a);
        n.Normalize();
        face.transformedNormal = n;
    }
};

// The order matters: the edges come from a and the area from b.
bool Crosses(PosedFace& a, PosedFace& b) { return FaceEdgeCrossesFace(&a.face, &b.face); }

struct CrossCase {
    const char* what;
    std::array<Vector3, 3> a;
    std::array<Vector3, 3> b;
    bool expected;
};

} // namespace

TEST(FaceEdgeCrossesFace, KnownCases)
{
    // Face b is the part of the plane z = 0 with x and y not negative and x + y at most 2. The
    // first case meets the plane at (0.5, 0.5), sum 1, inside; the second at (3, 3), sum 6,
    // outside.
    const Vector3 b0{0, 0, 0}, b1{2, 0, 0}, b2{0, 2, 0};
    // A corner lying in b's plane can give true without contact, as the coplanar faces 50 units
    // apart show. Callers must not read true as proof that the faces touch.
    const CrossCase cases[] = {
        {"edge pierces the face", {{{0.5f, 0.5f, -1}, {0.5f, 0.5f, 1}, {3, 3, 1}}}, {{b0, b1, b2}}, true},
        {"edge crosses the plane beside the face", {{{3, 3, -1}, {3, 3, 1}, {4, 4, 1}}}, {{b0, b1, b2}}, false},
        {"edge ends on the plane inside the face", {{{0.5f, 0.5f, 0}, {0.5f, 0.5f, 1}, {1, 0.5f, 1}}}, {{b0, b1, b2}}, true},
        {"edge starts on the plane inside the face", {{{0.5f, 0.5f, 1}, {0.5f, 0.5f, 0}, {1, 0.5f, 1}}}, {{b0, b1, b2}}, true},
        {"parallel face at a distance", {{{0, 0, 1}, {2, 0, 1}, {0, 2, 1}}}, {{b0, b1, b2}}, false},
        {"coplanar faces far apart with a corner in the plane", {{{50, 50, 0}, {52, 50, 0}, {50, 52, 0}}}, {{b0, b1, b2}}, true},
        {"coplanar faces sharing a corner", {{{0, 0, 0}, {-2, 0, 0}, {0, -2, 0}}}, {{b0, b1, b2}}, true},
        {"face above, no edge reaches the plane", {{{0, 0, 0.5f}, {2, 0, 1}, {0, 2, 1}}}, {{b0, b1, b2}}, false},
    };
    for (const CrossCase& c : cases) {
        PosedFace a(c.a[0], c.a[1], c.a[2]);
        PosedFace b(c.b[0], c.b[1], c.b[2]);
        EXPECT_EQ(Crosses(a, b), c.expected) << c.what;
    }
}

TEST(FaceEdgeCrossesFace, IsNotSymmetric)
{
    // A large face pierced by a small one: none of the large face's edges meets the small face,
    // while an edge of the small face passes through the large one.
    PosedFace large({-10, -10, 0}, {10, -10, 0}, {-10, 10, 0});
    // The first edge of the small face meets z = 0 at (-1, -1), inside the large one. The large
    // face's edges cross the small one's plane y = -1 at x = -10 and x = 1, both outside its range
    // of -2 to -1.
    PosedFace small({-1, -1, -1}, {-1, -1, 1}, {-2, -1, 1});
    EXPECT_FALSE(Crosses(large, small));
    EXPECT_TRUE(Crosses(small, large));
}

// Reference: does some edge of A meet the closed triangle B, computed in double with barycentric
// coordinates. Cases within a margin of a decision boundary are reported as undecided.
enum class Reference { No, Yes, Undecided };

Reference ReferenceCross(const std::array<Vector3, 3>& a, const std::array<Vector3, 3>& b)
{
    struct D {
        double x, y, z;
    };
    auto d = [](Vector3 v) { return D{v.x, v.y, v.z}; };
    auto sub = [](D p, D q) { return D{p.x - q.x, p.y - q.y, p.z - q.z}; };
    auto dot = [](D p, D q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
    auto cross = [](D p, D q) { return D{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; };
    const D B0 = d(b[0]), B1 = d(b[1]), B2 = d(b[2]);
    const D e1 = sub(B1, B0), e2 = sub(B2, B0);
    D n = cross(e1, e2);
    // A degenerate b would make this zero and the division meaningless. The caller skips such
    // faces before asking.
    const double len = std::sqrt(dot(n, n));
    n = D{n.x / len, n.y / len, n.z / len};
    const double margin = 1e-3;
    bool undecided = false;
    for (int i = 0; i < 3; i++) {
        const D P = d(a[i]), Q = d(a[(i + 1) % 3]);
        const double p = dot(sub(P, B0), n), q = dot(sub(Q, B0), n);
        // An end this close to the plane could fall on either side in float. The edge is passed
        // over, yet a later edge can still settle the answer as Yes.
        if (std::fabs(p) < margin || std::fabs(q) < margin) {
            undecided = true;
            continue;
        }
        if ((p > 0) == (q > 0)) continue;
        // p and q have opposite signs here and neither is near zero, so the divisor cannot vanish.
        // For p = 0.25 and q = -0.75 the crossing lies at t = 0.25, a quarter of the way from P to
        // Q.
        const double t = p / (p - q);
        const D X{P.x + t * (Q.x - P.x), P.y + t * (Q.y - P.y), P.z + t * (Q.z - P.z)};
        // Barycentric coordinates of X in B.
        const D w = sub(X, B0);
        const double d11 = dot(e1, e1), d12 = dot(e1, e2), d22 = dot(e2, e2);
        const double w1 = dot(w, e1), w2 = dot(w, e2);
        // This is the squared length of e1 x e2, so the caller's limit of 0.05 on that length
        // keeps it at about 0.0025 or more.
        const double den = d11 * d22 - d12 * d12;
        const double u = (d22 * w1 - d12 * w2) / den;
        const double v = (d11 * w2 - d12 * w1) / den;
        const double s = 1 - u - v;
        // The three weights add up to 1, and one is negative when X lies outside. The smallest
        // alone therefore decides: 1/3 at the centroid, 0 on an edge.
        const double lo = std::min({u, v, s});
        // One clear hit is enough, whatever earlier edges left open. No, in contrast, needs every
        // edge to be clear.
        if (lo > margin) return Reference::Yes;
        if (lo > -margin) undecided = true;
    }
    return undecided ? Reference::Undecided : Reference::No;
}

TEST(FaceEdgeCrossesFace, AgreesWithReferenceOnRandomFaces)
{
    // The fixed seed repeats the same faces on each run with the same standard library, so a
    // reported case number can be found again.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> coord(-1.0f, 1.0f);
    auto corner = [&] { return Vector3{coord(rng), coord(rng), coord(rng)}; };
    int yes = 0, no = 0;
    for (int i = 0; i < 4000; i++) {
        const std::array<Vector3, 3> a{corner(), corner(), corner()};
        const std::array<Vector3, 3> b{corner(), corner(), corner()};
        // Slivers make the float normal too imprecise for a fair comparison.
        if ((b[2] - b[0]).Cross(b[1] - b[0]).Length() < 0.05f) continue;
        const Reference r = ReferenceCross(a, b);
        if (r == Reference::Undecided) continue;
        PosedFace fa(a[0], a[1], a[2]);
        PosedFace fb(b[0], b[1], b[2]);
        ASSERT_EQ(Crosses(fa, fb), r == Reference::Yes) << "case " << i;
        (r == Reference::Yes ? yes : no)++;
    }
    // Without these minimums the test would pass even if nearly every case were skipped or all
    // answers were the same.
    EXPECT_GT(yes, 200);
    EXPECT_GT(no, 200);
}

// The box of the corners, started at plus and minus 10000: beyond that range the start stands.
TEST(GetFaceBounds, BoundsTheCornersWithinTheExpectedRange)
{
    // In the second row every corner is above 10000, so the lower bound stays at its start while
    // the upper one is exact. The third row mirrors this below -10000.
    const struct {
        Vector3 a, b, c, lo, hi;
    } faces[] = {
        {{1, -2, 3}, {-4, 5, 0.5f}, {2, 2, -6}, {-4, -2, -6}, {2, 5, 3}},
        {{20000, 20001, 20002}, {20003, 20004, 20005}, {20006, 20000, 20001}, {10000, 10000, 10000},
         {20006, 20004, 20005}},
        {{-30000, -30000, -30000}, {-30001, -30002, -30003}, {-30000, -30004, -30001}, {-30001, -30004, -30003},
         {-10000, -10000, -10000}},
    };
    for (const auto& f : faces) {
        PosedFace pf(f.a, f.b, f.c);
        Vector3 lo, hi;
        GetFaceBounds(&pf.face, &lo, &hi);
        // Each bound is an input coordinate or the start value, never a computed number, so exact
        // equality is right.
        EXPECT_EQ(lo.x, f.lo.x);
        EXPECT_EQ(lo.y, f.lo.y);
        EXPECT_EQ(lo.z, f.lo.z);
        EXPECT_EQ(hi.x, f.hi.x);
        EXPECT_EQ(hi.y, f.hi.y);
        EXPECT_EQ(hi.z, f.hi.z);
    }
}

TEST(BoxesOverlap, SeparatedOnlyWhenBothCornersLieBeyondOneSide)
{
    // Box 1 spans 0..1 on every axis; box 2 is given by two opposite corners in either order.
    const struct {
        Vector3 p, q;
        bool expected;
    } cases[] = {
        {{0.5f, 0.5f, 0.5f}, {2, 2, 2}, true},
        {{2, 2, 2}, {0.5f, 0.5f, 0.5f}, true},
        {{1, 1, 1}, {2, 2, 2}, true},    // touching at a corner
        {{-1, -1, -1}, {0, 0, 0}, true}, // touching at the other corner
        {{-1, -1, -1}, {2, 2, 2}, true}, // box 2 holds box 1
        {{1.5f, 0, 0}, {2, 1, 1}, false},
        {{0, 1.5f, 0}, {1, 2, 1}, false},
        {{0, 0, 1.5f}, {1, 1, 2}, false},
        {{-2, 0, 0}, {-0.5f, 1, 1}, false},
        {{0, -2, 0}, {1, -0.5f, 1}, false},
        {{0, 0, -0.5f}, {1, 1, -2}, false},
    };
    // Touching counts as overlap: sharing just the point (1,1,1) gives true, while a gap on a
    // single axis is enough for false.
    for (const auto& c : cases) {
        EXPECT_EQ(BoxesOverlap(0, 0, 0, 1, 1, 1, c.p.x, c.p.y, c.p.z, c.q.x, c.q.y, c.q.z), c.expected)
            << c.p.x << "," << c.p.y << "," << c.p.z << " / " << c.q.x << "," << c.q.y << "," << c.q.z;
    }
}

TEST(BoxesOverlap, AgreesWithIntervalOverlapOnRandomBoxes)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> coord(-2.0f, 2.0f);
    for (int i = 0; i < 2000; i++) {
        float lo[3], hi[3], p[3], q[3];
        bool overlap = true;
        for (int k = 0; k < 3; k++) {
            const float u = coord(rng), v = coord(rng);
            // Box 1 is sorted because it is passed as minimum and maximum. The corners of box 2
            // stay unsorted on purpose, so both orders occur on each axis.
            lo[k] = std::min(u, v);
            hi[k] = std::max(u, v);
            p[k] = coord(rng);
            q[k] = coord(rng);
            if (std::max(p[k], q[k]) < lo[k] || std::min(p[k], q[k]) > hi[k]) overlap = false;
        }
        // Both sides only compare the same floats without arithmetic, so no margin is needed and
        // no case is skipped.
        ASSERT_EQ(BoxesOverlap(lo[0], lo[1], lo[2], hi[0], hi[1], hi[2], p[0], p[1], p[2], q[0], q[1], q[2]), overlap);
    }
}
