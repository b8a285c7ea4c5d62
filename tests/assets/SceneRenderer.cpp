// Offscreen drawing of the generated scenes.
#include "tests/assets/SceneRenderer.h"

#include "tools/assetgen/Textures.h"

#include <GL/glu.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using fbxbuild::Vec3;

SceneRenderer::SceneRenderer(int w, int h)
    : width(w)
    , height(h)
{
    for (assetgen::TextureAsset& texture : assetgen::MakeTextures())
        images.emplace(assetgen::SceneTexturePath(texture.fileName), std::move(texture.image));
}

// The texture names were made on whichever context was current when Texture ran, so that context
// must still be current when the renderer is destroyed.
SceneRenderer::~SceneRenderer()
{
    for (auto& [name, id] : textures)
        glDeleteTextures(1, &id);
}

// Uploads each image at most once and returns the cached GL name after that. It returns 0 when no
// generated image carries the name, and Draw treats 0 as an untextured node.
GLuint SceneRenderer::Texture(const std::string& sceneName)
{
    auto found = textures.find(sceneName);
    if (found != textures.end())
        return found->second;
    auto image = images.find(sceneName);
    if (image == images.end())
        return 0;
    const assetgen::Image& picture = image->second;
    // Bottom row first, as DevIL hands a BMP to the game.
    std::vector<unsigned char> bytes;
    // GL takes the first row as texture row t = 0, so the picture's last row goes first. Each
    // channel is clamped to 0..1, scaled and rounded, so 0.5 gives floor(128.0) = 128.
    for (int y = picture.Height() - 1; y >= 0; --y)
    {
        for (int x = 0; x < picture.Width(); ++x)
        {
            const assetgen::RGB& c = picture.At(x, y);
            for (double v : {c.r, c.g, c.b})
                bytes.push_back(
                    static_cast<unsigned char>(std::floor(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0 + 0.5)));
        }
    }
    GLuint id = 0;
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    // Rows are width * 3 bytes with no padding. With the default alignment of 4, a width of 5 (15
    // bytes) would be read as 16-byte rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // As the game loads textures: one level, repeating, linear filters.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, picture.Width(), picture.Height(), 0, GL_RGB, GL_UNSIGNED_BYTE,
                 bytes.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // The texel is multiplied by the lit material colour, so lighting still shades textured faces.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    textures[sceneName] = id;
    return id;
}

