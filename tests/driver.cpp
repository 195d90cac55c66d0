// The one preloaded driver of the real binary (LD_PRELOAD), for the game and the bare yardstick
// alike. It changes nothing unless asked, each part by its environment variable:
//   DRIVER_PLAY=1         the autopilot holds Left or Right, steering by what is drawn
//   DRIVER_HITS=FROM-TO   every block cell answers as hit from frame FROM to before TO; more
//                         ranges may follow, each after a comma
//   DRIVER_QUIT=N         a quit event follows frame N; a run still going 100 frames later
//                         is ended with status 70
//   DRIVER_PRESENTS=FILE  the CPU time at the first and the last present, then each present's
//                         monotonic time in ns and the blocks it showed, written at exit
//   DRIVER_FRAMES=FILE    one line a presented frame: the ball, the paddle, the blocks, the
//                         text lines and a hash of every colour, rectangle and text drawn
//   DRIVER_CLOCK=SECONDS  the calendar clock (time) stands still at SECONDS
//   DRIVER_UNPACED=1      the game's pacing wait (SDL_Delay) returns at once
// Frames are counted at SDL_RenderPresent; a summary goes to standard error at exit.
#include "autopilot.h"

#include <dlfcn.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

enum class Thing { other, ball, paddle, block };

// The game's objects told apart by their rectangles, here and nowhere else: block cells are 22
// pixels high, the paddle 12, and the ball's rectangle stays 16 x 16 whatever its level.
Thing recognise(const SDL_Rect* rect)
{
    if (rect == nullptr) {
        return Thing::other;
    }
    if (rect->h == 22 || rect->h == 12) {
        return rect->h == 22 ? Thing::block : Thing::paddle;
    }
    return rect->w == 16 && rect->h == 16 ? Thing::ball : Thing::other;
}

template <typename Function> Function* real(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

long setting(const char* name, long otherwise)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : otherwise;
}

long long cpuMicroseconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

constexpr int maxFrames = 1 << 16;  // 17 minutes at 62.5 frames a second
constexpr int maxHitRanges = 16;

// FNV-1a, over what a frame draws, in the order it draws it.
struct Digest {
    unsigned long long value = 14695981039346656037ULL;

    void add(const void* bytes, std::size_t length)
    {
        for (std::size_t i = 0; i < length; ++i) {
            value = (value ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ULL;
        }
    }
};

// What one frame showed, for DRIVER_FRAMES.
struct Frame {
    Digest digest;
    char texts[128] = {};
    SDL_Rect ball = {0, 0, 0, 0};
    SDL_Rect paddle = {0, 0, 0, 0};
};

struct Record {
    int frames = 0;
    int tracksLoaded = 0;
    int blocksThisFrame = 0;
    long long presentNs[maxFrames] = {};
    short blocks[maxFrames] = {};
    long long cpuUs[2] = {-1, -1};  // at the first and at the last present
    Sight sight;
    SDL_Point lastBall = {0, 0};
    Autopilot pilot;
    Uint8 keys[SDL_NUM_SCANCODES] = {};
    Frame frame;
    FILE* framesOut = nullptr;  // DRIVER_FRAMES, open from the first present to the exit
    long hitRanges[maxHitRanges][2] = {};
    int hitRangeCount = -1;  // read on the first hit test
};

Record record;

// DRIVER_HITS as FROM-TO ranges, separated by commas; returns how many there are.
int readHitRanges(long (&ranges)[maxHitRanges][2])
{
    const char* text = std::getenv("DRIVER_HITS");
    int count = 0;
    while (text != nullptr && *text != '\0' && count < maxHitRanges) {
        char* end = nullptr;
        ranges[count][0] = std::strtol(text, &end, 10);
        if (*end != '-') {
            break;
        }
        ranges[count][1] = std::strtol(end + 1, &end, 10);
        ++count;
        text = *end == ',' ? end + 1 : nullptr;
    }
    return count;
}

// One line a frame: the frame's number, what it showed, and the digest of all it drew.
void writeFrame()
{
    static const char* path = std::getenv("DRIVER_FRAMES");
    if (path == nullptr) {
        return;
    }
    if (record.frames == 0) {
        record.framesOut = std::fopen(path, "w");
    }
    Frame& frame = record.frame;
    if (record.framesOut != nullptr) {
        std::fprintf(record.framesOut,
                     "%d ball %d %d paddle %d %d blocks %d texts %s draws %016llx\n", record.frames,
                     frame.ball.x, frame.ball.y, frame.paddle.x, frame.paddle.w,
                     record.blocksThisFrame, frame.texts, frame.digest.value);
    }
    frame = Frame{};
}

}  // namespace

