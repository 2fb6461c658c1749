/*
 * Turns a fixed table of points into a mesh of round tubes. ReadLogoStrokes copies the table into
 * the list g_LogoStrokes, and BuildLogoMesh walks that list, cleans the points of a stroke and
 * hands them to BuildClosedTube or BuildOpenTube, which write rings and faces through a
 * TubeWriter. A stroke's place in the list picks the tag on its faces, by which the mesh can later
 * be split into parts, so the order of strokes matters. BuildLogoMesh empties the strokes when it
 * is done, so another mesh needs the table read again.
 */
#include "game/shell/sequences/logo_mesh.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "foundation/logo_strokes.h"
#include "mesh/object3d.h"

// Stroke 0 is the pentagon, 1 to 4 the mark, 5 to 7 the arcs that BuildLogoArcs makes around
// the pentagon.
const float g_LogoPointTable[] = {
    // 6 points
    0.0f, -0.645258f, 0.0f,
    0.6105f, -0.1994f, 0.0f,
    0.3773f, 0.5220f, 0.0f,
    -0.3773f, 0.5220f, 0.0f,
    -0.6105f, -0.1994f, 0.0f,
    0.0f, -0.645258f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 19 points
    -0.460000f, 0.320000f, 0.0f,
    -0.457276f, 0.260422f, 0.0f,
    -0.457276f, 0.260422f, 0.0f,
    -0.449196f, 0.198453f, 0.0f,
    -0.436035f, 0.136430f, 0.0f,
    -0.418241f, 0.076836f, 0.0f,
    -0.396422f, 0.022199f, 0.0f,
    -0.371318f, -0.025006f, 0.0f,
    -0.343786f, -0.062467f, 0.0f,
    -0.314763f, -0.088134f, 0.0f,
    -0.285237f, -0.100317f, 0.0f,
    -0.256214f, -0.097772f, 0.0f,
    -0.228682f, -0.079769f, 0.0f,
    -0.203578f, -0.046149f, 0.0f,
    -0.181759f, 0.002650f, 0.0f,
    -0.163965f, 0.065578f, 0.0f,
    -0.150804f, 0.140994f, 0.0f,
    -0.142724f, 0.226698f, 0.0f,
    -0.140000f, 0.320000f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 19 points
    -0.120000f, -0.050000f, 0.0f,
    -0.105882f, 0.015023f, 0.0f,
    -0.105882f, 0.015023f, 0.0f,
    -0.091765f, 0.071265f, 0.0f,
    -0.077647f, 0.111129f, 0.0f,
    -0.063529f, 0.129232f, 0.0f,
    -0.049412f, 0.123129f, 0.0f,
    -0.035294f, 0.093643f, 0.0f,
    -0.021176f, 0.044758f, 0.0f,
    -0.007059f, -0.016925f, 0.0f,
    0.007059f, -0.083075f, 0.0f,
    0.021176f, -0.144758f, 0.0f,
    0.035294f, -0.193643f, 0.0f,
    0.049412f, -0.223129f, 0.0f,
    0.063529f, -0.229232f, 0.0f,
    0.077647f, -0.211129f, 0.0f,
    0.091765f, -0.171265f, 0.0f,
    0.105882f, -0.115023f, 0.0f,
    0.120000f, -0.050000f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 19 points
    0.300000f, -0.280000f, 0.0f,
    0.340795f, -0.258688f, 0.0f,
    0.340795f, -0.258688f, 0.0f,
    0.378049f, -0.219111f, 0.0f,
    0.408529f, -0.163682f, 0.0f,
    0.429589f, -0.096192f, 0.0f,
    0.439403f, -0.021476f, 0.0f,
    0.437117f, 0.055002f, 0.0f,
    0.422931f, 0.127625f, 0.0f,
    0.398076f, 0.191112f, 0.0f,
    0.364709f, 0.240973f, 0.0f,
    0.325725f, 0.273901f, 0.0f,
    0.284509f, 0.288061f, 0.0f,
    0.244637f, 0.283244f, 0.0f,
    0.209570f, 0.260889f, 0.0f,
    0.182352f, 0.223958f, 0.0f,
    0.165344f, 0.176676f, 0.0f,
    0.160024f, 0.124170f, 0.0f,
    0.166852f, 0.072016f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 2 points
    -0.360000f, 0.400000f, 0.0f,
    0.360000f, 0.400000f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 60 points
    0.518276f, 0.384380f, 0.0f,
    0.498791f, 0.409347f, 0.0f,
    0.478105f, 0.433329f, 0.0f,
    0.456266f, 0.456266f, 0.0f,
    0.433329f, 0.478105f, 0.0f,
    0.409347f, 0.498791f, 0.0f,
    0.384380f, 0.518276f, 0.0f,
    0.358486f, 0.536512f, 0.0f,
    0.331729f, 0.553456f, 0.0f,
    0.304173f, 0.569067f, 0.0f,
    0.275883f, 0.583306f, 0.0f,
    0.246930f, 0.596141f, 0.0f,
    0.217381f, 0.607539f, 0.0f,
    0.187309f, 0.617473f, 0.0f,
    0.156785f, 0.625920f, 0.0f,
    0.125884f, 0.632860f, 0.0f,
    0.094679f, 0.638274f, 0.0f,
    0.063246f, 0.642151f, 0.0f,
    0.031661f, 0.644481f, 0.0f,
    0.000000f, 0.645258f, 0.0f,
    -0.031661f, 0.644481f, 0.0f,
    -0.063246f, 0.642151f, 0.0f,
    -0.094679f, 0.638274f, 0.0f,
    -0.125884f, 0.632860f, 0.0f,
    -0.156785f, 0.625920f, 0.0f,
    -0.187309f, 0.617473f, 0.0f,
    -0.217381f, 0.607539f, 0.0f,
    -0.246930f, 0.596141f, 0.0f,
    -0.275883f, 0.583306f, 0.0f,
    -0.304173f, 0.569067f, 0.0f,
    -0.331729f, 0.553456f, 0.0f,
    -0.358486f, 0.536512f, 0.0f,
    -0.384380f, 0.518276f, 0.0f,
    -0.409347f, 0.498791f, 0.0f,
    -0.433329f, 0.478105f, 0.0f,
    -0.456266f, 0.456266f, 0.0f,
    -0.478105f, 0.433329f, 0.0f,
    -0.498791f, 0.409347f, 0.0f,
    -0.518276f, 0.384380f, 0.0f,
    -0.536512f, 0.358486f, 0.0f,
    -0.553456f, 0.331729f, 0.0f,
    -0.569067f, 0.304173f, 0.0f,
    -0.583306f, 0.275883f, 0.0f,
    -0.596141f, 0.246930f, 0.0f,
    -0.607539f, 0.217381f, 0.0f,
    -0.617473f, 0.187309f, 0.0f,
    -0.625920f, 0.156785f, 0.0f,
    -0.632860f, 0.125884f, 0.0f,
    -0.638274f, 0.094679f, 0.0f,
    -0.642151f, 0.063246f, 0.0f,
    -0.644481f, 0.031661f, 0.0f,
    -0.645258f, 0.000000f, 0.0f,
    -0.644481f, -0.031661f, 0.0f,
    -0.642151f, -0.063246f, 0.0f,
    -0.638274f, -0.094679f, 0.0f,
    -0.632860f, -0.125884f, 0.0f,
    -0.625920f, -0.156785f, 0.0f,
    -0.617473f, -0.187309f, 0.0f,
    -0.607539f, -0.217381f, 0.0f,
    -0.596141f, -0.246930f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 36 points
    -0.498791f, -0.409347f, 0.0f,
    -0.478105f, -0.433329f, 0.0f,
    -0.456266f, -0.456266f, 0.0f,
    -0.433329f, -0.478105f, 0.0f,
    -0.409347f, -0.498791f, 0.0f,
    -0.384380f, -0.518276f, 0.0f,
    -0.358486f, -0.536512f, 0.0f,
    -0.331729f, -0.553456f, 0.0f,
    -0.304173f, -0.569067f, 0.0f,
    -0.275883f, -0.583306f, 0.0f,
    -0.246930f, -0.596141f, 0.0f,
    -0.217381f, -0.607539f, 0.0f,
    -0.187309f, -0.617473f, 0.0f,
    -0.156785f, -0.625920f, 0.0f,
    -0.125884f, -0.632860f, 0.0f,
    -0.094679f, -0.638274f, 0.0f,
    -0.063246f, -0.642151f, 0.0f,
    -0.031661f, -0.644481f, 0.0f,
    -0.000000f, -0.645258f, 0.0f,
    0.031661f, -0.644481f, 0.0f,
    0.063246f, -0.642151f, 0.0f,
    0.094679f, -0.638274f, 0.0f,
    0.125884f, -0.632860f, 0.0f,
    0.156785f, -0.625920f, 0.0f,
    0.187309f, -0.617473f, 0.0f,
    0.217381f, -0.607539f, 0.0f,
    0.246930f, -0.596141f, 0.0f,
    0.275883f, -0.583306f, 0.0f,
    0.304173f, -0.569067f, 0.0f,
    0.331729f, -0.553456f, 0.0f,
    0.358486f, -0.536512f, 0.0f,
    0.384380f, -0.518276f, 0.0f,
    0.409347f, -0.498791f, 0.0f,
    0.433329f, -0.478105f, 0.0f,
    0.456266f, -0.456266f, 0.0f,
    0.478105f, -0.433329f, 0.0f,
    0.0f, 0.0f, -1.0f,
    // 18 points
    0.569067f, -0.304173f, 0.0f,
    0.583306f, -0.275883f, 0.0f,
    0.596141f, -0.246930f, 0.0f,
    0.607539f, -0.217381f, 0.0f,
    0.617473f, -0.187309f, 0.0f,
    0.625920f, -0.156785f, 0.0f,
    0.632860f, -0.125884f, 0.0f,
    0.638274f, -0.094679f, 0.0f,
    0.642151f, -0.063246f, 0.0f,
    0.644481f, -0.031661f, 0.0f,
    0.645258f, -0.000000f, 0.0f,
    0.644481f, 0.031661f, 0.0f,
    0.642151f, 0.063246f, 0.0f,
    0.638274f, 0.094679f, 0.0f,
    0.632860f, 0.125884f, 0.0f,
    0.625920f, 0.156785f, 0.0f,
    0.617473f, 0.187309f, 0.0f,
    0.607539f, 0.217381f, 0.0f,
    0.0f, 0.0f, -1.0f,
    0.0f, 0.0f, -1.0f,
};

