/*
 * Builds arches, flights of stairs and slabs with one rounded end as vertices and triangles of a
 * CObject3D. Each builder allocates its vertex and face totals, writes positions and indices at
 * computed offsets and ends with FinishPrimitive. Variants share helpers for the ring, the stair
 * geometry and the slab outline, and differ mainly in how many vertices neighbouring surfaces
 * share. All offsets follow from the segment or step count, so a change to what one segment writes
 * must also be made in the Allocate totals, the base indices and the closing pieces.
 */
#include "mesh/object3d.h"

#include "mesh/primitive_helpers.h"

#include <vector>

namespace {

// Angle j of the half ring, from -pi (j = 0) to 0 (j = n).
float ArchAngle(int j, int n) { return (float)j * PI_F / (float)n - PI_F; }

void MoveUp(CObject3D& o, float dy)
{
    for (int v = 0; v < o.vertexCount; v++) {
        Vector3 p = o.vertices[v].position;
        p.y += dy;
        o.vertices[v].position = p;
    }
}

// The half ring of rectangular section between radii r1 and r2 and depths -c .. +c: eight
// vertices per angle (every surface has its own), then two ends.
void WriteArch(CObject3D& o, float r1, float r2, float c, int n, float lift)
{
    SetPrimitiveName(o);
    // The n + 1 rings of eight vertices take 8n + 8 and the two ends 8 more; the faces are four
    // quads of two triangles per segment plus two end quads. With n = 8 that is 80 vertices and 68
    // faces.
    o.Allocate(8 * n + 16, 8 * n + 4);
    // The loop includes j = n, as n segments need n + 1 rings. n must be at least 1, because the
    // angle and u both divide by it.
    for (int j = 0; j <= n; j++) {
        const float a = ArchAngle(j, n);
        const float ca = Cosf(a), sa = Sinf(a);
        const float u = (float)j / (float)n;
        Vertex3D* v = o.vertices + 8 * j;
        SetVertex(v[0], r1 * ca, r1 * sa, -c);
        SetUV(v[0], u, 0.5f);
        SetVertex(v[1], r1 * ca, r1 * sa, c);
        SetUV(v[1], u, 0);
        SetVertex(v[2], r2 * ca, r2 * sa, -c);
        SetUV(v[2], u, 0.5f);
        SetVertex(v[3], r2 * ca, r2 * sa, c);
        SetUV(v[3], u, 1);
        // Vertices 0 to 3 serve the inner and outer curved surfaces, and these copies serve the
        // two flat sides, so a curved and a flat surface never share a vertex along an edge.
        for (int k = 0; k < 4; k++) v[4 + k] = v[k];
    }
    // The ends get their own copies of the first and last ring's corners, positions only. They are
    // in place before MoveUp, which shifts every vertex of the object, so they rise with the ring.
    for (int k = 0; k < 4; k++) {
        o.vertices[8 * n + 8 + k].position = o.vertices[k].position;
        o.vertices[8 * n + 12 + k].position = o.vertices[8 * n + k].position;
    }
    MoveUp(o, lift);
    for (int j = 0; j < n; j++) {
        const int b = 8 * j;
        // The four quads are, in order, the inner surface, the outer surface, the side at +c and
        // the side at -c. Adding 8 to an index gives the same corner on the next ring.
        o.SetQuadFaces(b, b, b + 8, b + 9, b + 1);
        o.SetQuadFaces(b + 2, b + 3, b + 11, b + 10, b + 2);
        o.SetQuadFaces(b + 4, b + 5, b + 13, b + 15, b + 7);
        o.SetQuadFaces(b + 6, b + 6, b + 14, b + 12, b + 4);
    }
    o.SetQuadFaces(8 * n, 8 * n + 8, 8 * n + 9, 8 * n + 11, 8 * n + 10);
    o.SetQuadFaces(8 * n + 2, 8 * n + 14, 8 * n + 15, 8 * n + 13, 8 * n + 12);
    ClearTags(o);
    FinishPrimitive(o);
}

} // namespace

// Here b is both the ring's thickness and half its depth, and the lift is the middle radius. For a
// = 2 and b = 1 the radii are 2 and 3 and the lift 2.5: the ends lie at y = 2.5, and with an even
// n the lowest point is at -3 + 2.5 = -0.5.
void CObject3D::MakeArch(float a, float b, int n) { WriteArch(*this, a, a + b, b, n, (2.0f * a + b) * 0.5f); }

