// The shared corpus: every file of files/ read and compared field by field with the reading in
// reference/, and the mesh positions placed by the complete transform against the .obj files; the
// files of Debian's assimp-testmodels against reference-assimp-testmodels/; every file of
// malformed/ read or refused without a crash. Skipped with a message where ../shared is absent.
#include "engine/fbx/FBXScene.h"
#include "tests/fbx/FBXReference.h"
#include "tests/fbx/FBXTestSupport.h"
#include "tests/support/Prerequisites.h"

#include <algorithm>
#include <cmath>
#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>

namespace
{

// Returns the names in dir that end with suffix and are longer than it, so a file named just the
// suffix is left out. The match is case-sensitive, which is why callers list ".fbx" and ".FBX"
// separately. Sorting makes the order independent of readdir. A directory that cannot be opened
// gives an empty list.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& suffix)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            const std::string name = e->d_name;
            if (name.size() > suffix.size() &&
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            {
                names.push_back(name);
            }
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// One node of the flattened scene: parent is null for the root's own children, and depth starts at
// 1 for them.
struct FlatNode
{
    const FBXNode* node;
    const FBXNode* parent;
    int depth;
};

// Walks the tree depth-first, each node before its children, and leaves out the scene root itself.
// CompareFile pairs these entries with the reference's nodes by position, so this order must match
// the reading's.
void Flatten(const FBXNode& node, int depth, std::vector<FlatNode>& out)
{
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        // depth 0 means node is the scene root, whose children are written with the "(root)"
        // parent.
        out.push_back({node.Child(i), depth == 0 ? nullptr : &node, depth + 1});
        Flatten(*node.Child(i), depth + 1, out);
    }
}

// Invalid UTF-8 sequences as U+FFFD, as the other reader prints names and texture file names;
// applied to both sides, since a reading may also carry the raw bytes as escapes.
std::string SanitizeUtf8(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();)
    {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Sequence length from the lead byte: 0xxxxxxx gives 1, 110xxxxx gives 2, 1110xxxx gives
        // 3, 11110xxx gives 4. Any other lead byte, such as a stray continuation byte, gives 0 and
        // is invalid.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the string is invalid too.
        bool ok = length > 0 && i + length <= s.size();
        for (std::size_t k = 1; ok && k < length; ++k)
        {
            // Each following byte must have the form 10xxxxxx.
            ok = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        }
        // A NUL byte is replaced as well, though on its own it would pass as a one-byte sequence.
        if (ok && c != 0)
        {
            out.append(s, i, length);
            i += length;
        }
        else
        {
            out += "\xef\xbf\xbd";
            // Only one byte is skipped, so the bytes after a bad lead are examined again. A lead
            // byte of the two-byte form followed by 'A' gives one replacement, then 'A'.
            i += 1;
        }
    }
    return out;
}

bool Near(double a, double b, double scale, double tolerance)
{
    if (std::isnan(a) || std::isnan(b))
    {
        return std::isnan(a) && std::isnan(b);
    }
    if (std::isinf(a) || std::isinf(b))
    {
        return a == b;
    }
    return std::fabs(a - b) <= tolerance * std::max(1.0, scale);
}

// Turns our mapping enum into the word the reading uses, so the two can be compared as text. Any
// unlisted value prints as "None".
const char* MappingName(FBXMappingMode m)
{
    switch (m)
    {
        case FBXMappingMode::ByControlPoint:
            return "ByVertice";
        case FBXMappingMode::ByPolygonVertex:
            return "ByPolygonVertex";
        case FBXMappingMode::ByPolygon:
            return "ByPolygon";
        case FBXMappingMode::ByEdge:
            return "ByEdge";
        case FBXMappingMode::AllSame:
            return "AllSame";
        default:
            return "None";
    }
}

// Any reference mode other than the two listed prints as "Direct".
const char* ReferenceName(FBXReferenceMode m)
{
    switch (m)
    {
        case FBXReferenceMode::Index:
            return "Index";
        case FBXReferenceMode::IndexToDirect:
            return "IndexToDirect";
        default:
            return "Direct";
    }
}

const char* ClassName(const FBXMaterial& m)
{
    return m.IsLambert() ? "Lambert" : m.IsPhong() ? "Phong" : "other";
}

// The import's texture rule: with texture coordinates in layer 0, the first texture of layer 0's
// texture element unless its reference mode is Index.
bool GameTexture(const FBXMesh& mesh, std::string& fileName)
{
    const FBXLayer* layer = mesh.Layer(0);
    // The texture name is used only when layer 0 has texture coordinates and a texture element
    // that is not in Index mode and holds at least one texture.
    if (!layer || !layer->uvs || layer->uvs->directArray.empty() || !layer->textures ||
        layer->textures->referenceMode == FBXReferenceMode::Index || layer->textures->directArray.empty())
    {
        return false;
    }
    fileName = layer->textures->directArray[0]->fileName;
    return true;
}

// How much was compared, for the summary.
struct Compared
{
    int nodes = 0;
    int meshes = 0;
    int materials = 0;
    int textures = 0;
    int lights = 0;
    int elementValues = 0; // normal, colour and UV elements whose values were compared
};
// Reset at the start of the corpus test, so its summary counts only that run.
Compared g_compared;