namespace {

constexpr float PI = 3.14159265f;

float Distance(Vector3 a, Vector3 b)
{
    return (a - b).Length();
}

// A stroke is closed when its first and last points coincide within LOGO_SAME_POINT. One with a
// single point therefore counts as closed, and an empty one as open.
void MarkClosed(LogoStroke& stroke)
{
    stroke.closed = 0;
    // The count is tested first because an empty list has no first or last node to read.
    if (stroke.points.GetCount() > 0 && Distance(stroke.points.first->value, stroke.points.last->value) < LOGO_SAME_POINT)
        stroke.closed = 1;
}

// The cursor and the cached node are cleared along with the points, or they would go on pointing
// at nodes that Clear removed.
void EmptyStroke(LogoStroke& stroke)
{
    stroke.points.Clear();
    stroke.points.cursor = nullptr;
    stroke.points.cachedIndex = -1;
    stroke.points.cachedNode = nullptr;
}

// Builds a matrix with its axes in rows: row 0 points across the stroke, row 1 along z, row 2
// along the tangent, and row 3 holds the position. The tangent (1, 0, 0) gives (0, 1, 0) as row 0.
Matrix4x4 FrameFromTangent(Vector3 t, Vector3 centre)
{
    // The tangent turned a quarter in the xy plane. A tangent along z would leave nothing to
    // normalize, which the strokes avoid by lying flat at z = 0.
    Vector3 x{ -t.y, t.x, 0.0f };
    x.Normalize();
    Matrix4x4 m;
    m.m[0][0] = x.x, m.m[0][1] = x.y, m.m[0][2] = x.z, m.m[0][3] = 0;
    m.m[1][0] = 0, m.m[1][1] = 0, m.m[1][2] = 1, m.m[1][3] = 0;
    m.m[2][0] = t.x, m.m[2][1] = t.y, m.m[2][2] = t.z, m.m[2][3] = 0;
    m.m[3][0] = centre.x, m.m[3][1] = centre.y, m.m[3][2] = centre.z, m.m[3][3] = 1;
    return m;
}

// Writes vertices and faces of one mesh in order.
struct TubeWriter {
    // Borrowed from BuildLogoMesh. v and f are the next free vertex and face and so also the
    // counts used so far; the methods do not test them against the capacity, which BuildLogoMesh
    // does before a tube starts.
    CObject3D* mesh;
    int v = 0;
    int f = 0;
    short tag = 0;

