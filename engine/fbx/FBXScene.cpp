// FBXScene: objects and connections of a document turned into the node tree, meshes, materials,
// textures and lights. Works on the document only; it never knows which encoding the file used.
//
// 7.x files give every object an int64 id and connect ids ("C: "OO", child, parent"); 6.x files
// name objects "Class::Name" and connect those names, and keep a mesh's data and a light's
// properties in the Model record itself. Everything else is shared: property blocks (with 7.x
// templates behind them), layer elements, material and texture records.
#include "engine/fbx/FBXScene.h"

#include "engine/fbx/FBXDocumentBuilder.h"
#include "engine/fbx/FBXTransform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace
{

constexpr std::uint32_t kNoObject = 0xffffffffu;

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

// A hash index from 64-bit keys to object numbers, open addressing with linear probing. Large files
// connect hundreds of thousands of objects by id; a node-based map costs two cache misses per lookup
// there (bucket, then node), this one mostly one.
class FlatIndex
{
public:
    void Reserve(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < 2 * count)
        {
            capacity *= 2;
        }
        slots.assign(capacity, Slot{0, kNoObject});
        mask = capacity - 1;
        used = 0;
    }

    // Adds the key unless it is there; false when it was (the first entry stays).
    bool Insert(std::uint64_t key, std::uint32_t value)
    {
        if (2 * (used + 1) > slots.size())
        {
            Grow();
        }
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            if (slots[i].value == kNoObject)
            {
                slots[i] = Slot{key, value};
                ++used;
                return true;
            }
            if (slots[i].key == key)
            {
                return false;
            }
        }
    }

    std::uint32_t Find(std::uint64_t key) const
    {
        if (slots.empty())
        {
            return kNoObject;
        }
        for (std::size_t i = Hash(key) & mask;; i = (i + 1) & mask)
        {
            if (slots[i].value == kNoObject || slots[i].key == key)
            {
                return slots[i].value;
            }
        }
    }

private:
    struct Slot
    {
        std::uint64_t key;
        std::uint32_t value; // kNoObject: empty
    };

    // Ids from exporters are often sequential or share their high bits: mix them all.
    static std::size_t Hash(std::uint64_t key)
    {
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdull;
        key ^= key >> 33;
        key *= 0xc4ceb9fe1a85ec53ull;
        key ^= key >> 33;
        return static_cast<std::size_t>(key);
    }

    void Grow()
    {
        std::vector<Slot> old;
        old.swap(slots);
        Reserve(old.size() < 8 ? 8 : old.size());
        for (const Slot& s : old)
        {
            if (s.value != kNoObject)
            {
                Insert(s.key, s.value);
            }
        }
    }

    std::vector<Slot> slots;
    std::size_t mask = 0;
    std::size_t used = 0;
};

// Lists per owner in the order the pairs were added (compressed rows). A pair added again says
// nothing new (some files connect an attribute or a material twice): only its first place counts.
class Links
{
public:
    void Add(std::uint32_t owner, std::uint32_t item) { pairs.emplace_back(owner, item); }

    void Build(std::size_t owners)
    {
        if (pairs.empty())
        {
            return; // Count() is 0 for every owner.
        }
        offsets.assign(owners + 1, 0);
        for (const auto& p : pairs)
        {
            ++offsets[p.first + 1];
        }
        for (std::size_t i = 1; i <= owners; ++i)
        {
            offsets[i] += offsets[i - 1];
        }
        items.resize(pairs.size());
        {
            std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
            for (const auto& p : pairs)
            {
                items[next[p.first]++] = p.second;
            }
        }
        pairs.clear();
        pairs.shrink_to_fit();
        RemoveRepeats(owners);
    }

    std::size_t Count(std::uint32_t owner) const
    {
        return offsets.empty() ? 0 : offsets[owner + 1] - offsets[owner];
    }
    std::uint32_t At(std::uint32_t owner, std::size_t i) const { return items[offsets[owner] + i]; }

private:
    // Lists are short as a rule (a model's one attribute, its few materials): those are searched;
    // a long one, which a hostile file can make, is checked against a hash index.
    void RemoveRepeats(std::size_t owners)
    {
        constexpr std::uint32_t kShortList = 16;
        std::uint32_t kept = 0;
        for (std::size_t o = 0; o < owners; ++o)
        {
            const std::uint32_t begin = offsets[o];
            const std::uint32_t end = offsets[o + 1];
            offsets[o] = kept;
            const bool longList = end - begin > kShortList;
            FlatIndex seen;
            if (longList)
            {
                seen.Reserve(end - begin);
            }
            for (std::uint32_t i = begin; i < end; ++i)
            {
                const std::uint32_t item = items[i];
                bool repeat = false;
                if (longList)
                {
                    repeat = !seen.Insert(item, 0);
                }
                else
                {
                    for (std::uint32_t j = offsets[o]; j < kept && !repeat; ++j)
                    {
                        repeat = items[j] == item;
                    }
                }
                if (!repeat)
                {
                    items[kept++] = item;
                }
            }
        }
        offsets[owners] = kept;
        items.resize(kept);
    }

    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::vector<std::uint32_t> offsets;
    std::vector<std::uint32_t> items;
};

