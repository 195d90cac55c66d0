// The web test's program for a later level: the game itself, started at level 2 instead of 1, so
// that its start wants a track the page fetches. It is no part of the site; the test serves it in
// the game's place. The loop is the game's, without the keys but Q.
#include "game.h"

int main()
{
    Game game;
    Player player;
    Ball ball;
    BlockGrid grid(game);
    if (!startUp(game)) {
        return -1;
    }
    game.level = 2;
    startLevel(grid, game, player, ball);
    const bool musicFailed = !game.running;
    SDL_Event event;
    while (game.running) {
        game.frameStart = static_cast<int32_t>(SDL_GetTicks());
        updateGame(game, player, ball, grid);
        while (SDL_PollEvent(&event) != 0) {
        }
        if (SDL_GetKeyboardState(nullptr)[SDL_SCANCODE_Q] != 0) {
            game.running = false;
        }
        drawFrame(game, player, ball, grid);
    }
    shutDown(game);
    return musicFailed ? -1 : 0;
}