    int Vertex(Vector3 p)
    {
        Vertex3D& vertex = mesh->vertices[v];
        // Clears the whole vertex so that fields not set here hold zeros instead of what the
        // allocation left in them.
        memset(static_cast<void*>(&vertex), 0, sizeof vertex);
        vertex.position = p;
        vertex.uv0[0] = vertex.uv0[1] = 0.0f;
        vertex.SetColor(0, 0, 0, 0);
        return v++;
    }
    void Face(int a, int b, int c)
    {
        Face3D& face = mesh->faces[f++];
        face.SetIndices(a, b, c);
        // Faces take whatever tag the writer holds at that moment, so it must be set before the
        // tube is built.
        face.tag = tag;
    }
    // A ring of the frame's radius; returns its first vertex.
    int Ring(const Matrix4x4& frame, float radius)
    {
        // Just the sideways axis and the centre are read from the frame; the ring's other axis is
        // plain z. Vertex 0 lies on the sideways axis and vertex 2 straight along z.
        const Vector3 x{ frame.m[0][0], frame.m[0][1], frame.m[0][2] };
        const Vector3 centre{ frame.m[3][0], frame.m[3][1], frame.m[3][2] };
        const Vector3 depth{ 0, 0, 1 };
        const int first = v;
        for (int j = 0; j < LOGO_TUBE_SEGMENTS; j++) {
            // Steps of an eighth of a turn, so the ring closes only with LOGO_TUBE_SEGMENTS at 8.
            // The 8s and 16s in BuildLogoMesh's room check rest on the same number.
            const float a = j * PI / 4;
            Vertex(centre + x * (radius * std::cos(a)) + depth * (radius * std::sin(a)));
        }
        return first;
    }
    // The 16 faces between ring P and the later ring C.
    void Segment(int p, int c)
    {
        // Works on vertex numbers alone, so the callers may join to ring C before its vertices are
        // written. With p = 0 and c = 8, j = 0 gives the faces (0, 8, 9) and (0, 9, 1), and j = 7
        // wraps round to vertices 0 and 8.
        for (int j = 0; j < LOGO_TUBE_SEGMENTS; j++) {
            const int k = (j + 1) % LOGO_TUBE_SEGMENTS;
            Face(p + j, c + j, c + k);
            Face(p + j, c + k, p + k);
        }
    }
};

// Makes one ring per point and one segment per ring, the last joining back to the first: 8n
// vertices and 16n faces. The points must not repeat the first at the end. Five corners give 40
// vertices and 80 faces.
void BuildClosedTube(TubeWriter& out, const std::vector<Vector3>& p, float radius)
{
    const int n = (int)p.size();
    int first = -1, previous = -1;
    for (int i = 0; i < n; i++) {
        // Neighbours wrap round the ends of the list; n is added before the remainder because i -
        // 1 is -1 for the first point.
        const Matrix4x4 frame = MakeJointFrame(p[(i - 1 + n) % n], p[i], p[(i + 1) % n]);
        const int ring = out.v;
        // out.v is the number the next ring will start at, so the segment is written ahead of the
        // ring it leads to.
        if (previous >= 0)
            out.Segment(previous, ring);
        out.Ring(frame, radius);
        if (first < 0)
            first = ring;
        previous = ring;
    }
    out.Segment(previous, first);
}

// Builds a start cap, a ring for each point and an end cap, joined in order along the stroke. It
// needs at least two points, since both ends take their direction from a neighbour. The caps add
// 25 vertices each, and 40 and 56 faces with the joins, which gives the 8n + 50 and 16n + 96 that
// BuildLogoMesh reserves.
void BuildOpenTube(TubeWriter& out, const std::vector<Vector3>& p, float r)
{
    const int n = (int)p.size();
    const Vector3 d = Normalized(p[1] - p[0]);
    int previous = -1;
    // The cap follows a quarter circle in steps of 22.5 degrees, from the outside in. At s = 3 the
    // ring lies 0.92 r before the first point with radius 0.38 r; at s = 1 it lies 0.38 r before
    // it with radius 0.92 r.
    for (int s = 3; s >= 1; s--) {
        const Vector3 centre = p[0] - d * (r * std::sin(s * PI / 8));
        const Matrix4x4 frame = MakeEndFrame(p[0], p[1], centre);
        if (s == 3) {
            // The centre vertex must be written before its ring, as the fan below counts on the
            // ring starting at a + 1.
            const int a = out.Vertex(centre);
            out.Ring(frame, r * std::cos(s * PI / 8));
            for (int j = 0; j < LOGO_TUBE_SEGMENTS; j++)
                out.Face(a, a + 1 + j, a + 1 + (j + 1) % LOGO_TUBE_SEGMENTS);
            previous = a + 1;
        } else {
            const int ring = out.v;
            out.Segment(previous, ring);
            out.Ring(frame, r * std::cos(s * PI / 8));
            previous = ring;
        }
    }
    for (int i = 0; i < n; i++) {
        Matrix4x4 frame;
        // The end points have a neighbour on one side only, so their rings stand square to the
        // single segment there. Inner points get a ring that halves the bend.
        if (i == 0)
            frame = MakeEndFrame(p[0], p[1], p[0]);
        else if (i == n - 1)
            frame = MakeEndFrame(p[n - 2], p[n - 1], p[n - 1]);
        else
            frame = MakeJointFrame(p[i - 1], p[i], p[i + 1]);
        const int ring = out.v;
        // For i = 0 this joins the start cap's last ring to the tube.
        out.Segment(previous, ring);
        out.Ring(frame, r);
        previous = ring;
    }
    const Vector3 e = Normalized(p[n - 1] - p[n - 2]);
    // The same quarter circle run the other way: the rings shrink from 0.92 r to 0.38 r as they
    // move past the last point.
    for (int s = 1; s <= 3; s++) {
        const Vector3 centre = p[n - 1] + e * (r * std::sin(s * PI / 8));
        const int ring = out.v;
        out.Segment(previous, ring);
        out.Ring(MakeEndFrame(p[n - 2], p[n - 1], centre), r * std::cos(s * PI / 8));
        previous = ring;
    }
    const int b = out.Vertex(p[n - 1] + e * r);
    // The ring's vertices are taken in the opposite order to the fan at the start, because this
    // end faces the other way and its faces must still point outward.
    for (int j = 0; j < LOGO_TUBE_SEGMENTS; j++)
        out.Face(b, previous + (j + 1) % LOGO_TUBE_SEGMENTS, previous + j);
}

} // namespace

