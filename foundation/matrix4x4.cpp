/*
 * Builds and combines 4 by 4 transforms for row vectors. The elementary builders fill a fresh
 * identity matrix with one rotation, shift, scale or frame and multiply it onto the right of this,
 * while the Set builders, LookAlong and EigenDecompose replace the contents. The frame and camera
 * builders read the shared g_FrameUpVector at the moment of the call, so it has to be set before
 * them.
 */
#include "foundation/matrix4x4.h"

#include "foundation/quaternion.h"

#include <cmath>

// FrameAxes and LookAlong test for a parallel direction by comparing a dot product with a limit
// just under 1, which presumes unit length here. With an up vector of length 2, a direction 60
// degrees away already gives 2 x 0.5 = 1 and is taken as parallel.
Vector3 g_FrameUpVector = {0.0f, -1.0f, 0.0f};

void SetFrameUpVector(float x, float y, float z) { g_FrameUpVector.Set(x, y, z); }

Vector3& Matrix4x4::SetFrameUpVector(float x, float y, float z)
{
    // Writes the same global as the free function. The reference returned is the global itself, so
    // a later write through it changes the frames built afterwards.
    g_FrameUpVector.Set(x, y, z);
    return g_FrameUpVector;
}

Vector3 TransformPoint(Vector3 p, const Matrix4x4& m)
{
    // The w of the result is not computed, so column 3 of m has no effect; a matrix with a
    // perspective part needs TransformHomogeneous.
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

Vector4 TransformHomogeneous(Vector4 p, const Matrix4x4& m)
{
    float q[4];
    for (int c = 0; c < 4; ++c)
        q[c] = p.x * m.m[0][c] + p.y * m.m[1][c] + p.z * m.m[2][c] + p.w * m.m[3][c];
    return Vector4{q[0] / q[3], q[1] / q[3], q[2] / q[3], 1.0f};
}

void Matrix4x4::SetTranspose(const Matrix4x4& o)
{
    // The copy lets o be this. In place, m[0][1] would be overwritten before m[1][0] reads it, and
    // the old value would be lost.
    const Matrix4x4 src = o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = src.m[c][r];
}

void Matrix4x4::AssignFlipYZ(const Matrix4x4& o)
{
    *this = o;
    // All four rows are negated, so the translation flips too: the result equals o followed by a
    // change of sign in y and z. With o the identity, (1, 2, 3) goes to (1, -2, -3).
    for (int r = 0; r < 4; ++r) {
        m[r][1] = -m[r][1];
        m[r][2] = -m[r][2];
    }
}

void Matrix4x4::SetDiagonal(float a, float b, float c, float d)
{
    // Clears whatever lay off the diagonal; the four assignments below touch nothing else.
    SetIdentity();
    m[0][0] = a;
    m[1][1] = b;
    m[2][2] = c;
    m[3][3] = d;
}

void Matrix4x4::RotateAxisRadians(float angle, float x, float y, float z)
{
    // The axis must have unit length, since it is not normalised here; otherwise the result also
    // stretches. A quarter turn about (0, 0, 1) has c = 0, s = 1 and t = 1, so row 0 becomes (0,
    // 1, 0) and x turns towards y.
    const float c = (float)std::cos((double)angle);
    const float s = (float)std::sin((double)angle);
    const float t = 1.0f - c;
    Matrix4x4 r;
    r.m[0][0] = t * x * x + c;
    r.m[0][1] = t * x * y + z * s;
    r.m[0][2] = t * x * z - y * s;
    r.m[1][0] = t * y * x - z * s;
    r.m[1][1] = t * y * y + c;
    r.m[1][2] = t * y * z + x * s;
    r.m[2][0] = t * z * x + y * s;
    r.m[2][1] = t * z * y - x * s;
    r.m[2][2] = t * z * z + c;
    *this = MultiplyMatrices(*this, r);
}

void Matrix4x4::RotateAxisDegrees(float angle, float x, float y, float z)
{
    RotateAxisRadians(DegreesToRadians(angle), x, y, z);
}

void Matrix4x4::RotateRadians(float ax, float ay, float az)
{
    // Rx x Ry x Rz: a point turns about x first, then y, then z.
    const float cx = (float)std::cos((double)ax), sx = (float)std::sin((double)ax);
    const float cy = (float)std::cos((double)ay), sy = (float)std::sin((double)ay);
    const float cz = (float)std::cos((double)az), sz = (float)std::sin((double)az);
    // Positive angles turn the opposite way from RotateAxisRadians: az of a quarter turn gives row
    // 0 = (0, -1, 0), so x goes to -y. The two are not interchangeable without changing the sign
    // of the angle.
    Matrix4x4 r;
    r.m[0][0] = cz * cy;
    r.m[0][1] = -sz * cy;
    r.m[0][2] = sy;
    r.m[1][0] = sy * sx * cz + sz * cx;
    r.m[1][1] = cz * cx - sy * sx * sz;
    r.m[1][2] = -cy * sx;
    r.m[2][0] = sz * sx - sy * cx * cz;
    r.m[2][1] = sy * cx * sz + cz * sx;
    r.m[2][2] = cy * cx;
    *this = MultiplyMatrices(*this, r);
}

void Matrix4x4::RotateDegrees(float ax, float ay, float az)
{
    RotateRadians(DegreesToRadians(ax), DegreesToRadians(ay), DegreesToRadians(az));
}

void Matrix4x4::Translate(float tx, float ty, float tz)
{
    // Being multiplied on the right, the shift is not affected by what was applied before it.
    // Scale by 2 and then Translate by 5 takes x = 1 to 7; the other order gives 12.
    Matrix4x4 t;
    t.m[3][0] = tx;
    t.m[3][1] = ty;
    t.m[3][2] = tz;
    *this = MultiplyMatrices(*this, t);
}

void Matrix4x4::Scale(float sx, float sy, float sz)
{
    Matrix4x4 s;
    // The last 1 keeps w as it is. The translation already in row 3 is scaled along with the axes.
    s.SetDiagonal(sx, sy, sz, 1.0f);
    *this = MultiplyMatrices(*this, s);
}

// The three axes of a frame along a direction: d (normalised), u (the up direction made
// perpendicular to d; the up vector's components are rotated first when it is nearly parallel
// to d) and c = d x u.
static void FrameAxes(float dx, float dy, float dz, Vector3& d, Vector3& u, Vector3& c)
{
    d.Set(dx, dy, dz);
    d.Normalize();
    Vector3 up = g_FrameUpVector;
    // The component of up along d, which is also the cosine between them when both have unit
    // length.
    float k = d.Dot(up);
    if (FloatAbs(k) > 0.9999f) {
        // Nearly parallel vectors would leave almost nothing after the projection below. For d =
        // (0, 1, 0) and up = (0, -1, 0), k is -1, up becomes (0, 0, -1) and the new k is 0.
        up.Set(up.z, up.x, up.y);
        k = d.Dot(up);
    }
    // Removing the part along d leaves a vector at right angles to it, shorter than up in general,
    // hence the normalising that follows.
    u = up - k * d;
    u.Normalize();
    c = d.Cross(u);
    c.Normalize();
}

static Matrix4x4 FrameMatrix(Vector3 r0, Vector3 r1, Vector3 r2, float px, float py, float pz)
{
    Matrix4x4 f;
    // Each row is where an axis of the local frame lands: (1, 0, 0) maps to r0 + (px, py, pz), and
    // likewise y to r1 and z to r2.
    const Vector3 rows[3] = {r0, r1, r2};
    for (int i = 0; i < 3; ++i) {
        f.m[i][0] = rows[i].x;
        f.m[i][1] = rows[i].y;
        f.m[i][2] = rows[i].z;
        f.m[i][3] = 0.0f;
    }
    f.m[3][0] = px;
    f.m[3][1] = py;
    f.m[3][2] = pz;
    f.m[3][3] = 1.0f;
    return f;
}

void Matrix4x4::OrientAlongX(float px, float py, float pz, float dx, float dy, float dz)
{
    Vector3 d, u, c;
    FrameAxes(dx, dy, dz, d, u, c);
    *this = MultiplyMatrices(*this, FrameMatrix(d, u, c, px, py, pz));
}

void Matrix4x4::OrientAlongY(float px, float py, float pz, float dx, float dy, float dz)
{
    Vector3 d, u, c;
    // The rows c, d, u are a cyclic shift of the d, u, c used for X, as are u, c, d for Z. A
    // cyclic shift keeps the determinant at +1; swapping just two of the rows would mirror the
    // frame.
    FrameAxes(dx, dy, dz, d, u, c);
    *this = MultiplyMatrices(*this, FrameMatrix(c, d, u, px, py, pz));
}

void Matrix4x4::OrientAlongZ(float px, float py, float pz, float dx, float dy, float dz)
{
    Vector3 d, u, c;
    FrameAxes(dx, dy, dz, d, u, c);
    *this = MultiplyMatrices(*this, FrameMatrix(u, c, d, px, py, pz));
}

void Matrix4x4::RotateQuaternion(float w, float x, float y, float z)
{
    // A unit quaternion is needed for a pure rotation. The sense matches RotateAxisRadians: w = z
    // = 0.7071 gives m[0][1] = 2wz = 1, so x goes to y.
    Matrix4x4 r;
    r.m[0][0] = 1.0f - (y * (y + y) + z * (z + z));
    r.m[0][1] = x * (y + y) + w * (z + z);
    r.m[0][2] = x * (z + z) - w * (y + y);
    r.m[1][0] = x * (y + y) - w * (z + z);
    r.m[1][1] = 1.0f - (x * (x + x) + z * (z + z));
    r.m[1][2] = y * (z + z) + w * (x + x);
    r.m[2][0] = x * (z + z) + w * (y + y);
    r.m[2][1] = y * (z + z) - w * (x + x);
    r.m[2][2] = 1.0f - (x * (x + x) + y * (y + y));
    *this = MultiplyMatrices(*this, r);
}

void Matrix4x4::RotateQuaternion(const Quaternion& q)
{
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    // The same matrix as in the overload above with the factor 2 taken outside, so the two may
    // differ in rounding.
    Matrix4x4 r;
    r.m[0][0] = 1.0f - (y * y + z * z) * 2.0f;
    r.m[0][1] = (x * y + w * z) * 2.0f;
    r.m[0][2] = (x * z - w * y) * 2.0f;
    r.m[1][0] = (x * y - w * z) * 2.0f;
    r.m[1][1] = 1.0f - (x * x + z * z) * 2.0f;
    r.m[1][2] = (y * z + w * x) * 2.0f;
    r.m[2][0] = (x * z + w * y) * 2.0f;
    r.m[2][1] = (y * z - w * x) * 2.0f;
    r.m[2][2] = 1.0f - (x * x + y * y) * 2.0f;
    *this = MultiplyMatrices(*this, r);
}

void Matrix4x4::SetShadowProjection(Vector4 light, Vector4 plane)
{
    const float l[4] = {light.x, light.y, light.z, light.w};
    const float p[4] = {plane.x, plane.y, plane.z, plane.w};
    // The matrix is k times the identity minus the products p[r] * l[c], so a point v maps to k *
    // v - (v . plane) * light. A point on the plane becomes k * v, which is itself after the
    // divide by w. With the light at (0, 10, 0, 1) and the plane (0, 1, 0, 0), k is 10 and (1, 5,
    // 0, 1) maps to (10, 0, 0, 5), that is (2, 0, 0). Points must therefore go through
    // TransformHomogeneous when the light has a position.
    const float k = l[0] * p[0] + l[1] * p[1] + l[2] * p[2] + l[3] * p[3];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = (r == c ? k : 0.0f) - p[r] * l[c];
}

void Matrix4x4::SetReflection(Vector4 plane)
{
    // The normal (a, b, c) must have unit length. For the plane y = 3, given as (0, 1, 0, -3),
    // m[1][1] is -1 and m[3][1] is 6, so y = 5 goes to 1.
    const float a = plane.x, b = plane.y, c = plane.z, d = plane.w;
    const float rows[4][4] = {
        {1.0f - 2.0f * a * a, -2.0f * a * b, -2.0f * a * c, 0.0f},
        {-2.0f * a * b, 1.0f - 2.0f * b * b, -2.0f * b * c, 0.0f},
        {-2.0f * a * c, -2.0f * b * c, 1.0f - 2.0f * c * c, 0.0f},
        {-2.0f * a * d, -2.0f * b * d, -2.0f * c * d, 1.0f},
    };
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col)
            m[r][col] = rows[r][col];
}

