// The generated resource folder holds every catalogue file with the geometry the game relies on.

#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "tests/assets/file_headers.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace tov::assets {
namespace {

std::string resourcePath(const Asset& a, int scale = 1) {
    return std::string(TOV_RESOURCE_DIR) + "/" + picturePath(a, scale);
}

struct Box {
    int left, top, right, bottom; // right and bottom one past; all 0 when nothing shows
};

// The box around the pixels with any alpha in each frame of a picture (the whole picture as
// one frame when it is no sheet), at `scale`.
std::vector<Box> frameBoxes(const Asset& a, int scale) {
    std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> png(
        cairo_image_surface_create_from_png(resourcePath(a, scale).c_str()),
        &cairo_surface_destroy);
    std::vector<Box> boxes;
    if (cairo_surface_status(png.get()) != CAIRO_STATUS_SUCCESS)
        return boxes;
    const bool sheet = a.kind == AssetKind::Sheet && a.frameW > 0 && a.frameH > 0;
    const int fw = (sheet ? a.frameW : a.width) * scale, fh = (sheet ? a.frameH : a.height) * scale;
    const int cols = std::max(1, a.width * scale / fw), frames = sheet ? a.frameCount : 1;
    const auto* data = cairo_image_surface_get_data(png.get());
    const int stride = cairo_image_surface_get_stride(png.get());
    const bool alpha = cairo_image_surface_get_format(png.get()) == CAIRO_FORMAT_ARGB32;
    for (int f = 0; f < frames; ++f) {
        const int x0 = (f % cols) * fw, y0 = (f / cols) * fh;
        Box b{fw, fh, 0, 0};
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x) {
                const auto* px = data + (y0 + y) * stride + (x0 + x) * 4;
                if (alpha && px[3] == 0) // ARGB32 in native order: alpha is the high byte
                    continue;
                b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x + 1),
                     std::max(b.bottom, y + 1)};
            }
        boxes.push_back(b.right == 0 ? Box{0, 0, 0, 0} : b);
    }
    return boxes;
}

// The start-up check names exactly the files of the catalogue that a folder lacks.
TEST(Resources, TheStartCheckNamesEachMissingFileInCatalogueOrder) {
    namespace fs = std::filesystem;
    EXPECT_EQ(missingFrom(TOV_RESOURCE_DIR), std::vector<std::string>{});
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("tov-partial-resources-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    const auto& files = all();
    ASSERT_GT(files.size(), 3u);
    for (size_t i = 1; i + 1 < files.size(); ++i) {
        fs::create_directories((folder / files[i].path).parent_path());
        fs::create_symlink(resourcePath(files[i]), folder / files[i].path);
    }
    // A folder where a file belongs is no file.
    fs::create_directories(folder / files.front().path);
    EXPECT_EQ(missingFrom(folder.string()),
              (std::vector<std::string>{files.front().path, files.back().path}));
    EXPECT_EQ(missingFrom((folder / "nosuch").string()).size(), files.size());
    fs::remove_all(folder);
}

// A file that is absent or unreadable ends the test at once, as nothing could be compared, while a
// wrong size is noted and the loop carries on with the next picture.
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
        // Bits per channel, not per pixel.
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
        // Mono and stereo are both accepted.
        EXPECT_GE(wav->channels, 1);
        EXPECT_LE(wav->channels, 2);
        // Counts samples over all channels; 1000 of them in mono last about 23 ms.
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

// Each larger scale holds every picture at k times the catalogue's size, with what each frame
// shows in the same place, k times as far from the frame's corner.
TEST(Resources, EveryLargerScaleHoldsEachPictureAtKTimesItsSizeWithItsFramesInPlace) {
    const auto scales = assetgen::pictureScales(all());
    ASSERT_GE(scales.size(), 2u) << "2x is always made";
    for (int k = 2; k <= kLargestPictureScale; ++k) {
        const bool made = std::find(scales.begin(), scales.end(), k) != scales.end();
        EXPECT_EQ(std::filesystem::is_directory(std::string(TOV_RESOURCE_DIR) + "/" +
                                                pictureScaleFolder(k)),
                  made)
            << k << "x";
        if (!made)
            continue;
        for (const auto& a : all()) {
            if (a.kind == AssetKind::Sound)
                continue;
            SCOPED_TRACE(a.path + " at " + std::to_string(k) + "x");
            const auto bytes = testing::readBytes(resourcePath(a, k));
            ASSERT_TRUE(bytes.has_value()) << "missing";
            const auto png = testing::pngInfo(*bytes);
            ASSERT_TRUE(png.has_value()) << "not a PNG";
            EXPECT_EQ(png->width, a.width * k);
            EXPECT_EQ(png->height, a.height * k);
            const auto small = frameBoxes(a, 1), large = frameBoxes(a, k);
            ASSERT_EQ(small.size(), large.size());
            for (size_t f = 0; f < small.size(); ++f) {
                // Edges drawn smooth may gain or lose a pixel's worth of faint alpha.
                const int slack = k + 1;
                EXPECT_NEAR(large[f].left, small[f].left * k, slack) << "frame " << f + 1;
                EXPECT_NEAR(large[f].top, small[f].top * k, slack) << "frame " << f + 1;
                EXPECT_NEAR(large[f].right, small[f].right * k, slack) << "frame " << f + 1;
                EXPECT_NEAR(large[f].bottom, small[f].bottom * k, slack) << "frame " << f + 1;
            }
        }
    }
}

} // namespace
} // namespace tov::assets
