// The linear congruential generator behind Rand().
#include "engine/Random.h"

namespace
{
std::uint32_t g_randState = 1;
}

int Rand()
{
    g_randState = g_randState * 214013u + 2531011u; // unsigned: wraps modulo 2^32
    return static_cast<int>((g_randState >> 16) & 0x7fffu);
}

std::uint32_t GetRandState()
{
    return g_randState;
}

void SetRandState(std::uint32_t state)
{
    g_randState = state;
}