void Matrix4x4::SetNormalMatrix(const Matrix4x4& o)
{
    // The copy lets o be this, which SetIdentity would otherwise wipe before it is read.
    // SetIdentity also leaves the result without a translation.
    const Matrix4x4 src = o;
    const float det = src.Determinant3();
    SetIdentity();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Taking the indices cyclically yields signed cofactors with no separate sign: i = 0,
            // j = 1 gives m[1][2] * m[2][0] - m[1][0] * m[2][2]. They are stored untransposed,
            // which makes this the inverse transpose and not the inverse.
            const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            m[i][j] = (src.m[i1][j1] * src.m[i2][j2] - src.m[i1][j2] * src.m[i2][j1]) / det;
        }
}

void Matrix4x4::SetInverse(const Matrix4x4& o)
{
    // The same row operations run on a and on this. Once a has been reduced to the identity, this,
    // which began as the identity, is the inverse. Working on a copy also lets o be this.
    Matrix4x4 a = o;
    SetIdentity();
    for (int k = 0; k < 4; ++k) {
        // Pivot: the last row below k whose entry exceeds the diagonal entry in magnitude.
        int pivot = k;
        for (int i = k + 1; i < 4; ++i)
            if (FloatAbs(a.m[i][k]) > FloatAbs(a.m[k][k])) pivot = i;
        if (pivot != k) {
            for (int c = 0; c < 4; ++c) {
                float t = a.m[k][c];
                a.m[k][c] = a.m[pivot][c];
                a.m[pivot][c] = t;
                t = m[k][c];
                m[k][c] = m[pivot][c];
                m[pivot][c] = t;
            }
        }
        // Kept aside because a.m[k][k] itself becomes 1 inside the loop; dividing by it directly
        // would leave the rest of the row undivided.
        const float p = a.m[k][k];
        for (int c = 0; c < 4; ++c) {
            a.m[k][c] /= p;
            m[k][c] /= p;
        }
        for (int i = 0; i < 4; ++i) {
            if (i == k) continue;
            // Also kept aside, since a.m[i][k] turns to 0 at c = k. Rows above k are cleared as
            // well as those below, so no back substitution is needed.
            const float f = a.m[i][k];
            for (int c = 0; c < 4; ++c) {
                a.m[i][c] -= f * a.m[k][c];
                m[i][c] -= f * m[k][c];
            }
        }
    }
}