Matrix4x4 MakeEndFrame(Vector3 from, Vector3 to, Vector3 position)
{
    return FrameFromTangent(Normalized(to - from), position);
}

// The tangent is the mean of the incoming and outgoing directions: a turn from (1, 0, 0) to (0, 1,
// 0) gives (0.71, 0.71, 0). Two equal points in a row have no direction between them, which is why
// BuildLogoMesh drops repeats first.
Matrix4x4 MakeJointFrame(Vector3 previous, Vector3 current, Vector3 next)
{
    return FrameFromTangent(Normalized((Normalized(current - previous) + Normalized(next - current)) / 2.0f), current);
}

// The table holds x, y, z triples, and a triple with z = -1 ends a stroke. A second marker
// straight after the first ends the table, so new strokes must go in before that pair. Strokes are
// appended to what the list already holds, so it should be empty for the numbers to come out
// right.
void ReadLogoStrokes()
{
    const float* t = g_LogoPointTable;
    // Points lie at z = 0 and markers at -1, so -0.5 tells them apart without an exact comparison
    // of floats.
    while (t[2] >= -0.5f) {
        LogoStroke* stroke = AddLogoStroke();
        stroke->closed = 0;
        for (; t[2] >= -0.5f; t += 3)
            stroke->points.Append(Vector3{ t[0], t[1], t[2] });
        t += 3; // the stroke's end marker
    }
    // The pentagon is the table's one closed stroke, as its first corner is listed again at the
    // end.
    for (auto* node = g_LogoStrokes.first; node; node = node->next)
        MarkClosed(node->value);
}

