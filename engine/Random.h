// The game's one pseudo-random generator. It is never seeded: every run starts from state 1, so the
// wolf's turns and the particle bursts repeat from run to run. Nothing in the game calls the C
// library's rand(), whose sequence differs between platforms.
#pragma once

#include <cstdint>

constexpr int kRandMax = 32767;

// Next value in 0..kRandMax: state = state * 214013 + 2531011 (mod 2^32), value = bits 16 to 30.
int Rand();

// For tests only: read or restore the state so a test can replay the draws that a call made.
std::uint32_t GetRandState();
void SetRandState(std::uint32_t state);
