// The camera: projection and view through GLU, the camera frame, and the view box built from both.
#include "engine/ViewFrustum.h"

#include "engine/common.h"

#include <GL/glu.h>

#include <array>
#include <cmath>

ViewFrustum g_frustum;

ViewFrustum::ViewFrustum()
    : box(0, 0, 0, 0, 0, 0)
    , nearDistance(0)
    , farDistance(0)
    , nearHeight(0)
    , nearWidth(0)
    , farHeight(0)
    , farWidth(0)
{
}

ViewFrustum::~ViewFrustum() = default;

void ViewFrustum::SetPerspective(double fovy, double aspect, double near, double far)
{
    nearDistance = near;
    farDistance = far;
    gluPerspective(fovy, aspect, near, far);
    // The full height at distance d is d * t: fovy 90 gives t = 2, so near 1 yields nearHeight 2,
    // and with aspect 1.5 a nearWidth of 3.
    const double t = 2.0 * std::tan(fovy * 0.5 * (PI / 180.0));
    nearHeight = near * t;
    nearWidth = nearHeight * aspect;
    farHeight = t * far;
    farWidth = farHeight * aspect;
}

void ViewFrustum::LookAt(Vector4 eye_, Vector4 center, Vector4 up_)
{
    eye = eye_;
    gluLookAt(eye_.x, eye_.y, eye_.z, center.x, center.y, center.z, up_.x, up_.y, up_.z);
    // Normalize3 keeps w, which here is center.w - eye.w, so w is reset to 1 afterwards.
    forward = center - eye_;
    forward.Normalize3();
    forward.w = 1.0;
    // If up_ is parallel to forward, the cross product is zero and right stays a zero vector.
    right = forward.Cross3(up_);
    right.Normalize3();
    // right is a unit vector perpendicular to forward, so up is already unit length; normalizing
    // only removes rounding.
    up = right.Cross3(forward);
    up.Normalize3();
}

void ViewFrustum::Update()
{
    const Vector4 fc = eye + forward * farDistance;
    const Vector4 hr = right * (farWidth * 0.5);
    const Vector4 hu = up * (farHeight * 0.5);
    const Vector4 nc = eye + forward * nearDistance;
    const Vector4 nr = right * (nearWidth * 0.5);
    const Vector4 nu = up * (nearHeight * 0.5);
    // The far rectangle's four corners, then the near rectangle's four.
    const Vector4 corners[8] = {fc - hr - hu, fc + hr + hu, fc - hr + hu, fc + hr - hu,
                                nc - nr - nu, nc + nr + nu, nc - nr + nu, nc + nr - nu};
    // The axis-aligned envelope holds more than the frustum, so culling against it can keep nodes
    // that are out of view but never drops a node inside the frustum.
    box.SetToEnvelopeOf(corners);
}

bool ViewFrustum::ContainsPoint(Vector4 p) const
{
    // The extents come in the order min x, max x, min y, max y, min z, max z, as the comparisons
    // read them.
    const std::array<double, 6> e = box.GetExtents();
    return e[0] <= p.x && p.x <= e[1] && e[2] <= p.y && p.y <= e[3] && e[4] <= p.z && p.z <= e[5];
}
