// A committed model file as the game's own import makes it (FBXModelNode on an offscreen context,
// textures loaded through the game's loader from the working directory): the kept nodes with their
// boxes and what drawing needs, and the lights the import adds. The level rules are checked on this.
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
    ImportedBox box; // the node's box placed by its transform, for an object at the origin, heading 0
    int controlPoints;
    int polygons;
    int normals;
    int uvs;
    bool hasMaterial;
    float alpha;   // of the material's diffuse colour: 1 - "TransparencyFactor"
    bool textured; // a texture was loaded for the node
};

struct ImportedLight
{
    int type; // the Light's type: 0 point, 1 directional, 2 spot
    double x, y, z;
};

struct ImportedModel
{
    std::vector<ImportedMesh> meshes; // the file node's children, in name order
    std::vector<ImportedLight> lights;
    // Mesh nodes with a name and a polygon in the file that the import did not keep: a repeated name.
    int droppedNames = 0;
};

// Imports `file` ("Models\labyrinth_level_1.fbx", as the game names it) with the repository as the
// working directory. A failed import ends the process, as it ends the game; this turns that into a
// failing exit status with a message. False when no GL context can be had.
bool ImportModel(const std::string& file, ImportedModel& model, std::string& error);

// The context ImportModel draws on; Ok() is false where none can be had.
class GLContext;
GLContext* SharedContext();
