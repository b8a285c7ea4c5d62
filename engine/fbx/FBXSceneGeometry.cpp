// Mesh geometry: control points, polygons, and the layer elements of layer 0 with their mapping
// and reference modes.
#include "engine/fbx/FBXBytes.h"
#include "engine/fbx/FBXSceneBuilder.h"

#include <cstring>
#include <string>
#include <type_traits>

using namespace fbxscene;

namespace
{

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
        switch (code)
        {
            case 'd':
                ForEachStoredGroup<N, double>(use);
                break;
            case 'f':
                ForEachStoredGroup<N, float>(use);
                break;
            default:
                for (std::size_t g = 0; g < count / N; ++g)
                {
                    use(reals + g * N);
                }
                break;
        }
    }

private:
    // The groups of an array as stored, elements of type E.
    template <std::size_t N, class E, class Use> void ForEachStoredGroup(Use& use) const
    {
        double v[N];
        for (std::size_t g = 0; g < count / N; ++g)
        {
            for (std::size_t c = 0; c < N; ++c)
            {
                v[c] = LoadLittleEndian<E>(elements + (g * N + c) * sizeof(E));
            }
            use(v);
        }
    }

    char code = 0;
    std::size_t count = 0;
    const unsigned char* elements = nullptr;
    const double* reals = nullptr;
};

// Whether the record holds one compressed array of doubles. Such arrays are inflated straight into
// the scene's own vectors and converted where they land: large meshes are mostly made of them, and a
// scratch block between would touch their memory twice.
bool DeflatedDoubles(FBXRecord record)
{
    return record.ValueCount() == 1 && record.Value(0).type == FBXValueType::Array &&
           record.Value(0).deflated && record.Value(0).code == 'd';
}

} // namespace

bool FBXSceneBuilder::ReadGeometry(FBXRecord record, FBXGeometry& g)
{
    FBXRecord vertices = record.Find("Vertices");
    auto point = [](const double* v) { return Vector4(v[0], v[1], v[2], 1.0); };
    auto notPoints = [] { return std::string("mesh Vertices is not a list of points"); };
    if (vertices && !ReadGroups<3>(vertices, g.controlPoints, point, notPoints))
    {
        return false;
    }
    FBXRecord indices = record.Find("PolygonVertexIndex");
    if (!indices)
    {
        g.polygonStarts.push_back(0);
        return ReadLayers(record, g);
    }
    if (!indices.ReadInts(g.cornerPoints))
    {
        return Fail("mesh PolygonVertexIndex is not a list of indices");
    }
    // The file's entries become corners in place: a negative entry closes its polygon and stands
    // for point -v - 1.
    const std::size_t corners = g.cornerPoints.size();
    if (!Charge(corners * 2 * sizeof(int)))
    {
        return false;
    }
    std::size_t closed = 0;
    for (std::size_t k = 0; k < corners; ++k)
    {
        closed += g.cornerPoints[k] < 0 ? 1 : 0;
    }
    g.polygonStarts.reserve(closed + 2);
    g.polygonStarts.push_back(0);
    const int pointCount = static_cast<int>(g.controlPoints.size());
    for (std::size_t k = 0; k < corners; ++k)
    {
        const int v = g.cornerPoints[k];
        const int point = v < 0 ? ~v : v;
        if (point >= pointCount)
        {
            return Fail("mesh polygon corner " + std::to_string(k) + " names control point " +
                        std::to_string(point) + " of " + std::to_string(pointCount));
        }
        g.cornerPoints[k] = point;
        if (v < 0)
        {
            g.polygonStarts.push_back(static_cast<int>(k + 1));
        }
    }
    // A list that does not end with a negative entry leaves its last polygon open: close it.
    if (g.polygonStarts.back() != static_cast<int>(corners))
    {
        g.polygonStarts.push_back(static_cast<int>(corners));
    }
    return ReadLayers(record, g);
}

bool FBXSceneBuilder::ReadLayers(FBXRecord record, FBXGeometry& g)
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

template <class T>
bool FBXSceneBuilder::ReadModes(FBXRecord record, const char* indexName, FBXLayerElement<T>& e)
{
    e.mappingMode = MappingMode(record.Find("MappingInformationType").StringValue(0));
    e.referenceMode = ReferenceMode(record.Find("ReferenceInformationType").StringValue(0));
    FBXRecord index = record.Find(indexName);
    if (index && !index.ReadInts(e.indexArray))
    {
        return Fail(std::string("layer element ") + indexName + " is not a list of indices");
    }
    return Charge(e.indexArray.size() * sizeof(int));
}

template <std::size_t N, class T, class Convert>
bool FBXSceneBuilder::ReadElement(FBXRecord record, const char* directName, const char* indexName,
                                  FBXLayerElement<T>& e, Convert convert)
{
    if (!ReadModes(record, indexName, e))
    {
        return false;
    }
    auto notWhole = [directName]
    { return std::string("layer element ") + directName + " does not hold whole values"; };
    FBXRecord direct = record.Find(directName);
    return !direct || ReadGroups<N>(direct, e.directArray, convert, notWhole);
}

template <std::size_t N, class T, class Convert, class Malformed>
bool FBXSceneBuilder::ReadGroups(FBXRecord record, std::vector<T>& out, Convert convert, Malformed malformed)
{
    if (DeflatedDoubles(record) && record.Value(0).size % N == 0)
    {
        return InflateAndWiden<N>(record, out, convert, malformed);
    }
    RealList reals;
    if (!reals.Read(record, scratchReals) || reals.Size() % N != 0)
    {
        return Fail(malformed());
    }
    const std::size_t count = reals.Size() / N;
    if (!Charge(count * sizeof(T)))
    {
        return false;
    }
    out.reserve(count);
    reals.ForEachGroup<N>([&](const double* v) { out.push_back(convert(v)); });
    return true;
}

// The doubles are inflated into `out` as stored, then widened in place from the back: value i's
// doubles stand at byte i * N * 8, at or before the place of value i, so each is read whole before
// its place is written, and no value still to be read lies under it.
template <std::size_t N, class T, class Convert, class Malformed>
bool FBXSceneBuilder::InflateAndWiden(FBXRecord record, std::vector<T>& out, Convert convert,
                                      Malformed malformed)
{
    static_assert(sizeof(T) >= N * sizeof(double) && std::is_trivially_copyable<T>::value,
                  "the values must be at least as wide as their doubles");
    out.resize(record.Value(0).size / N);
    if (!record.CopyArray(out.data()))
    {
        out.clear();
        return Fail(malformed());
    }
    if (!Charge(out.size() * sizeof(T)))
    {
        return false;
    }
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(out.data());
    for (std::size_t i = out.size(); i-- > 0;)
    {
        double v[N];
        std::memcpy(v, bytes + i * N * sizeof(double), sizeof v);
        out[i] = convert(v);
    }
    return true;
}
