// The model node that imports one FBX scene file: the scene's node hierarchy flattened into direct
// children of the file's node, each placed by its complete transform, with their meshes, texture
// coordinates, first texture and first material; every light node of the scene adds a Light to g_lights.
#pragma once

#include "engine/ModelNode.h"

#include <memory>
#include <string>
#include <vector>

class FBXLight;
class FBXMesh;
class FBXNode;
class FBXScene;
class FBXFileImporter;
struct FBXLimits;

class FBXModelNode : public ModelNode
{
public:
    // The file node: imports the whole file. A file that cannot be read, a non-finite control point,
    // normal or node transform, or a material of a kind other than Lambert or Phong, ends the program
    // inside this call (ReportError).
    explicit FBXModelNode(std::string file);
    // Ends the program with the import's report when the file gave no node with a polygon. A world
    // object is seen and met only through its model's polygons, so it cannot play such a model; other
    // readers of a file may well take a scene of lights or curves alone.
    void RequirePolygons() const;
    // An empty scene node; only ImportNode makes these.
    FBXModelNode();
    // Releases whatever reader objects are still set (none once a constructor has returned) and the
    // scene nodes this node made, linked or not.
    ~FBXModelNode() override;

    // The import. Called only by the file constructor.
    void LoadModel(std::string file);
    // Makes the scene node for node and for every node below it, depth first, a node before its
    // children. Always called on the file node: the hierarchy ends up flat below it.
    void ImportNode(const FBXNode* node);
    // Fill this scene node from the node's mesh or light; called by ImportNode on the new node.
    void ImportMesh(const FBXMesh* mesh);
    void ImportUVsAndTexture(const FBXMesh* mesh);
    void ImportMaterial(const FBXMesh* mesh);
    void ImportLight(const FBXLight* light);

    // The reader's objects of the running import, in the roles the import gives them: the limits that
    // bound everything the file can make the reader do, the opened file, and the scene it is read into.
    // Set only while LoadModel runs; null at all other times.
    std::unique_ptr<FBXLimits> sdkManager;
    std::unique_ptr<FBXFileImporter> importer;
    std::unique_ptr<FBXScene> scene;

private:
    // The source of this node's fatal reports: "class " and the run-time class name.
    std::string ReportSource() const;

    // Every scene node this file node made, linked under it or refused by the keep rule or by a name
    // already taken. The children map only observes them, so erasing a child frees nothing early.
    std::vector<std::unique_ptr<FBXModelNode>> sceneNodes;
};
