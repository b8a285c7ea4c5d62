// Procedural textures. Surface textures tile in both directions (the models repeat them by their UVs);
// flare and particle images are white shapes on black, since they are added onto the frame.
#include "tools/assetgen/Textures.h"

#include "tools/assetgen/AssetMath.h"

#include <algorithm>
#include <cmath>

namespace assetgen
{

// SceneBuilder::Texture compares its stored paths with this string, so one file name always maps
// to one scene texture entry; the single backslash is the separator the scene files use.
std::string SceneTexturePath(const std::string& fileName)
{
    return "Textures\\" + fileName;
}

namespace
{

// Distance from the image centre in units of the half size: 0 at the centre, 1 at the edge midpoints.
double Radius(const Image& image, int x, int y)
{
    // For even sizes the centre falls between pixels: in a 64-pixel image cx is 31.5, so x = 0
    // gives dx = -31.5 / 32, about -0.98, and the corners reach about 1.39.
    const double cx = (image.Width() - 1) / 2.0;
    const double cy = (image.Height() - 1) / 2.0;
    const double dx = (x - cx) / (image.Width() / 2.0);
    const double dy = (y - cy) / (image.Height() / 2.0);
    return std::sqrt(dx * dx + dy * dy);
}

// Each pixel's Radius goes to the intensity callback, which returns the colour; a shape that must
// vanish at the border has to reach zero by r = 1, since the corners lie beyond it.
template <typename F> Image Radial(int size, F intensity)
{
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
            image.At(x, y) = intensity(Radius(image, x, y));
    }
    return image;
}

RGB Grey(double v)
{
    return {v, v, v};
}

Image Particle()
{
    return Radial(64,
                  [](double r)
                  {
                      // Squared parabolic falloff: r = 0.5 gives t = 0.75 and a grey of about
                      // 0.56, and everything from r = 1 outward, corners included, is black.
                      double t = Clamp(1.0 - r * r, 0.0, 1.0);
                      return Grey(t * t);
                  });
}

Image BigGlow()
{
    return Radial(128,
                  [](double r)
                  {
                      // Cubic falloff with green kept at 95% and blue at 85% of red, giving a warm
                      // tint; r = 0.5 yields 0.125 red.
                      double t = Clamp(1.0 - r, 0.0, 1.0);
                      return RGB{t * t * t, t * t * t * 0.95, t * t * t * 0.85};
                  });
}

Image HardGlow()
{
    return Radial(128,
                  [](double r)
                  {
                      double halo = Clamp(1.0 - r, 0.0, 1.0);
                      // A bright disc shaped by SmoothStep between radii 0.22 and 0.42, plus a
                      // faint squared halo out to r = 1 that alone gives 0.3 at the centre; the
                      // two can add up past 1, so the sum is clamped.
                      double v = SmoothStep(0.42, 0.22, r) * 0.85 + 0.3 * halo * halo;
                      return Grey(Clamp(v, 0.0, 1.0));
                  });
}

// A thin ring with a faint colour fringe: red outside, blue inside, like a lens halo.
Image Halo()
{
    auto ring = [](double r, double centre)
    {
        // Dividing by 0.07 makes the ring 0.14 wide in radius: d is ±1 at its edges, where t drops
        // to zero.
        double d = (r - centre) / 0.07;
        double t = Clamp(1.0 - d * d, 0.0, 1.0);
        return t * t;
    };
    return Radial(128,
                  [&ring](double r) {
                      // Each channel's ring sits at a slightly different radius (red 0.80, green
                      // 0.78, blue 0.76), which produces the fringe; red and blue peak at 0.8,
                      // green at 0.75.
                      return RGB{0.8 * ring(r, 0.80), 0.75 * ring(r, 0.78), 0.8 * ring(r, 0.76)};
                  });
}

Image Streaks()
{
    const int size = 256;
    Image image(size, size);
    // Distances here stay in pixels, so the line widths below are pixel widths; r is scaled to
    // half sizes only for the fades.
    const double c = (size - 1) / 2.0;
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            const double dx = x - c;
            const double dy = y - c;
            const double r = std::sqrt(dx * dx + dy * dy) / (size / 2.0);
            double v = 0.0;
            for (int k = 0; k < 6; ++k)
            {
                // Three long lines and three short ones between them.
                const double angle = k * 30.0;
                const bool major = k % 2 == 0;
                // Perpendicular pixel distance from the line through the centre at this angle;
                // each line runs both ways, so six angles 30 degrees apart give twelve rays.
                const double across = std::fabs(-dx * SinDeg(angle) + dy * CosDeg(angle));
                const double width = major ? 2.2 : 1.4;
                const double reach = major ? 1.0 : 0.55;
                // The line falls to zero at width pixels off its axis and the fade ends at reach,
                // so short lines stop at 0.55 of the half size and count at 0.6 weight.
                double line = Clamp(1.0 - across / width, 0.0, 1.0);
                double fade = Clamp(1.0 - r / reach, 0.0, 1.0);
                v += line * line * fade * fade * (major ? 1.0 : 0.6);
            }
            // A core of radius 0.12 covers the crossing; v can pass 1 where lines overlap, hence
            // the final clamp.
            double core = Clamp(1.0 - r / 0.12, 0.0, 1.0);
            v += core * core;
            image.At(x, y) = Grey(Clamp(v, 0.0, 1.0));
        }
    }
    return image;
}

