// Node attributes: in 7.x the connected attribute that "DefaultAttributeIndex" names, in 6.x the
// model itself; a mesh is its geometry seen with the node's own materials and textures.
#include "engine/fbx/FBXSceneBuilder.h"

#include <memory>

using namespace fbxscene;

// Gives a model's node its attribute. In 6.x the model's own sub-class decides. In 7.x one of the
// attributes connected to the model is picked. A 7.x model with no connected attribute leaves
// node.attribute as it was. False comes only from a failed mesh or light build.
bool FBXSceneBuilder::ReadAttribute(std::uint32_t modelIndex, const Properties<kNodePropertyCount>& props,
                                    FBXNode& node)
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
            // A 6.x light's type is read only from the model's own properties, with no template
            // behind them; when absent it stays 0.
            PropertyNumber(props.own.found[kLightType], type);
            return MakeLight(NumberToInt(type, 0), node);
        }
        // Any other sub-class gets the one shared Other attribute.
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
    // A missing, negative or out-of-range DefaultAttributeIndex falls back to the first attribute.
    // With 2 attributes, -1 or 2 picks 0, while 1.7 truncates to 1.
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
        // The light's single property is read from the attribute's own block, with lightTemplate
        // as its default. Index 0 is the light type.
        light.own.Collect(PropertyBlock(attribute.record), kLightProperties);
        light.defaults = &lightTemplate;
        double type = 0.0;
        light.Number(0, type);
        return MakeLight(NumberToInt(type, 0), node);
    }
    node.attribute = OtherAttribute();
    return true;
}

const FBXNodeAttribute* FBXSceneBuilder::OtherAttribute()
{
    // It is created on first use and owned by the scene, so every node with an unrecognised
    // attribute points at the same object.
    if (!scene.otherAttribute)
    {
        scene.otherAttribute = std::make_unique<FBXNodeAttribute>(FBXAttributeType::Other);
    }
    return scene.otherAttribute.get();
}

bool FBXSceneBuilder::MakeLight(int type, FBXNode& node)
{
    // The struct and its flat allowance are charged against the budget before anything is added to
    // the scene.
    if (!Charge(sizeof(FBXLight) + kAttributeExtraBytes))
    {
        return false;
    }
    FBXLight& light = scene.lights.Add();
    light.lightType = type;
    node.attribute = &light;
    node.light = &light;
    return true;
}

bool FBXSceneBuilder::MakeMesh(std::uint32_t modelIndex, std::uint32_t geometryIndex, FBXNode& node)
{
    const FBXGeometry* geometry = objects[geometryIndex].geometry;
    // A geometry used by several models is read once. The built pointer is cached on its object,
    // so later meshes reuse it.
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
    // Besides the struct, one pointer is charged per texture and two per material. For example, 3
    // materials and 2 textures charge (3*2+2) = 8 pointers.
    if (!Charge(sizeof(FBXMesh) + kAttributeExtraBytes + (materialCount * 2 + textureCount) * sizeof(void*)))
    {
        return false;
    }
    FBXMesh& mesh = scene.meshes.Add();
    mesh.geometry = geometry;
    // These point into the shared geometry, so meshes built from one geometry share its normals,
    // colours and UVs.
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
            // A single material that cannot be built fails the whole mesh.
            return false;
        }
        nodeMaterials.push_back(material);
    }
    if (geometry->materials)
    {
        // The geometry's element supplies the mapping and indices, and this node's materials
        // replace its direct array. One geometry can therefore show different materials per node.
        // Without that element, layer 0 has no materials.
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
                // The node's connected textures fill the direct array, in the order they were
                // linked.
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
            // Only materials with a diffuse texture add an entry. The list is then described as
            // one set applying to the whole mesh.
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
    // Both fields point at the mesh now held in scene.meshes.
    node.attribute = &mesh;
    node.mesh = &mesh;
    return true;
}
