/*
 * Builds uncompressed BMP images in memory as little-endian bytes and saves them. Bmp24 and Bmp8
 * both begin with Headers, which lays out the 14-byte file header and an info header zero-padded
 * to its size. They then append the palette (Bmp8 only) and the pixel rows, bottom image row
 * first, each row padded to Stride. WriteFile truncates the file and writes the bytes as given.
 */
#include "tests/common/BmpWriter.h"

#include <fstream>

namespace
{
// Writes only the low 16 bits, low byte first.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// File header, then an info header of infoSize bytes (the V5 fields past 40 bytes are left zero).
std::vector<std::uint8_t> Headers(int width, int height, int bits, std::uint32_t paletteSize,
                                  std::uint32_t infoSize, std::uint32_t pixelBytes)
{
    // Start of the pixel data; each palette entry takes four bytes. For example, 24-bit with a
    // 40-byte header gives 14 + 40 + 0 = 54.
    const std::uint32_t offset = 14 + infoSize + paletteSize * 4;
    std::vector<std::uint8_t> out = {'B', 'M'};
    Put32(out, offset + pixelBytes);
    Put32(out, 0);
    Put32(out, offset);
    Put32(out, infoSize);
    Put32(out, std::uint32_t(width));
    Put32(out, std::uint32_t(height)); // positive: bottom row first
    Put16(out, 1);
    Put16(out, std::uint32_t(bits));
    Put32(out, 0); // BI_RGB
    Put32(out, pixelBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, paletteSize);
    Put32(out, 0);
    // The fields above fill exactly 54 bytes, so this is a no-op for the 40-byte header.
    out.resize(14 + infoSize, 0);
    return out;
}

int Stride(int width, int bytesPerPixel)
{
    // Rounds a row up to a multiple of four bytes: width 5 at 3 bytes is 15, and (15 + 3) / 4 * 4
    // = 16.
    return (width * bytesPerPixel + 3) / 4 * 4;
}
} // namespace

std::vector<std::uint8_t> Bmp24(int width, int height, const std::vector<Rgb>& pixels, bool v5Header)
{
    const int stride = Stride(width, 3);
    std::vector<std::uint8_t> out =
        Headers(width, height, 24, 0, v5Header ? 124 : 40, std::uint32_t(stride * height));
    // Input is top row first, but a positive height stores the bottom row first.
    for (int row = height - 1; row >= 0; --row)
    {
        for (int x = 0; x < width; ++x)
        {
            const Rgb& p = pixels[std::size_t(row * width + x)];
            out.insert(out.end(), {p.b, p.g, p.r});
        }
        // Adds stride - width * 3 zero bytes, one byte for width 5.
        out.resize(out.size() + std::size_t(stride - width * 3), 0);
    }
    return out;
}

std::vector<std::uint8_t> Bmp8(int width, int height, const std::vector<std::uint8_t>& indices,
                               const std::vector<Rgb>& palette)
{
    const int stride = Stride(width, 1);
    std::vector<std::uint8_t> out =
        Headers(width, height, 8, std::uint32_t(palette.size()), 40, std::uint32_t(stride * height));
    for (const Rgb& c : palette)
        out.insert(out.end(), {c.b, c.g, c.r, 0});
    for (int row = height - 1; row >= 0; --row)
    {
        for (int x = 0; x < width; ++x)
            out.push_back(indices[std::size_t(row * width + x)]);
        out.resize(out.size() + std::size_t(stride - width), 0);
    }
    return out;
}

void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