extern "C" {

void SDL_RenderPresent(SDL_Renderer* renderer)
{
    static auto* present = real<void(SDL_Renderer*)>("SDL_RenderPresent");
    present(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    record.cpuUs[1] = cpuMicroseconds();
    record.cpuUs[0] = record.frames == 0 ? record.cpuUs[1] : record.cpuUs[0];
    if (record.frames < maxFrames) {
        record.presentNs[record.frames] = now.tv_sec * 1000000000LL + now.tv_nsec;
        record.blocks[record.frames] = static_cast<short>(record.blocksThisFrame);
    }
    writeFrame();
    record.blocksThisFrame = 0;
    const long quitFrame = setting("DRIVER_QUIT", -1);
    if (++record.frames == quitFrame) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    } else if (quitFrame >= 0 && record.frames == quitFrame + 100) {
        std::fprintf(stderr, "driver: the run did not end on a quit event\n");
        _exit(70);
    }
}

int SDL_RenderFillRect(SDL_Renderer* renderer, const SDL_Rect* rect)
{
    static auto* fill = real<int(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderFillRect");
    Frame& frame = record.frame;
    switch (recognise(rect)) {
    case Thing::block: ++record.blocksThisFrame; break;
    case Thing::paddle: record.sight.paddle = frame.paddle = *rect; break;
    case Thing::ball: record.sight.ball = frame.ball = *rect; break;
    case Thing::other: break;
    }
    if (rect != nullptr) {
        frame.digest.add(rect, sizeof *rect);
    }
    return fill(renderer, rect);
}

int SDL_SetRenderDrawColor(SDL_Renderer* renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a)
{
    static auto* set =
        real<int(SDL_Renderer*, Uint8, Uint8, Uint8, Uint8)>("SDL_SetRenderDrawColor");
    const Uint8 colour[] = {r, g, b, a};
    record.frame.digest.add(colour, sizeof colour);
    return set(renderer, r, g, b, a);
}

int SDL_RenderCopy(SDL_Renderer* renderer, SDL_Texture* texture, const SDL_Rect* srcrect,
                   const SDL_Rect* dstrect)
{
    static auto* copy =
        real<int(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>("SDL_RenderCopy");
    if (dstrect != nullptr) {
        record.frame.digest.add(dstrect, sizeof *dstrect);
    }
    return copy(renderer, texture, srcrect, dstrect);
}

SDL_Surface* TTF_RenderUTF8_Solid(TTF_Font* font, const char* text, SDL_Color fg)
{
    static auto* render =
        real<SDL_Surface*(TTF_Font*, const char*, SDL_Color)>("TTF_RenderUTF8_Solid");
    Frame& frame = record.frame;
    const std::size_t used = std::strlen(frame.texts);
    std::snprintf(frame.texts + used, sizeof frame.texts - used, "%s%s", used > 0 ? "|" : "", text);
    frame.digest.add(text, std::strlen(text));
    frame.digest.add(&fg, sizeof fg);
    return render(font, text, fg);
}

void SDL_Delay(Uint32 ms)
{
    static auto* delay = real<void(Uint32)>("SDL_Delay");
    static const bool unpaced = setting("DRIVER_UNPACED", 0) != 0;
    if (!unpaced) {
        delay(ms);
    }
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name): glibc's name is reserved.
time_t time(time_t* out) noexcept
{
    static auto* clock = real<time_t(time_t*)>("time");
    static const long fixed = setting("DRIVER_CLOCK", -1);
    if (fixed < 0) {
        return clock(out);
    }
    if (out != nullptr) {
        *out = fixed;
    }
    return fixed;
}

const Uint8* SDL_GetKeyboardState(int* numkeys)
{
    static auto* state = real<const Uint8*(int*)>("SDL_GetKeyboardState");
    const Uint8* keys = state(numkeys);
    if (setting("DRIVER_PLAY", 0) == 0) {
        return keys;
    }
    // The ball's velocity is what it moved since the last frame that was looked at.
    Sight& sight = record.sight;
    sight.vx = static_cast<float>(sight.ball.x - record.lastBall.x);
    sight.vy = static_cast<float>(sight.ball.y - record.lastBall.y);
    record.lastBall = {sight.ball.x, sight.ball.y};
    std::memcpy(record.keys, keys, sizeof record.keys);
    const int way = sight.paddle.w > 0 ? record.pilot.steer(sight) : 0;
    record.keys[SDL_SCANCODE_LEFT] = way < 0 ? 1 : 0;
    record.keys[SDL_SCANCODE_RIGHT] = way > 0 ? 1 : 0;
    return record.keys;
}

SDL_bool SDL_HasIntersection(const SDL_Rect* a, const SDL_Rect* b)
{
    static auto* intersect =
        real<SDL_bool(const SDL_Rect*, const SDL_Rect*)>("SDL_HasIntersection");
    if (record.hitRangeCount < 0) {
        record.hitRangeCount = readHitRanges(record.hitRanges);
    }
    bool forced = false;
    for (int i = 0; i < record.hitRangeCount; ++i) {
        forced = forced || (record.frames >= record.hitRanges[i][0] &&
                            record.frames < record.hitRanges[i][1]);
    }
    return forced && recognise(b) == Thing::block ? SDL_TRUE : intersect(a, b);
}

Mix_Music* Mix_LoadMUS_RW(SDL_RWops* src, int freesrc)
{
    static auto* load = real<Mix_Music*(SDL_RWops*, int)>("Mix_LoadMUS_RW");
    ++record.tracksLoaded;
    return load(src, freesrc);
}

}  // extern "C"

namespace {

__attribute__((destructor)) void writeRecord()
{
    std::fprintf(stderr, "driver: %d frames, %d tracks loaded\n", record.frames,
                 record.tracksLoaded);
    if (record.framesOut != nullptr) {
        std::fclose(record.framesOut);
    }
    const char* path = std::getenv("DRIVER_PRESENTS");
    FILE* out = path != nullptr ? std::fopen(path, "w") : nullptr;
    if (out == nullptr) {
        return;
    }
    std::fprintf(out, "cpu_first_present_us %lld\ncpu_last_present_us %lld\n", record.cpuUs[0],
                 record.cpuUs[1]);
    for (int i = 0; i < record.frames && i < maxFrames; ++i) {
        std::fprintf(out, "%lld %d\n", record.presentNs[i], record.blocks[i]);
    }
    std::fclose(out);
}

}  // namespace
