// Shows the fatal error box for the line given, as a report in the game would, so that a test can
// compare the game's box with the box for the line it expects.
#include "engine/platform.h"

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    ShowErrorBox(argv[1]);
    return 0;
}