// The other reader writes an element without a mapping, or with the SDK's "NoMappingInformation",
// as it stands in the file; both are our None.
std::string ReferenceMapping(const std::string& mapping)
{
    return mapping.empty() || mapping == "NoMappingInformation" ? "None" : mapping;
}

// One value of a layer element as the readings print it, into out; returns the component count.
// Normals: x y z (w is ours, not the file's). Colours: r g b a. Texture coordinates: u v.
int Components(const Vector4& v, double out[4])
{
    // w is left out: only three components are compared for a normal.
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    return 3;
}
int Components(const FBXColor& c, double out[4])
{
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = c.a;
    return 4;
}
int Components(const Vector2& v, double out[4])
{
    out[0] = v.x;
    out[1] = v.y;
    return 2;
}

// Mapping and reference modes, counts and the index array; false when they differ.
template <class T>
bool CompareElement(const char* what, const FBXLayerElement<T>* ours, const ReferenceElement& ref,
                    bool hasDirect, std::vector<std::string>& differences)
{
    std::ostringstream d;
    if (!ours || !ref.present)
    {
        if (bool(ours) != ref.present)
        {
            d << what << ": ours " << (ours ? "present" : "absent") << ", reference "
              << (ref.present ? "present" : "absent");
            differences.push_back(d.str());
            return false;
        }
        return true;
    }
    const long ourIndex = static_cast<long>(ours->indexArray.size());
    const long refIndex = std::max(0L, ref.indexCount);
    if (ReferenceMapping(ref.mapping) != MappingName(ours->mappingMode) ||
        ref.reference != ReferenceName(ours->referenceMode) || ourIndex != refIndex ||
        (hasDirect && static_cast<long>(ours->directArray.size()) != std::max(0L, ref.directCount)))
    {
        d << what << ": ours " << MappingName(ours->mappingMode) << "/" << ReferenceName(ours->referenceMode)
          << " direct " << ours->directArray.size() << " index " << ourIndex << ", reference " << ref.mapping
          << "/" << ref.reference << " direct " << ref.directCount << " index " << ref.indexCount;
        differences.push_back(d.str());
        return false;
    }
    // Compares only as many indices as both sides hold, and stops at the first difference.
    for (std::size_t i = 0; i < ref.index.size() && i < ours->indexArray.size(); ++i)
    {
        if (ours->indexArray[i] != ref.index[i])
        {
            d << what << ": index " << i << " ours " << ours->indexArray[i] << ", reference " << ref.index[i];
            differences.push_back(d.str());
            return false;
        }
    }
    return true;
}

// The direct array's values, component by component, once CompareElement found the counts equal.
// Within 1e-6 relative to the reading's value, but never tighter than 1e-6 absolute: normals,
// colours and texture coordinates live around magnitude 1, and near zero a relative test alone
// would call two residues such as 1e-12 and 3e-12 different though both mean zero.
template <class T>
void CompareValues(const char* what, const FBXLayerElement<T>* ours, const ReferenceElement& ref,
                   std::vector<std::string>& differences)
{
    if (!ours || !ref.present || ours->directArray.empty())
    {
        return;
    }
    double value[4];
    // The overload picked by T gives the component count: 3 for normals, 4 for colours, 2 for
    // texture coordinates.
    const std::size_t components = Components(ours->directArray[0], value);
    std::ostringstream d;
    d.precision(17);
    // The reading stores the components flat: 8 colours must come as 32 numbers. Any other count
    // is one difference, and no value is compared.
    if (ref.direct.size() != ours->directArray.size() * components)
    {
        d << what << ": the reading holds " << ref.direct.size() << " numbers for "
          << ours->directArray.size() << " values of " << components;
        differences.push_back(d.str());
        return;
    }
    for (std::size_t i = 0; i < ours->directArray.size(); ++i)
    {
        Components(ours->directArray[i], value);
        for (std::size_t k = 0; k < components; ++k)
        {
            const double expected = ref.direct[i * components + k];
            if (!Near(value[k], expected, std::fabs(expected), 1e-6))
            {
                d << what << ": direct " << i << " component " << k << ": ours " << value[k] << ", reference "
                  << expected;
                differences.push_back(d.str());
                return;
            }
        }
    }
    // An element is counted only when every value agreed.
    ++g_compared.elementValues;
}

