// Draws the asset tool's scenes on a real OpenGL context the way the game draws models: fixed-function
// lighting with white lights and a global ambient of 0.4, textures modulating the lit colour, every
// polygon in immediate mode. Used to look at the models (frames saved as PPM) and to check colours.
#pragma once

#include "tools/assetgen/Bitmap.h"
#include "tools/fbxbuild/FBXWriter.h"

#include <GL/gl.h>

#include <map>
#include <string>
#include <vector>

struct LightSpec
{
    fbxbuild::LightType type;
    fbxbuild::Vec3 position;
};

class SceneRenderer
{
public:
    SceneRenderer(int width, int height);
    ~SceneRenderer();

    // Perspective of 90 degrees vertically, near 1, far 100, as the game's camera.
    void Begin(const fbxbuild::Vec3& eye, const fbxbuild::Vec3& centre, const fbxbuild::Vec3& up,
               const std::vector<LightSpec>& lights);
    // Draws a scene's mesh nodes placed at `position`, turned by `heading` (degrees, 0 faces -Z).
    void Draw(const fbxbuild::Scene& scene, const fbxbuild::Vec3& position = {}, double heading = 0.0);

    // The colour at the window position of a world point, 0..1.
    assetgen::RGB ColourAt(const fbxbuild::Vec3& world) const;
    // Mean colour of a small square around the window position of a world point.
    assetgen::RGB MeanAround(const fbxbuild::Vec3& world, int radius) const;
    // Writes the picture under the screenshot folder ($MAZE_SHOT_DIR or /tmp/maze-shots).
    void SavePPM(const std::string& name) const;
    // The whole frame, RGB bytes, bottom row first.
    std::vector<unsigned char> Frame() const;

    static std::vector<LightSpec> LightsOf(const fbxbuild::Scene& scene);

private:
    GLuint Texture(const std::string& sceneName);
    bool Project(const fbxbuild::Vec3& world, int& x, int& y) const;

    int width;
    int height;
    std::map<std::string, GLuint> textures;
    std::map<std::string, assetgen::Image> images;
};
