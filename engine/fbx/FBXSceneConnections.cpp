// The "Connections" section: a model's parent, attributes, materials and textures, a material's
// diffuse texture, a layered texture's layers.
#include "engine/fbx/FBXSceneBuilder.h"

#include <string>

using namespace fbxscene;

// The object a connection names: its index, the root's, or kNoObject when unknown.
std::uint32_t FBXSceneBuilder::Resolve(FBXRecord c, std::size_t i, std::string& key) const
{
    if (version6)
    {
        std::string_view className, name;
        SplitObjectName(c.StringValue(i), className, name);
        if (className == "Model" && name == "Scene")
        {
            return rootIndex;
        }
        MakeKey(className, name, key);
        const auto it = names.find(key);
        return it == names.end() ? kNoObject : it->second;
    }
    std::int64_t id = 0;
    if (!c.IntegerValue(i, id))
    {
        return kNoObject;
    }
    if (id == 0)
    {
        return rootIndex;
    }
    return ids.Find(static_cast<std::uint64_t>(id));
}

void FBXSceneBuilder::ReadConnections(FBXRecord connections)
{
    std::string key;
    for (FBXRecord c : connections.Children())
    {
        if (c.Name() != (version6 ? "Connect" : "C"))
        {
            continue;
        }
        const std::string_view type = c.StringValue(0);
        const bool oo = type == "OO";
        const bool op = type == "OP";
        if (!oo && !op)
        {
            continue;
        }
        const std::uint32_t child = Resolve(c, 1, key);
        const std::uint32_t parent = Resolve(c, 2, key);
        if (child == kNoObject || parent == kNoObject || child == rootIndex)
        {
            continue;
        }
        // An exact repeat of a connection says nothing new. A model keeps its first parent, and
        // only the first texture of a channel is taken; the lists of attributes, materials and
        // textures drop repeats when they are built.
        const std::string_view property = op ? c.StringValue(3) : std::string_view();
        Connect(child, parent, op, property);
    }
}

void FBXSceneBuilder::Connect(std::uint32_t child, std::uint32_t parent, bool op, std::string_view property)
{
    Object& c = objects[child];
    const ObjectKind parentKind = parent == rootIndex ? ObjectKind::Model : objects[parent].kind;
    if (!op && parentKind == ObjectKind::Model)
    {
        switch (c.kind)
        {
            case ObjectKind::Model:
                // The first connection to a model or the root is the parent; others are ignored.
                if (c.parent == kNoObject && child != parent)
                {
                    c.parent = parent;
                    children.Add(parent, child);
                }
                break;
            case ObjectKind::MeshGeometry:
            case ObjectKind::OtherGeometry:
            case ObjectKind::LightAttribute:
            case ObjectKind::OtherAttribute:
                if (parent != rootIndex)
                {
                    attributes.Add(parent, child);
                }
                break;
            case ObjectKind::Material:
                if (parent != rootIndex)
                {
                    modelMaterials.Add(parent, child);
                }
                break;
            case ObjectKind::Texture:
                if (parent != rootIndex)
                {
                    modelTextures.Add(parent, child);
                }
                break;
            default:
                break;
        }
        return;
    }
    if (parent == rootIndex)
    {
        return;
    }
    if (op && parentKind == ObjectKind::Material && property == "DiffuseColor" &&
        (c.kind == ObjectKind::Texture || c.kind == ObjectKind::LayeredTexture) &&
        objects[parent].diffuse == kNoObject)
    {
        objects[parent].diffuse = child;
    }
    if (!op && parentKind == ObjectKind::LayeredTexture && c.kind == ObjectKind::Texture)
    {
        layered.Add(parent, child);
    }
}
