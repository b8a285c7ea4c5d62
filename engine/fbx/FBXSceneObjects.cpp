// The objects of the "Objects" section: what kind each is, its name and class, and how the
// connections find it (by int64 id in 7.x, by "Class::Name" in 6.x).
#include "engine/fbx/FBXSceneBuilder.h"

using namespace fbxscene;

// "Name\x00\x01Class" (binary) or "Class::Name" (ASCII).
void fbxscene::SplitObjectName(std::string_view full, std::string_view& className, std::string_view& name)
{
    // The binary separator is the two bytes NUL, 0x01, and the name comes before it. So "Cube",
    // NUL, 0x01, "Model" gives name "Cube" and class "Model".
    const std::size_t binary = full.find(std::string_view("\0\x01", 2));
    if (binary != std::string_view::npos)
    {
        name = full.substr(0, binary);
        className = full.substr(binary + 2);
        return;
    }
    // The ASCII form puts the class first, split at the first "::": "Model::A::B" gives class
    // "Model" and name "A::B". With no separator at all, the whole string is the name and the
    // class is empty.
    const std::size_t text = full.find("::");
    if (text != std::string_view::npos)
    {
        className = full.substr(0, text);
        name = full.substr(text + 2);
        return;
    }
    className = {};
    name = full;
}

// The first pass only counts records, so the budget is charged and the containers reserved once.
// Skipped records are not pushed, so object numbers stay dense. rootIndex is one past the last
// object and serves as the root's owner number.
bool FBXSceneBuilder::ReadObjects(FBXRecord objectsRecord)
{
    std::size_t count = 0;
    for (FBXRecord r : objectsRecord.Children())
    {
        (void)r;
        ++count;
    }
    if (!Charge(count * (sizeof(Object) + kObjectIndexBytes)))
    {
        return false;
    }
    objects.reserve(count);
    if (version6)
    {
        names.reserve(count);
    }
    else
    {
        ids.Reserve(count);
    }
    std::string key;
    for (FBXRecord r : objectsRecord.Children())
    {
        Object object;
        object.record = r;
        std::string_view className, full;
        if (version6)
        {
            full = r.StringValue(0);
            object.subclass = r.StringValue(1);
            // In 6.x, a record whose first value is not a string is passed over: it is no object.
            if (r.ValueCount() == 0 || r.Value(0).type != FBXValueType::String)
            {
                continue; // GlobalSettings and the like: not an object.
            }
        }
        else
        {
            full = r.StringValue(1);
            object.subclass = r.StringValue(2);
        }
        SplitObjectName(full, className, object.name);
        object.kind = Classify(r.Name(), object.subclass);
        if (object.kind == ObjectKind::Model)
        {
            ++modelCount;
        }
        // In 6.x a mesh is a Model of subclass "Mesh", so it adds to both modelCount and
        // meshGeometryCount.
        if (version6 ? object.kind == ObjectKind::Model && object.subclass == "Mesh"
                     : object.kind == ObjectKind::MeshGeometry)
        {
            ++meshGeometryCount;
        }
        const std::uint32_t index = static_cast<std::uint32_t>(objects.size());
        if (version6)
        {
            // Objects are known by class and name; the first of a name wins.
            MakeKey(className, object.name, key);
            names.emplace(key, index);
        }
        else
        {
            std::int64_t id = 0;
            if (!r.IntegerValue(0, id))
            {
                continue;
            }
            ids.Insert(static_cast<std::uint64_t>(id), index); // the first definition of an id wins
        }
        objects.push_back(object);
    }
    rootIndex = static_cast<std::uint32_t>(objects.size());
    return true;
}

// The NUL between class and name keeps keys apart where plain concatenation would merge them. For
// example, ("Model", "Cube") gives the key "Model", NUL, "Cube".
void FBXSceneBuilder::MakeKey(std::string_view className, std::string_view name, std::string& key)
{
    key.assign(className.data(), className.size());
    key.push_back('\0');
    key.append(name.data(), name.size());
}

// Geometry and node attributes are split by subclass: ("Geometry", "Shape") is OtherGeometry.
// Records of any other type come back Ignored, but they still stay in the object list.
ObjectKind FBXSceneBuilder::Classify(std::string_view type, std::string_view subclass) const
{
    if (type == "Model")
    {
        return ObjectKind::Model;
    }
    if (type == "Geometry")
    {
        return subclass == "Mesh" ? ObjectKind::MeshGeometry : ObjectKind::OtherGeometry;
    }
    if (type == "NodeAttribute")
    {
        return subclass == "Light" ? ObjectKind::LightAttribute : ObjectKind::OtherAttribute;
    }
    if (type == "Material")
    {
        return ObjectKind::Material;
    }
    if (type == "Texture")
    {
        return ObjectKind::Texture;
    }
    if (type == "LayeredTexture")
    {
        return ObjectKind::LayeredTexture;
    }
    return ObjectKind::Ignored;
}
