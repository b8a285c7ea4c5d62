// Vector4 and Vector2 arithmetic.
#include "engine/Vector.h"

#include <cmath>
#include <type_traits>

// operator[] and the pointer conversion treat the members as one array of doubles.
static_assert(std::is_standard_layout<Vector4>::value && sizeof(Vector4) == 4 * sizeof(double),
              "Vector4 must be four packed doubles");
static_assert(std::is_standard_layout<Vector2>::value && sizeof(Vector2) == 2 * sizeof(double),
              "Vector2 must be two packed doubles");

void Vector4::Set(double x_, double y_, double z_, double w_)
{
    x = x_;
    y = y_;
    z = z_;
    w = w_;
}

Vector4 Vector4::operator+(const Vector4& b) const
{
    return Vector4(x + b.x, y + b.y, z + b.z, w + b.w);
}

Vector4 Vector4::operator-(const Vector4& b) const
{
    return Vector4(x - b.x, y - b.y, z - b.z, w - b.w);
}

Vector4 Vector4::operator*(double s) const
{
    return Vector4(x * s, y * s, z * s, w * s);
}

Vector4& Vector4::operator+=(const Vector4& b)
{
    x += b.x;
    y += b.y;
    z += b.z;
    w += b.w;
    return *this;
}

double Vector4::Dot3(const Vector4& b) const
{
    return x * b.x + y * b.y + z * b.z;
}

double Vector4::Length3() const
{
    // w is ignored, so for a point this gives its distance from the origin.
    return std::sqrt(x * x + y * y + z * z);
}

void Vector4::Normalize3()
{
    const double len = std::sqrt(x * x + y * y + z * z);
    // Without this branch, 1/0 would give infinity and 0 times infinity would give NaN components.
    if (len == 0.0)
    {
        x = y = z = 0.0;
        return;
    }
    // One division and three multiplications; the results can differ from x / len in the last bit.
    const double inv = 1.0 / len;
    x *= inv;
    y *= inv;
    z *= inv;
}

Vector4 Vector4::Cross3(const Vector4& b) const
{
    // For example, (1,0,0) x (0,1,0) gives (0,0,1), with w set to 1 whatever the inputs held.
    return Vector4(y * b.z - z * b.y, z * b.x - x * b.z, x * b.y - y * b.x, 1.0);
}

double Vector2::Dot(const Vector2& b) const
{
    return x * b.x + y * b.y;
}

double Vector2::Length() const
{
    return std::sqrt(x * x + y * y);
}
