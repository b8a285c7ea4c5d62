// The program-wide values the world classes write, put back between tests; shared by the world tests
// and the in-process game tests, whose reset starts with these.
#pragma once

// Resets every global that the world classes write to its value at program start.
void ResetWorldGlobals();
