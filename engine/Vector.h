// Vector4 and Vector2: the plain double-precision value types every piece of geometry is computed with.
#pragma once

// Four doubles x, y, z, w. w has no fixed meaning: nothing divides by it, and the four-component
// operations (+, -, *, +=) carry it along arithmetically, so the sum of two points has w = 2. The
// "3" operations read and write x, y and z only.
class Vector4
{
public:
    double x;
    double y;
    double z;
    double w;

    Vector4()
        : x(0.0)
        , y(0.0)
        , z(0.0)
        , w(0.0)
    {
    } // w = 0: a zero vector, not the origin point
    Vector4(double x_, double y_, double z_, double w_)
        : x(x_)
        , y(y_)
        , z(z_)
        , w(w_)
    {
    }

    void Set(double x_, double y_, double z_, double w_);

    // Component i, 0 <= i <= 3; unchecked.
    double& operator[](int i) { return (&x)[i]; }
    const double& operator[](int i) const { return (&x)[i]; }

    // The first double, for glVertex3dv / glNormal3dv.
    operator const double*() const { return &x; }

    Vector4 operator+(const Vector4& b) const;
    Vector4 operator-(const Vector4& b) const;
    Vector4 operator*(double s) const;
    Vector4& operator+=(const Vector4& b);

    double Dot3(const Vector4& b) const;
    double Length3() const;
    // Scales x, y, z to unit length; a zero vector stays zero. w is never touched.
    void Normalize3();
    // Cross product of the x, y, z parts; the result always has w = 1.
    Vector4 Cross3(const Vector4& b) const;
};

// Two doubles: a texture coordinate (u, v) or a direction projected onto the ground plane (x, z).
class Vector2
{
public:
    double x;
    double y;

    Vector2()
        : x(0.0)
        , y(0.0)
    {
    }
    Vector2(double x_, double y_)
        : x(x_)
        , y(y_)
    {
    }

    double& operator[](int i) { return (&x)[i]; }
    const double& operator[](int i) const { return (&x)[i]; }

    // The first double, for glTexCoord2dv.
    operator const double*() const { return &x; }

    double Dot(const Vector2& b) const;
    double Length() const;
};
