// Euler construction, products and point transforms of AffineMatrix.
#include "engine/AffineMatrix.h"

#include <cmath>

namespace
{
constexpr double kDegToRad = 0.017453292519943295;

void SetIdentity(double* m)
{
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0 : 0.0;
}
} // namespace

AffineMatrix::AffineMatrix(const Vector4& t, const Vector4& r, const Vector4& s)
{
    SetIdentity(m);
    SetRotationScaled(r, s.x, s.y, s.z);
    SetTranslation(t);
}

Vector4 AffineMatrix::GetTranslation() const
{
    return Vector4(m[12], m[13], m[14], 0.0);
}

void AffineMatrix::SetTranslation(const Vector4& t)
{
    m[12] = t.x;
    m[13] = t.y;
    m[14] = t.z;
    m[15] = 1.0;
}

void AffineMatrix::SetRotation(const Vector4& r)
{
    double scale[3];
    for (int i = 0; i < 3; ++i)
        scale[i] = std::sqrt(m[4 * i] * m[4 * i] + m[4 * i + 1] * m[4 * i + 1] + m[4 * i + 2] * m[4 * i + 2]);
    // A mirrored 3x3 part (negative determinant) keeps its mirroring as three negative factors.
    const double det = m[0] * (m[5] * m[10] - m[6] * m[9]) - m[1] * (m[4] * m[10] - m[6] * m[8]) +
                       m[2] * (m[4] * m[9] - m[5] * m[8]);
    if (det < 0.0)
        for (double& s : scale)
            s = -s;
    SetRotationScaled(r, scale[0], scale[1], scale[2]);
}

// Rows 0..2 = diag(sx, sy, sz) * Rx * Ry * Rz with the row-vector rotation matrices, so a point is
// scaled, then turned about X, then Y, then Z.
void AffineMatrix::SetRotationScaled(const Vector4& r, double sx, double sy, double sz)
{
    const double ax = r.x * kDegToRad;
    const double ay = r.y * kDegToRad;
    const double az = r.z * kDegToRad;
    const double cx = std::cos(ax), sinX = std::sin(ax);
    const double cy = std::cos(ay), sinY = std::sin(ay);
    const double cz = std::cos(az), sinZ = std::sin(az);

    m[0] = sx * (cy * cz);
    m[1] = sx * (cy * sinZ);
    m[2] = sx * (-sinY);
    m[4] = sy * (sinX * sinY * cz - cx * sinZ);
    m[5] = sy * (sinX * sinY * sinZ + cx * cz);
    m[6] = sy * (sinX * cy);
    m[8] = sz * (cx * sinY * cz + sinX * sinZ);
    m[9] = sz * (cx * sinY * sinZ - sinX * cz);
    m[10] = sz * (cx * cy);
}

AffineMatrix AffineMatrix::operator*(const AffineMatrix& b) const
{
    const double* a = m;
    AffineMatrix result;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
        {
            double sum = b.m[4 * i] * a[j] + b.m[4 * i + 1] * a[4 + j] + b.m[4 * i + 2] * a[8 + j];
            if (i == 3)
                sum += a[12 + j];
            result.m[4 * i + j] = sum;
        }
    return result;
}
