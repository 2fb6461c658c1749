// Matrix helpers in plain C++.
#include "platform/d3dx9_math.h"

#include <cmath>

// Builds and combines 4x4 matrices for row vectors: a point is multiplied from the left and
// translation sits in the fourth row. The builders overwrite the whole output, starting from zero
// or identity and then setting the entries that differ. Multiply chains the results, and
// D3DXVec3TransformCoord applies one to a point, dividing by w. Functions return their output
// pointer so calls can be nested, but D3DXMatrixInverse returns null when there is no usable
// inverse. Angles are in radians.
D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out)
{
    *out = D3DXMATRIX();
    out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
    return out;
}

// The product acts as a first, then b. Scaling by 2 and then translating by 5 takes x = 1 to 7,
// while the opposite order gives 12. The local result lets out be the same matrix as a or b.
D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b)
{
    D3DXMATRIX result;
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            result.m[row][column] = a->m[row][0] * b->m[0][column] + a->m[row][1] * b->m[1][column]
                + a->m[row][2] * b->m[2][column] + a->m[row][3] * b->m[3][column];
        }
    }
    *out = result;
    return out;
}

// Divides the transposed cofactors by the determinant. The input is copied first, so out may be
// the same matrix. On failure out is left untouched, though the determinant is still reported.
D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* matrix)
{
    // Cofactor expansion in double precision.
    double a[16];
    for (int i = 0; i < 16; i++) {
        // Flattened row by row: a[6] is m[1][2].
        a[i] = matrix->m[i / 4][i % 4];
    }
    double inverse[16];
    // Each cofactor is stored already transposed: inverse[4] belongs to a[1], inverse[1] to a[4].
    // Swapping indices here would yield the transpose of the inverse.
    inverse[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inverse[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inverse[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inverse[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inverse[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inverse[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inverse[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inverse[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inverse[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inverse[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inverse[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inverse[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inverse[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inverse[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inverse[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inverse[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing the four cofactors in the first column. For a diagonal
    // of 2, 4, 5, 1, inverse[0] is 20 and det is 40, so the first entry becomes 20 / 40 = 0.5.
    const double det = a[0] * inverse[0] + a[1] * inverse[4] + a[2] * inverse[8] + a[3] * inverse[12];
    if (determinant != nullptr) {
        *determinant = (float)det;
    }
    // Tested on the double, so a determinant that becomes zero only when narrowed to float still
    // counts as invertible.
    if (det == 0.0 || !std::isfinite(det)) {
        return nullptr;
    }
    for (int i = 0; i < 16; i++) {
        out->m[i / 4][i % 4] = (float)(inverse[i] / det);
    }
    return out;
}

// Built in a local because writing in place would overwrite m[0][1] before m[1][0] had read it.
D3DXMATRIX* D3DXMatrixTranspose(D3DXMATRIX* out, const D3DXMATRIX* matrix)
{
    D3DXMATRIX result;
    for (int row = 0; row < 4; row++) {
        for (int column = 0; column < 4; column++) {
            result.m[row][column] = matrix->m[column][row];
        }
    }
    *out = result;
    return out;
}

// Depth runs from 0 at zNear to 1 at zFar after the division by w. With planes 1 and 2, _33 is 2
// and _43 is -2: z = 1 gives 0 / 1 and z = 2 gives 2 / 2. The planes must differ and aspect must
// not be zero.
D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fieldOfViewY, float aspect, float zNear, float zFar)
{
    // A 90 degree field gives a yScale of 1; an aspect of 4/3 then makes xScale 0.75.
    const float yScale = 1.0f / std::tan(fieldOfViewY / 2.0f);
    const float xScale = yScale / aspect;
    *out = D3DXMATRIX();
    out->_11 = xScale;
    out->_22 = yScale;
    out->_33 = zFar / (zFar - zNear);
    // Copies view depth into w, which makes distant points shrink when divided.
    out->_34 = 1.0f;
    out->_43 = -zNear * zFar / (zFar - zNear);
    return out;
}

// The box is centred on the view axis, so a width of 800 puts x = 400 at 1. With planes 1 and 5,
// _33 is 0.25 and _43 is -0.25, taking z = 1 to 0 and z = 5 to 1. Width and height must not be
// zero, and the planes must differ.
D3DXMATRIX* D3DXMatrixOrthoLH(D3DXMATRIX* out, float width, float height, float zNear, float zFar)
{
    *out = D3DXMATRIX();
    out->_11 = 2.0f / width;
    out->_22 = 2.0f / height;
    out->_33 = 1.0f / (zFar - zNear);
    out->_43 = zNear / (zNear - zFar);
    out->_44 = 1.0f;
    return out;
}

// The identity has to come first, as it would wipe the offsets. They sit in row four, which is
// added in full to a point whose w is 1.
D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->_41 = x;
    out->_42 = y;
    out->_43 = z;
    return out;
}

// A zero factor flattens that axis, and D3DXMatrixInverse then returns null for the matrix.
D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float x, float y, float z)
{
    D3DXMatrixIdentity(out);
    out->_11 = x;
    out->_22 = y;
    out->_33 = z;
    return out;
}

// A positive angle turns +y towards +z: at 90 degrees (0, 1, 0) becomes (0, 0, 1).
D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle)
{
    D3DXMatrixIdentity(out);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out->_22 = c;
    out->_23 = s;
    out->_32 = -s;
    out->_33 = c;
    return out;
}

// A positive angle turns +z towards +x, so the minus sign is above the diagonal here, unlike in
// the X and Z rotations.
D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle)
{
    D3DXMatrixIdentity(out);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out->_11 = c;
    out->_13 = -s;
    out->_31 = s;
    out->_33 = c;
    return out;
}

// A positive angle turns +x towards +y.
D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle)
{
    D3DXMatrixIdentity(out);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out->_11 = c;
    out->_12 = s;
    out->_21 = -s;
    out->_22 = c;
    return out;
}

// The camera axes fill the columns, so multiplying a point takes its dot product with each axis.
// From eye (0, 0, -5) looking at the origin with y up, the axes are the world axes and _43 is 5,
// placing the origin 5 units ahead.
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at, const D3DXVECTOR3* up)
{
    auto normalise = [](D3DVECTOR v) {
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        // A zero vector is kept as it is rather than divided into NaN. It arises when eye equals
        // at, or when up is zero or parallel to the view direction; the matrix is then singular.
        if (length > 0.0f) {
            v.x /= length;
            v.y /= length;
            v.z /= length;
        }
        return v;
    };
    auto cross = [](const D3DVECTOR& a, const D3DVECTOR& b) {
        return D3DVECTOR{ a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
    };
    auto dot = [](const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    const D3DVECTOR zAxis = normalise({ at->x - eye->x, at->y - eye->y, at->z - eye->z });
    const D3DVECTOR xAxis = normalise(cross(*up, zAxis));
    // Needs no normalising, being the cross product of two perpendicular unit vectors.
    const D3DVECTOR yAxis = cross(zAxis, xAxis);
    D3DXMatrixIdentity(out);
    out->_11 = xAxis.x;
    out->_21 = xAxis.y;
    out->_31 = xAxis.z;
    out->_12 = yAxis.x;
    out->_22 = yAxis.y;
    out->_32 = yAxis.z;
    out->_13 = zAxis.x;
    out->_23 = zAxis.y;
    out->_33 = zAxis.z;
    // The fourth row moves the eye itself to the origin.
    out->_41 = -dot(xAxis, *eye);
    out->_42 = -dot(yAxis, *eye);
    out->_43 = -dot(zAxis, *eye);
    return out;
}

// Treats the point as having w = 1, so translation applies. All sums are finished before out is
// written, so out may be the same vector as point.
D3DXVECTOR3* D3DXVec3TransformCoord(D3DXVECTOR3* out, const D3DXVECTOR3* point, const D3DXMATRIX* matrix)
{
    const float x = point->x * matrix->_11 + point->y * matrix->_21 + point->z * matrix->_31 + matrix->_41;
    const float y = point->x * matrix->_12 + point->y * matrix->_22 + point->z * matrix->_32 + matrix->_42;
    const float z = point->x * matrix->_13 + point->y * matrix->_23 + point->z * matrix->_33 + matrix->_43;
    const float w = point->x * matrix->_14 + point->y * matrix->_24 + point->z * matrix->_34 + matrix->_44;
    // With w at 0 the sums are returned undivided instead of becoming infinite.
    const float scale = w != 0.0f ? 1.0f / w : 1.0f;
    *out = D3DXVECTOR3(x * scale, y * scale, z * scale);
    return out;
}
