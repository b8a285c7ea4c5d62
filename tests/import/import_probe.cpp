// Imports one FBX file the way the game does, on an offscreen GL context, and prints what the corpus
// test compares. A fatal report ends this process inside the import, as it ends the game: the report
// line goes to standard error (no X display) and the status is 1, with nothing on standard output.
//
// Output on success:
//   imported children=<kept nodes> lights=<lights added> points=<control points of the kept nodes>
//   envelope <xmin> <xmax> <ymin> <ymax> <zmin> <zmax>     (when points > 0)
// The envelope spans the kept nodes' control points, each carried by its node's complete transform.
#include "engine/FBXModelNode.h"
#include "engine/Light.h"
#include "tests/support/GLContext.h"

#include <IL/il.h>

#include <cstdio>
#include <limits>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: import_probe FILE\n");
        return 2;
    }
    GLContext context;
    if (!context.Ok())
    {
        std::fprintf(stderr, "no offscreen OpenGL context: %s\n", context.Error().c_str());
        return 3;
    }
    ilInit();

    const FBXModelNode file(argv[1]);

    double lo[3];
    double hi[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        lo[axis] = std::numeric_limits<double>::infinity();
        hi[axis] = -std::numeric_limits<double>::infinity();
    }
    long points = 0;
    for (const auto& entry : file.children)
    {
        const ModelNode& node = *entry.second;
        for (int i = 0; i < node.vertexCount; ++i)
        {
            const Vector4& v = node.vertices[i];
            const Vector4 placed = TransformPoint(node.transform, Vector4(v.x, v.y, v.z, 1.0));
            for (int axis = 0; axis < 3; ++axis)
            {
                lo[axis] = placed[axis] < lo[axis] ? placed[axis] : lo[axis];
                hi[axis] = placed[axis] > hi[axis] ? placed[axis] : hi[axis];
            }
            ++points;
        }
    }
    std::printf("imported children=%zu lights=%zu points=%ld\n", file.children.size(), g_lights.size(),
                points);
    if (points > 0)
        std::printf("envelope %.17g %.17g %.17g %.17g %.17g %.17g\n", lo[0], hi[0], lo[1], hi[1], lo[2],
                    hi[2]);
    return 0;
}
