// The default-pose transform of a scene node.
//
// FBX describes a node's placement relative to its parent by a chain of simple steps, written here
// in FBX's column-vector form (the rightmost factor acts first):
//
//     L = T * Roff * Rp * Rpre * R * Rpost^-1 * Rp^-1 * Soff * Sp * S * Sp^-1
//
// S scales about the scaling pivot Sp, shifted by the scaling offset Soff; R turns about the rotation
// pivot Rp between the pre-rotation and the inverse post-rotation, shifted by the rotation offset Roff;
// T translates. Pre- and post-rotation and the rotation order only count while "RotationActive" is
// set and "RotationSpaceForLimitOnly" is not; otherwise R is plain XYZ. Pre- and post-rotation are
// always XYZ.
//
// How the parent's global transform Gp reaches the child depends on "InheritType":
//   1 (RSrs): G = Gp * L, the plain product.
//   0 (RrSs): the parent's scaling acts in the child's rotated frame. Gp is split into its
//             translation, a rotation Rg (its orthonormalised axes) and the rest Sg, and
//             G = translation(Gp * t) * Rg * Rlocal * Sg * S, t being L's translation.
//   2 (Rrs):  as 0, but without the parent's own local scaling (Maya's segment scale compensation).
// Children of the root take G = L. Other inherit values are read as 1.
#include "engine/fbx/FBXTransform.h"

#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// Exact for whole multiples of 90 degrees, so axis-aligned scenes stay exact.
void SinCosDegrees(double degrees, double& s, double& c)
{
    const double reduced = std::fmod(degrees, 360.0);
    const double quarter = reduced / 90.0;
    if (quarter == std::floor(quarter))
    {
        const int q = (static_cast<int>(quarter) % 4 + 4) % 4;
        const double sines[4] = {0.0, 1.0, 0.0, -1.0};
        const double cosines[4] = {1.0, 0.0, -1.0, 0.0};
        s = sines[q];
        c = cosines[q];
        return;
    }
    const double radians = reduced * kPi / 180.0;
    s = std::sin(radians);
    c = std::cos(radians);
}

FBXMatrix AxisRotation(int axis, double degrees)
{
    double s, c;
    SinCosDegrees(degrees, s, c);
    FBXMatrix r = FBXMatrix::Identity();
    const int i = (axis + 1) % 3;
    const int j = (axis + 2) % 3;
    r.m[i][i] = c;
    r.m[i][j] = -s;
    r.m[j][i] = s;
    r.m[j][j] = c;
    return r;
}

FBXMatrix Transposed3(const FBXMatrix& a)
{
    FBXMatrix t = FBXMatrix::Identity();
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            t.m[r][c] = a.m[c][r];
        }
    }
    return t;
}

FBXMatrix Linear(const FBXMatrix& a)
{
    FBXMatrix l = a;
    l.m[0][3] = l.m[1][3] = l.m[2][3] = 0.0;
    return l;
}

double Dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

bool Normalize(double v[3])
{
    const double length = std::sqrt(Dot(v, v));
    if (!(length > 1e-300) || !std::isfinite(length))
    {
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        v[i] /= length;
    }
    return true;
}

// A proper rotation from the axes (columns) of a's 3x3 part, by Gram-Schmidt; degenerate axes are
// replaced by perpendicular ones so the result is always a rotation.
FBXMatrix OrthonormalAxes(const FBXMatrix& a)
{
    double x[3] = {a.m[0][0], a.m[1][0], a.m[2][0]};
    double y[3] = {a.m[0][1], a.m[1][1], a.m[2][1]};
    if (!Normalize(x))
    {
        x[0] = 1.0;
        x[1] = x[2] = 0.0;
    }
    const double d = Dot(x, y);
    for (int i = 0; i < 3; ++i)
    {
        y[i] -= d * x[i];
    }
    if (!Normalize(y))
    {
        // Any unit vector perpendicular to x.
        const double helper[3] = {std::fabs(x[0]) < 0.9 ? 1.0 : 0.0, std::fabs(x[0]) < 0.9 ? 0.0 : 1.0, 0.0};
        y[0] = helper[1] * x[2] - helper[2] * x[1];
        y[1] = helper[2] * x[0] - helper[0] * x[2];
        y[2] = helper[0] * x[1] - helper[1] * x[0];
        Normalize(y);
    }
    const double z[3] = {x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]};
    FBXMatrix r = FBXMatrix::Identity();
    for (int i = 0; i < 3; ++i)
    {
        r.m[i][0] = x[i];
        r.m[i][1] = y[i];
        r.m[i][2] = z[i];
    }
    return r;
}

// Products of the transform chain's factors, which all keep the last row (0, 0, 0, 1): only the
// terms that are not multiplied by a zero of that form are summed, in the order the full product
// sums them, so every entry is the full product's (a zero may keep its sign where the full product
// would add +0 to it).

// a * b for a and b that only turn: their 3x3 parts multiplied.
FBXMatrix Multiply3(const FBXMatrix& a, const FBXMatrix& b)
{
    FBXMatrix r = FBXMatrix::Identity();
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
    }
    return r;
}

// a = a * b for a b that only turns: a's translation stays.
void ApplyTurn(FBXMatrix& a, const FBXMatrix& b)
{
    FBXMatrix r = Multiply3(a, b);
    for (int i = 0; i < 3; ++i)
    {
        r.m[i][3] = a.m[i][3];
    }
    a = r;
}