void CObject3D::MakeArchWithRadii(float r1, float r2, float c, int n)
{
    // The lift is r1 + c / 2 and does not depend on r2. With r2 = r1 + c the result equals
    // MakeArch(r1, c, n).
    WriteArch(*this, r1, r2, c, n, (2.0f * r1 + c) * 0.5f);
}

// The same half ring with four shared vertices per angle, so the section's edges are smooth.
void CObject3D::MakeSmoothArch(float a, float b, int n)
{
    SetPrimitiveName(*this);
    Allocate(4 * n + 4, 8 * n + 4);
    for (int j = 0; j <= n; j++) {
        const float ang = ArchAngle(j, n);
        const float ca = Cosf(ang), sa = Sinf(ang);
        const float u = (float)j / (float)n;
        Vertex3D* v = vertices + 4 * j;
        SetVertex(v[0], a * ca, a * sa, -b);
        SetUV(v[0], u, 0.5f);
        SetVertex(v[1], a * ca, a * sa, b);
        SetUV(v[1], u, 0);
        SetVertex(v[2], (a + b) * ca, (a + b) * sa, -b);
        SetUV(v[2], u, 0.5f);
        SetVertex(v[3], (a + b) * ca, (a + b) * sa, b);
        SetUV(v[3], u, 1);
    }
    MoveUp(*this, (2.0f * a + b) * 0.5f);
    for (int j = 0; j < n; j++) {
        const int q = 4 * j;
        SetQuadFaces(8 * j, q, q + 4, q + 5, q + 1);
        SetQuadFaces(8 * j + 2, q + 3, q + 7, q + 6, q + 2);
        SetQuadFaces(8 * j + 4, q + 1, q + 5, q + 7, q + 3);
        SetQuadFaces(8 * j + 6, q + 2, q + 6, q + 4, q);
    }
    // The ends reuse the corners of the first and last ring, so the 4n + 4 ring vertices are all
    // this shape has.
    SetQuadFaces(8 * n, 0, 1, 3, 2);
    SetQuadFaces(8 * n + 2, 4 * n + 2, 4 * n + 3, 4 * n + 1, 4 * n);
    FinishPrimitive(*this);
}

namespace {

// Points of a flight of n steps: boundary k, height y, side + or -.
struct StairShape {
    float run, slab, width, rise;
    int steps;
    float turnRadius, turnDegrees;

    // Division by steps - 1 puts step 0 at height 0 and the last step at rise, so steps must be at
    // least 2. For rise 3 and 4 steps the levels are 0, 1, 2, 3; k = 4 gives 4, which is used only
    // for the far lower edge of the last step.
    float Level(int k) const { return (float)k * rise / (float)(steps - 1); }
    float Low(int k) const { return Level(k) - slab / 2.0f; }
    float High(int k) const { return Level(k) + slab / 2.0f; }
    Vector3 Point(int k, float y, int side) const
    {
        const float half = (float)side * width / 2.0f;
        // Without a positive radius the flight runs straight along x. With one, it turns about the
        // y axis and run has no effect.
        if (!(turnRadius > 0.0f)) return Vector3{(float)k * run / (float)steps, y, half};
        // turnDegrees is the turn of one step, not of the whole flight: 4 steps of 15 degrees end
        // at 60.
        const float theta = (float)k * turnDegrees * PI_F / 180.0f;
        const float radius = turnRadius + half;
        return Vector3{Sinf(theta) * radius, y, Cosf(theta) * radius};
    }
};

void Put(CObject3D& o, int v, Vector3 p) { o.vertices[v].position = p; }

// Step 0 (vertices 0..19, faces 0..9), shared by both staircases.
void WriteFirstStep(CObject3D& o, const StairShape& s)
{
    // The tread is level at hi0, but the underside slopes from lo0 to lo1, so it forms a
    // continuous ramp with the steps that follow.
    const float lo0 = s.Low(0), hi0 = s.High(0), lo1 = s.Low(1);
    const Vector3 pts[20] = {
        s.Point(0, lo0, +1), s.Point(0, hi0, +1), s.Point(0, lo0, -1), s.Point(0, hi0, -1),
        s.Point(0, lo0, -1), s.Point(0, hi0, -1), s.Point(1, hi0, -1), s.Point(1, lo1, -1),
        s.Point(0, lo0, +1), s.Point(0, hi0, +1), s.Point(1, hi0, +1), s.Point(1, lo1, +1),
        s.Point(0, lo0, +1), s.Point(0, lo0, -1), s.Point(1, lo1, -1), s.Point(1, lo1, +1),
        s.Point(0, hi0, +1), s.Point(1, hi0, +1), s.Point(1, hi0, -1), s.Point(0, hi0, -1)};
    for (int v = 0; v < 20; v++) Put(o, v, pts[v]);
    // The five quads are the front riser, the - side, the + side, the underside and the tread.
    // MakeJoinedStairs picks up vertices 6, 7, 10, 11, 14 and 15 by number, so their order here
    // must not change.
    o.SetQuadFacesVertexUV(0, 1, 3, 2, 0);
    o.SetQuadFacesVertexUV(2, 4, 5, 6, 7);
    o.SetQuadFacesVertexUV(4, 11, 10, 9, 8);
    o.SetQuadFacesVertexUV(6, 12, 13, 14, 15);
    o.SetQuadFacesVertexUV(8, 16, 17, 18, 19);
}

// The closing riser at the top of the flight, four vertices from e.
void WriteLastRiser(CObject3D& o, const StairShape& s, int e)
{
    const int n = s.steps;
    // This face closes the far end between the underside and the last tread. Its height is slab -
    // rise / (steps - 1), so slab must be greater than the height of one step, or the lower edge
    // lies above the upper one.
    Put(o, e, s.Point(n, s.Low(n), +1));
    Put(o, e + 1, s.Point(n, s.High(n - 1), +1));
    Put(o, e + 2, s.Point(n, s.High(n - 1), -1));
    Put(o, e + 3, s.Point(n, s.Low(n), -1));
    o.SetQuadFacesVertexUV(12 * n - 2, e + 3, e + 2, e + 1, e);
}

void FinishStairs(CObject3D& o)
{
    ClearAttributeMaterialTag(o);
    FinishPrimitive(o);
}

} // namespace

