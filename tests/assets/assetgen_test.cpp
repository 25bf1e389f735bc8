#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "assetgen/icons.h"
#include "assetgen/sounds.h"
#include "tests/assets/file_headers.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tov::assetgen {
namespace {

namespace fs = std::filesystem;

// Gives the running test an empty folder named after it and removes it at the end. Two objects in
// one test share the same path, and constructing the second empties it again, so create both
// before writing anything.
class TempDir {
  public:
    TempDir() {
        // This pointer is null outside a running test, so a TempDir can only be made inside one.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        path_ = fs::path(TOV_BINARY_DIR) / "assetgen-test" / info->name();
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

// A few sheets, pictures and sounds: enough to cover text, shapes, noise and music.
std::vector<Asset> smallSubset() {
    return {assets::healthDigits(),
            assets::cards(),
            assets::heart(),
            assets::figure(2),
            assets::spellEffect(4),
            assets::stagePicture(3),
            assets::sounds::uiError(),
            assets::sounds::effectHitHigh(),
            assets::sounds::storyEndA()};
}

// The runs differ in thread count, 3 against 1, so output that depended on the order of work would
// show up as a byte difference. The subfolders "one" and "two" keep the results apart, since both
// TempDirs name the same folder.
TEST(AssetGen, SameInputGivesTheSameBytes) {
    TempDir a, b;
    const auto subset = smallSubset();
    Options first;
    first.outDir = (a.path() / "one").string();
    first.threads = 3;
    Options second;
    second.outDir = (b.path() / "two").string();
    second.threads = 1;
    const Report r1 = generate(subset, first);
    const Report r2 = generate(subset, second);
    ASSERT_TRUE(r1.errors.empty());
    ASSERT_TRUE(r2.errors.empty());
    EXPECT_EQ(r1.pictures, 6);
    EXPECT_EQ(r1.sounds, 3);
    for (const auto& e : subset) {
        SCOPED_TRACE(e.path);
        const auto x = testing::readBytes((fs::path(first.outDir) / e.path).string());
        const auto y = testing::readBytes((fs::path(second.outDir) / e.path).string());
        ASSERT_TRUE(x.has_value());
        ASSERT_TRUE(y.has_value());
        // Keeps two empty or truncated files from counting as a match.
        EXPECT_GT(x->size(), 100u);
        EXPECT_TRUE(*x == *y) << "bytes differ between runs";
    }
}

TEST(AssetGen, OnlyFilterSelectsByPath) {
    TempDir d;
    Options o;
    o.outDir = d.path().string();
    // Part of a path is enough: "hudtext" picks hudtextw.png and hudtextb.png out of the whole
    // catalogue.
    o.only = "hudtext";
    const Report r = generate(assets::all(), o);
    EXPECT_EQ(r.pictures, 2);
    EXPECT_EQ(r.sounds, 0);
    EXPECT_TRUE(fs::exists(d.path() / "cooked/ui/hudtextw.png"));
    EXPECT_TRUE(fs::exists(d.path() / "cooked/ui/hudtextb.png"));
    EXPECT_FALSE(fs::exists(d.path() / "cooked/ui/cards.png"));
}

TEST(AssetGen, UnwritableFolderIsReportedNotFatal) {
    TempDir d;
    const fs::path blocker = d.path() / "file";
    std::ofstream(blocker) << "in the way";
    Options o;
    o.outDir = (blocker / "inside").string();
    const std::vector<Asset> entries = {assets::healthDigits(), assets::sounds::uiOk()};
    const Report r = generate(entries, o);
    // Each file that could not be written: the picture at every scale, and the sound.
    EXPECT_EQ(r.errors.size(), pictureScales(entries).size() + 1);
}

TEST(AssetGen, ContactSheetShowsThePicturesWithoutWritingThem) {
    TempDir d;
    Options o;
    o.contactSheet = (d.path() / "sheet.png").string();
    const Report r = generate({assets::cards(), assets::medals(), assets::sounds::uiOk()}, o);
    ASSERT_TRUE(r.errors.empty());
    const auto bytes = testing::readBytes(o.contactSheet);
    ASSERT_TRUE(bytes.has_value());
    const auto png = testing::pngInfo(*bytes);
    ASSERT_TRUE(png.has_value());
    EXPECT_GT(png->width, 0);
    EXPECT_FALSE(fs::exists(d.path() / "cooked"));
}

// A file added to the catalogue without its own art or sound would ship as a numbered stand-in.
TEST(AssetGen, EveryCatalogueFileHasItsOwnPainterOrSynthesiser) {
    // Comparing with an empty list, not just testing for emptiness, makes a failure print the
    // paths concerned.
    EXPECT_EQ(entriesWithoutMaker(assets::all()), std::vector<std::string>{});
}

// Desktops pick the icon by its folder's size: each file must be the size its folder names, a
// tile with clear corners and a solid middle.
TEST(AssetGen, TheIconIsDrawnAtEveryThemeSize) {
    TempDir dir;
    EXPECT_EQ(writeIcons(dir.path().string()), std::vector<std::string>{});
    for (int size : kIconSizes) {
        SCOPED_TRACE(size);
        const auto file = dir.path() / iconPath(size);
        const auto bytes = testing::readBytes(file.string());
        ASSERT_TRUE(bytes.has_value());
        const auto png = testing::pngInfo(*bytes);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->width, size);
        EXPECT_EQ(png->height, size);
        cairo_surface_t* s = cairo_image_surface_create_from_png(file.c_str());
        ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
        const auto* pixels = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        auto alpha = [&](int x, int y) { return pixels[y * stride + x * 4 + 3]; };
        EXPECT_EQ(alpha(0, 0), 0);
        EXPECT_EQ(alpha(size - 1, size - 1), 0);
        EXPECT_EQ(alpha(size / 2, size / 2), 255);
        cairo_surface_destroy(s);
    }
}

TEST(AssetGen, AnIconThatCannotBeWrittenIsReported) {
    TempDir dir;
    // A file where the theme folder should be.
    const auto blocked = dir.path() / "theme";
    std::ofstream(blocked) << "not a folder";
    const auto errors = writeIcons(blocked.string());
    EXPECT_EQ(errors.size(), std::size(kIconSizes));
}

TEST(Wav, HeaderAndSamplesAreMono16BitPcmClipped) {
    const auto bytes = encodeWav({0.0f, 0.5f, -0.5f, 1.5f, -1.5f});
    const auto w = testing::wavInfo(bytes);
    ASSERT_TRUE(w.has_value());
    EXPECT_EQ(w->format, 1);
    EXPECT_EQ(w->channels, 1);
    EXPECT_EQ(w->sampleRate, 44100);
    EXPECT_EQ(w->bitsPerSample, 16);
    // Full scale is 32767 on both sides: 0.5 gives 16383.5, rounded to 16384, and -1.5 is clipped
    // to -1 and gives -32767, not -32768.
    EXPECT_EQ(w->samples, (std::vector<short>{0, 16384, -16384, 32767, -32767}));
    // A 44-byte header, then five samples of two bytes.
    EXPECT_EQ(bytes.size(), 44u + 10u);
}

} // namespace
} // namespace tov::assetgen