// Stone blocks in four courses, each course cut at its own places, with mortar and a little relief
// (lit upper edges, shaded lower edges).
Image Stone()
{
    const int size = 256;
    // Four courses of 64 rows fill the 256-pixel height exactly, so no partial course breaks the
    // vertical repeat.
    const int course = 64;
    Image image(size, size);
    for (int row = 0; row < size / course; ++row)
    {
        int cuts[4];
        // Each course gets 2 or 3 blocks; cuts start evenly spaced (0, 128 or 0, 85, 170) and are
        // jittered by -12..11 pixels, so cuts[0] may be negative, while shift rotates the whole
        // course so joints differ between courses.
        int count = 2 + static_cast<int>(Hash(row, 7, 11) % 2u);
        int shift = static_cast<int>(Hash(row, 3, 11) % static_cast<std::uint32_t>(size));
        for (int i = 0; i < count; ++i)
            cuts[i] = i * size / count + static_cast<int>(Hash(row, i, 13) % 24u) - 12;
        for (int y = row * course; y < (row + 1) * course; ++y)
        {
            const int ly = y - row * course;
            for (int x = 0; x < size; ++x)
            {
                // sx is x rotated by the course's shift and wrapped into 0..255, which keeps the
                // block pattern continuous across the left and right edges.
                const int sx = (x + shift) % size;
                int block = count - 1;
                // block ends as the last cut at or left of sx; pixels left of cuts[0] belong to
                // the last block, which wraps around the edge.
                for (int i = 0; i < count; ++i)
                {
                    if (sx >= cuts[i])
                        block = i;
                }
                if (sx < cuts[0])
                    block = count - 1;
                const int left = cuts[block];
                // The last block runs to cuts[0] + size and sxx lifts wrapped pixels by size to
                // match: with cuts {5, 130}, sx = 3 gives block 1, left 130, right 261, sxx 259,
                // edgeX = min(129, 1) = 1, so that pixel is mortar.
                const int right = block + 1 < count ? cuts[block + 1] : cuts[0] + size;
                const int sxx = sx < left ? sx + size : sx;
                const double edgeX = std::min(sxx - left, right - 1 - sxx);
                const double edgeY = std::min(ly, course - 1 - ly);
                // edge is the distance to the nearest joint, vertical or between courses; under
                // 2.5 the pixel is mortar, and from 2.5 to 4.0 the stone blends in.
                const double edge = std::min(edgeX, edgeY);

                // Tint and brightness hash only the course and block, so all pixels of one block
                // share them while neighbouring blocks differ.
                const double tint = HashUnit(row, block, 17);
                RGB base = Mix(RGB{0.62, 0.6, 0.56}, RGB{0.7, 0.64, 0.55}, tint) *
                           (0.85 + 0.2 * HashUnit(block, row, 19));
                double grain = TiledFbm(x / 16.0, y / 16.0, 16, 4, 23);
                double speck = HashUnit(x, y, 29) > 0.97 ? -0.12 : 0.0;
                RGB stone = base * (0.75 + 0.45 * grain + speck);
                // Relief: the top five rows of a course brighten from 1.12 down to 1.04, the
                // bottom six darken from 0.8 up to 0.95.
                if (ly < 5)
                    stone = stone * (1.12 - 0.02 * ly);
                else if (course - 1 - ly < 6)
                    stone = stone * (0.8 + 0.03 * (course - 1 - ly));
                const RGB mortar = RGB{0.33, 0.31, 0.28} * (0.8 + 0.4 * TiledNoise(x / 4.0, y / 4.0, 64, 31));
                image.At(x, y) = edge < 2.5 ? mortar : Mix(mortar, stone, SmoothStep(2.5, 4.0, edge));
            }
        }
    }
    return image;
}