// Every difference between our reading of one node and the reference's, as text.
void CompareNode(const FlatNode& flat, const ReferenceNode& ref, int version,
                 std::vector<std::string>& differences)
{
    // Differences of the node itself (name, place, attribute kind, global and geometric transform)
    // are gathered into one line. Light, mesh, layer-element, texture and material differences
    // each become entries of their own.
    const FBXNode& node = *flat.node;
    std::ostringstream d;
    const std::string name = SanitizeUtf8(node.Name());
    if (name != SanitizeUtf8(ref.name))
    {
        d << "name: ours \"" << name << "\", reference \"" << ref.name << "\"";
    }
    // The parent is quoted so it compares with the reference's quoted parent. A top-level node is
    // written "(root)" without quotes, so it cannot be confused with a node named "(root)".
    const std::string parent = flat.parent ? "\"" + SanitizeUtf8(flat.parent->Name()) + "\"" : "(root)";
    if (flat.depth != ref.depth ||
        (ref.parent != "(root)" ? "\"" + SanitizeUtf8(ref.parent) + "\"" : ref.parent) != parent)
    {
        d << " depth/parent: ours " << flat.depth << " " << parent << ", reference " << ref.depth << " "
          << ref.parent;
    }
    const FBXNodeAttribute* attribute = node.DefaultAttribute();
    const std::string kind = !attribute                                     ? "none"
                             : attribute->Type() == FBXAttributeType::Mesh  ? "mesh"
                             : attribute->Type() == FBXAttributeType::Light ? "light"
                                                                            : "other";
    // A prefix test: the reading's attribute text only has to start with our word, so extra detail
    // after "mesh" still matches.
    if (ref.attribute.rfind(kind, 0) != 0)
    {
        d << " attribute: ours " << kind << ", reference " << ref.attribute;
    }
    // The largest entry of the reference's global matrix scales the tolerance for all sixteen
    // entries. With a translation of 1000, every entry may differ by 1e-3. Only the first
    // differing entry is reported.
    double largest = 0.0;
    for (double v : ref.global)
    {
        largest = std::max(largest, std::fabs(v));
    }
    for (int i = 0; i < 16; ++i)
    {
        const double ours = node.GlobalTransform().Get(i / 4, i % 4);
        if (!Near(ours, ref.global[i], largest, 1e-6))
        {
            d << " global[" << i << "]: ours " << ours << ", reference " << ref.global[i];
            break;
        }
    }
    // Geometric translation, rotation and scaling are compared component by component; "TRS"[k]
    // names the one that differs, and only the first difference of each is reported.
    const Vector4* geo[3] = {&node.GeometricTranslation(), &node.GeometricRotation(),
                             &node.GeometricScaling()};
    const double* refGeo[3] = {ref.geoT, ref.geoR, ref.geoS};
    for (int k = 0; k < 3; ++k)
    {
        for (int i = 0; i < 3; ++i)
        {
            if (!Near((*geo[k])[i], refGeo[k][i], std::fabs(refGeo[k][i]), 1e-9))
            {
                d << " geometric "
                  << "TRS"[k] << ": ours " << (*geo[k])[i] << ", reference " << refGeo[k][i];
                break;
            }
        }
    }
    if (!d.str().empty())
    {
        differences.push_back(d.str());
    }
    ++g_compared.nodes;
    // The light type is checked only when our node has a light.
    if (const FBXLight* light = node.Light())
    {
        ++g_compared.lights;
        if (!ref.hasLight || light->LightType() != ref.lightType)
        {
            differences.push_back("light type: ours " + std::to_string(light->LightType()) + ", reference " +
                                  (ref.hasLight ? std::to_string(ref.lightType) : "none"));
        }
    }
    // Everything below is mesh-only, so a node without a mesh on either side ends here, after any
    // presence difference.
    const FBXMesh* mesh = node.Mesh();
    if (!mesh || !ref.hasMesh)
    {
        if (bool(mesh) != ref.hasMesh)
        {
            differences.push_back(std::string("mesh: ours ") + (mesh ? "yes" : "no") + ", reference " +
                                  (ref.hasMesh ? "yes" : "no"));
        }
        return;
    }
    ++g_compared.meshes;
    std::ostringstream m;
    // Corners are the polygon sizes summed; this is what the reading's index count is compared
    // with.
    long corners = 0;
    for (int p = 0; p < mesh->PolygonCount(); ++p)
    {
        corners += mesh->PolygonSize(p);
    }
    if (mesh->ControlPointCount() != ref.points || mesh->PolygonCount() != ref.polygons ||
        corners != ref.indices)
    {
        m << "counts: ours " << mesh->ControlPointCount() << " points " << mesh->PolygonCount()
          << " polygons " << corners << " corners, reference " << ref.points << " " << ref.polygons << " "
          << ref.indices;
        differences.push_back(m.str());
        // With different counts, the point-by-point and face-by-face comparisons below would pair
        // the wrong items, so the mesh stops here.
        return;
    }
    // The reading stores points as flat x, y, z triples; the loop stays within both sides.
    for (std::size_t i = 0; i < ref.pointValues.size() / 3 && i < mesh->ControlPoints().size(); ++i)
    {
        const Vector4& p = mesh->ControlPoints()[i];
        for (int k = 0; k < 3; ++k)
        {
            if (!Near(p[k], ref.pointValues[3 * i + k], std::fabs(ref.pointValues[3 * i + k]), 1e-9))
            {
                m << "point " << i << ": ours " << p[k] << ", reference " << ref.pointValues[3 * i + k];
                differences.push_back(m.str());
                return;
            }
        }
    }
    for (std::size_t f = 0; f < ref.faces.size() && int(f) < mesh->PolygonCount(); ++f)
    {
        const std::vector<long>& face = ref.faces[f];
        bool same = long(face.size()) == mesh->PolygonSize(int(f));
        for (std::size_t v = 0; same && v < face.size(); ++v)
        {
            same = mesh->PolygonVertex(int(f), int(v)) == face[v];
        }
        if (!same)
        {
            m << "polygon " << f << " differs";
            differences.push_back(m.str());
            return;
        }
    }
    // Only layer 0 is compared; a mesh without it compares as having no elements.
    const FBXLayer* layer = mesh->Layer(0);
    if (CompareElement("normals", layer ? layer->normals : nullptr, ref.normal, true, differences))
    {
        CompareValues("normals", layer ? layer->normals : nullptr, ref.normal, differences);
    }
    if (CompareElement("colors", layer ? layer->colors : nullptr, ref.color, true, differences))
    {
        CompareValues("colors", layer ? layer->colors : nullptr, ref.color, differences);
    }
    if (CompareElement("uvs", layer ? layer->uvs : nullptr, ref.uv, true, differences))
    {
        CompareValues("uvs", layer ? layer->uvs : nullptr, ref.uv, differences);
    }
    // Materials and textures have no direct count to compare. The result is not used: material 0's
    // values are checked below on their own.
    CompareElement("materials", layer ? layer->materials : nullptr, ref.material, false, differences);
    // Below version 7000, the game texture comes from the layer's texture element by GameTexture's
    // rule. ours == ref.gameTextureNone means exactly one side has a texture; when both have one,
    // the sanitized names must agree.
    if (version < 7000)
    {
        CompareElement("textures", layer ? layer->textures : nullptr, ref.texture, false, differences);
        std::string fileName;
        const bool ours = GameTexture(*mesh, fileName);
        g_compared.textures += ours ? 1 : 0;
        fileName = SanitizeUtf8(fileName);
        if (ours == ref.gameTextureNone || (ours && fileName != SanitizeUtf8(ref.gameTexture)))
        {
            differences.push_back("game texture: ours " + (ours ? "\"" + fileName + "\"" : "none") +
                                  ", reference " +
                                  (ref.gameTextureNone ? "none" : "\"" + ref.gameTexture + "\""));
        }
    }
    else if (layer && layer->materials && !layer->materials->directArray.empty() && ref.hasDiffuseTexture)
    {
        // 7.x: our texture element holds the materials' DiffuseColor textures; the first material's
        // comes first when it has one.
        const FBXMaterial* first = layer->materials->directArray[0];
        // Counted whenever the reading has a diffuse texture, whether or not ours agrees.
        ++g_compared.textures;
        // Besides the name, our texture element's first entry must be the same object as material
        // 0's diffuse texture, not an equal copy.
        if (!first->diffuseTexture ||
            SanitizeUtf8(first->diffuseTexture->fileName) != SanitizeUtf8(ref.diffuseFileName) ||
            !layer->textures || layer->textures->directArray[0] != first->diffuseTexture)
        {
            differences.push_back("diffuse texture of material 0 differs: ours " +
                                  (first->diffuseTexture
                                       ? "\"" + SanitizeUtf8(first->diffuseTexture->fileName) + "\""
                                       : "none") +
                                  ", reference \"" + SanitizeUtf8(ref.diffuseFileName) + "\"");
        }
    }
    const FBXMaterial* material = layer && layer->materials && !layer->materials->directArray.empty()
                                      ? layer->materials->directArray[0]
                                      : nullptr;
    // Material values are compared only when the reading has both a material element and a
    // material 0.
    if (ref.hasMaterial0 && ref.material.present)
    {
        if (!material)
        {
            differences.push_back("material 0: ours none");
            return;
        }
        ++g_compared.materials;
        const std::string cls = ClassName(*material);
        if (cls != ref.materialClass)
        {
            differences.push_back("material class: ours " + cls + " (\"" + material->shadingModel +
                                  "\"), reference " + ref.materialClass + " (\"" + ref.shadingModel + "\")");
        }
        // Each colour is looked up by its property name; a property the reading lacks or marks
        // "absent" is skipped. Colours are compared absolutely to 1e-9, and only the first
        // differing component is reported.
        const std::pair<const char*, const FBXColorRGB*> colors[] = {
            {"AmbientColor", &material->ambientColor},
            {"DiffuseColor", &material->diffuseColor},
            {"EmissiveColor", &material->emissiveColor},
            {"SpecularColor", &material->specularColor}};
        for (const auto& c : colors)
        {
            const auto it = ref.materialProperties.find(c.first);
            if (it == ref.materialProperties.end() || it->second.source == "absent")
            {
                continue;
            }
            const double ours[3] = {c.second->r, c.second->g, c.second->b};
            for (int k = 0; k < 3; ++k)
            {
                if (!Near(ours[k], it->second.value[k], 1.0, 1e-9))
                {
                    differences.push_back(std::string(c.first) + ": ours " + std::to_string(ours[k]) +
                                          ", reference " + std::to_string(it->second.value[k]) + " [" +
                                          it->second.source + "]");
                    break;
                }
            }
        }
        // These two numbers are compared relative to our own value, unlike the colours.
        const std::pair<const char*, double> numbers[] = {
            {"TransparencyFactor", material->transparencyFactor},
            {"ShininessExponent", material->shininessExponent}};
        for (const auto& n : numbers)
        {
            const auto it = ref.materialProperties.find(n.first);
            if (it != ref.materialProperties.end() && it->second.source != "absent" &&
                !Near(n.second, it->second.value[0], std::fabs(n.second), 1e-9))
            {
                differences.push_back(std::string(n.first) + ": ours " + std::to_string(n.second) +
                                      ", reference " + std::to_string(it->second.value[0]) + " [" +
                                      it->second.source + "]");
            }
        }
    }
}

