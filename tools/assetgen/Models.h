// The models made from code: the sheep, the wolf, the mine, and the carrot that the labyrinths place.
// Each faces -Z (the heading-0 direction of the game) and stands on y = 0.
#pragma once

#include "tools/assetgen/MeshBuilder.h"
#include "tools/assetgen/SceneBuilder.h"

namespace assetgen
{

fbxbuild::Scene BuildSheep();
fbxbuild::Scene BuildWolf();
fbxbuild::Scene BuildMine();

// A carrot planted at `base` (its tip in the ground, leaves up), for the carrot texture's atlas:
// the root on the upper half, the leaves on the lower half.
void AddCarrot(MeshBuilder& mesh, const Vec3& base);

} // namespace assetgen
