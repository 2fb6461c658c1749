#include "foundation/vector3.h"

Vector3 ComputePerpendicular(Vector3 direction, int which)
{
    Vector3 d = direction;
    d.Normalize();

    // The reference up direction is fixed here; it does not follow the frame builders' setting.
    const float k = d.x * 0.0f - d.y * 1.0f + d.z * 0.0f;
    Vector3 s;
    if (FloatAbs(k) > 0.99999f) {
        s.Set(k > 0.0f ? 1.0f : -1.0f, 0.0f, 0.0f);
    } else {
        s = Vector3{0.0f, -1.0f, 0.0f} - k * d;
        s.Normalize();
    }
    if (which == 0) return s;

    Vector3 c = d.Cross(s);
    c.Normalize();
    return c;
}
