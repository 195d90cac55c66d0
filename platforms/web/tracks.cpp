// The levels' tracks on the web: level 1's is embedded in the program, so that the first visit
// plays as soon as the program is there; the page fetches the others while level 1 plays. A level
// whose track has not arrived yet waits for it here, the page showing the fetch's progress.
// (The page's JavaScript below is inside a macro: no backquotes or apostrophes in it.)
#include "embedded_assets.h"
#include "game.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The page's bytes of the level's track, copied once into the program's memory, with their
// length; null, with the page told why, when they could not be fetched. Asyncify lets the game
// wait here while the browser goes on.
EM_ASYNC_JS(unsigned char*, fetchTrack, (int level, int* length), {
    try {
        const bytes = await Module['norbatikaTrack'](level);
        const copy = _malloc(bytes.length);
        HEAPU8.set(bytes, copy);
        HEAP32[length >> 2] = bytes.length;
        return copy;
    } catch (error) {
        err("the music of level " + level + ": " + error.message);
        return 0;
    }
})

// The stream owns the copy: it goes with the stream, which the mixer closes with the music.
int closeOwnedTrack(SDL_RWops* stream)
{
    std::free(stream->hidden.mem.base);
    SDL_FreeRW(stream);
    return 0;
}

}  // namespace

SDL_RWops* openLevelTrack(int32_t level)
{
    if (level == 1) {
        return SDL_RWFromConstMem(asset_1_ogg, static_cast<int>(asset_1_ogg_size));
    }
    if (level < 2 || level > 7) {
        return nullptr;
    }
    int length = 0;
    unsigned char* bytes = fetchTrack(level, &length);
    SDL_RWops* stream = bytes != nullptr ? SDL_RWFromConstMem(bytes, length) : nullptr;
    if (stream == nullptr) {
        std::free(bytes);
        return nullptr;
    }
    stream->close = closeOwnedTrack;
    return stream;
}
