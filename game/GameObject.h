// The world objects: everything the game places in the maze is a GameObject (a model tree at a position
// with a heading). Dynamic objects move, turn and react to collisions; static ones only stand there.
#pragma once

#include "engine/ModelNode.h"
#include "engine/Vector.h"

#include <memory>
#include <string>

// Unit direction of a heading in degrees: 0 faces -Z, +90 faces +X. w is 0.
Vector4 AngleToDirection(double angle);

class GameObject
{
public:
    // Starts with an empty model root; the heading is stored normalised.
    GameObject(Vector4 position, double angle);
    virtual ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    // Draws the model tree translated to the position and turned by -angle about +Y.
    virtual void Draw();

    Vector4 GetPosition() const { return position; }
    void SetPosition(Vector4 newPosition) { position = newPosition; } // w too
    Vector4 GetDirection() const { return AngleToDirection(angle); }
    double GetAngle() const { return angle; }
    // Takes whole multiples of 360 away, keeping sign and fraction: 450.5 -> 90.5, -450 -> -90.
    void SetAngle(double newAngle);

    // Root of the model tree. The root is ours; the nodes below it belong to whoever built them (the
    // import's file node keeps its own), so erasing a child from the root frees nothing.
    std::unique_ptr<ModelNode> model;

protected:
    Vector4 position;
    double angle; // degrees about +Y; always strictly between -360 and 360
};

class DynamicObject : public GameObject
{
public:
    DynamicObject(Vector4 position, double angle, double speed);
    ~DynamicObject() override;

    // The reaction to another object offered by the collision sweep, the object itself included.
    // True when the two models were found touching.
    virtual bool HandleCollision(GameObject* other) = 0;

    // Advances dt seconds along the heading; the height never changes and w becomes 1.
    void Move(double dt);
    // 0 turns left (-90 degrees), 1 right (+90); any other value is ignored.
    void Turn(int direction);
    // The node of other's tree (its root or a direct child) that this object's tree touches, or null.
    // Writes at most the x and z overlap depths; depthY is never written.
    ModelNode* TestCollision(GameObject* other, double* depthX, double* depthY, double* depthZ);

    double speed; // world units per second along the heading
};

class DynamicFBXObject : public DynamicObject
{
public:
    // Imports the file as the model root; a file that cannot be imported ends the program there.
    DynamicFBXObject(const std::string& fileName, Vector4 position, double angle, double speed);
    ~DynamicFBXObject() override;
};

class StaticObject : public GameObject
{
public:
    StaticObject(Vector4 position, double angle);
    ~StaticObject() override;
};

class StaticFBXObject : public StaticObject
{
public:
    StaticFBXObject(const std::string& fileName, Vector4 position, double angle);
    ~StaticFBXObject() override;
};