bool IsZero(const double v[3])
{
    return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0;
}

// a = a * Translation(t); nothing to do for a zero t.
void ApplyTranslation(FBXMatrix& a, const double t[3])
{
    if (IsZero(t))
    {
        return;
    }
    for (int i = 0; i < 3; ++i)
    {
        a.m[i][3] = a.m[i][0] * t[0] + a.m[i][1] * t[1] + a.m[i][2] * t[2] + a.m[i][3];
    }
}

// a = a * Scaling(s).
void ApplyScaling(FBXMatrix& a, const double s[3])
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            a.m[i][j] *= s[j];
        }
    }
}

} // namespace

FBXMatrix FBXMatrix::Identity()
{
    FBXMatrix r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.m[i][j] = i == j ? 1.0 : 0.0;
        }
    }
    return r;
}

FBXMatrix FBXMatrix::Translation(const double t[3])
{
    FBXMatrix r = Identity();
    r.m[0][3] = t[0];
    r.m[1][3] = t[1];
    r.m[2][3] = t[2];
    return r;
}

FBXMatrix FBXMatrix::Scaling(const double s[3])
{
    FBXMatrix r = Identity();
    r.m[0][0] = s[0];
    r.m[1][1] = s[1];
    r.m[2][2] = s[2];
    return r;
}

FBXMatrix FBXMatrix::Rotation(const double degrees[3], int order)
{
    const FBXMatrix x = AxisRotation(0, degrees[0]);
    const FBXMatrix y = AxisRotation(1, degrees[1]);
    const FBXMatrix z = AxisRotation(2, degrees[2]);
    // Order "ABC" turns about A first: R = R_C * R_B * R_A.
    switch (order)
    {
        case 1:
            return Multiply3(Multiply3(y, z), x); // XZY
        case 2:
            return Multiply3(Multiply3(x, z), y); // YZX
        case 3:
            return Multiply3(Multiply3(z, x), y); // YXZ
        case 4:
            return Multiply3(Multiply3(y, x), z); // ZXY
        case 5:
            return Multiply3(Multiply3(x, y), z); // ZYX
        default:
            return Multiply3(Multiply3(z, y), x); // XYZ; also 6, spheric XYZ
    }
}

FBXMatrix FBXMatrix::operator*(const FBXMatrix& b) const
{
    FBXMatrix r;
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 4; ++j)
        {
            r.m[i][j] = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j] + m[i][3] * b.m[3][j];
        }
    }
    return r;
}

AffineMatrix FBXMatrix::ToAffine() const
{
    AffineMatrix a;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            a.Set(r, c, m[c][r]);
        }
    }
    return a;
}

FBXMatrix GlobalTransform(const FBXNodeTransform& node, const FBXMatrix* parent,
                          const double parentScaling[3])
{
    const bool rotationSpace = node.rotationActive && !node.rotationSpaceForLimitOnly;
    FBXMatrix rotation = FBXMatrix::Rotation(node.rotation, rotationSpace ? node.rotationOrder : 0);
    if (rotationSpace && !IsZero(node.preRotation))
    {
        rotation = Multiply3(FBXMatrix::Rotation(node.preRotation, 0), rotation);
    }
    if (rotationSpace && !IsZero(node.postRotation))
    {
        rotation = Multiply3(rotation, Transposed3(FBXMatrix::Rotation(node.postRotation, 0)));
    }
    const double minusRotationPivot[3] = {-node.rotationPivot[0], -node.rotationPivot[1],
                                          -node.rotationPivot[2]};
    const double minusScalingPivot[3] = {-node.scalingPivot[0], -node.scalingPivot[1], -node.scalingPivot[2]};
    const FBXMatrix scaling = FBXMatrix::Scaling(node.scaling);
    // T * Roff * Rp * R * Rp^-1 * Soff * Sp * S * Sp^-1, factor by factor from the left.
    FBXMatrix local = FBXMatrix::Translation(node.translation);
    ApplyTranslation(local, node.rotationOffset);
    ApplyTranslation(local, node.rotationPivot);
    ApplyTurn(local, rotation);
    ApplyTranslation(local, minusRotationPivot);
    ApplyTranslation(local, node.scalingOffset);
    ApplyTranslation(local, node.scalingPivot);
    ApplyScaling(local, node.scaling);
    ApplyTranslation(local, minusScalingPivot);
    if (!parent)
    {
        return local;
    }
    if (node.inheritType != 0 && node.inheritType != 2)
    {
        return *parent * local;
    }
    const FBXMatrix parentRotation = OrthonormalAxes(*parent);
    FBXMatrix parentRest = Transposed3(parentRotation) * Linear(*parent);
    if (node.inheritType == 2)
    {
        double inverse[3];
        for (int i = 0; i < 3; ++i)
        {
            inverse[i] = parentScaling[i] != 0.0 ? 1.0 / parentScaling[i] : 0.0;
        }
        parentRest = parentRest * FBXMatrix::Scaling(inverse);
    }
    FBXMatrix global = parentRotation * rotation * parentRest * scaling;
    for (int i = 0; i < 3; ++i)
    {
        global.m[i][3] = parent->m[i][0] * local.m[0][3] + parent->m[i][1] * local.m[1][3] +
                         parent->m[i][2] * local.m[2][3] + parent->m[i][3];
    }
    return global;
}
