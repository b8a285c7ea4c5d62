// The readings in the shared corpus's reference/ folder, as written by another FBX reader: one
// record per scene node in depth-first order. Only what our reader's contract covers is parsed.
#pragma once

#include <map>
#include <string>
#include <vector>

struct ReferenceElement
{
    bool present = false;
    std::string mapping;
    std::string reference;
    long directCount = -1; // -1: "none" or not given
    long indexCount = -1;
    std::vector<double> direct; // flattened components
    std::vector<double> index;
};

struct ReferenceProperty
{
    double value[3] = {0, 0, 0};
    std::string source; // own, tmpl or absent
};

struct ReferenceNode
{
    std::string name;
    int depth = 0;
    std::string parent;    // "(root)" for children of the root
    std::string attribute; // mesh, light, other..., none
    double global[16] = {};
    double geoT[3] = {}, geoR[3] = {}, geoS[3] = {};
    bool hasMesh = false;
    long points = 0, polygons = 0, indices = 0;
    std::vector<double> pointValues; // x y z per point
    std::vector<std::vector<long>> faces;
    ReferenceElement normal, color, uv, texture, material;
    int nodeMaterials = 0;
    bool hasMaterial0 = false;
    std::string shadingModel, materialClass;
    std::map<std::string, ReferenceProperty> materialProperties;
    // material0's "DiffuseColor" file texture, when it has one (not a layered or procedural one).
    std::string diffuseFileName;
    bool hasDiffuseTexture = false;
    std::string gameTexture; // file name, or "" with gameTextureNone
    bool gameTextureNone = true;
    bool hasLight = false;
    int lightType = 0;
};

struct ReferenceFile
{
    std::string loadError; // non-empty when the other reader refused the file
    std::vector<ReferenceNode> nodes;
};

// False when the file cannot be read.
bool ReadReference(const std::string& path, ReferenceFile& out);
