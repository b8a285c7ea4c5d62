// An RGB image of doubles in 0..1, written as a 24-bit BMP with the 40-byte header (the only header
// DevIL 1.7.8 reads), bottom row first, rows padded to four bytes.
#pragma once

#include <string>
#include <vector>

namespace assetgen
{

struct RGB
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
};

RGB operator*(const RGB& c, double s);
RGB operator+(const RGB& a, const RGB& b);
RGB Mix(const RGB& a, const RGB& b, double t);

class Image
{
public:
    Image(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }
    // Row 0 is the top row of the picture; texture coordinate v = 1 - (y + 0.5) / height.
    RGB& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
    const RGB& At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    // Wraps around the edges, for tileable textures.
    RGB& Wrapped(int x, int y);

private:
    int width;
    int height;
    std::vector<RGB> pixels;
};

std::string EncodeBmp(const Image& image);

} // namespace assetgen
