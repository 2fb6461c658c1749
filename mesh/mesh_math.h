#pragma once

// Small value helpers shared by the mesh operations.

#include "foundation/matrix4x4.h"
#include "foundation/vector3.h"

// p x M with the translation row added (x·m00 + y·m10 + z·m20 + m30, ...), the product the mesh
// code applies to points and, with a translation-free matrix, to normals.
inline Vector3 MulRow(Vector3 p, const Matrix4x4& m)
{
    return Vector3{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                   p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                   p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}