// What happened to the files of one run: counts read and refused, and a tally of refusal reasons
// for the summary.
struct Outcome
{
    int read = 0;
    int refused = 0;
    std::map<std::string, int> reasons;
};

// Compares one file; returns the differences (empty when all agree).
std::vector<std::string> CompareFile(const std::string& fbxPath, const std::string& referencePath,
                                     Outcome& outcome)
{
    std::vector<std::string> differences;
    ReferenceFile ref;
    if (!ReadReference(referencePath, ref))
    {
        differences.push_back("no reference reading");
        return differences;
    }
    FBXScene scene;
    const FBXResult result = scene.ReadFile(fbxPath);
    if (!result.Ok())
    {
        ++outcome.refused;
        ++outcome.reasons[(result.IsLoadFailure() ? "refused at opening: " : "import failure: ") +
                          result.reason];
        if (ref.loadError.empty())
        {
            differences.push_back("ours fails (" + result.reason + "), reference reads " +
                                  std::to_string(ref.nodes.size()) + " nodes");
        }
        return differences;
    }
    ++outcome.read;
    if (!ref.loadError.empty())
    {
        differences.push_back("ours reads, reference fails (" + ref.loadError + ")");
    }
    std::vector<FlatNode> nodes;
    Flatten(scene.Root(), 0, nodes);
    if (nodes.size() != ref.nodes.size())
    {
        differences.push_back("node count: ours " + std::to_string(nodes.size()) + ", reference " +
                              std::to_string(ref.nodes.size()));
    }
    for (std::size_t i = 0; i < nodes.size() && i < ref.nodes.size(); ++i)
    {
        std::vector<std::string> nodeDifferences;
        // The file's version decides which texture rule CompareNode applies.
        CompareNode(nodes[i], ref.nodes[i], scene.Header().version, nodeDifferences);
        for (const std::string& n : nodeDifferences)
        {
            differences.push_back("node " + std::to_string(i) + " \"" + ref.nodes[i].name + "\": " + n);
        }
    }
    return differences;
}

