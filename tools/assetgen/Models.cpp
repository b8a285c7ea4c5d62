// Sheep, wolf, mine and carrot, built from blobs and tubes. Sizes in scene units: the sheep is about
// 2.6 long and 1.8 high, the wolf about 3.6 long; both fit a corridor cell of 7 turned either way.
#include "tools/assetgen/Models.h"

#include "tools/assetgen/AssetMath.h"

#include <functional>

namespace assetgen
{

namespace
{

using fbxbuild::ShadingModel;

// Lumps of wool: a few products of sines over the direction, about +-8 % of the radius.
double WoolLumps(const Vec3& d)
{
    return 1.0 + 0.05 * Sin(7.0 * d.x + 1.0) * Sin(6.0 * d.y + 2.0) * Sin(7.0 * d.z) +
           0.035 * Sin(13.0 * d.x + 13.0 * d.z + 0.5) * Sin(11.0 * d.y + 1.5);
}

double Smooth(const Vec3&)
{
    return 1.0;
}

// The game collides with the boxes of these meshes. They are drawn coarser than the surfaces their
// boxes were first taken from, so each part is built twice: at the detail drawn, and in a scratch
// builder at the finer detail (`fine` true). The drawn part is then stretched onto the finer one's
// box, by a few percent at most, and the sheep, the wolf and a mine meet walls, grass and each other
// exactly where they always did.
void KeepBox(MeshBuilder& mesh, const std::function<void(MeshBuilder&, bool fine)>& build)
{
    MeshBuilder reference;
    build(reference, true);
    const std::size_t first = mesh.PointCount();
    build(mesh, false);
    Vec3 lo, hi;
    if (reference.Bounds(0, lo, hi))
        mesh.StretchTo(first, lo, hi);
}

// Segments around and rings from pole to pole: as drawn, and as the box was taken.
struct Detail
{
    int segments;
    int rings;
};

void AddBlobPart(MeshBuilder& mesh, const Vec3& centre, const Vec3& radii, const Vec3& rotation, Detail drawn,
                 Detail boxed, const std::function<double(const Vec3&)>& displacement, double uvRepeat)
{
    KeepBox(mesh,
            [&](MeshBuilder& m, bool fine)
            {
                const Detail& d = fine ? boxed : drawn;
                m.AddBlob(centre, radii, rotation, d.segments, d.rings, displacement, uvRepeat);
            });
}

void AddTubePart(MeshBuilder& mesh, const Vec3& from, const Vec3& to, double r0, double r1, int drawnSegments,
                 int boxedSegments, unsigned caps)
{
    KeepBox(mesh, [&](MeshBuilder& m, bool fine)
            { m.AddTube(from, to, r0, r1, fine ? boxedSegments : drawnSegments, 1.0, 0.0, 1.0, caps); });
}

Surface Wool()
{
    Surface s;
    s.diffuse = {0.55, 0.55, 0.53};
    s.ambient = {0.6, 0.6, 0.58};
    s.texture = "wool.bmp";
    return s;
}

Surface Skin()
{
    Surface s;
    s.diffuse = {0.5, 0.48, 0.46};
    s.ambient = {0.5, 0.48, 0.46};
    s.texture = "skin.bmp";
    return s;
}

Surface Gloss(const Vec3& colour, const Vec3& emissive = {})
{
    Surface s;
    s.shading = ShadingModel::Phong;
    s.diffuse = colour;
    s.ambient = colour;
    s.emissive = emissive;
    s.specular = {0.9, 0.9, 0.9};
    s.shininess = 60.0;
    return s;
}

} // namespace

fbxbuild::Scene BuildSheep()
{
    // Built at about 2 long, drawn a third larger so that it reads from the follow camera.
    //
    // The game's collision search answers with the first part in name order that touches, and only that
    // part's depth moves the sheep back out of a wall. The head is the sheep's front and is named to sort
    // first (the eyes are named as the head's, the legs "lauf", the body "rumpf"), so that a wall the sheep
    // walks into is always met by the head, deep enough that no step carries it wholly inside.
    SceneBuilder scene;
    scene.SetScale(1.3);
    const int wool = scene.Material("wolle", Wool());
    const int skin = scene.Material("haut", Skin());
    const int eye = scene.Material("auge", Gloss({0.02, 0.02, 0.02}));

    // Eyes, ears, the tuft and the tail are a few pixels across from the follow camera: few segments.
    MeshBuilder body;
    AddBlobPart(body, {0.0, 0.86, 0.12}, {0.52, 0.44, 0.78}, {}, {16, 10}, {22, 14}, WoolLumps, 3.0);
    scene.AddMesh("rumpf", body, wool);

    MeshBuilder head;
    AddBlobPart(head, {0.0, 1.04, -0.8}, {0.19, 0.2, 0.32}, {-22.0, 0.0, 0.0}, {10, 8}, {14, 10}, Smooth,
                1.0);
    scene.AddMesh("kopf", head, skin);

    MeshBuilder cap;
    AddBlobPart(cap, {0.0, 1.24, -0.7}, {0.2, 0.12, 0.2}, {}, {8, 6}, {12, 8}, WoolLumps, 1.0);
    scene.AddMesh("schopf", cap, wool);

    for (int side : {-1, 1})
    {
        const char* suffix = side < 0 ? "links" : "rechts";
        MeshBuilder ear;
        AddBlobPart(ear, {side * 0.26, 1.14, -0.68}, {0.15, 0.045, 0.075}, {0.0, 0.0, side * -25.0}, {6, 4},
                    {10, 6}, Smooth, 1.0);
        scene.AddMesh(std::string("ohr_") + suffix, ear, skin);

        MeshBuilder eyeBall;
        AddBlobPart(eyeBall, {side * 0.13, 1.12, -0.97}, {0.045, 0.045, 0.045}, {}, {8, 4}, {8, 6}, Smooth,
                    1.0);
        scene.AddMesh(std::string("kopf_auge_") + suffix, eyeBall, eye);
    }

    const struct
    {
        const char* name;
        double x, z;
    } legs[] = {{"lauf_vorn_links", -0.25, -0.42},
                {"lauf_vorn_rechts", 0.25, -0.42},
                {"lauf_hinten_links", -0.25, 0.58},
                {"lauf_hinten_rechts", 0.25, 0.58}};
    for (const auto& leg : legs)
    {
        // A foot on the ground needs no cap; the top keeps one, as a hind leg's outer edge shows beside
        // the body.
        MeshBuilder mesh;
        AddTubePart(mesh, {leg.x, 0.0, leg.z}, {leg.x, 0.62, leg.z}, 0.075, 0.09, 4, 8, kCapTo);
        scene.AddMesh(leg.name, mesh, skin);
    }

    MeshBuilder tail;
    AddBlobPart(tail, {0.0, 0.9, 0.92}, {0.12, 0.14, 0.12}, {}, {6, 4}, {10, 6}, WoolLumps, 1.0);
    scene.AddMesh("schwanz", tail, wool);
    return scene.Scene();
}

fbxbuild::Scene BuildWolf()
{
    // The wolf turns at the first wall part the collision search finds, and the search takes its parts
    // in name order and stops at the first touch, grass included, which the wolf ignores. Chest and head
    // sort first (the eyes are named as the head's, the legs "lauf", after it), so a wall ahead is met by
    // a deep part standing clear of the grass, never held back by the legs on a grass patch.
    SceneBuilder scene;
    scene.SetScale(1.2);
    Surface furSurface;
    furSurface.diffuse = {0.6, 0.6, 0.6};
    furSurface.ambient = {0.62, 0.62, 0.62};
    furSurface.texture = "fur.bmp";
    const int fur = scene.Material("fell", furSurface);
    const int nose = scene.Material("nase", Gloss({0.02, 0.02, 0.02}));
    const int eye = scene.Material("auge", Gloss({0.9, 0.75, 0.1}, {0.45, 0.35, 0.0}));

    MeshBuilder body;
    AddBlobPart(body, {0.0, 1.0, 0.2}, {0.34, 0.37, 0.8}, {}, {12, 8}, {18, 12}, Smooth, 3.0);
    scene.AddMesh("rumpf", body, fur);

    MeshBuilder chest;
    AddBlobPart(chest, {0.0, 1.02, -0.42}, {0.31, 0.4, 0.36}, {}, {10, 8}, {16, 10}, Smooth, 2.0);
    scene.AddMesh("brust", chest, fur);

    MeshBuilder head;
    AddBlobPart(head, {0.0, 1.36, -0.86}, {0.23, 0.22, 0.26}, {}, {10, 8}, {14, 10}, Smooth, 1.0);
    scene.AddMesh("kopf", head, fur);

    // The snout starts inside the head, the ears too: no cap there.
    MeshBuilder snout;
    AddTubePart(snout, {0.0, 1.3, -0.98}, {0.0, 1.22, -1.4}, 0.14, 0.07, 6, 10, kCapTo);
    scene.AddMesh("schnauze", snout, fur);

    MeshBuilder noseTip;
    AddBlobPart(noseTip, {0.0, 1.24, -1.42}, {0.055, 0.045, 0.045}, {}, {6, 4}, {8, 6}, Smooth, 1.0);
    scene.AddMesh("nasenspitze", noseTip, nose);

    for (int side : {-1, 1})
    {
        const char* suffix = side < 0 ? "links" : "rechts";
        MeshBuilder ear;
        ear.AddTube({side * 0.12, 1.5, -0.8}, {side * 0.17, 1.78, -0.76}, 0.085, 0.0, 4, 1.0, 0.0, 1.0,
                    kNoCaps);
        scene.AddMesh(std::string("ohr_") + suffix, ear, fur);

        MeshBuilder eyeBall;
        AddBlobPart(eyeBall, {side * 0.12, 1.43, -1.06}, {0.04, 0.035, 0.035}, {}, {6, 4}, {8, 6}, Smooth,
                    1.0);
        scene.AddMesh(std::string("kopf_auge_") + suffix, eyeBall, eye);
    }

    const struct
    {
        const char* name;
        double x, z;
    } legs[] = {{"lauf_vorn_links", -0.17, -0.45},
                {"lauf_vorn_rechts", 0.17, -0.45},
                {"lauf_hinten_links", -0.17, 0.62},
                {"lauf_hinten_rechts", 0.17, 0.62}};
    for (const auto& leg : legs)
    {
        // As the sheep's: no cap on the ground, one on top.
        MeshBuilder mesh;
        AddTubePart(mesh, {leg.x, 0.0, leg.z}, {leg.x, 0.82, leg.z}, 0.06, 0.09, 4, 8, kCapTo);
        scene.AddMesh(leg.name, mesh, fur);
    }

    // A bushy tail hanging back and down.
    MeshBuilder tail;
    AddBlobPart(tail, {0.0, 0.86, 1.2}, {0.13, 0.13, 0.42}, {35.0, 0.0, 0.0}, {8, 6}, {12, 8}, Smooth, 1.0);
    scene.AddMesh("rute", tail, fur);
    return scene.Scene();
}

fbxbuild::Scene BuildMine()
{
    SceneBuilder scene;
    scene.SetScale(1.2);
    Surface shell = Gloss({0.5, 0.5, 0.52});
    shell.specular = {0.5, 0.5, 0.5};
    shell.shininess = 30.0;
    shell.texture = "mine.bmp";
    const int metal = scene.Material("gehaeuse", shell);
    Surface spikeSurface = Gloss({0.35, 0.33, 0.3});
    spikeSurface.specular = {0.6, 0.6, 0.6};
    const int spikeMaterial = scene.Material("stahl", spikeSurface);
    const int glow = scene.Material("zuender", Gloss({0.9, 0.1, 0.05}, {0.8, 0.05, 0.0}));

    const Vec3 centre{0.0, 0.34, 0.0};
    MeshBuilder ball;
    AddBlobPart(ball, centre, {0.32, 0.32, 0.32}, {}, {12, 8}, {16, 10}, Smooth, 2.0);
    scene.AddMesh("kugel", ball, metal);

    // Spikes along the six axes but the one into the ground, and the eight diagonals; their bases sit
    // inside the ball.
    MeshBuilder spikes;
    KeepBox(spikes,
            [&centre](MeshBuilder& m, bool fine)
            {
                const double d = 0.57735026918962576;
                const Vec3 directions[] = {{1, 0, 0},   {-1, 0, 0},  {0, 0, 1},   {0, 0, -1},  {0, 1, 0},
                                           {d, d, d},   {d, d, -d},  {-d, d, d},  {-d, d, -d}, {d, -d, d},
                                           {d, -d, -d}, {-d, -d, d}, {-d, -d, -d}};
                for (const Vec3& direction : directions)
                {
                    const double reach = direction.y < 0 ? 0.54 : 0.56;
                    m.AddTube(centre + direction * 0.26, centre + direction * reach, 0.065, 0.0, fine ? 8 : 4,
                              1.0, 0.0, 1.0, kNoCaps);
                }
            });
    scene.AddMesh("stacheln", spikes, spikeMaterial);

    MeshBuilder fuse;
    AddBlobPart(fuse, {0.0, 0.66, 0.0}, {0.07, 0.05, 0.07}, {}, {6, 4}, {10, 6}, Smooth, 1.0);
    scene.AddMesh("zuender", fuse, glow);
    return scene.Scene();
}

void AddCarrot(MeshBuilder& mesh, const Vec3& base)
{
    KeepBox(mesh,
            [&base](MeshBuilder& m, bool fine)
            {
                // The root: a cone from the tip in the ground up to its shoulder, on the upper half of the
                // atlas, capped at the shoulder.
                const Vec3 shoulder = base + Vec3{0.0, 0.95, 0.0};
                m.AddTube(base + Vec3{0.0, -0.05, 0.0}, shoulder, 0.0, 0.26, fine ? 10 : 6, 1.0, 0.55, 1.0);
                // Leaves: thin fronds fanning out from inside the shoulder, on the lower half; their tips
                // are too thin for a cap.
                for (int i = 0; i < 5; ++i)
                {
                    const double angle = i * 72.0 + 15.0;
                    const double lean = i % 2 ? 0.32 : 0.22;
                    const Vec3 top =
                        shoulder + Vec3{lean * CosDeg(angle), 0.75 - 0.1 * (i % 2), lean * SinDeg(angle)};
                    m.AddTube(shoulder - Vec3{0.0, 0.02, 0.0}, top, 0.06, 0.012, fine ? 4 : 3, 1.0, 0.02,
                              0.45, kNoCaps);
                }
            });
}

} // namespace assetgen
