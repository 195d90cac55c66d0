// Each level's track through the game's own path: a read-only memory stream handed to the
// mixer, played in an endless loop. With SDL's disk audio driver the mixed output lands in a
// file, which must hold sound.
#include "game.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A second of 16-bit stereo at 44100 Hz, and the mixer's buffer of 2048 frames, in bytes.
constexpr std::uintmax_t secondOfOutput = std::uintmax_t{44100} * 4;
constexpr std::uintmax_t bufferOfOutput = std::uintmax_t{2048} * 4;

// Waits, up to a limit, until the driver's file has grown to `size` bytes.
void waitForOutput(const std::string& path, std::uintmax_t size)
{
    std::error_code error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::filesystem::file_size(path, error) < size &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

class Music : public ::testing::TestWithParam<int> {
  protected:
    void SetUp() override
    {
        output = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                 "/norbatika-music-" + std::to_string(GetParam()) + ".raw";
        SDL_setenv("SDL_AUDIODRIVER", "disk", 1);
        SDL_setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
        SDL_setenv("SDL_DISKAUDIODELAY", "0", 1);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_EQ(Mix_OpenAudio(44100, AUDIO_S16LSB, 2, 2048), 0) << Mix_GetError();
    }

    void TearDown() override
    {
        Mix_CloseAudio();
        SDL_Quit();
        std::remove(output.c_str());
    }

    std::string output;
};

TEST_P(Music, PlaysFromMemoryInAnEndlessLoopAndIsNotSilent)
{
    SDL_RWops* stream = openLevelTrack(GetParam());
    ASSERT_NE(stream, nullptr);
    Mix_Music* music = Mix_LoadMUS_RW(stream, 1);
    ASSERT_NE(music, nullptr) << Mix_GetError();
    EXPECT_EQ(Mix_GetMusicType(music), MUS_OGG);
    // The driver writes silence as fast as it can until the mixer takes the music up, at the
    // next buffer it mixes; a busy machine can let it write much of it. What comes once four
    // more buffers are out (the stream's own buffering included) is the music: a second of it.
    ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    std::error_code error;
    waitForOutput(output, std::filesystem::file_size(output, error) + 4 * bufferOfOutput);
    const std::uintmax_t from = std::filesystem::file_size(output, error);
    waitForOutput(output, from + secondOfOutput);
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_CloseAudio();  // flushes the disk driver's file

    // A second of output, and more than a whisper in it.
    std::ifstream file(output, std::ios::binary);
    file.seekg(static_cast<std::streamoff>(from));
    std::vector<char> bytes(static_cast<std::size_t>(secondOfOutput));
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_EQ(static_cast<std::uintmax_t>(file.gcount()), secondOfOutput);
    double sum = 0.0;
    const std::size_t samples = bytes.size() / 2;
    for (std::size_t i = 0; i < samples; ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        const auto sample = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8U)));
        sum += static_cast<double>(sample) * sample;
    }
    const double rms = std::sqrt(sum / static_cast<double>(samples)) / 32768.0;
    EXPECT_GT(rms, 0.02) << "RMS of the mixed output";
}

INSTANTIATE_TEST_SUITE_P(Level, Music, ::testing::Range(1, 8));

}  // namespace
