// ViewFrustum: the one camera (g_frustum): perspective and view through GLU, the camera frame and an
// axis-aligned view box that culling, lens flares and billboards read between frames.
#pragma once

#include "engine/BoundingBox.h"
#include "engine/Vector.h"

class ViewFrustum
{
public:
    BoundingBox box;     // envelope of the visible volume, world space
    Vector4 eye;         // as last passed to LookAt
    Vector4 right;       // unit, w = 1
    Vector4 up;          // unit true up, w = 1
    Vector4 forward;     // unit viewing direction, w = 1
    double nearDistance; // of the near plane from the eye
    double farDistance;
    double nearHeight; // full height and width of the visible rectangle at each plane
    double nearWidth;
    double farHeight;
    double farWidth;

    // A view box of zero size at the origin, an all-zero frame and zero sizes until the first camera step.
    ViewFrustum();
    ~ViewFrustum();

    // gluPerspective on the current matrix, then the plane sizes. fovy in degrees, aspect = width / height.
    void SetPerspective(double fovy, double aspect, double near, double far);
    // gluLookAt on the current matrix, then the same frame gluLookAt builds: right = forward x up,
    // true up = right x forward. Only x, y, z of the arguments are read.
    void LookAt(Vector4 eye, Vector4 center, Vector4 up);
    // Rebuilds the view box from the last frame and sizes alone; reads no GL state.
    void Update();
    // Bounds included on every axis; p.w is ignored.
    bool ContainsPoint(Vector4 p) const;
};

extern ViewFrustum g_frustum;