// "Name\x00\x01Class" (binary) or "Class::Name" (ASCII).
void SplitObjectName(std::string_view full, std::string_view& className, std::string_view& name)
{
    const std::size_t binary = full.find(std::string_view("\0\x01", 2));
    if (binary != std::string_view::npos)
    {
        name = full.substr(0, binary);
        className = full.substr(binary + 2);
        return;
    }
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

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
    {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
        if (x != y)
        {
            return false;
        }
    }
    return true;
}

// ---- Properties -----------------------------------------------------------------------------------

// The last entry of each wanted name in a Properties70 ("P") or Properties60 ("Property") block:
// some exporters repeat a property, and the last one counts.
template <std::size_t N> struct PropertySet
{
    FBXRecord found[N];

    void Collect(FBXRecord block, const std::string_view (&names)[N])
    {
        for (FBXRecord p : block.Children())
        {
            const std::string_view name = p.StringValue(0);
            for (std::size_t i = 0; i < N; ++i)
            {
                if (name.size() == names[i].size() && name == names[i])
                {
                    found[i] = p;
                    break;
                }
            }
        }
    }
};

// Values follow name, type, label and flags in 7.x; name, type and flags in 6.x.
std::size_t FirstValue(FBXRecord property)
{
    return property.Name() == "P" ? 4 : 3;
}

bool PropertyVector(FBXRecord property, double out[3])
{
    if (!property)
    {
        return false;
    }
    const std::size_t first = FirstValue(property);
    double v[3];
    for (std::size_t i = 0; i < 3; ++i)
    {
        if (!property.NumberValue(first + i, v[i]))
        {
            return false;
        }
    }
    out[0] = v[0];
    out[1] = v[1];
    out[2] = v[2];
    return true;
}

bool PropertyNumber(FBXRecord property, double& out)
{
    return property && property.NumberValue(FirstValue(property), out);
}

int NumberToInt(double v, int fallback)
{
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()))
    {
        return fallback;
    }
    return static_cast<int>(v);
}

FBXRecord PropertyBlock(FBXRecord object)
{
    for (FBXRecord child : object.Children())
    {
        if (child.Name() == "Properties70" || child.Name() == "Properties60")
        {
            return child;
        }
    }
    return {};
}

// Own value, else template value, else the default.
template <std::size_t N> struct Properties
{
    PropertySet<N> own;
    const PropertySet<N>* defaults = nullptr;

    FBXRecord Get(std::size_t i) const
    {
        return own.found[i] ? own.found[i] : (defaults ? defaults->found[i] : FBXRecord());
    }
    void Vector(std::size_t i, double out[3]) const
    {
        if (!PropertyVector(own.found[i], out) && defaults)
        {
            PropertyVector(defaults->found[i], out);
        }
    }
    void Number(std::size_t i, double& out) const
    {
        if (!PropertyNumber(own.found[i], out) && defaults)
        {
            PropertyNumber(defaults->found[i], out);
        }
    }
};

// clang-format off
enum NodeProperty
{
    kLclTranslation, kLclRotation, kLclScaling, kRotationOffset, kRotationPivot, kScalingOffset,
    kScalingPivot, kPreRotation, kPostRotation, kRotationOrder, kRotationActive,
    kRotationSpaceForLimitOnly, kInheritType, kGeometricTranslation, kGeometricRotation,
    kGeometricScaling, kDefaultAttributeIndex, kLightType, kNodePropertyCount
};
const std::string_view kNodeProperties[kNodePropertyCount] = {
    "Lcl Translation", "Lcl Rotation", "Lcl Scaling", "RotationOffset", "RotationPivot", "ScalingOffset",
    "ScalingPivot", "PreRotation", "PostRotation", "RotationOrder", "RotationActive",
    "RotationSpaceForLimitOnly", "InheritType", "GeometricTranslation", "GeometricRotation",
    "GeometricScaling", "DefaultAttributeIndex", "LightType"};

enum MaterialProperty
{
    kAmbientColor, kDiffuseColor, kEmissiveColor, kSpecularColor, kTransparencyFactor,
    kShininessExponent, kShadingModelProperty, kMaterialPropertyCount
};
const std::string_view kMaterialProperties[kMaterialPropertyCount] = {
    "AmbientColor", "DiffuseColor", "EmissiveColor", "SpecularColor", "TransparencyFactor",
    "ShininessExponent", "ShadingModel"};

const std::string_view kLightProperties[1] = {"LightType"};
// clang-format on

FBXMappingMode MappingMode(std::string_view s)
{
    if (s == "ByVertice" || s == "ByVertex")
    {
        return FBXMappingMode::ByControlPoint;
    }
    if (s == "ByPolygonVertex")
    {
        return FBXMappingMode::ByPolygonVertex;
    }
    if (s == "ByPolygon")
    {
        return FBXMappingMode::ByPolygon;
    }
    if (s == "ByEdge")
    {
        return FBXMappingMode::ByEdge;
    }
    if (s == "AllSame")
    {
        return FBXMappingMode::AllSame;
    }
    return FBXMappingMode::None;
}

FBXReferenceMode ReferenceMode(std::string_view s)
{
    if (s == "Index")
    {
        return FBXReferenceMode::Index;
    }
    if (s == "IndexToDirect")
    {
        return FBXReferenceMode::IndexToDirect;
    }
    return FBXReferenceMode::Direct;
}

