// Writes small BMP files for the loader tests, so no image file is checked in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb
{
    std::uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// pixels: width * height colours, top row first (as the image is seen).
// 24-bit with the 40-byte header, or with the 124-byte V5 header that DevIL refuses.
std::vector<std::uint8_t> Bmp24(int width, int height, const std::vector<Rgb>& pixels, bool v5Header = false);
// 8-bit palettised: indices top row first into palette.
std::vector<std::uint8_t> Bmp8(int width, int height, const std::vector<std::uint8_t>& indices,
                               const std::vector<Rgb>& palette);
void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