// Disagreements with the reference reading that were traced in the file itself, with the side
// that is right. A file listed here must still show a difference (so the list stays true), and
// every difference it shows must contain the given text.
struct KnownDifference
{
    const char* file;
    const char* contains;
    const char* why;
};

// clang-format off
const KnownDifference kKnownDifferences[] = {
    {"max2009_blob_5800_binary.fbx", "ours fails", "version 5800 (binary header 3000) is outside 6000..7700: refused at opening by design"},
    {"max2009_cube_texture_5800_binary.fbx", "ours fails", "version 5800 is outside 6000..7700: refused by design"},
    {"max6_teapot_3000_binary.fbx", "ours fails", "version 3000: refused by design"},
    {"max7_cube_normals_5000_binary.fbx", "ours fails", "version 5000: refused by design"},
    {"synthetic_legacy_nonzero_material_5800_ascii.fbx", "ours fails", "version 5800: refused by design"},
    {"synthetic_unsupported_cube_2000_binary.fbx", "ours fails", "version 2000: refused by design"},
    {"synthetic_unsupported_cube_8000_ascii.fbx", "ours fails", "version line says 8.0.0: refused by design; the other reader reads it with a warning"},
    {"max_quote_6100_ascii.fbx", "node ", "two models are both named '\"' and both connected by the same name to the root. We resolve a name to the first object of that name and put the second, whose connection record is an exact repeat, under the root after it; the reference resolves the name to the last one and hangs both Vertices on the other node, reading the connected one without a mesh. Each 6.x Model record carries its own Vertices, so both are meshes: ours is right on the attributes; which of two equal names comes first is not decidable from the file"},
    {"synthetic_node_cycle_fail_7700_ascii.fbx", "ours reads", "models A..D form a parent cycle with no path to the root: we read the file and leave the cycle out; the other reader refuses the file"},
};
// clang-format on

void RunCorpus(const std::string& fbxDir, const std::string& referenceDir,
               const std::vector<std::string>& files, Outcome& outcome)
{
    std::set<std::string> explained;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        // The reading of X.fbx is X.fbx.txt.
        std::string referenceName = file + ".txt";
        const std::vector<std::string> differences =
            CompareFile(fbxDir + "/" + file, referenceDir + "/" + referenceName, outcome);
        const KnownDifference* known = nullptr;
        for (const KnownDifference& k : kKnownDifferences)
        {
            if (file == k.file)
            {
                known = &k;
            }
        }
        if (known)
        {
            // A listed file must still differ, and every difference it shows must contain the
            // listed text. Otherwise the entry no longer describes the file.
            EXPECT_FALSE(differences.empty()) << "listed as differing, but agrees now";
            for (const std::string& d : differences)
            {
                EXPECT_NE(std::string::npos, d.find(known->contains)) << d;
            }
            continue;
        }
        for (const std::string& d : differences)
        {
            // A file not in the list fails once for each difference, so every difference appears
            // in the test output.
            ADD_FAILURE() << d;
        }
    }
}

