// The web test's program for a later level: the game itself, started at level 2 instead of 1, so
// that its first level start wants a track the page fetches. It is no part of the site; the test
// serves it in the game's place.
#include "game.h"

int main()
{
    return runGame(2);
}