// A record's list of numbers, read where it stands when it is an array of doubles or floats (in
// the file, or inflated into the document's scratch block), else gathered into a scratch list. Large
// meshes are made of such arrays; copying each into a list first would touch its memory twice.
class RealList
{
public:
    // False when the record holds something else than numbers, or an array that does not inflate.
    bool Read(FBXRecord record, std::vector<double>& scratch)
    {
        if (record.ValueCount() == 1 && record.Value(0).type == FBXValueType::Array &&
            (record.Value(0).code == 'd' || record.Value(0).code == 'f'))
        {
            code = record.Value(0).code;
            count = record.Value(0).size;
            return record.ArrayElements(elements);
        }
        code = 0;
        if (!record.ReadReals(scratch))
        {
            return false;
        }
        count = scratch.size();
        reals = scratch.data();
        return true;
    }

    std::size_t Size() const { return count; }

    // Calls `use(v)` for each whole group of N numbers, v holding them in order.
    template <std::size_t N, class Use> void ForEachGroup(Use use) const
    {
        const std::size_t groups = count / N;
        double v[N];
        switch (code)
        {
            case 'd':
                for (std::size_t g = 0; g < groups; ++g)
                {
                    for (std::size_t c = 0; c < N; ++c)
                    {
                        v[c] = Load<double>(elements + (g * N + c) * sizeof(double));
                    }
                    use(v);
                }
                break;
            case 'f':
                for (std::size_t g = 0; g < groups; ++g)
                {
                    for (std::size_t c = 0; c < N; ++c)
                    {
                        v[c] = Load<float>(elements + (g * N + c) * sizeof(float));
                    }
                    use(v);
                }
                break;
            default:
                for (std::size_t g = 0; g < groups; ++g)
                {
                    use(reals + g * N);
                }
                break;
        }
    }

private:
    char code = 0;
    std::size_t count = 0;
    const unsigned char* elements = nullptr;
    const double* reals = nullptr;
};

// The same for lists of indices: an array of int32 where it stands, anything else through ReadInts.
class IntList
{
public:
    bool Read(FBXRecord record, std::vector<int>& scratch)
    {
        if (record.ValueCount() == 1 && record.Value(0).type == FBXValueType::Array &&
            record.Value(0).code == 'i')
        {
            count = record.Value(0).size;
            return record.ArrayElements(elements);
        }
        elements = nullptr;
        if (!record.ReadInts(scratch))
        {
            return false;
        }
        count = scratch.size();
        ints = scratch.data();
        return true;
    }

    std::size_t Size() const { return count; }
    int operator[](std::size_t i) const
    {
        return elements ? Load<std::int32_t>(elements + i * sizeof(std::int32_t)) : ints[i];
    }

private:
    std::size_t count = 0;
    const unsigned char* elements = nullptr;
    const int* ints = nullptr;
};

} // namespace

// ---- The builder ------------------------------------------------------------------------------------

class FBXSceneBuilder
{
public:
    FBXSceneBuilder(FBXScene& s, const FBXDocument& d, const FBXLimits& l)
        : scene(s)
        , document(d)
        , limits(l)
        , version6(d.Header().version < 7000)
    {
        budget = limits.maxMemory > document.MemoryUsed() ? limits.maxMemory - document.MemoryUsed() : 0;
    }

    FBXResult Build()
    {
        scene.header = document.Header();
        const FBXRecord root = document.Root();
        std::int64_t encryption = 0;
        if (root.Find("FBXHeaderExtension").Find("EncryptionType").IntegerValue(0, encryption) &&
            encryption != 0)
        {
            return Fail("the file is encrypted");
        }
        ReadTemplates(root.Find("Definitions"));
        if (!ReadObjects(root.Find("Objects")))
        {
            return Failure();
        }
        ReadConnections(root.Find("Connections"));
        if (!BuildTree())
        {
            return Failure();
        }
        return FBXResult::Success();
    }

private:
    FBXResult Fail(const std::string& why)
    {
        error = why;
        return Failure();
    }
    // A compressed array that did not inflate when it was asked for is the cause of whatever the
    // builder then said about it.
    FBXResult Failure() const
    {
        const std::string& cause = document.ArrayFailure().empty() ? error : document.ArrayFailure();
        return FBXResult::Failure(FBXStatus::CannotImport, cause);
    }

    bool Error(const std::string& why)
    {
        error = why;
        return false;
    }

    bool Charge(std::size_t bytes)
    {
        if (bytes > budget)
        {
            return Error("memory limit reached");
        }
        budget -= bytes;
        return true;
    }

    // ---- Templates (7.x) ----

    struct Template
    {
        std::string_view objectType;
        std::string_view className;
        FBXRecord properties;
    };

    void ReadTemplates(FBXRecord definitions)
    {
        for (FBXRecord type : definitions.Children())
        {
            if (type.Name() != "ObjectType")
            {
                continue;
            }
            for (FBXRecord t : type.Children())
            {
                if (t.Name() == "PropertyTemplate")
                {
                    templates.push_back({type.StringValue(0), t.StringValue(0), t.Find("Properties70")});
                }
            }
        }
        nodeTemplate.Collect(FindTemplate("Model", {"FbxNode"}), kNodeProperties);
        lightTemplate.Collect(FindTemplate("NodeAttribute", {"FbxLight"}), kLightProperties);
        materialTemplates[0].Collect(
            FindTemplate("Material", {"FbxSurfaceLambert", "FbxSurfacePhong", "FbxSurfaceMaterial"}),
            kMaterialProperties);
        materialTemplates[1].Collect(
            FindTemplate("Material", {"FbxSurfacePhong", "FbxSurfaceLambert", "FbxSurfaceMaterial"}),
            kMaterialProperties);
    }