TEST(FBXCorpusTest, FilesAgreeWithTheReferenceReadings)
{
    std::string why;
    const std::string corpus = CorpusDirectory(&why);
    if (corpus.empty())
    {
        GTEST_SKIP() << why;
    }
    // The summary counts this corpus only, whichever test ran before.
    g_compared = Compared();
    Outcome outcome;
    const std::vector<std::string> files = ListFiles(corpus + "/files", ".fbx");
    // More than 100 files guards against a corpus directory that exists but holds little or
    // nothing.
    ASSERT_GT(files.size(), 100u);
    RunCorpus(corpus + "/files", corpus + "/reference", files, outcome);
    std::cout << "corpus files: " << files.size() << " read " << outcome.read << ", refused "
              << outcome.refused << "\n"
              << "compared: " << g_compared.nodes << " nodes, " << g_compared.meshes << " meshes, "
              << g_compared.materials << " materials, " << g_compared.textures << " texture file names, "
              << g_compared.lights << " lights, values of " << g_compared.elementValues
              << " normal, colour and UV elements\n";
    // The map is ordered by reason text, so the summary lists reasons alphabetically with their
    // counts.
    for (const auto& r : outcome.reasons)
    {
        std::cout << "  " << r.second << " x " << r.first << "\n";
    }
}

} // namespace

namespace
{

const char kAssimpModels[] = "/usr/share/assimp/models/FBX";

// Debian's assimp-testmodels (the test setup installs the package): 18 good files read, and the
// damaged transparentTest.fbx is refused at its header. With the shared corpus at hand, every
// reading is also compared with reference-assimp-testmodels.
TEST(FBXCorpusTest, AssimpTestModelsReadAndAgree)
{
    // Both cases of the suffix, and the subdirectory's files with their directory in front, so
    // that the path built below finds them.
    std::vector<std::string> files = ListFiles(kAssimpModels, ".fbx");
    for (const std::string& f : ListFiles(kAssimpModels, ".FBX"))
    {
        files.push_back(f);
    }
    for (const std::string& f : ListFiles(std::string(kAssimpModels) + "/embedded_ascii", ".fbx"))
    {
        files.push_back("embedded_ascii/" + f);
    }
    for (const std::string& f : ListFiles(std::string(kAssimpModels) + "/embedded_ascii", ".FBX"))
    {
        files.push_back("embedded_ascii/" + f);
    }
    if (files.empty())
    {
        FAIL_OR_SKIP_WITHOUT(
            "Debian's assimp-testmodels is not installed (scripts/deps.sh test installs it)");
    }
    std::string why;
    const std::string corpus = CorpusDirectory(&why);
    // Without the corpus, the files are still read and checked for success; only the comparison is
    // skipped.
    if (corpus.empty())
    {
        std::cout << why << ": the files are read, not compared\n";
    }
    // 19 files: the 18 expected to read and the damaged one.
    ASSERT_EQ(19u, files.size());
    int good = 0;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        const std::string path = std::string(kAssimpModels) + "/" + file;
        FBXScene scene;
        const FBXResult result = scene.ReadFile(path);
        if (file == "transparentTest.fbx")
        {
            // Damaged in the package: every NUL byte became a blank, the header's too.
            EXPECT_EQ(FBXStatus::Refused, result.status) << result.reason;
            // A refused file must leave the scene with no nodes.
            EXPECT_EQ(0, scene.Root().ChildCount());
        }
        else
        {
            EXPECT_TRUE(result.Ok()) << result.reason;
            EXPECT_GT(scene.Root().ChildCount(), 0);
            good += result.Ok() ? 1 : 0;
        }
        if (corpus.empty())
        {
            continue;
        }
        // The reading's name has the first slash replaced by "__": "embedded_ascii/a.fbx" reads
        // from "embedded_ascii__a.fbx.txt".
        std::string referenceName = file;
        const std::size_t slash = referenceName.find('/');
        if (slash != std::string::npos)
        {
            referenceName.replace(slash, 1, "__");
        }
        // The known-difference list is not consulted here, so every difference fails the test.
        Outcome outcome;
        for (const std::string& d :
             CompareFile(path, corpus + "/reference-assimp-testmodels/" + referenceName + ".txt", outcome))
        {
            ADD_FAILURE() << d;
        }
    }
    EXPECT_EQ(18, good);
}

// Each malformed file must either read or fail with a reason and an empty scene; the test prints
// how often each outcome occurs.
TEST(FBXCorpusTest, MalformedFilesAreReadOrRefusedCleanly)
{
    std::string why;
    const std::string corpus = CorpusDirectory(&why);
    if (corpus.empty())
    {
        GTEST_SKIP() << why;
    }
    const std::vector<std::string> files = ListFiles(corpus + "/malformed", ".fbx");
    ASSERT_GT(files.size(), 300u);
    std::map<std::string, int> outcomes;
    for (const std::string& file : files)
    {
        SCOPED_TRACE(file);
        FBXScene scene;
        const FBXResult result = scene.ReadFile(corpus + "/malformed/" + file);
        if (result.Ok())
        {
            ++outcomes["read"];
            continue;
        }
        EXPECT_FALSE(result.reason.empty());
        EXPECT_EQ(0, scene.Root().ChildCount());
        // Cutting at " at byte" tallies reasons that differ only in their byte offset together.
        // Without that text, find gives npos and the whole reason is kept.
        std::string reason = result.reason.substr(0, result.reason.find(" at byte"));
        ++outcomes[(result.IsLoadFailure() ? "refused at opening: " : "import failure: ") + reason];
    }
    std::cout << "malformed files: " << files.size() << "\n";
    for (const auto& o : outcomes)
    {
        std::cout << "  " << o.second << " x " << o.first << "\n";
    }
}

} // namespace

