// The surface values a model node is drawn with: one vertex colour (ColorRGBA) and a material.
#pragma once

// Four floats in the order r, g, b, a, so an array of them hands four floats per entry to glColor4fv.
struct ColorRGBA
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 1.0f;
};
static_assert(sizeof(ColorRGBA) == 4 * sizeof(float), "glColor4fv reads the four floats in a row");

// A Lambert (kind 0) or Phong (kind 1) material. The defaults are OpenGL's own default material, so a
// node drawn with a fresh Material looks as if it had none.
class Material
{
public:
    static constexpr int kLambert = 0;
    static constexpr int kPhong = 1;

    explicit Material(int kind_)
        : kind(kind_)
    {
    }

    // Only a Phong material sends its specular colour and shininess; a Lambert node keeps the ones the
    // last Phong node set.
    int kind;
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    float diffuse[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    float emission[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float specular[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float shininess = 0.0f;
};