    // The first template of the object type whose class is the first of `classes` that has one.
    FBXRecord FindTemplate(std::string_view objectType, std::initializer_list<std::string_view> classes) const
    {
        for (std::string_view c : classes)
        {
            for (const Template& t : templates)
            {
                if (t.objectType == objectType && t.className == c)
                {
                    return t.properties;
                }
            }
        }
        return {};
    }

    // ---- Objects ----

    bool ReadObjects(FBXRecord objectsRecord)
    {
        std::size_t count = 0;
        for (FBXRecord r : objectsRecord.Children())
        {
            (void)r;
            ++count;
        }
        if (!Charge(count * (sizeof(Object) + 32)))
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

    static void MakeKey(std::string_view className, std::string_view name, std::string& key)
    {
        key.assign(className.data(), className.size());
        key.push_back('\0');
        key.append(name.data(), name.size());
    }

    ObjectKind Classify(std::string_view type, std::string_view subclass) const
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

    // ---- Connections ----

    // The object a connection names: its index, the root's, or kNoObject when unknown.
    std::uint32_t Resolve(FBXRecord c, std::size_t i, std::string& key) const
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

    void ReadConnections(FBXRecord connections)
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

    void Connect(std::uint32_t child, std::uint32_t parent, bool op, std::string_view property)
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

    // ---- The node tree ----

    bool BuildTree()
    {
        // Models that no connection places go under the root, after the connected ones.
        for (std::uint32_t i = 0; i < rootIndex; ++i)
        {
            if (objects[i].kind == ObjectKind::Model && objects[i].parent == kNoObject)
            {
                objects[i].parent = rootIndex;
                children.Add(rootIndex, i);
            }
        }
        const std::size_t owners = objects.size() + 1;
        if (!Charge(owners * 4 * 5))
        {
            return false;
        }
        children.Build(owners);
        attributes.Build(owners);
        modelMaterials.Build(owners);
        modelTextures.Build(owners);
        layered.Build(owners);

        scene.root = std::make_unique<FBXNode>();
        // Room for what the objects announce (one node per model at most, mostly one mesh per
        // geometry), within what the budget could ever pay for.
        scene.nodes.Reserve(std::min(modelCount, budget / sizeof(FBXNode)));
        scene.geometries.Reserve(std::min(meshGeometryCount, budget / sizeof(FBXGeometry)));
        scene.meshes.Reserve(std::min(meshGeometryCount, budget / sizeof(FBXMesh)));
        // Depth-first from the root: a node before its children, children in order. Every model has
        // one parent at most, so a model is met once; models in a parent cycle are never reached.
        struct Pending
        {
            std::uint32_t model;
            std::uint32_t parentSlot; // index into `placed`, or kNoObject for the root
            std::size_t depth;
        };
        struct Placed
        {
            FBXNode* node;
            FBXMatrix global;
            double scaling[3];
        };
        std::vector<Placed> placed;
        std::vector<Pending> stack;
        placed.reserve(std::min(modelCount, budget / sizeof(Placed)));
        scene.root->children.reserve(children.Count(rootIndex));
        for (std::size_t i = children.Count(rootIndex); i-- > 0;)
        {
            stack.push_back({children.At(rootIndex, i), kNoObject, 1});
        }
        while (!stack.empty())
        {
            const Pending next = stack.back();
            stack.pop_back();
            if (next.depth > limits.maxNodeDepth)
            {
                return Error("node hierarchy deeper than " + std::to_string(limits.maxNodeDepth) + " levels");
            }
            if (!Charge(sizeof(FBXNode) + sizeof(Placed) + 64))
            {
                return false;
            }
            const Object& model = objects[next.model];
            FBXNode& node = scene.nodes.Add();
            node.name.assign(model.name.data(), model.name.size());

            Properties<kNodePropertyCount> props;
            props.own.Collect(PropertyBlock(model.record), kNodeProperties);
            props.defaults = version6 ? nullptr : &nodeTemplate;
            FBXNodeTransform transform;
            ReadTransform(props, transform);
            const Placed* parent = next.parentSlot == kNoObject ? nullptr : &placed[next.parentSlot];
            Placed self;
            self.node = &node;
            self.global = GlobalTransform(transform, parent ? &parent->global : nullptr,
                                          parent ? parent->scaling : nullptr);
            std::memcpy(self.scaling, transform.scaling, sizeof self.scaling);
            node.globalTransform = self.global.ToAffine();
            double geometric[3] = {0, 0, 0};
            props.Vector(kGeometricTranslation, geometric);
            node.geometricTranslation = Vector4(geometric[0], geometric[1], geometric[2], 1.0);
            geometric[0] = geometric[1] = geometric[2] = 0.0;
            props.Vector(kGeometricRotation, geometric);
            node.geometricRotation = Vector4(geometric[0], geometric[1], geometric[2], 1.0);
            geometric[0] = geometric[1] = geometric[2] = 1.0;
            props.Vector(kGeometricScaling, geometric);
            node.geometricScaling = Vector4(geometric[0], geometric[1], geometric[2], 1.0);

            if (!ReadAttribute(next.model, props, node))
            {
                return false;
            }

            FBXNode* parentNode = parent ? parent->node : scene.root.get();
            parentNode->children.push_back(&node);
            // Only a node with children is looked up again: leaves, most of a large scene, keep no
            // placement.
            const std::size_t childCount = children.Count(next.model);
            if (childCount > 0)
            {
                const std::uint32_t slot = static_cast<std::uint32_t>(placed.size());
                placed.push_back(self);
                node.children.reserve(childCount);
                for (std::size_t i = childCount; i-- > 0;)
                {
                    stack.push_back({children.At(next.model, i), slot, next.depth + 1});
                }
            }
        }
        return true;
    }

    void ReadTransform(const Properties<kNodePropertyCount>& props, FBXNodeTransform& t) const
    {
        props.Vector(kLclTranslation, t.translation);
        props.Vector(kLclRotation, t.rotation);
        props.Vector(kLclScaling, t.scaling);
        props.Vector(kRotationOffset, t.rotationOffset);
        props.Vector(kRotationPivot, t.rotationPivot);
        props.Vector(kScalingOffset, t.scalingOffset);
        props.Vector(kScalingPivot, t.scalingPivot);
        props.Vector(kPreRotation, t.preRotation);
        props.Vector(kPostRotation, t.postRotation);
        double v = 0.0;
        props.Number(kRotationOrder, v);
        t.rotationOrder = NumberToInt(v, 0);
        v = 0.0;
        props.Number(kRotationActive, v);
        t.rotationActive = v != 0.0;
        v = 0.0;
        props.Number(kRotationSpaceForLimitOnly, v);
        t.rotationSpaceForLimitOnly = v != 0.0;
        v = 0.0;
        props.Number(kInheritType, v);
        t.inheritType = NumberToInt(v, 0);
    }

    // ---- Attributes ----

    bool ReadAttribute(std::uint32_t modelIndex, const Properties<kNodePropertyCount>& props, FBXNode& node)
    {
        const Object& model = objects[modelIndex];
        if (version6)
        {
            // The model is its own attribute; its sub-class says which.
            if (model.subclass == "Mesh")
            {
                return MakeMesh(modelIndex, modelIndex, node);
            }
            if (model.subclass == "Light")
            {
                double type = 0.0;
                PropertyNumber(props.own.found[kLightType], type);
                return MakeLight(NumberToInt(type, 0), node);
            }
            node.attribute = OtherAttribute();
            return true;
        }
        const std::size_t count = attributes.Count(modelIndex);
        if (count == 0)
        {
            return true;
        }
        double wanted = -1.0;
        props.Number(kDefaultAttributeIndex, wanted);
        std::size_t chosen = 0;
        if (wanted >= 0.0 && wanted < static_cast<double>(count))
        {
            chosen = static_cast<std::size_t>(wanted);
        }
        const std::uint32_t attributeIndex = attributes.At(modelIndex, chosen);
        const Object& attribute = objects[attributeIndex];
        if (attribute.kind == ObjectKind::MeshGeometry)
        {
            return MakeMesh(modelIndex, attributeIndex, node);
        }
        if (attribute.kind == ObjectKind::LightAttribute)
        {
            Properties<1> light;
            light.own.Collect(PropertyBlock(attribute.record), kLightProperties);
            light.defaults = &lightTemplate;
            double type = 0.0;
            light.Number(0, type);
            return MakeLight(NumberToInt(type, 0), node);
        }
        node.attribute = OtherAttribute();
        return true;
    }

    const FBXNodeAttribute* OtherAttribute()
    {
        if (!scene.otherAttribute)
        {
            scene.otherAttribute = std::make_unique<FBXNodeAttribute>(FBXAttributeType::Other);
        }
        return scene.otherAttribute.get();
    }

    bool MakeLight(int type, FBXNode& node)
    {
        if (!Charge(sizeof(FBXLight) + 16))
        {
            return false;
        }
        FBXLight& light = scene.lights.Add();
        light.lightType = type;
        node.attribute = &light;
        node.light = &light;
        return true;
    }

    bool MakeMesh(std::uint32_t modelIndex, std::uint32_t geometryIndex, FBXNode& node)
    {
        const FBXGeometry* geometry = objects[geometryIndex].geometry;
        if (!geometry)
        {
            FBXGeometry& added = scene.geometries.Add();
            if (!ReadGeometry(objects[geometryIndex].record, added))
            {
                return false;
            }
            geometry = &added;
            objects[geometryIndex].geometry = geometry;
        }
        const std::size_t materialCount = modelMaterials.Count(modelIndex);
        const std::size_t textureCount = modelTextures.Count(modelIndex);
        if (!Charge(sizeof(FBXMesh) + 16 + (materialCount * 2 + textureCount) * sizeof(void*)))
        {
            return false;
        }
        FBXMesh& mesh = scene.meshes.Add();
        mesh.geometry = geometry;
        mesh.layer0.normals = geometry->normals.get();
        mesh.layer0.colors = geometry->colors.get();
        mesh.layer0.uvs = geometry->uvs.get();

        std::vector<const FBXMaterial*> nodeMaterials;
        nodeMaterials.reserve(materialCount);
        for (std::size_t i = 0; i < materialCount; ++i)
        {
            const FBXMaterial* material = GetMaterial(modelMaterials.At(modelIndex, i));
            if (!material)
            {
                return false;
            }
            nodeMaterials.push_back(material);
        }
        if (geometry->materials)
        {
            mesh.materials = *geometry->materials;
            mesh.materials.directArray = nodeMaterials;
            mesh.layer0.materials = &mesh.materials;
        }
        if (version6)
        {
            if (geometry->textures)
            {
                mesh.textures = *geometry->textures;
                for (std::size_t i = 0; i < textureCount; ++i)
                {
                    mesh.textures.directArray.push_back(GetTexture(modelTextures.At(modelIndex, i)));
                }
                mesh.layer0.textures = &mesh.textures;
            }
        }
        else
        {
            // 7.x has no texture element: present the materials' diffuse textures as one.
            for (const FBXMaterial* material : nodeMaterials)
            {
                if (material->diffuseTexture)
                {
                    mesh.textures.directArray.push_back(material->diffuseTexture);
                }
            }
            if (!mesh.textures.directArray.empty())
            {
                mesh.textures.mappingMode = FBXMappingMode::AllSame;
                mesh.textures.referenceMode = FBXReferenceMode::Direct;
                mesh.layer0.textures = &mesh.textures;
            }
        }
        node.attribute = &mesh;
        node.mesh = &mesh;
        return true;
    }

    // ---- Geometry ----

    bool ReadGeometry(FBXRecord record, FBXGeometry& g)
    {
        FBXRecord vertices = record.Find("Vertices");
        if (vertices)
        {
            RealList reals;
            if (!reals.Read(vertices, scratchReals) || reals.Size() % 3 != 0)
            {
                return Error("mesh Vertices is not a list of points");
            }
            if (!Charge(reals.Size() / 3 * sizeof(Vector4)))
            {
                return false;
            }
            g.controlPoints.reserve(reals.Size() / 3);
            reals.ForEachGroup<3>([&](const double* v)
                                  { g.controlPoints.emplace_back(v[0], v[1], v[2], 1.0); });
        }
        FBXRecord indices = record.Find("PolygonVertexIndex");
        if (!indices)
        {
            g.polygonStarts.push_back(0);
        }
        else
        {
            IntList ints;
            if (!ints.Read(indices, scratchInts))
            {
                return Error("mesh PolygonVertexIndex is not a list of indices");
            }
            const std::size_t corners = ints.Size();
            if (!Charge(corners * 2 * sizeof(int)))
            {
                return false;
            }
            std::size_t closed = 0;
            for (std::size_t k = 0; k < corners; ++k)
            {
                closed += ints[k] < 0 ? 1 : 0;
            }
            g.polygonStarts.reserve(closed + 2);
            g.polygonStarts.push_back(0);
            g.cornerPoints.reserve(corners);
            const int pointCount = static_cast<int>(g.controlPoints.size());
            for (std::size_t k = 0; k < corners; ++k)
            {
                // A negative entry closes its polygon and stands for index -v - 1.
                const int v = ints[k];
                const int point = v < 0 ? ~v : v;
                if (point >= pointCount)
                {
                    return Error("mesh polygon corner " + std::to_string(k) + " names control point " +
                                 std::to_string(point) + " of " + std::to_string(pointCount));
                }
                g.cornerPoints.push_back(point);
                if (v < 0)
                {
                    g.polygonStarts.push_back(static_cast<int>(k + 1));
                }
            }
            // A list that does not end with a negative entry leaves its last polygon open: close it.
            if (g.polygonStarts.back() != static_cast<int>(g.cornerPoints.size()))
            {
                g.polygonStarts.push_back(static_cast<int>(g.cornerPoints.size()));
            }
        }
        return ReadLayers(record, g);
    }

    bool ReadLayers(FBXRecord record, FBXGeometry& g)
    {
        enum
        {
            kNormal,
            kColor,
            kUV,
            kMaterial,
            kTexture,
            kKinds
        };
        static const std::string_view kElementNames[kKinds] = {"LayerElementNormal", "LayerElementColor",
                                                               "LayerElementUV", "LayerElementMaterial",
                                                               "LayerElementTexture"};
        FBXRecord chosen[kKinds];
        bool anyLayer = false;
        bool anyElement = false;
        FBXRecord layer0;
        for (FBXRecord child : record.Children())
        {
            const std::string_view name = child.Name();
            if (name == "Layer")
            {
                anyLayer = true;
                std::int64_t index = -1;
                if (!layer0 && child.IntegerValue(0, index) && index == 0)
                {
                    layer0 = child;
                }
            }
            else if (name.size() > 12 && name.substr(0, 12) == "LayerElement")
            {
                anyElement = true;
            }
        }
        // The element of a kind with the given header index; a null record when there is none.
        auto element = [&](int kind, std::int64_t wanted, bool orFirst)
        {
            FBXRecord first;
            for (FBXRecord child : record.Children())
            {
                if (child.Name() != kElementNames[kind])
                {
                    continue;
                }
                std::int64_t index = -1;
                if (child.IntegerValue(0, index) && index == wanted)
                {
                    return child;
                }
                if (!first)
                {
                    first = child;
                }
            }
            return orFirst ? first : FBXRecord();
        };
        if (layer0)
        {
            g.hasLayer0 = true;
            bool listed[kKinds] = {};
            for (FBXRecord entry : layer0.Children())
            {
                if (entry.Name() != "LayerElement")
                {
                    continue;
                }
                const std::string_view type = entry.Find("Type").StringValue(0);
                std::int64_t typedIndex = 0;
                if (!entry.Find("TypedIndex").IntegerValue(0, typedIndex))
                {
                    continue;
                }
                for (int k = 0; k < kKinds; ++k)
                {
                    if (type == kElementNames[k] && !listed[k])
                    {
                        listed[k] = true;
                        chosen[k] = element(k, typedIndex, false);
                    }
                }
            }
        }
        else if (!anyLayer && anyElement)
        {
            // No Layer record at all: the elements with header index 0 (else the first) form layer 0.
            g.hasLayer0 = true;
            for (int k = 0; k < kKinds; ++k)
            {
                chosen[k] = element(k, 0, true);
            }
        }
        if (!g.hasLayer0)
        {
            return true;
        }
        if (chosen[kNormal])
        {
            g.normals = std::make_unique<FBXLayerElement<Vector4>>();
            if (!ReadElement<3>(chosen[kNormal], "Normals", "NormalsIndex", *g.normals,
                                [](const double* v) { return Vector4(v[0], v[1], v[2], 1.0); }))
            {
                return false;
            }
        }
        if (chosen[kColor])
        {
            g.colors = std::make_unique<FBXLayerElement<FBXColor>>();
            if (!ReadElement<4>(chosen[kColor], "Colors", "ColorIndex", *g.colors,
                                [](const double* v) {
                                    return FBXColor{v[0], v[1], v[2], v[3]};
                                }))
            {
                return false;
            }
        }
        if (chosen[kUV])
        {
            g.uvs = std::make_unique<FBXLayerElement<Vector2>>();
            if (!ReadElement<2>(chosen[kUV], "UV", "UVIndex", *g.uvs,
                                [](const double* v) { return Vector2(v[0], v[1]); }))
            {
                return false;
            }
        }
        if (chosen[kMaterial])
        {
            g.materials = std::make_unique<FBXLayerElement<const FBXMaterial*>>();
            if (!ReadModes(chosen[kMaterial], "Materials", *g.materials))
            {
                return false;
            }
        }
        if (chosen[kTexture] && version6)
        {
            g.textures = std::make_unique<FBXLayerElement<const FBXTexture*>>();
            if (!ReadModes(chosen[kTexture], "TextureId", *g.textures))
            {
                return false;
            }
        }
        return true;
    }

    template <class T> bool ReadModes(FBXRecord record, const char* indexName, FBXLayerElement<T>& e)
    {
        e.mappingMode = MappingMode(record.Find("MappingInformationType").StringValue(0));
        e.referenceMode = ReferenceMode(record.Find("ReferenceInformationType").StringValue(0));
        FBXRecord index = record.Find(indexName);
        if (index)
        {
            IntList ints;
            if (!ints.Read(index, scratchInts))
            {
                return Error(std::string("layer element ") + indexName + " is not a list of indices");
            }
            e.indexArray.reserve(ints.Size());
            for (std::size_t i = 0; i < ints.Size(); ++i)
            {
                e.indexArray.push_back(ints[i]);
            }
        }
        return Charge(e.indexArray.size() * sizeof(int));
    }

    template <std::size_t N, class T, class Convert>
    bool ReadElement(FBXRecord record, const char* directName, const char* indexName, FBXLayerElement<T>& e,
                     Convert convert)
    {
        if (!ReadModes(record, indexName, e))
        {
            return false;
        }
        FBXRecord direct = record.Find(directName);
        if (!direct)
        {
            return true;
        }
        RealList reals;
        if (!reals.Read(direct, scratchReals) || reals.Size() % N != 0)
        {
            return Error(std::string("layer element ") + directName + " does not hold whole values");
        }
        const std::size_t count = reals.Size() / N;
        if (!Charge(count * sizeof(T)))
        {
            return false;
        }
        e.directArray.reserve(count);
        reals.ForEachGroup<N>([&](const double* v) { e.directArray.push_back(convert(v)); });
        return true;
    }

    // ---- Materials and textures ----

    const FBXMaterial* GetMaterial(std::uint32_t index)
    {
        if (objects[index].material)
        {
            return objects[index].material;
        }
        if (!Charge(sizeof(FBXMaterial) + 64))
        {
            return nullptr;
        }
        const Object& object = objects[index];
        FBXMaterial& m = scene.materials.Add();
        m.name.assign(object.name.data(), object.name.size());

        Properties<kMaterialPropertyCount> props;
        props.own.Collect(PropertyBlock(object.record), kMaterialProperties);
        // The shading model: the ShadingModel record, else the object's own property. None, or an
        // empty one, counts as Phong.
        FBXRecord shadingRecord = object.record.Find("ShadingModel");
        std::string_view shading;
        if (shadingRecord)
        {
            shading = shadingRecord.StringValue(0);
        }
        else if (props.own.found[kShadingModelProperty])
        {
            FBXRecord p = props.own.found[kShadingModelProperty];
            shading = p.StringValue(FirstValue(p));
        }
        m.shadingModel.assign(shading.data(), shading.size());
        if (EqualsIgnoringCase(shading, "lambert"))
        {
            m.materialClass = FBXMaterialClass::Lambert;
        }
        else if (shading.empty() || EqualsIgnoringCase(shading, "phong"))
        {
            m.materialClass = FBXMaterialClass::Phong;
        }
        else
        {
            m.materialClass = FBXMaterialClass::Other;
        }
        props.defaults = version6 ? nullptr : &materialTemplates[m.IsLambert() ? 0 : 1];

        // The SDK's own defaults, for what neither the material nor a template gives.
        double color[3];
        auto readColor = [&](std::size_t i, double fallback, FBXColorRGB& out)
        {
            color[0] = color[1] = color[2] = fallback;
            props.Vector(i, color);
            out = FBXColorRGB{color[0], color[1], color[2]};
        };
        readColor(kAmbientColor, 0.2, m.ambientColor);
        readColor(kDiffuseColor, 0.8, m.diffuseColor);
        readColor(kEmissiveColor, 0.0, m.emissiveColor);
        readColor(kSpecularColor, 0.2, m.specularColor);
        m.transparencyFactor = 0.0;
        props.Number(kTransparencyFactor, m.transparencyFactor);
        m.shininessExponent = 20.0;
        props.Number(kShininessExponent, m.shininessExponent);

        std::uint32_t diffuse = object.diffuse;
        if (diffuse != kNoObject && objects[diffuse].kind == ObjectKind::LayeredTexture)
        {
            diffuse = layered.Count(diffuse) > 0 ? layered.At(diffuse, 0) : kNoObject;
        }
        if (diffuse != kNoObject)
        {
            m.diffuseTexture = GetTexture(diffuse);
        }
        objects[index].material = &m;
        return &m;
    }

    const FBXTexture* GetTexture(std::uint32_t index)
    {
        if (objects[index].texture)
        {
            return objects[index].texture;
        }
        const Object& object = objects[index];
        FBXTexture& t = scene.textures.Add();
        t.name.assign(object.name.data(), object.name.size());
        const std::string_view fileName = object.record.Find("FileName").StringValue(0);
        t.fileName.assign(fileName.data(), fileName.size());
        objects[index].texture = &t;
        return &t;
    }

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
    std::vector<int> scratchInts;
    FlatIndex ids;
    std::unordered_map<std::string, std::uint32_t> names;
    Links children;
    Links attributes;
    Links modelMaterials;
    Links modelTextures;
    Links layered;
};

// ---- FBXMesh ----------------------------------------------------------------------------------------

int FBXMesh::PolygonSize(int p) const
{
    if (p < 0 || p >= PolygonCount())
    {
        return -1;
    }
    return geometry->polygonStarts[p + 1] - geometry->polygonStarts[p];
}

int FBXMesh::PolygonVertex(int p, int v) const
{
    const int size = PolygonSize(p);
    if (size < 0 || v < 0 || v >= size)
    {
        return -1;
    }
    return geometry->cornerPoints[geometry->polygonStarts[p] + v];
}

int FBXMesh::PolygonVertexPosition(int p, int v) const
{
    const int size = PolygonSize(p);
    if (size < 0 || v < 0 || v >= size)
    {
        return -1;
    }
    return geometry->polygonStarts[p] + v;
}

int FBXMesh::TextureUVIndex(int p, int v) const
{
    const FBXLayerElement<Vector2>* uvs = geometry->hasLayer0 ? layer0.uvs : nullptr;
    if (!uvs || uvs->mappingMode != FBXMappingMode::ByPolygonVertex ||
        uvs->referenceMode != FBXReferenceMode::IndexToDirect)
    {
        return -1;
    }
    const int position = PolygonVertexPosition(p, v);
    if (position < 0 || position >= static_cast<int>(uvs->indexArray.size()))
    {
        return -1;
    }
    return uvs->indexArray[position];
}

// ---- FBXScene ---------------------------------------------------------------------------------------

FBXScene::FBXScene()
    : root(std::make_unique<FBXNode>())
{
}

FBXScene::~FBXScene() = default;

void FBXScene::Clear()
{
    header = FBXHeader();
    root = std::make_unique<FBXNode>();
    nodes.Clear();
    geometries.Clear();
    meshes.Clear();
    lights.Clear();
    otherAttribute.reset();
    materials.Clear();
    textures.Clear();
}

FBXResult FBXScene::ReadMemory(const void* data, std::size_t size, const FBXLimits& limits)
{
    Clear();
    FBXDocument document;
    FBXResult result = document.Read(data, size, limits);
    if (!result.Ok())
    {
        return result;
    }
    result = FBXSceneBuilder(*this, document, limits).Build();
    if (!result.Ok())
    {
        Clear();
    }
    return result;
}

FBXResult FBXScene::ReadFile(const std::string& path, const FBXLimits& limits)
{
    Clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        return FBXResult::Failure(FBXStatus::CannotOpen, "cannot open " + path);
    }
    std::vector<unsigned char> bytes;
    unsigned char chunk[1 << 16];
    bool tooLarge = false;
    for (;;)
    {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (bytes.size() + n > limits.maxMemory)
        {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk)
        {
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
    {
        return FBXResult::Failure(FBXStatus::CannotOpen, "cannot read " + path);
    }
    if (tooLarge)
    {
        return FBXResult::Failure(FBXStatus::CannotImport, "file larger than the memory limit");
    }
    return ReadMemory(bytes.data(), bytes.size(), limits);
}