// Begin must run before Draw and before any colour query, because Project reads the projection and
// view set here. The clear also drops the previous frame.
void SceneRenderer::Begin(const Vec3& eye, const Vec3& centre, const Vec3& up,
                          const std::vector<LightSpec>& lights)
{
    glViewport(0, 0, width, height);
    glClearColor(0.1f, 0.1f, 0.2f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
    glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glEnable(GL_NORMALIZE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const GLfloat ambient[] = {0.4f, 0.4f, 0.4f, 1.0f};
    glLightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The aspect follows the window: 200 by 100 gives 2.0.
    gluPerspective(90.0, double(width) / height, 1.0, 100.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(eye.x, eye.y, eye.z, centre.x, centre.y, centre.z, up.x, up.y, up.z);

    // All eight GL lights are switched off first, so a light enabled by an earlier Begin cannot
    // stay on when fewer lights are given now.
    for (int i = 0; i < 8; ++i)
        glDisable(GL_LIGHT0 + i);
    // Only the first seven specs become GL_LIGHT0 to GL_LIGHT6, and any further ones are ignored.
    // Positions are set after gluLookAt, so GL transforms them by the view and they are read as
    // world coordinates.
    for (std::size_t i = 0; i < lights.size() && i < 7; ++i)
    {
        const LightSpec& light = lights[i];
        const GLenum id = GL_LIGHT0 + static_cast<GLenum>(i);
        const bool directional = light.type == fbxbuild::LightType::Directional;
        // A w of 0 makes GL treat the xyz as a direction toward the light rather than a place.
        const GLfloat position[] = {float(light.position.x), float(light.position.y), float(light.position.z),
                                    directional ? 0.0f : 1.0f};
        const GLfloat black[] = {0, 0, 0, 1};
        const GLfloat white[] = {1, 1, 1, 1};
        glLightfv(id, GL_POSITION, position);
        glLightfv(id, GL_AMBIENT, black);
        glLightfv(id, GL_DIFFUSE, white);
        glLightfv(id, GL_SPECULAR, white);
        glEnable(id);
    }
}

// Mesh nodes are placed by their translation alone, after the whole scene is moved to `position`
// and turned about Y. Nodes without a mesh, such as lights, are skipped.
void SceneRenderer::Draw(const fbxbuild::Scene& scene, const Vec3& position, double heading)
{
    glPushMatrix();
    glTranslated(position.x, position.y, position.z);
    glRotated(-heading, 0, 1, 0);
    for (const fbxbuild::Node& node : scene.nodes)
    {
        if (!node.mesh)
            continue;
        const fbxbuild::Mesh& mesh = *node.mesh;
        glPushMatrix();
        glTranslated(node.translation.x, node.translation.y, node.translation.z);
        GLuint texture = 0;
        if (!node.materials.empty())
        {
            // Only the node's first material is applied.
            const fbxbuild::Material& m = scene.materials[node.materials[0]];
            // Alpha is 1 - transparencyFactor: a factor of 0.25 gives 0.75, which blends through
            // the SRC_ALPHA function set in Begin.
            const float a = float(1.0 - m.transparencyFactor);
            const GLfloat ambient[] = {float(m.ambient.x), float(m.ambient.y), float(m.ambient.z), a};
            const GLfloat diffuse[] = {float(m.diffuse.x), float(m.diffuse.y), float(m.diffuse.z), a};
            const GLfloat emission[] = {float(m.emissive.x), float(m.emissive.y), float(m.emissive.z), a};
            glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
            glMaterialfv(GL_FRONT, GL_EMISSION, emission);
            // Only Phong materials get a specular colour and shininess; every other shading model
            // gets black specular and shininess 0.
            const bool phong = m.shading == fbxbuild::ShadingModel::Phong;
            const GLfloat specular[] = {phong ? float(m.specular.x) : 0.0f,
                                        phong ? float(m.specular.y) : 0.0f,
                                        phong ? float(m.specular.z) : 0.0f, a};
            glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
            glMaterialf(GL_FRONT, GL_SHININESS, phong ? float(m.shininess) : 0.0f);
            if (m.texture >= 0)
                texture = Texture(scene.textures[m.texture].fileName);
        }
        if (texture)
        {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
        }
        // The corner counter runs across every polygon of the mesh, because uvIndices holds one
        // entry per polygon corner. Normals and positions are instead indexed by control point i.
        // Two triangles use corners 0 to 5.
        std::size_t corner = 0;
        for (const std::vector<int>& polygon : mesh.polygons)
        {
            glBegin(GL_POLYGON);
            for (int i : polygon)
            {
                // Corners past the end of uvIndices send no texture coordinate.
                if (texture && corner < mesh.uvIndices.size())
                {
                    const fbxbuild::UV& uv = mesh.uvs[mesh.uvIndices[corner]];
                    glTexCoord2d(uv.u, uv.v);
                }
                if (!mesh.normals.empty())
                    glNormal3d(mesh.normals[i].x, mesh.normals[i].y, mesh.normals[i].z);
                glVertex3d(mesh.controlPoints[i].x, mesh.controlPoints[i].y, mesh.controlPoints[i].z);
                ++corner;
            }
            glEnd();
        }
        // Texturing is turned off after each node, so the next node does not inherit this node's
        // texture.
        glDisable(GL_TEXTURE_2D);
        glPopMatrix();
    }
    glPopMatrix();
}

// The modelview read here is whatever is current. After Draw has popped its matrices, that is
// Begin's view, so `world` is taken in world coordinates. Window y counts up from the bottom row.
bool SceneRenderer::Project(const Vec3& world, int& x, int& y) const
{
    GLdouble model[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLdouble wx, wy, wz;
    if (!gluProject(world.x, world.y, world.z, model, projection, viewport, &wx, &wy, &wz))
        return false;
    x = static_cast<int>(std::floor(wx));
    y = static_cast<int>(std::floor(wy));
    return x >= 0 && y >= 0 && x < width && y < height;
}

assetgen::RGB SceneRenderer::ColourAt(const Vec3& world) const
{
    return MeanAround(world, 0);
}

// Returns (-1, -1, -1), a value outside 0..1, when the point does not project inside the window.
// Radius r averages (2r + 1)^2 single-pixel reads, so radius 1 reads 9 pixels.
assetgen::RGB SceneRenderer::MeanAround(const Vec3& world, int radius) const
{
    int x = 0, y = 0;
    if (!Project(world, x, y))
        return {-1, -1, -1};
    assetgen::RGB sum;
    int count = 0;
    for (int dy = -radius; dy <= radius; ++dy)
    {
        for (int dx = -radius; dx <= radius; ++dx)
        {
            unsigned char pixel[4] = {};
            glReadPixels(x + dx, y + dy, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            sum = sum + assetgen::RGB{pixel[0] / 255.0, pixel[1] / 255.0, pixel[2] / 255.0};
            ++count;
        }
    }
    return sum * (1.0 / count);
}

void SceneRenderer::SavePPM(const std::string& name) const
{
    // Beside the player tests' screenshots, never in the folder the test runs in (the repository).
    const char* dir = std::getenv("MAZE_SHOT_DIR");
    // An unset or empty MAZE_SHOT_DIR falls back to /tmp/maze-shots. The result of mkdir is not
    // checked, so a folder that already exists is fine.
    const std::string folder = dir && *dir ? dir : "/tmp/maze-shots";
    mkdir(folder.c_str(), 0755);
    const std::string path = folder + "/" + name;
    // The frame is read as RGBA, four bytes per pixel, and only the first three bytes of each
    // pixel are written. Rows are written from the top down, since GL returns the bottom row
    // first.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    for (int y = height - 1; y >= 0; --y)
    {
        for (int x = 0; x < width; ++x)
            out.write(reinterpret_cast<const char*>(&pixels[(static_cast<std::size_t>(y) * width + x) * 4]),
                      3);
    }
}

// Each light node gives one spec, positioned at its node's translation, in the order the nodes
// appear. Begin then uses only the first seven.
std::vector<LightSpec> SceneRenderer::LightsOf(const fbxbuild::Scene& scene)
{
    std::vector<LightSpec> lights;
    for (const fbxbuild::Node& node : scene.nodes)
    {
        if (node.light)
            lights.push_back({node.light->type, node.translation});
    }
    return lights;
}

std::vector<unsigned char> SceneRenderer::Frame() const
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    // Rows are packed tightly: a width of 5 gives 15-byte rows, which the default alignment would
    // pad to 16 and so write past the end of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    return rgb;
}