// Blades seen from above: a mottled green ground covered with short strokes of lighter and darker
// green, wrapped at the edges so the tile repeats without seams.
Image Grass()
{
    const int size = 256;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double n = TiledFbm(x / 32.0, y / 32.0, 8, 4, 41);
            image.At(x, y) = Mix(RGB{0.13, 0.3, 0.07}, RGB{0.27, 0.5, 0.12}, n);
        }
    }
    Scatter scatter(43);
    for (int blade = 0; blade < 5000; ++blade)
    {
        // Blade roots lie anywhere in the tile; strokes that cross an edge continue through
        // Wrapped on the opposite side, so the tile repeats without seams.
        const double x0 = scatter.Range(0, size);
        const double y0 = scatter.Range(0, size);
        const double angle = scatter.Range(0, 360);
        const double length = scatter.Range(5, 13);
        const double shade = scatter.Unit();
        // Three shades by chance: 15% yellowish, 45% mid green, 40% dark green, each then varied
        // by ±15% in brightness.
        RGB colour = shade < 0.15  ? RGB{0.55, 0.62, 0.2}
                     : shade < 0.6 ? RGB{0.3, 0.62, 0.15}
                                   : RGB{0.16, 0.42, 0.08};
        colour = colour * scatter.Range(0.85, 1.15);
        // Half-pixel steps leave no gaps on diagonals; opacity falls from 0.8 at the root to 0.4
        // at the tip.
        for (double t = 0; t <= length; t += 0.5)
        {
            const double px = x0 + CosDeg(angle) * t;
            const double py = y0 + SinDeg(angle) * t;
            RGB& pixel = image.Wrapped(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py)));
            pixel = Mix(pixel, colour, 0.8 * (1.0 - 0.5 * t / length));
        }
    }
    return image;
}

// The grass the sheep eats: the same blades, sprinkled with small white and yellow flowers so that
// it stands out from the meadow around the maze.
Image Lawn()
{
    // Built on a fresh Grass() image, so only the flowers added here set it apart from grass.bmp.
    Image image = Grass();
    const int size = image.Width();
    Scatter scatter(47);
    for (int flower = 0; flower < 28; ++flower)
    {
        const int cx = static_cast<int>(scatter.Range(0, size));
        const int cy = static_cast<int>(scatter.Range(0, size));
        const RGB petals = scatter.Unit() < 0.6 ? RGB{0.97, 0.96, 0.9} : RGB{1.0, 0.85, 0.2};
        // Five-fold petals repeat every 72 degrees, so this range covers every orientation.
        const double turn = scatter.Range(0, 72);
        for (int dy = -9; dy <= 9; ++dy)
        {
            for (int dx = -9; dx <= 9; ++dx)
            {
                // Five round petals around a yellow heart.
                // cos(5a) = 16c^5 - 20c^3 + 5c, with c the cosine of the turned direction.
                const double r = std::sqrt(double(dx * dx + dy * dy));
                // c is the cosine of the angle between the pixel's direction and the turned axis;
                // the centre pixel has no direction and takes 1, avoiding a division by zero.
                const double c = r > 0.0 ? (dx * CosDeg(turn) - dy * SinDeg(turn)) / r : 1.0;
                // The outline radius 6 + 3 cos(5a) swings between 3 and 9, so the ±9 loop just
                // contains every petal.
                const double petal = 6.0 + 3.0 * (16.0 * c * c * c * c * c - 20.0 * c * c * c + 5.0 * c);
                RGB& pixel = image.Wrapped(cx + dx, cy + dy);
                // A solid heart within 2.5 pixels; petals fade out over their last 1.5 pixels and
                // darken by up to 25% toward radius 9.
                if (r <= 2.5)
                    pixel = RGB{0.95, 0.7, 0.1};
                else if (r <= petal)
                    pixel = Mix(pixel, petals * (1.0 - 0.25 * r / 9.0), SmoothStep(petal, petal - 1.5, r));
            }
        }
    }
    return image;
}