void Matrix4x4::LookAlong(float roll, float ex, float ey, float ez, float dx, float dy, float dz)
{
    Matrix4x4 t;
    // The eye goes to the origin first, so that the rotation in v turns about it.
    t.Translate(-ex, -ey, -ez);

    Vector3 d{dx, dy, dz};
    d.Normalize();
    const Vector3 up = g_FrameUpVector;
    const float k = d.Dot(up);
    Vector3 s;
    if (FloatAbs(k) > 0.99999f) {
        // With the default up vector, d is along y here, and the x axis is perpendicular to it.
        s.Set(k > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    } else {
        s = up - k * d;
        s.Normalize();
    }
    Vector3 y = d.Cross(s);
    y.Normalize();

    Matrix4x4 v;
    // The axes go in as columns, so each view coordinate is a dot product with one of them: a
    // point 5 units ahead of the eye lands at z = 5.
    const float cols[3][3] = {{s.x, s.y, s.z}, {y.x, y.y, y.z}, {d.x, d.y, d.z}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c)
            v.m[i][c] = cols[c][i];

    *this = MultiplyMatrices(t, v);
    // After v the up direction s lies along +x. The extra 90 degrees carry it to -y when roll is
    // 0.
    RotateDegrees(0.0f, 0.0f, roll + 90.0f);
}

float Matrix4x4::Determinant3() const
{
    return m[0][0] * m[1][1] * m[2][2] + m[0][1] * m[1][2] * m[2][0] + m[0][2] * m[1][0] * m[2][1] -
           m[1][1] * m[2][0] * m[0][2] - m[2][1] * m[1][2] * m[0][0] - m[1][0] * m[2][2] * m[0][1];
}

float Matrix4x4::RowsNormSquared() const
{
    float sum = 0.0f;
    for (int r = 0; r < 3; ++r)
        sum += m[r][0] * m[r][0] + m[r][1] * m[r][1] + m[r][2] * m[r][2] + m[r][3] * m[r][3];
    return sum;
}

int Matrix4x4::EigenDecompose(const Matrix4x4& o)
{
    // Jacobi rotations on the symmetric 3 by 3 block, each zeroing the largest off-diagonal
    // entry of the upper triangle (the lower one is its copy up to rounding). Matching the
    // largest of all six entries instead finds no pair when rounding makes a lower entry the
    // largest, and equal diagonal entries would get a zero angle: either way the same pair is
    // turned by nothing for 1500 passes and the rows returned are not eigenvectors.
    static const int pairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    Matrix4x4 a = o;
    // Starts as the identity and gathers the turns, so that a stays v x o x transpose(v) in the 3
    // by 3 block.
    Matrix4x4 v;
    int passes = 0;
    while (passes < 1500) {
        ++passes;
        int u = 0, t = 1;
        // Below any magnitude, so a pair is chosen even when all entries are 0. The angle is then
        // 0, and a diagonal matrix returns after one pass.
        float largest = -1.0f;
        for (const auto& pair : pairs) {
            const float e = FloatAbs(a.m[pair[0]][pair[1]]);
            if (e >= largest) {
                largest = e;
                u = pair[0];
                t = pair[1];
            }
        }

        // The angle that zeroes a[u][t]: tan 2theta = 2 a[u][t] / (a[t][t] - a[u][u]), kept
        // within a quarter turn; equal diagonal entries take exactly a quarter turn's half.
        const float b = a.m[u][t];
        const float diff = a.m[t][t] - a.m[u][u];
        double theta = 0.0;
        if (b != 0.0f) {
            if (diff != 0.0f) theta = 0.5 * std::atan((double)(2.0f * b / diff));
            else theta = b > 0.0f ? 0.78539816339744831 : -0.78539816339744831;
        }
        const float c = (float)std::cos(theta);
        const float s = (float)std::sin(theta);
        Matrix4x4 r;
        r.m[u][u] = c;
        r.m[t][t] = c;
        r.m[u][t] = s;
        r.m[t][u] = -s;
        Matrix4x4 rt;
        rt.SetTranspose(r);
        // The transpose goes on the left, so the eigenvectors build up as rows. The block {2, 1;
        // 1, 2} turns by 45 degrees and gives (0.707, -0.707) for the value 1 and (0.707, 0.707)
        // for 3. The values stay on the diagonal of the local a and are not returned.
        v = MultiplyMatrices(rt, v);
        a = MultiplyMatrices(rt, MultiplyMatrices(a, r));

        Matrix4x4 offDiagonal = a;
        offDiagonal.m[0][0] = offDiagonal.m[1][1] = offDiagonal.m[2][2] = 0.0f;
        // The sum counts both copies of each off-diagonal entry, so the loop ends once they are
        // around 7e-6 or less, whatever the scale of o. It also includes column 3 of rows 0 to 2,
        // which the turns never reduce: o needs zeros there to stop early.
        if (offDiagonal.RowsNormSquared() < 1e-10f) break;
    }
    *this = v;
    return passes;
}
