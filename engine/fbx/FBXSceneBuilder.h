// Internal to the FBX reader: how the records of a document become an FBXScene. One builder reads
// one document once, in the order of Build(); each part lives in the file named for what it builds:
//   FBXSceneTemplates.cpp    7.x property templates ("Definitions")
//   FBXSceneObjects.cpp      the objects: kinds, names and ids
//   FBXSceneConnections.cpp  the connections: parents, attributes, materials, textures
//   FBXSceneNodeTree.cpp     the node tree and its default-pose transforms
//   FBXSceneAttributes.cpp   node attributes: meshes, lights and the rest
//   FBXSceneGeometry.cpp     mesh geometry and layer elements
//   FBXSceneMaterials.cpp    materials and textures
#pragma once

#include "engine/fbx/FBXScene.h"
#include "engine/fbx/FBXSceneLinks.h"
#include "engine/fbx/FBXSceneProperties.h"
#include "engine/fbx/FBXTransform.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fbxscene
{

enum class ObjectKind : std::uint8_t
{
    Ignored,
    Model,
    MeshGeometry,
    OtherGeometry,
    LightAttribute,
    OtherAttribute,
    Material,
    Texture,
    LayeredTexture,
};

struct Object
{
    FBXRecord record;
    std::string_view name;
    std::string_view subclass;
    ObjectKind kind = ObjectKind::Ignored;
    // Models: the parent model, or the root (= object count); kNoObject while unconnected.
    std::uint32_t parent = kNoObject;
    // Materials: the texture or layered texture on "DiffuseColor".
    std::uint32_t diffuse = kNoObject;
    // What the object became, once built (each is built once, however many nodes use it).
    const FBXGeometry* geometry = nullptr;
    const FBXMaterial* material = nullptr;
    const FBXTexture* texture = nullptr;
};

// "Name\x00\x01Class" (binary) or "Class::Name" (ASCII).
void SplitObjectName(std::string_view full, std::string_view& className, std::string_view& name);

} // namespace fbxscene

class FBXSceneBuilder
{
public:
    FBXSceneBuilder(FBXScene& s, const FBXDocument& d, const FBXLimits& l);

    FBXResult Build();

private:
    using Object = fbxscene::Object;
    using ObjectKind = fbxscene::ObjectKind;
    template <std::size_t N> using PropertySet = fbxscene::PropertySet<N>;
    template <std::size_t N> using Properties = fbxscene::Properties<N>;
    static constexpr std::size_t kNodePropertyCount = fbxscene::kNodePropertyCount;
    static constexpr std::size_t kMaterialPropertyCount = fbxscene::kMaterialPropertyCount;

    // As in both front ends: Fail records why the build stops and gives the false its caller
    // returns; Failure is the result the build then ends with.
    bool Fail(const std::string& why)
    {
        error = why;
        return false;
    }
    // A compressed array that did not inflate when it was asked for is the cause of whatever the
    // builder then said about it.
    FBXResult Failure() const
    {
        const std::string& cause = document.ArrayFailure().empty() ? error : document.ArrayFailure();
        return FBXResult::Failure(FBXStatus::CannotImport, cause);
    }
    FBXResult Failure(const std::string& why)
    {
        Fail(why);
        return Failure();
    }

    bool Charge(std::size_t bytes)
    {
        if (bytes > budget)
        {
            return Fail("memory limit reached");
        }
        budget -= bytes;
        return true;
    }

    // What a built object holds beyond its struct (heap blocks of its strings and lists, its entries
    // in the builder's own tables) is charged as a flat allowance rather than measured, so that a
    // file of many small objects still reaches the budget at about the memory it really takes.
    // Per object: its slot in the id index, which stays at most half full of 16-byte slots (6.x
    // files, indexed by name, are charged the same).
    static constexpr std::size_t kObjectIndexBytes = 32;
    // Per node: its name, its place in its parent's child list and on the walk's stack.
    static constexpr std::size_t kNodeExtraBytes = 64;
    // Per material: its name and shading-model strings.
    static constexpr std::size_t kMaterialExtraBytes = 64;
    // Per light or mesh, beyond its struct and its lists of materials and textures.
    static constexpr std::size_t kAttributeExtraBytes = 16;
    // The lists of links each keep one 4-byte offset per owner: a model's children, attributes,
    // materials and textures, and a layered texture's layers.
    static constexpr std::size_t kLinkLists = 5;

