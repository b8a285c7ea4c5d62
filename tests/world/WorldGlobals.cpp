// The world classes' globals at their start values.
#include "tests/world/WorldGlobals.h"

#include "game/DynamicEnemy.h"
#include "game/DynamicSheep.h"

void ResetWorldGlobals()
{
    g_score = 0;
    g_mines = 0;
    g_lives = 3;
    g_sheepHitWall = false;
    g_sheepCaught = false;
    g_wolfAlive = false;
    g_wolfOnMine = false;
    g_wolfMustTurn = false;
}
