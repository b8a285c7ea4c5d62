// A committed model file as the game's import sees it, read through our FBX reader: the scene walked
// depth first (a node before its children), every mesh node with a name and a polygon kept under its
// name (the first of a name wins), placed by its global transform after its geometric offset; every
// light node counted with its type and place. No OpenGL: the level rules need boxes and names only.
#pragma once

#include <string>
#include <vector>

struct ImportedBox
{
    double x0, x1, y0, y1, z0, z1;
};

struct ImportedMesh
{
    std::string name;
    ImportedBox box; // of the control points, placed in the model
    int controlPoints;
    int polygons;
    int normals;         // layer 0's normal values
    int uvs;             // layer 0's texture coordinates
    bool lambertOrPhong; // the first material passes one of the two class tests
    double transparency; // its "TransparencyFactor"
    std::string texture; // "FileName" of layer 0's first texture, or ""
};

struct ImportedLight
{
    int type; // "LightType"
    double x, y, z;
};

struct ImportedModel
{
    std::vector<ImportedMesh> meshes; // in the order of the walk
    std::vector<ImportedLight> lights;
    int droppedNames = 0; // mesh nodes left out because an earlier node had their name
};

// False, with the reader's reason, when the file cannot be read.
bool ImportModel(const std::string& path, ImportedModel& model, std::string& error);