// A trodden path: brown earth with pebbles, each lit from the upper left.
Image Ground()
{
    const int size = 256;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double n = TiledFbm(x / 32.0, y / 32.0, 8, 5, 51);
            image.At(x, y) = Mix(RGB{0.3, 0.23, 0.15}, RGB{0.52, 0.42, 0.29}, n);
        }
    }
    Scatter scatter(53);
    for (int pebble = 0; pebble < 260; ++pebble)
    {
        const double cx = scatter.Range(0, size);
        const double cy = scatter.Range(0, size);
        const double rx = scatter.Range(1.5, 4.5);
        // ry never exceeds rx, so pebbles are round to somewhat oval, and with rx at most 4.5 the
        // ±6 loop covers each whole pebble.
        const double ry = rx * scatter.Range(0.6, 1.0);
        const RGB colour = Mix(RGB{0.4, 0.34, 0.27}, RGB{0.55, 0.49, 0.41}, scatter.Unit());
        for (int dy = -6; dy <= 6; ++dy)
        {
            for (int dx = -6; dx <= 6; ++dx)
            {
                const double ex = dx / rx;
                const double ey = dy / ry;
                // d is the squared elliptical distance, 1 on the pebble's rim, so pixels outside
                // are skipped.
                const double d = ex * ex + ey * ey;
                if (d > 1.0)
                    continue;
                // Pixels toward negative dx and dy brighten: at the upper-left rim (ex = ey ≈
                // -0.71) light is about 1.19, at the opposite rim about 0.81.
                const double light = 1.0 + 0.2 * (-ex - ey) / 1.5;
                RGB& pixel = image.Wrapped(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy);
                pixel = Mix(pixel, colour * light, SmoothStep(1.0, 0.6, d));
            }
        }
    }
    return image;
}

// Wool: overlapping curls, each a soft bright centre with a shaded rim.
Image Wool()
{
    const int size = 128;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
            image.At(x, y) = RGB{0.86, 0.84, 0.78} * (0.9 + 0.15 * TiledFbm(x / 16.0, y / 16.0, 8, 3, 61));
    }
    Scatter scatter(63);
    for (int curl = 0; curl < 700; ++curl)
    {
        const double cx = scatter.Range(0, size);
        const double cy = scatter.Range(0, size);
        // Radii up to 6 fit inside the ±7 loop.
        const double radius = scatter.Range(3.0, 6.0);
        const double bright = scatter.Range(0.95, 1.05);
        for (int dy = -7; dy <= 7; ++dy)
        {
            for (int dx = -7; dx <= 7; ++dx)
            {
                const double d = std::sqrt(double(dx * dx + dy * dy)) / radius;
                if (d > 1.0)
                    continue;
                // The rim darkens by up to 28% beyond d = 0.45 and the centre gains up to 4%, so
                // overlapping curls read as separate bumps.
                const double shade = 1.0 - 0.28 * SmoothStep(0.45, 1.0, d) + 0.04 * (1.0 - d);
                RGB& pixel = image.Wrapped(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy);
                // Each curl covers 85% of what lies under it, so later curls sit on top of earlier
                // ones.
                pixel = Mix(pixel, RGB{0.95, 0.93, 0.87} * (shade * bright), 0.85);
            }
        }
    }
    return image;
}

// The sheep's face and legs: dark, slightly brown skin.
Image Skin()
{
    const int size = 64;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double n = TiledFbm(x / 8.0, y / 8.0, 8, 3, 71);
            image.At(x, y) = Mix(RGB{0.1, 0.08, 0.07}, RGB{0.24, 0.19, 0.16}, n);
        }
    }
    return image;
}

// Grey fur: strands along v, lighter and darker.
Image Fur()
{
    const int size = 128;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double n = TiledFbm(x / 16.0, y / 16.0, 8, 3, 81);
            image.At(x, y) = Mix(RGB{0.5, 0.5, 0.5}, RGB{0.7, 0.69, 0.66}, n);
        }
    }
    Scatter scatter(83);
    for (int strand = 0; strand < 1600; ++strand)
    {
        const double x0 = scatter.Range(0, size);
        const double y0 = scatter.Range(0, size);
        // Strands run mainly along +y, drifting at most a quarter pixel sideways per pixel of
        // length.
        const double length = scatter.Range(6, 16);
        const double slant = scatter.Range(-0.25, 0.25);
        const double shade = scatter.Unit() < 0.5 ? 0.8 : 1.15;
        for (double t = 0; t <= length; t += 0.5)
        {
            RGB& pixel = image.Wrapped(static_cast<int>(std::floor(x0 + slant * t)),
                                       static_cast<int>(std::floor(y0 + t)));
            // Mixing halfway with the shaded pixel scales it by (1 + shade) / 2, 0.9 for dark
            // strands and 1.075 for light; half-pixel steps hit most pixels twice, compounding to
            // about 0.81 or 1.16.
            pixel = Mix(pixel, pixel * shade, 0.5);
        }
    }
    return image;
}