void CObject3D::MakeStairs(float run, float slab, float width, float rise, int steps, float turnRadius,
                           float turnDegrees)
{
    const StairShape s{run, slab, width, rise, steps, turnRadius, turnDegrees};
    const int n = steps;
    SetPrimitiveName(*this);
    // Step 0 takes 20 vertices and 10 faces, each later step 22 and 12, and the closing riser 4
    // and 2. The sums are 20 + 22(n - 1) + 4 = 22n + 2 and 10 + 12(n - 1) + 2 = 12n.
    Allocate(22 * n + 2, 12 * n);
    WriteFirstStep(*this, s);
    for (int i = 1; i < n; i++) {
        const int b = 20 + 22 * (i - 1);
        const int f = 10 + 12 * (i - 1);
        const float loI = s.Low(i), loN = s.Low(i + 1), hiI = s.High(i), hiP = s.High(i - 1);
        // Each side piece has five corners: besides its own tread height it has one at the
        // previous step's tread height, so that it meets the corner where that step's side ends.
        for (const int side : {-1, +1}) {
            const int o = side < 0 ? b + 8 : b + 13;
            Put(*this, o, s.Point(i, loI, side));
            Put(*this, o + 1, s.Point(i, hiP, side));
            Put(*this, o + 2, s.Point(i, hiI, side));
            Put(*this, o + 3, s.Point(i + 1, hiI, side));
            Put(*this, o + 4, s.Point(i + 1, loN, side));
        }
        const Vector3 pts[8] = {s.Point(i, loI, +1),     s.Point(i, loI, -1),  s.Point(i + 1, loN, -1),
                                s.Point(i + 1, loN, +1), s.Point(i, hiI, +1),  s.Point(i + 1, hiI, +1),
                                s.Point(i + 1, hiI, -1), s.Point(i, hiI, -1)};
        for (int k = 0; k < 8; k++) Put(*this, b + k, pts[k]);
        Put(*this, b + 18, s.Point(i, hiP, -1));
        Put(*this, b + 19, s.Point(i, hiI, -1));
        Put(*this, b + 20, s.Point(i, hiI, +1));
        Put(*this, b + 21, s.Point(i, hiP, +1));
        SetQuadFacesVertexUV(f, b, b + 1, b + 2, b + 3);
        SetQuadFacesVertexUV(f + 2, b + 4, b + 5, b + 6, b + 7);
        // The five-cornered side is a quad up to the previous tread height at the near end, with
        // the triangle below filling the wedge up to this tread. The + side lists its corners the
        // other way round, since it faces the opposite way.
        SetQuadFacesVertexUV(f + 4, b + 8, b + 9, b + 11, b + 12);
        SetTriangleFace(f + 6, b + 9, b + 10, b + 11);
        SetQuadFacesVertexUV(f + 7, b + 17, b + 16, b + 14, b + 13);
        SetTriangleFace(f + 9, b + 16, b + 15, b + 14);
        SetQuadFacesVertexUV(f + 10, b + 21, b + 20, b + 19, b + 18);
    }
    WriteLastRiser(*this, s, 22 * n - 2);
    FinishStairs(*this);
}

