// The generated resource folder holds every catalogue file with the geometry the game relies on.

#include "app/catalogue/catalogue.h"
#include "tests/assets/file_headers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tov::assets {
namespace {

std::string resourcePath(const Asset& a) {
    return std::string(TOV_RESOURCE_DIR) + "/" + a.path;
}

TEST(Resources, EveryPictureHasItsDeclaredSize) {
    for (const auto& a : all()) {
        if (a.kind == AssetKind::Sound)
            continue;
        SCOPED_TRACE(a.path);
        const auto bytes = testing::readBytes(resourcePath(a));
        ASSERT_TRUE(bytes.has_value()) << "missing";
        const auto png = testing::pngInfo(*bytes);
        ASSERT_TRUE(png.has_value()) << "not a PNG";
        EXPECT_EQ(png->width, a.width);
        EXPECT_EQ(png->height, a.height);
        EXPECT_EQ(png->bitDepth, 8);
        // Truecolour; opaque pictures are written without an alpha channel.
        EXPECT_TRUE(png->colourType == 6 || png->colourType == 2)
            << "colour type " << png->colourType;
    }
}

TEST(Resources, EverySoundIs44kHz16BitPcm) {
    for (const auto& a : all()) {
        if (a.kind != AssetKind::Sound)
            continue;
        SCOPED_TRACE(a.path);
        const auto bytes = testing::readBytes(resourcePath(a));
        ASSERT_TRUE(bytes.has_value()) << "missing";
        const auto wav = testing::wavInfo(*bytes);
        ASSERT_TRUE(wav.has_value()) << "not a WAV";
        EXPECT_EQ(wav->format, 1);
        EXPECT_EQ(wav->sampleRate, 44100);
        EXPECT_EQ(wav->bitsPerSample, 16);
        EXPECT_GE(wav->channels, 1);
        EXPECT_LE(wav->channels, 2);
        EXPECT_GT(wav->samples.size(), 1000u) << "too short to hear";
    }
}

// Music loops run 15 to 30 s and start and end at rest, so the loop point does not click.
TEST(Resources, MusicLoopsJoinWithoutAClick) {
    const Asset* loops[] = {
        &sounds::stageMusic(1), &sounds::stageMusic(2),    &sounds::stageMusic(3),
        &sounds::stageMusic(4), &sounds::stageMusic(5),    &sounds::stageMusic(6),
        &sounds::titleTrack(),  &sounds::tavernBookLoop(), &sounds::storyBegin(),
        &sounds::storyEndB(),
    };
    for (const Asset* a : loops) {
        SCOPED_TRACE(a->path);
        const auto bytes = testing::readBytes(resourcePath(*a));
        ASSERT_TRUE(bytes.has_value());
        const auto wav = testing::wavInfo(*bytes);
        ASSERT_TRUE(wav.has_value());
        const double seconds = double(wav->samples.size()) / wav->channels / wav->sampleRate;
        // Duels last minutes: a shorter loop is heard coming round again and again.
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 90.0);
        EXPECT_LE(std::abs(wav->samples.front()), 64);
        EXPECT_LE(std::abs(wav->samples.back()), 64);
        // Not silence: the music is heard.
        int peak = 0;
        for (short s : wav->samples)
            peak = std::max(peak, std::abs(int(s)));
        EXPECT_GT(peak, 3000);
    }
}

} // namespace
} // namespace tov::assets
