// Placement, movement, turning and the collision test shared by every world object.
#include "game/GameObject.h"

#include "engine/FBXModelNode.h"
#include "engine/common.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdint>

namespace
{
// Keeps sign and fraction: t is the angle truncated toward zero and t % 360 takes the sign of t, so
// -450.5 becomes -90.5 and 270 stays 270. Inside (-360, 360) the value comes back bit for bit, since
// (angle - t) is the exact fraction and adding t back restores the angle.
double NormalizeAngle(double angle)
{
    const std::int32_t t = static_cast<std::int32_t>(angle);
    return (angle - t) + (t % 360);
}
} // namespace

Vector4 AngleToDirection(double angle)
{
    const double r = PI / 180.0 * angle;
    Vector4 direction(std::sin(r), 0.0, -std::cos(r), 0.0);
    direction.Normalize3();
    return direction;
}

GameObject::GameObject(Vector4 position_, double angle_)
    : model(new ModelNode())
    , position(position_)
    , angle(NormalizeAngle(angle_))
{
}

GameObject::~GameObject() = default;

void GameObject::Draw()
{
    if (!model)
        return;
    glPushMatrix();
    glTranslated(position.x, position.y, position.z);
    glRotated(-angle, 0.0, 1.0, 0.0);
    // The position and heading place each node's box for culling; the matrix above places its mesh.
    model->DrawTree(position, angle);
    glPopMatrix();
}

void GameObject::SetAngle(double newAngle)
{
    angle = NormalizeAngle(newAngle);
}

DynamicObject::DynamicObject(Vector4 position_, double angle_, double speed_)
    : GameObject(position_, angle_)
    , speed(speed_)
{
}

DynamicObject::~DynamicObject() = default;

void DynamicObject::Move(double dt)
{
    const Vector4 d = GetDirection();
    const double step = dt * speed;
    position = Vector4(position.x + step * d.x, position.y, position.z + step * d.z, 1.0);
}

void DynamicObject::Turn(int direction)
{
    if (direction == 0)
        SetAngle(angle - 90.0);
    else if (direction == 1)
        SetAngle(angle + 90.0);
}

ModelNode* DynamicObject::TestCollision(GameObject* other, double* depthX, double* depthY, double* depthZ)
{
    return model->FindCollision(other->model.get(), depthX, depthY, depthZ, position, angle,
                                other->GetPosition(), other->GetAngle());
}

DynamicFBXObject::DynamicFBXObject(const std::string& fileName, Vector4 position_, double angle_,
                                   double speed_)
    : DynamicObject(position_, angle_, speed_)
{
    model.reset();
    FBXModelNode* imported = new FBXModelNode(fileName);
    model.reset(imported);
    imported->RequirePolygons();
}

DynamicFBXObject::~DynamicFBXObject()
{
    model.reset();
}

StaticObject::StaticObject(Vector4 position_, double angle_)
    : GameObject(position_, angle_)
{
}

StaticObject::~StaticObject() = default;

StaticFBXObject::StaticFBXObject(const std::string& fileName, Vector4 position_, double angle_)
    : StaticObject(position_, angle_)
{
    model.reset();
    FBXModelNode* imported = new FBXModelNode(fileName);
    model.reset(imported);
    imported->RequirePolygons();
}

StaticFBXObject::~StaticFBXObject()
{
    model.reset();
}