// The same flight with the underside and side pieces of consecutive steps sharing vertices.
void CObject3D::MakeJoinedStairs(float run, float slab, float width, float rise, int steps,
                                 float turnRadius, float turnDegrees)
{
    const StairShape s{run, slab, width, rise, steps, turnRadius, turnDegrees};
    const int n = steps;
    SetPrimitiveName(*this);
    // Sharing the underside saves two vertices per later step, so the step size is 20 and the
    // closing riser starts at 20 + 20(n - 1) = 20n. The face count is that of MakeStairs.
    Allocate(20 * n + 4, 12 * n);
    WriteFirstStep(*this, s);
    // Far vertices of the previous step: underside - and +, side - high and low, side + high and low.
    int underMinus = 14, underPlus = 15, farHighMinus = 6, farLowMinus = 7, farHighPlus = 10,
        farLowPlus = 11;
    for (int i = 1; i < n; i++) {
        const int b = 20 + 20 * (i - 1);
        const int f = 10 + 12 * (i - 1);
        const float loI = s.Low(i), loN = s.Low(i + 1), hiI = s.High(i), hiP = s.High(i - 1);
        Put(*this, b, s.Point(i + 1, loN, -1));
        Put(*this, b + 1, s.Point(i + 1, loN, +1));
        Put(*this, b + 2, s.Point(i, hiI, +1));
        Put(*this, b + 3, s.Point(i + 1, hiI, +1));
        Put(*this, b + 4, s.Point(i + 1, hiI, -1));
        Put(*this, b + 5, s.Point(i, hiI, -1));
        for (const int side : {-1, +1}) {
            const int o = side < 0 ? b + 6 : b + 11;
            Put(*this, o, s.Point(i, loI, side));
            Put(*this, o + 1, s.Point(i, hiP, side));
            Put(*this, o + 2, s.Point(i, hiI, side));
            Put(*this, o + 3, s.Point(i + 1, hiI, side));
            Put(*this, o + 4, s.Point(i + 1, loN, side));
        }
        Put(*this, b + 16, s.Point(i, hiP, -1));
        Put(*this, b + 17, s.Point(i, hiI, -1));
        Put(*this, b + 18, s.Point(i, hiI, +1));
        Put(*this, b + 19, s.Point(i, hiP, +1));
        // The near edge of the underside is the previous step's far edge, so only two new vertices
        // are needed. Tread and riser keep their own four, which leaves their edges unshared.
        SetQuadFacesVertexUV(f, underPlus, underMinus, b, b + 1);
        SetQuadFacesVertexUV(f + 2, b + 2, b + 3, b + 4, b + 5);
        SetQuadFacesVertexUV(f + 4, farLowMinus, farHighMinus, b + 9, b + 10);
        SetTriangleFace(f + 6, farHighMinus, b + 8, b + 9);
        SetQuadFacesVertexUV(f + 7, b + 15, b + 14, farHighPlus, farLowPlus);
        SetTriangleFace(f + 9, b + 14, b + 13, farHighPlus);
        SetQuadFacesVertexUV(f + 10, b + 19, b + 18, b + 17, b + 16);
        // These move on only after the faces are set, because the faces above still need the
        // previous step's vertices.
        underMinus = b;
        underPlus = b + 1;
        farHighMinus = b + 9;
        farLowMinus = b + 10;
        farHighPlus = b + 14;
        farLowPlus = b + 15;
    }
    WriteLastRiser(*this, s, 20 * n);
    FinishStairs(*this);
}