// Carrot atlas: the upper half is the orange root with rings, the lower half its green leaves.
Image Carrot()
{
    // 64 wide by 128 high: rows 0..63 hold the root and rows 64..127 the leaves, two 64-pixel
    // squares.
    Image image(64, 128);
    for (int y = 0; y < 128; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            if (y < 64)
            {
                // Rings are single rows on every fifth row, kept only where the hash of that
                // five-row band exceeds 0.55, and darken the orange to 72%.
                double ring = HashUnit(0, y / 5, 91) > 0.55 && y % 5 == 0 ? 0.72 : 1.0;
                double n = TiledFbm(x / 8.0, y / 8.0, 8, 3, 93);
                image.At(x, y) = RGB{0.98, 0.5, 0.1} * ((0.85 + 0.2 * n) * ring);
            }
            else
            {
                // Diagonal veins: x + 0.3y repeats every 11 pixels, and only the band within 0.8
                // of its middle, about 1.6 pixels wide, brightens by 30%.
                double vein = std::fabs(std::fmod(x + 0.3 * y, 11.0) - 5.5) < 0.8 ? 1.3 : 1.0;
                double n = TiledFbm(x / 8.0, y / 8.0, 8, 3, 95);
                image.At(x, y) = RGB{0.18, 0.5, 0.12} * ((0.8 + 0.3 * n) * vein);
            }
        }
    }
    return image;
}

// The mine's shell: dark metal plates with seams and rivets.
Image Mine()
{
    const int size = 128;
    Image image(size, size);
    for (int y = 0; y < size; ++y)
    {
        for (int x = 0; x < size; ++x)
        {
            double n = TiledFbm(x / 16.0, y / 16.0, 8, 4, 101);
            RGB c = Mix(RGB{0.1, 0.1, 0.11}, RGB{0.24, 0.24, 0.26}, n);
            // Plates are 32 pixels, four per side of the 128-pixel tile, so seams also fall on the
            // tile's edges and the pattern repeats.
            const int px = x % 32;
            const int py = y % 32;
            // Row or column 0 of each plate is a dark seam, and 1 is a lit edge beside it.
            if (px == 0 || py == 0)
                c = c * 0.45;
            else if (px == 1 || py == 1)
                c = c * 1.35;
            const double rx = px - 5.5;
            const double ry = py - 5.5;
            // One rivet per plate: a disc of radius 2 centred at (5.5, 5.5), painted over noise
            // and seams and shaded darker toward +x and +y.
            if (rx * rx + ry * ry < 4.0)
                c = RGB{0.5, 0.5, 0.5} * (1.0 - 0.1 * (rx + ry));
            image.At(x, y) = c;
        }
    }
    return image;
}

} // namespace

std::vector<TextureAsset> MakeTextures()
{
    // These file names are the ones the scenes name through Surface::texture; lawn.bmp builds a
    // second Grass image of its own instead of sharing grass.bmp's.
    std::vector<TextureAsset> textures;
    textures.push_back({"Halo3.bmp", Halo()});
    textures.push_back({"BigGlow3.bmp", BigGlow()});
    textures.push_back({"HardGlow2.bmp", HardGlow()});
    textures.push_back({"Streaks4.bmp", Streaks()});
    textures.push_back({"Particle.bmp", Particle()});
    textures.push_back({"stone.bmp", Stone()});
    textures.push_back({"grass.bmp", Grass()});
    textures.push_back({"lawn.bmp", Lawn()});
    textures.push_back({"ground.bmp", Ground()});
    textures.push_back({"wool.bmp", Wool()});
    textures.push_back({"skin.bmp", Skin()});
    textures.push_back({"fur.bmp", Fur()});
    textures.push_back({"carrot.bmp", Carrot()});
    textures.push_back({"mine.bmp", Mine()});
    return textures;
}

} // namespace assetgen
