// AffineMatrix: a row-major 4x4 double matrix for row vectors (p' = p * M), and TransformPoint.
#pragma once

#include "engine/Vector.h"

// Element (r, c) sits at index 4r + c. Rows 0..2, columns 0..2 hold rotation times scaling; row 3,
// columns 0..2 the translation. Column 3 is always (0, 0, 0, 1): every constructor starts from the
// identity and nothing writes it, so the sixteen doubles are exactly what glMultMatrixd expects.
class AffineMatrix
{
public:
    // The identity.
    AffineMatrix()
        : m{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0}
    {
    }
    // Scales by s, then rotates about the fixed X, Y, Z axes by r (degrees, not normalised), then
    // translates by t. Only x, y, z of the three vectors are read.
    AffineMatrix(const Vector4& t, const Vector4& r, const Vector4& s);
    // Column 3 is (0, 0, 0, 1) in every matrix, so a copy of all sixteen doubles is a copy of columns
    // 0..2 that leaves the target's column 3 as it was. Inline and trivial: points and boxes are
    // carried through matrices passed by value many thousand times per frame.
    AffineMatrix(const AffineMatrix& other) = default;
    AffineMatrix& operator=(const AffineMatrix& other) = default;

    double Get(int r, int c) const { return m[4 * r + c]; }
    // Element (r, c) of the affine part: 0 <= r <= 3, 0 <= c <= 2. Column 3 is not settable, so it
    // stays (0, 0, 0, 1). For matrices computed elsewhere, such as a scene file's transforms.
    void Set(int r, int c, double value) { m[4 * r + c] = value; }

    // (m(3,0), m(3,1), m(3,2), 0): w = 0 whatever the matrix.
    Vector4 GetTranslation() const;
    // Row 3 becomes (t.x, t.y, t.z, 1); rows 0..2 are kept.
    void SetTranslation(const Vector4& t);
    // Rows 0..2 become the Euler rotation of r, each row scaled by the matrix's present scale factor
    // of that row (all three negative when the 3x3 part mirrors); row 3 is kept.
    void SetRotation(const Vector4& r);

    // Row vectors: A * B applies B first, then A.
    AffineMatrix operator*(const AffineMatrix& b) const;

    // The sixteen doubles in index order, for glMultMatrixd.
    operator const double*() const { return m; }

private:
    void SetRotationScaled(const Vector4& r, double sx, double sy, double sz);

    double m[16];
};

// Row vector times matrix over all four components: r[i] = sum over k of v[k] * m(k, i). A point
// (w = 1) is moved by the translation, a direction (w = 0) is not, and r.w = v.w.
inline Vector4 TransformPoint(AffineMatrix m, Vector4 v)
{
    Vector4 r;
    for (int i = 0; i < 4; ++i)
    {
        double sum = 0.0;
        for (int k = 0; k < 4; ++k)
            sum += v[k] * m.Get(k, i);
        r[i] = sum;
    }
    return r;
}