namespace {

// The outline of the round-headed slab: the two top corners and an arc of arcSegments segments
// below the spring line.
void SlabOutline(float w, float h, int arcSegments, std::vector<Vector3>& outline)
{
    // The straight sides are 0.9 * (h - w / 2) long, measured down from the top at h / 2. For w =
    // 2 and h = 4 that is 2.7, so the spring line is at -0.7 and the arc of radius 1 reaches down
    // to about -1.7.
    const float spring = h / 2.0f - 0.9f * (h - w / 2.0f);
    outline.clear();
    outline.push_back(Vector3{w / 2.0f, h / 2.0f, 0});
    // An arc of arcSegments segments has one more point than that, and the two corners bring the
    // outline to arcSegments + 3. The divisor must not be 0, so callers need at least one segment.
    for (int k = 0; k <= arcSegments; k++) {
        const float beta = (float)k * PI_F / (float)arcSegments;
        outline.push_back(Vector3{(w / 2.0f) * Cosf(beta), spring - (w / 2.0f) * Sinf(beta), 0});
    }
    outline.push_back(Vector3{-w / 2.0f, h / 2.0f, 0});
}

// Front and back copies of the outline from vertex 0, then one rim quad per outline edge with its
// own four vertices from vertex rimVertex and face rimFace on.
void WriteSlab(CObject3D& o, float w, float h, float d, const std::vector<Vector3>& outline, int rimVertex,
               int rimFace)
{
    const int count = (int)outline.size();
    for (int side = 0; side < 2; side++) {
        const float z = side == 0 ? -d / 2.0f : d / 2.0f;
        for (int k = 0; k < count; k++) {
            Vertex3D& v = o.vertices[side * count + k];
            const Vector3 p = outline[(size_t)k];
            SetVertex(v, p.x, p.y, z);
            SetUV(v, (p.x + w / 2.0f) / w, (p.y + w / 2.0f + 0.45f * (h - w / 2.0f)) / h);
        }
    }
    for (int k = 0; k < count; k++) {
        const Vector3 a = outline[(size_t)k];
        // The wrap-around joins the last point to the first, which makes the flat top edge of the
        // rim.
        const Vector3 b = outline[(size_t)((k + 1) % count)];
        const int s = rimVertex + 4 * k;
        SetVertex(o.vertices[s], a.x, a.y, -d / 2.0f);
        SetVertex(o.vertices[s + 1], b.x, b.y, -d / 2.0f);
        SetVertex(o.vertices[s + 2], b.x, b.y, d / 2.0f);
        SetVertex(o.vertices[s + 3], a.x, a.y, d / 2.0f);
        o.SetQuadFacesVertexUV(rimFace + 2 * k, s + 3, s + 2, s + 1, s);
    }
}

} // namespace

void CObject3D::MakeArchedSlab(float w, float h, float d, int n)
{
    SetPrimitiveName(*this);
    // The outline has 2n + 2 points: two copies take 4n + 4 vertices and the rim 8n + 8. Front and
    // back use 4n faces, which is where the rim's faces begin, and the rim adds 4n + 4.
    Allocate(12 * n + 12, 8 * n + 4);
    std::vector<Vector3> outline;
    SlabOutline(w, h, 2 * n - 1, outline);
    WriteSlab(*this, w, h, d, outline, 4 * n + 4, 4 * n);
    // Front and back are cut into strips between mirror points of the outline.
    const int B = 2 * n + 2;
    for (int k = 0; k < n; k++) {
        // Point k mirrors point 2n + 1 - k, so a strip joins k and k + 1 to their mirrors. With n
        // = 2 the strips are 0, 1, 4, 5 and 1, 2, 3, 4. The back runs through the same corners in
        // reverse to face the other way.
        SetQuadFaces(4 * k, k, k + 1, 2 * n - k, 2 * n + 1 - k);
        SetQuadFaces(4 * k + 2, B + 2 * n + 1 - k, B + 2 * n - k, B + k + 1, B + k);
    }
    FinishPrimitive(*this);
}

// Fans from the first outline point on front and back; the name is left as it was.
void CObject3D::MakeArchedSlabFan(float w, float h, float d, int n)
{
    Allocate(6 * n + 6, 4 * n);
    std::vector<Vector3> outline;
    // n - 2 segments give n + 1 outline points, so n must be at least 3. For n = 8 there are 9
    // points, 7 triangles on each of front and back and 18 rim faces, 32 in all, which is the 4n
    // allocated.
    SlabOutline(w, h, n - 2, outline);
    WriteSlab(*this, w, h, d, outline, 2 * n + 2, 2 * (n - 1));
    // A fan from a single point covers the outline because it is convex while h is greater than w
    // / 2. The back copy starts at vertex n + 1, and its last two corners are swapped to reverse
    // the facing.
    for (int k = 1; k < n; k++) {
        SetTriangleFace(2 * (k - 1), 0, k, k + 1);
        SetTriangleFace(2 * (k - 1) + 1, n + 1, n + 2 + k, n + 1 + k);
    }
    FinishPrimitive(*this);
}
