// Internal to the FBX reader: the default-pose transform of a scene node from its properties.
#pragma once

#include "engine/AffineMatrix.h"

// A 4x4 matrix in FBX's own convention: column vectors (p' = M p), translation in column 3.
struct FBXMatrix
{
    double m[4][4];

    static FBXMatrix Identity();
    static FBXMatrix Translation(const double t[3]);
    static FBXMatrix Scaling(const double s[3]);
    // Euler angles in degrees, applied about the fixed axes in the given order (0 XYZ, 1 XZY, 2 YZX,
    // 3 YXZ, 4 ZXY, 5 ZYX; any other value as XYZ).
    static FBXMatrix Rotation(const double degrees[3], int order);

    FBXMatrix operator*(const FBXMatrix& b) const;
    // The same transform as the game's row-vector matrix (the transpose).
    AffineMatrix ToAffine() const;
};

// The transform properties of one node, after the template and default lookup.
struct FBXNodeTransform
{
    double translation[3] = {0, 0, 0};
    double rotation[3] = {0, 0, 0};
    double scaling[3] = {1, 1, 1};
    double rotationOffset[3] = {0, 0, 0};
    double rotationPivot[3] = {0, 0, 0};
    double scalingOffset[3] = {0, 0, 0};
    double scalingPivot[3] = {0, 0, 0};
    double preRotation[3] = {0, 0, 0};
    double postRotation[3] = {0, 0, 0};
    int rotationOrder = 0;
    bool rotationActive = false;
    bool rotationSpaceForLimitOnly = false;
    int inheritType = 0;
};

// The node's global transform from its parent's (`parent` null for a child of the root) and the
// parent's own local scaling, which inherit type 2 leaves out.
FBXMatrix GlobalTransform(const FBXNodeTransform& node, const FBXMatrix* parent,
                          const double parentScaling[3]);
