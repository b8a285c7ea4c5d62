// The program entry's functions that GLUT calls (main.cpp), the frame clock's state and the key rules
// that the callbacks follow.
#pragma once

#include <cstdint>

// The fixed OpenGL state, set once right after the window exists.
void InitGL();
// Registered with atexit: leaves game mode and frees the Game.
void OnExit();

void Reshape(int width, int height);
// One frame: ends the program if a signal asked for it, times the frame, lets go the keys let go since
// the last one, updates, draws and swaps.
void Display();

// 'w', 'e' and 'm' are held from their key-down to their key-up; the key-up takes effect at the start of
// the next frame, or after that frame's first update pass where the whole tap fell between two frames.
// A key-down of a key already down is an auto-repeat and does nothing, where the server can tell them
// apart (g_detectableAutoRepeat); elsewhere a key-up followed by a key-down of the same key before the
// next frame is taken for one.
void KeyboardDown(unsigned char key, int x, int y);
void KeyboardUp(unsigned char key, int x, int y);
void SpecialDown(int key, int x, int y);
void SpecialUp(int key, int x, int y);
// The start of a frame for the keys, before its update: the key-ups read since the last one take effect.
void ReleaseKeys();

// The tick count at the last frame's start; -1 (all bits set) before the first frame.
extern std::int64_t g_lastCounter;
// True once the X server has been told to send no key-up for an auto-repeat of a held key.
extern bool g_detectableAutoRepeat;