namespace
{

// One named object of an .obj file, with each face's corner positions already looked up.
struct ObjGroup
{
    std::string name;
    std::vector<std::vector<Vector4>> faces;
    // 3ds Max writes an object without faces as "# object NAME" and its vertices only.
    std::vector<Vector4> points;
};

// Names as the exporter wrote them into the .obj: "FBXASC032" for a blank and so on.
std::string DecodeObjName(const std::string& s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size();)
    {
        // "FBXASC" followed by three decimal digits becomes one byte of that value: "AFBXASC045B"
        // becomes 'A', the byte 45, 'B'. Fewer than nine characters left means the rest is copied
        // as it stands.
        if (s.compare(i, 6, "FBXASC") == 0 && i + 9 <= s.size())
        {
            out += static_cast<char>(std::atoi(s.substr(i + 6, 3).c_str()));
            i += 9;
        }
        else
        {
            out += s[i++];
        }
    }
    return out;
}

// Reads a whole .obj file. Vertex indices count over the whole file, so positions is one list for
// all groups. A new group starts at a face whenever the current name differs from the last
// group's. A name that comes back after another therefore forms a second group with the same name.
// Vertices since the last "# object" line are kept only for a file with no faces at all.
std::vector<ObjGroup> ReadObj(const std::string& path)
{
    std::vector<Vector4> positions;
    std::vector<ObjGroup> groups;
    std::istringstream in(ReadFileBytes(path));
    std::string line;
    std::string current = "default";
    ObjGroup maxObject;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string tag;
        words >> tag;
        if (tag == "#")
        {
            std::string word;
            if (words >> word && word == "object" && words >> word)
            {
                // A "# object NAME" line starts a new object and drops the vertices gathered
                // before it.
                maxObject = {DecodeObjName(word), {}, {}};
            }
        }
        else if (tag == "v")
        {
            Vector4 v(0, 0, 0, 1);
            // A position gets w = 1, as a point.
            words >> v.x >> v.y >> v.z;
            positions.push_back(v);
            maxObject.points.push_back(v);
        }
        else if (tag == "g" || tag == "o")
        {
            // "g Parent Child": the last name is the node's.
            std::string name;
            while (words >> name)
            {
                current = DecodeObjName(name);
            }
        }
        else if (tag == "f")
        {
            if (groups.empty() || groups.back().name != current)
            {
                groups.push_back({current, {}, {}});
            }
            std::vector<Vector4> face;
            std::string corner;
            while (words >> corner)
            {
                const long index = std::atol(corner.c_str());
                // Indices are 1-based, and a negative one counts back from the last vertex read so
                // far: -1 is the last one. An index outside the list gives a default Vector4, so
                // the face keeps its corner count.
                const long at = index < 0 ? static_cast<long>(positions.size()) + index : index - 1;
                face.push_back(at >= 0 && at < static_cast<long>(positions.size()) ? positions[at]
                                                                                   : Vector4());
            }
            groups.back().faces.push_back(face);
        }
    }
    // The faceless object is used only when the file has no faces at all.
    if (groups.empty() && !maxObject.name.empty())
    {
        groups.push_back(maxObject);
    }
    return groups;
}

// Depth-first, each node before its children: returns the first node that has both the name and a
// mesh. A node with the name but no mesh is passed over, and its children are still searched.
const FBXNode* FindMeshNode(const FBXNode& node, const std::string& name)
{
    for (int i = 0; i < node.ChildCount(); ++i)
    {
        const FBXNode* child = node.Child(i);
        if (child->Name() == name && child->Mesh())
        {
            return child;
        }
        if (const FBXNode* found = FindMeshNode(*child, name))
        {
            return found;
        }
    }
    return nullptr;
}

// Largest distance between a mesh's corners, placed as the import places them (global transform
// times the geometric offset), and the .obj faces of its name; -1 when the faces do not pair up.
double PlacementError(const FBXNode& node, const ObjGroup& group, double& extent)
{
    const FBXMesh& mesh = *node.Mesh();
    // Each control point is placed by the node's global transform times the matrix of its
    // geometric translation, rotation and scaling.
    const AffineMatrix complete =
        node.GlobalTransform() *
        AffineMatrix(node.GeometricTranslation(), node.GeometricRotation(), node.GeometricScaling());
    double worst = 0.0;
    extent = 0.0;
    // Without faces, each .obj vertex is paired with its nearest placed control point, distance
    // being the largest of the three coordinate differences. The error is the worst of those
    // nearest distances.
    if (group.faces.empty())
    {
        if (group.points.size() != mesh.ControlPoints().size())
        {
            return -1.0;
        }
        // The vertices come in the exporter's order: pair each with its nearest placed point.
        for (const Vector4& point : group.points)
        {
            double nearest = HUGE_VAL;
            for (const Vector4& controlPoint : mesh.ControlPoints())
            {
                const Vector4 placed = TransformPoint(complete, controlPoint);
                double distance = 0.0;
                for (int k = 0; k < 3; ++k)
                {
                    distance = std::max(distance, std::fabs(placed[k] - point[k]));
                }
                nearest = std::min(nearest, distance);
            }
            worst = std::max(worst, nearest);
            for (int k = 0; k < 3; ++k)
            {
                extent = std::max(extent, std::fabs(point[k]));
            }
        }
        return worst;
    }
    // Faces pair up by position: the counts of faces and of each face's corners must match first.
    // Each corner is then compared with the control point its polygon index names.
    if (static_cast<int>(group.faces.size()) != mesh.PolygonCount())
    {
        return -1.0;
    }
    for (int p = 0; p < mesh.PolygonCount(); ++p)
    {
        const std::vector<Vector4>& face = group.faces[p];
        if (static_cast<int>(face.size()) != mesh.PolygonSize(p))
        {
            return -1.0;
        }
        for (int v = 0; v < mesh.PolygonSize(p); ++v)
        {
            const Vector4 placed = TransformPoint(complete, mesh.ControlPoints()[mesh.PolygonVertex(p, v)]);
            for (int k = 0; k < 3; ++k)
            {
                worst = std::max(worst, std::fabs(placed[k] - face[v][k]));
                // extent is the largest absolute .obj coordinate, so the caller can judge the
                // error relative to the model's size.
                extent = std::max(extent, std::fabs(face[v][k]));
            }
        }
    }
    return worst;
}

