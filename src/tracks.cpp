// The levels' tracks, every one embedded in the program.
#include "embedded_assets.h"
#include "game.h"

SDL_RWops* openLevelTrack(int32_t level)
{
    // Narrows each embedded length to the int that SDL_RWFromConstMem takes; the bytes are read in
    // place, not copied.
    const auto stream = [](const unsigned char* bytes, std::size_t length) {
        return SDL_RWFromConstMem(bytes, static_cast<int>(length));
    };
    switch (level) {
    case 1: return stream(asset_1_ogg, asset_1_ogg_size);
    case 2: return stream(asset_2_ogg, asset_2_ogg_size);
    case 3: return stream(asset_3_ogg, asset_3_ogg_size);
    case 4: return stream(asset_4_ogg, asset_4_ogg_size);
    case 5: return stream(asset_5_ogg, asset_5_ogg_size);
    case 6: return stream(asset_6_ogg, asset_6_ogg_size);
    case 7: return stream(asset_7_ogg, asset_7_ogg_size);
    // Any other level, such as 0 or 8, gets null, so startMusic's play call fails and the run
    // ends.
    default: return nullptr;
    }
}
