#include "foundation/quaternion.h"

#include <cmath>

Quaternion Quaternion::Multiply(Quaternion q) const
{
    Quaternion r;
    r.w = w * q.w - ((x * q.x + y * q.y) + z * q.z);
    r.x = (y * q.z - z * q.y) + w * q.x + x * q.w;
    r.y = (z * q.x - x * q.z) + w * q.y + y * q.w;
    r.z = (x * q.y - y * q.x) + w * q.z + z * q.w;
    return r;
}

Quaternion Quaternion::UnitConjugate() const
{
    const float r = 1.0f / Length();
    return Quaternion{w * r, -x * r, -y * r, -z * r};
}

void Quaternion::Normalize()
{
    const float r = 1.0f / Length();
    w *= r;
    x *= r;
    y *= r;
    z *= r;
}

// One elementary half-angle rotation about a coordinate axis; the sine is scaled by the axis
// component in double precision.
static Quaternion AxisHalfTurn(float h, double ax, double ay, double az)
{
    const double s = std::sin((double)h);
    return Quaternion{(float)std::cos((double)h), (float)(s * ax), (float)(s * ay), (float)(s * az)};
}

void Quaternion::FromEulerDegrees(float ax, float ay, float az)
{
    // The negative factor makes the quaternion turn points the way the matrix builder does.
    const float hx = ax * -3.1415927f / 180.0f * 0.5f;
    const float hy = ay * -3.1415927f / 180.0f * 0.5f;
    const float hz = az * -3.1415927f / 180.0f * 0.5f;
    const Quaternion qx = AxisHalfTurn(hx, 1.0, 0.0, 0.0);
    const Quaternion qy = AxisHalfTurn(hy, 0.0, 1.0, 0.0);
    const Quaternion qz = AxisHalfTurn(hz, 0.0, 0.0, 1.0);
    *this = qz.Multiply(qy).Multiply(qx);
}

void Quaternion::FromAxisAngle(float axisX, float axisY, float axisZ, float angle)
{
    Vector3 axis{axisX, axisY, axisZ};
    axis.Normalize();
    const float h = angle * 0.5f;
    const double s = std::sin((double)h);
    w = (float)std::cos((double)h);
    x = (float)((double)axis.x * s);
    y = (float)((double)axis.y * s);
    z = (float)((double)axis.z * s);
}

void Quaternion::ToAxisAngle(Vector3& axis, float& angle) const
{
    angle = (float)(2.0 * std::acos((double)w));
    const float s = (float)std::sin((double)(angle / 2.0f));
    if (FloatAbs(s) > 1e-5f) {
        const float r = 1.0f / s;
        axis.Set(x * r, y * r, z * r);
        axis.Normalize();
    } else {
        axis.Set(1.0f, 0.0f, 0.0f);
        angle = 0.0f;
    }
}

void Quaternion::Slerp(Quaternion a, Quaternion b, float t)
{
    const double k = (double)(((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w);
    const double eps = (double)1e-5f;
    const double sign = k < 0.0 ? -1.0 : 1.0;

    // a and -b (or a and b) nearly equal: blend linearly. Nearly opposite quaternions are the
    // same rotation, so the sign already turns b towards a and the linear blend serves them too;
    // a detour through a quaternion perpendicular to b would swing the rotation through a half
    // turn between two equal orientations and end at neither of them.
    double s0 = 1.0 - (double)t;
    double s1 = (double)t;
    if (1.0 + k > eps && 1.0 - k > eps) {
        const double omega = std::acos(k);
        const double sinOmega = std::sin(omega);
        s0 = std::sin((1.0 - (double)t) * omega) / sinOmega;
        s1 = std::sin((double)t * omega) / sinOmega;
    }
    const Quaternion p = b;
    w = (float)(s0 * a.w + sign * s1 * p.w);
    x = (float)(s0 * a.x + sign * s1 * p.x);
    y = (float)(s0 * a.y + sign * s1 * p.y);
    z = (float)(s0 * a.z + sign * s1 * p.z);
    Normalize();
}