// Resets the list to empty without freeing any node, so strokes still in it have to be cleared
// beforehand.
void InitLogoStrokes()
{
    g_LogoStrokes.first = nullptr;
    g_LogoStrokes.last = nullptr;
    g_LogoStrokes.count = 0;
    g_LogoStrokes.cachedIndex = -1;
    g_LogoStrokes.cachedNode = nullptr;
}

// Returns a new mesh that the caller owns. The given radius is for open strokes: with 0.05 the
// pentagon gets 0.025, and any later closed stroke 0.035.
CObject3D* BuildLogoMesh(float radius)
{
    CObject3D* mesh = new CObject3D;
    mesh->Allocate(LOGO_MESH_CAPACITY, LOGO_MESH_CAPACITY);
    TubeWriter out{ mesh };
    int closedNumber = 1;
    // Counts skipped strokes too, because the loop header raises it even after a continue. The tag
    // of an open stroke depends on this.
    int index = 0;
    for (auto* node = g_LogoStrokes.first; node; node = node->next, index++) {
        LogoStroke& stroke = node->value;
        MarkClosed(stroke);
        std::vector<Vector3> points;
        for (auto* p = stroke.points.first; p; p = p->next) {
            // Compares with the last point kept, not the last one read. The second point of the
            // 19-point strokes is listed twice, and its repeat goes here.
            if (points.empty() || Distance(p->value, points.back()) >= LOGO_SAME_POINT)
                points.push_back(p->value);
        }
        // The last point repeats the first, and BuildClosedTube joins the two ends by itself;
        // keeping both would put two rings in one place.
        if (stroke.closed && !points.empty())
            points.pop_back();
        const int n = (int)points.size();
        if (n < 2) {
            // Strokes emptied by an earlier build stay in the list; only a drawn stroke is worth a line.
            if (stroke.points.GetCount() > 0)
                fprintf(stderr, "logo: stroke %d has fewer than two distinct points; skipped\n", index);
            // A skipped closed stroke still takes its number, so the tags of later ones stay.
            if (stroke.closed && stroke.points.GetCount() > 0)
                closedNumber++;
            continue;
        }
        // Exactly what the two builders write. The two-point stroke takes 8 * 2 + 50 = 66 vertices
        // and 16 * 2 + 96 = 128 faces.
        const int vertices = stroke.closed ? 8 * n : 8 * n + 50;
        const int faces = stroke.closed ? 16 * n : 16 * n + 96;
        // The writer has no bounds test of its own, so a stroke is left out whole unless it fits.
        // Later, shorter ones may still find room.
        if (out.v + vertices > LOGO_MESH_CAPACITY || out.f + faces > LOGO_MESH_CAPACITY) {
            fprintf(stderr, "logo: stroke %d does not fit in the mesh's %d vertices and faces; skipped\n", index,
                LOGO_MESH_CAPACITY);
            if (stroke.closed)
                closedNumber++;
            continue;
        }
        if (stroke.closed) {
            // The first closed stroke, the pentagon, gets tag 1. A second one would get tag 2 and
            // fall in with the arcs.
            out.tag = (short)closedNumber;
            BuildClosedTube(out, points, closedNumber == 1 ? radius * 0.5f : radius * 0.7f);
            closedNumber++;
        } else {
            // Strokes 1 to 4 of the table get tag 0 and the arcs, 5 to 7, tag 2. Putting a stroke
            // in before the arcs would move the limit of 5.
            out.tag = index < 5 ? 0 : 2;
            BuildOpenTube(out, points, radius);
        }
    }
    // Until here the mesh had room for LOGO_MESH_CAPACITY of both. The counts are cut to what was
    // written before the faces are linked and the normals worked out.
    mesh->vertexCount = out.v;
    mesh->faceCount = out.f;
    mesh->LinkFaceVertices();
    mesh->ComputeNormals(-1);
    // Releases the points but leaves the strokes in the list. A second build without reading the
    // table again skips them silently and returns a mesh with no vertices.
    for (auto* node = g_LogoStrokes.first; node; node = node->next)
        EmptyStroke(node->value);
    return mesh;
}

