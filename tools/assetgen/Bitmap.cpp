// 24-bit BMP encoding.
#include "tools/assetgen/Bitmap.h"

#include "tools/assetgen/AssetMath.h"

#include <cmath>
#include <cstdint>

namespace assetgen
{

RGB operator*(const RGB& c, double s)
{
    // These act per component with no clamping; values leave 0..1 freely until ToByte clamps them.
    return {c.r * s, c.g * s, c.b * s};
}

RGB operator+(const RGB& a, const RGB& b)
{
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

RGB Mix(const RGB& a, const RGB& b, double t)
{
    return {assetgen::Mix(a.r, b.r, t), assetgen::Mix(a.g, b.g, t), assetgen::Mix(a.b, b.b, t)};
}

// RGB's defaults make every pixel start black. Widening before the multiply keeps large sizes from
// overflowing int.
Image::Image(int w, int h)
    : width(w)
    , height(h)
    , pixels(static_cast<std::size_t>(w) * h)
{
}

RGB& Image::Wrapped(int x, int y)
{
    // % keeps the sign of x, so -1 with width 64 gives 63; so does -65.
    x %= width;
    y %= height;
    return At(x < 0 ? x + width : x, y < 0 ? y + height : y);
}

namespace
{
void Put16(std::string& out, std::uint32_t v)
{
    // BMP fields are little-endian: the low byte comes first.
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

unsigned char ToByte(double v)
{
    // This clamps, scales and rounds halves up: 0.5 gives floor(128.0) = 128.
    return static_cast<unsigned char>(std::floor(Clamp(v, 0.0, 1.0) * 255.0 + 0.5));
}
} // namespace

std::string EncodeBmp(const Image& image)
{
    // Each row is rounded up to four bytes; a width of 5 gives 15 + 3 = 18, masked to 16, so one
    // byte of padding.
    const std::uint32_t rowBytes = (static_cast<std::uint32_t>(image.Width()) * 3 + 3) & ~3u;
    const std::uint32_t dataBytes = rowBytes * static_cast<std::uint32_t>(image.Height());
    std::string out;
    out += "BM";
    // The file size adds the 14-byte file header and the 40-byte info header.
    Put32(out, 14 + 40 + dataBytes); // file size
    Put32(out, 0);                   // reserved
    Put32(out, 14 + 40);             // pixel data offset
    Put32(out, 40);                  // BITMAPINFOHEADER
    Put32(out, static_cast<std::uint32_t>(image.Width()));
    Put32(out, static_cast<std::uint32_t>(image.Height())); // positive: bottom row first
    Put16(out, 1);                                          // planes
    Put16(out, 24);                                         // bits per pixel
    Put32(out, 0);                                          // BI_RGB
    Put32(out, dataBytes);
    Put32(out, 2835); // 72 dpi
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // With a positive height, readers take the first stored row as the bottom, so the loop starts
    // at the last image row.
    for (int y = image.Height() - 1; y >= 0; --y)
    {
        std::uint32_t written = 0;
        for (int x = 0; x < image.Width(); ++x)
        {
            const RGB& c = image.At(x, y);
            // 24-bit BMP stores each pixel as blue, green, red.
            out.push_back(static_cast<char>(ToByte(c.b)));
            out.push_back(static_cast<char>(ToByte(c.g)));
            out.push_back(static_cast<char>(ToByte(c.r)));
            written += 3;
        }
        // Zero padding fills each row up to rowBytes.
        out.append(rowBytes - written, '\0');
    }
    return out;
}

} // namespace assetgen