// .obj files whose positions are not those of the file's default pose, found by reading the file.
// clang-format off
const std::pair<const char*, const char*> kObjNotDefaultPose[] = {
    {"blender_331_static_blend_shape", "the .obj has the blend shape applied"},
    {"maya_advanced_skinned_pivot", "the .obj is the skinned (deformed) mesh"},
    {"maya_nurbs_surface_plane", "the node is a NURBS surface, the .obj its tessellation"},
    {"maya_subsurf_3x_cube_crease", "the .obj is the subdivided surface"},
    {"maya_vertex_crease", "the .obj is the subdivided surface"},
    {"maya_vertex_crease_single", "the .obj is the subdivided surface"},
    {"motionbuilder_sausage_rrss", "the .obj is the skinned (deformed) mesh"},
    {"revit_wall_square", "the .obj is in centimetres and Y-up; the file stores feet, Z-up, which is what we give"},
};
// clang-format on

TEST(FBXCorpusTest, MeshesArePlacedAsInTheObjFiles)
{
    std::string why;
    const std::string corpus = CorpusDirectory(&why);
    if (corpus.empty())
    {
        GTEST_SKIP() << why;
    }
    const std::string dir = corpus + "/files";
    int compared = 0;
    double worstRelative = 0.0;
    for (const std::string& obj : ListFiles(dir, ".obj"))
    {
        // The stem drops ".obj": "cube.obj" gives "cube".
        const std::string stem = obj.substr(0, obj.size() - 4);
        const char* skip = nullptr;
        for (const auto& s : kObjNotDefaultPose)
        {
            if (stem == s.first)
            {
                skip = s.second;
            }
        }
        const std::vector<ObjGroup> groups = ReadObj(dir + "/" + obj);
        for (const std::string& fbx : ListFiles(dir, ".fbx"))
        {
            // X.obj belongs to X_<version>_<encoding>.fbx.
            if (fbx.compare(0, stem.size() + 1, stem + "_") != 0 ||
                !std::isdigit(static_cast<unsigned char>(fbx[stem.size() + 1])))
            {
                continue;
            }
            SCOPED_TRACE(fbx);
            FBXScene scene;
            if (!scene.ReadFile(dir + "/" + fbx).Ok())
            {
                continue; // versions we refuse; counted by the comparison with the readings
            }
            int matched = 0;
            bool anyDifferent = false;
            for (const ObjGroup& group : groups)
            {
                const FBXNode* node = FindMeshNode(scene.Root(), group.name);
                if (!node)
                {
                    continue;
                }
                double extent = 0.0;
                const double error = PlacementError(*node, group, extent);
                // A mesh agrees when it paired up (error not -1) and the error is within 1e-4 of
                // max(1, extent). With extent 500, an error of up to 0.05 agrees.
                const bool agrees = error >= 0.0 && error <= 1e-4 * std::max(1.0, extent);
                if (!skip)
                {
                    EXPECT_TRUE(agrees) << group.name << ": error " << error << " over extent " << extent;
                }
                anyDifferent |= !agrees;
                if (agrees)
                {
                    ++matched;
                    // Only agreeing meshes feed the worst relative error printed at the end.
                    worstRelative = std::max(worstRelative, error / std::max(1.0, extent));
                }
            }
            if (skip)
            {
                // A listed file must show a difference somewhere, or match no mesh at all, for its
                // entry to stay true.
                EXPECT_TRUE(anyDifferent || matched == 0)
                    << "listed as not in the default pose, but agrees: " << skip;
                continue;
            }
            // Each .fbx file that was read and is not listed must place at least one mesh as its
            // .obj does.
            EXPECT_GT(matched, 0) << "no mesh of the .obj found";
            compared += matched;
        }
    }
    std::cout << "obj comparison: " << compared << " meshes placed, worst error " << worstRelative
              << " of the extent\n";
    // More than 20 placed meshes over the whole corpus guards against a run that silently matched
    // almost nothing.
    EXPECT_GT(compared, 20);
}

} // namespace
