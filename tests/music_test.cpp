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

// A second of 16-bit stereo at 44100 Hz, in samples.
constexpr std::size_t secondOfOutput = std::size_t{44100} * 2;

// What the driver writes from `offset` on, read as it grows: until the mixer takes the music
// up, the driver writes silence as fast as it can, and a busy machine can let it write much of
// it, so the sound counts from its first sample that is not silent.
struct Sound {
    std::string path;
    std::uintmax_t at = 0;
    std::vector<int16_t> samples;

    // Reads what has come since the last look; returns how many samples of sound there are.
    std::size_t read()
    {
        std::ifstream file(path, std::ios::binary);
        file.seekg(static_cast<std::streamoff>(at));
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)),
                                std::istreambuf_iterator<char>());
        bytes.resize(bytes.size() - bytes.size() % 2);
        at += bytes.size();
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            const auto low = static_cast<unsigned char>(bytes[i]);
            const auto high = static_cast<unsigned char>(bytes[i + 1]);
            const auto sample = static_cast<int16_t>(static_cast<uint16_t>(low | (high << 8U)));
            if (sample != 0 || !samples.empty()) {
                samples.push_back(sample);
            }
        }
        return samples.size();
    }
};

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
    // Only what comes after this point counts: wait for a second of sound, up to a limit.
    std::error_code error;
    const std::uintmax_t before = std::filesystem::file_size(output, error);
    ASSERT_EQ(Mix_PlayMusic(music, -1), 0) << Mix_GetError();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    Sound sound{output, before, {}};
    while (sound.read() < secondOfOutput && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Mix_PlayingMusic(), 1);
    Mix_HaltMusic();
    Mix_FreeMusic(music);
    Mix_CloseAudio();  // flushes the disk driver's file

    // A second of sound, and more than a whisper in it; the silence after the halt is left out.
    sound.read();
    std::vector<int16_t>& samples = sound.samples;
    ASSERT_GE(samples.size(), secondOfOutput);
    samples.resize(secondOfOutput);
    double sum = 0.0;
    for (const int16_t sample : samples) {
        sum += static_cast<double>(sample) * sample;
    }
    const double rms = std::sqrt(sum / static_cast<double>(samples.size())) / 32768.0;
    EXPECT_GT(rms, 0.02) << "RMS of the mixed output";
}

INSTANTIATE_TEST_SUITE_P(Level, Music, ::testing::Range(1, 8));

}  // namespace