    // ---- Templates (7.x) ----

    struct Template
    {
        std::string_view objectType;
        std::string_view className;
        FBXRecord properties;
    };

    void ReadTemplates(FBXRecord definitions);

    FBXRecord FindTemplate(std::string_view objectType,
                           std::initializer_list<std::string_view> classes) const;

    // ---- Objects ----

    bool ReadObjects(FBXRecord objectsRecord);

    static void MakeKey(std::string_view className, std::string_view name, std::string& key);

    ObjectKind Classify(std::string_view type, std::string_view subclass) const;

    // ---- Connections ----

    std::uint32_t Resolve(FBXRecord c, std::size_t i, std::string& key) const;

    void ReadConnections(FBXRecord connections);

    void Connect(std::uint32_t child, std::uint32_t parent, bool op, std::string_view property);

    // ---- The node tree ----

    bool BuildTree();

    void ReadTransform(const Properties<kNodePropertyCount>& props, FBXNodeTransform& t) const;

    // ---- Attributes ----

    bool ReadAttribute(std::uint32_t modelIndex, const Properties<kNodePropertyCount>& props, FBXNode& node);

    const FBXNodeAttribute* OtherAttribute();

    bool MakeLight(int type, FBXNode& node);

    bool MakeMesh(std::uint32_t modelIndex, std::uint32_t geometryIndex, FBXNode& node);

    // ---- Geometry and layers ----

    bool ReadGeometry(FBXRecord record, FBXGeometry& g);

    bool ReadLayers(FBXRecord record, FBXGeometry& g);

    template <class T> bool ReadModes(FBXRecord record, const char* indexName, FBXLayerElement<T>& e);

    template <std::size_t N, class T, class Convert>
    bool ReadElement(FBXRecord record, const char* directName, const char* indexName, FBXLayerElement<T>& e,
                     Convert convert);

    // A list of reals in groups of N into `out`, each group made a value by `convert`, its memory
    // charged. A record that holds no such list fails with the reason `malformed()` gives.
    template <std::size_t N, class T, class Convert, class Malformed>
    bool ReadGroups(FBXRecord record, std::vector<T>& out, Convert convert, Malformed malformed);

    // ReadGroups for one compressed array of doubles, inflated straight into `out` and converted
    // there, so that a large mesh's memory is touched once.
    template <std::size_t N, class T, class Convert, class Malformed>
    bool InflateAndWiden(FBXRecord record, std::vector<T>& out, Convert convert, Malformed malformed);

    // ---- Materials and textures ----

    const FBXMaterial* GetMaterial(std::uint32_t index);

    const FBXTexture* GetTexture(std::uint32_t index);

    FBXScene& scene;
    const FBXDocument& document;
    const FBXLimits& limits;
    const bool version6;
    std::size_t budget = 0;
    std::string error;

    std::vector<Template> templates;
    PropertySet<kNodePropertyCount> nodeTemplate;
    PropertySet<1> lightTemplate;
    // For Lambert materials, and for all others.
    PropertySet<kMaterialPropertyCount> materialTemplates[2];

    std::vector<Object> objects;
    std::size_t modelCount = 0;
    std::size_t meshGeometryCount = 0;
    std::uint32_t rootIndex = 0;
    // Lists of numbers as read from the document, kept between meshes so that each mesh does not
    // allocate its own.
    std::vector<double> scratchReals;
    fbxscene::FlatIndex ids;
    std::unordered_map<std::string, std::uint32_t> names;
    fbxscene::Links children;
    fbxscene::Links attributes;
    fbxscene::Links modelMaterials;
    fbxscene::Links modelTextures;
    fbxscene::Links layered;
};