// Centres the strokes on the origin and appends three arcs on the circle through the farthest
// point of the closed strokes. The table already contains these arcs, so this is for a list
// without them; after ReadLogoStrokes it would add them a second time. Five strokes must come
// before the arcs for BuildLogoMesh to give them tag 2.
void BuildLogoArcs()
{
    Vector3 sum{ 0, 0, 0 };
    int count = 0;
    for (auto* node = g_LogoStrokes.first; node; node = node->next) {
        MarkClosed(node->value);
        if (!node->value.closed)
            continue;
        // Starts at the second point, since the first is repeated at the end and would otherwise
        // weigh twice in the mean.
        for (auto* p = node->value.points.first ? node->value.points.first->next : nullptr; p; p = p->next) {
            sum += p->value;
            count++;
        }
    }
    // With no closed stroke the centre stays at the origin and the division by zero is avoided,
    // but reach stays 0 too and the arcs shrink to a point.
    const Vector3 centroid = count > 0 ? sum / (float)count : Vector3{ 0, 0, 0 };
    float reach = 0.0f;
    for (auto* node = g_LogoStrokes.first; node; node = node->next) {
        for (auto* p = node->value.points.first; p; p = p->next) {
            // Open strokes are moved as well, so the whole drawing keeps its shape; closed ones
            // alone set the radius.
            p->value -= centroid;
            if (node->value.closed)
                reach = std::fmax(reach, p->value.Length());
        }
    }
    // First and last steps of each arc, both included, in 128ths of a turn: 60, 36 and 18 points
    // with gaps between them. Step 13 is 36.6 degrees, which at a reach of 0.645258 gives (0.518,
    // 0.384), the first arc point in the table.
    static const int ranges[3][2] = { { 13, 72 }, { 78, 113 }, { 118, 135 } };
    for (const auto& range : ranges) {
        LogoStroke* stroke = AddLogoStroke();
        stroke->closed = 0;
        for (int i = range[0]; i <= range[1]; i++) {
            const float a = i * 2.0f * 3.1415927f / 128.0f;
            stroke->points.Append(Vector3{ reach * std::cos(a), reach * std::sin(a), 0.0f });
        }
    }
}
