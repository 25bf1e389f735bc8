// The browser's set (tov-assetgen --web): every catalogue file once, in the folder of the first
// screen that loads it, pictures at 1x, sounds as Ogg Vorbis that decode to what the WAV holds
// and are as long to the millisecond; and the length reader on Ogg files that are not whole.

#include "app/catalogue/catalogue.h"
#include "assetgen/generator.h"
#include "assetgen/sounds.h"
#include "engine/audio/audio.h"
#include "tests/assets/file_headers.h"

#include <vorbis/vorbisfile.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace tov::assets {
namespace {

namespace fs = std::filesystem;

const fs::path kWeb = TOV_WEB_RESOURCE_DIR;

bool in(const std::vector<const Asset*>& group, const Asset& a) {
    return std::any_of(group.begin(), group.end(),
                       [&](const Asset* g) { return g->path == a.path; });
}

std::string webFile(const Asset& a) {
    return resourceFile(a, SoundEncoding::OggVorbis);
}

TEST(WebResources, EveryFileIsInTheFolderOfTheFirstScreenThatLoadsItAndNowhereElse) {
    const char* folders[] = {assetgen::kWebLogoFolder, assetgen::kWebTitleFolder,
                             assetgen::kWebRestFolder};
    std::set<fs::path> expected;
    for (const Asset& a : all()) {
        SCOPED_TRACE(a.path);
        const char* home = in(logoScreen(), a)    ? assetgen::kWebLogoFolder
                           : in(titleScreen(), a) ? assetgen::kWebTitleFolder
                                                  : assetgen::kWebRestFolder;
        expected.insert(kWeb / home / webFile(a));
        for (const char* folder : folders)
            EXPECT_EQ(fs::is_regular_file(kWeb / folder / webFile(a)), folder == home)
                << "in " << folder;
    }
    // Nothing else: no larger scale, no WAV, no icon.
    std::set<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(kWeb))
        if (entry.is_regular_file())
            found.insert(entry.path());
    EXPECT_EQ(found, expected);
}

struct Decoded {
    int channels = 0;
    long rate = 0;
    std::vector<float> samples;
};

std::optional<Decoded> decodeOgg(const fs::path& file) {
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0)
        return std::nullopt;
    Decoded d;
    const vorbis_info* info = ov_info(&vf, -1);
    d.channels = info->channels;
    d.rate = info->rate;
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n <= 0)
            break;
        d.samples.insert(d.samples.end(), pcm[0], pcm[0] + n);
    }
    ov_clear(&vf);
    return d;
}

double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float x : s)
        sum += double(x) * x;
    return s.empty() ? 0 : std::sqrt(sum / double(s.size()));
}

bool isLoop(const Asset& a) {
    for (const Asset* loop :
         {&sounds::stageMusic(1), &sounds::stageMusic(2), &sounds::stageMusic(3),
          &sounds::stageMusic(4), &sounds::stageMusic(5), &sounds::stageMusic(6),
          &sounds::titleTrack(), &sounds::tavernBookLoop(), &sounds::storyBegin(),
          &sounds::storyEndB()})
        if (loop->path == a.path)
            return true;
    return false;
}

TEST(WebResources, EverySoundDecodesToItsWavsLengthAndLoudness) {
    for (const Asset& a : all()) {
        if (a.kind != AssetKind::Sound)
            continue;
        SCOPED_TRACE(a.path);
        const std::string wavFile = std::string(TOV_RESOURCE_DIR) + "/" + a.path;
        const fs::path oggFile =
            kWeb / (in(titleScreen(), a) ? assetgen::kWebTitleFolder : assetgen::kWebRestFolder) /
            webFile(a);
        const auto bytes = testing::readBytes(wavFile);
        ASSERT_TRUE(bytes.has_value());
        const auto wav = testing::wavInfo(*bytes);
        ASSERT_TRUE(wav.has_value());
        const auto ogg = decodeOgg(oggFile);
        ASSERT_TRUE(ogg.has_value()) << "not Ogg Vorbis";
        EXPECT_EQ(ogg->channels, 1);
        EXPECT_EQ(ogg->rate, 44100);
        // The channel model times a sound by the length its file gives.
        EXPECT_EQ(ogg->samples.size(), wav->samples.size());
        EXPECT_EQ(soundFileLength(oggFile.string()), soundFileLength(wavFile));
        std::vector<float> original;
        for (short s : wav->samples)
            original.push_back(float(s) / 32767.0f);
        EXPECT_NEAR(rms(ogg->samples) / rms(original), 1.0, 0.1) << "as loud as the WAV";
        // The music loops still start and end at rest, within the codec's noise (-34 dB), so
        // the loop point does not click.
        if (isLoop(a) && !ogg->samples.empty()) {
            EXPECT_LE(std::abs(ogg->samples.front()), 0.02);
            EXPECT_LE(std::abs(ogg->samples.back()), 0.02);
        }
    }
}

// Five seconds of a tone, encoded, and written to a file of the test's own.
class OggFile : public ::testing::Test {
  protected:
    void SetUp() override {
        assetgen::Samples tone(5 * 44100);
        for (size_t i = 0; i < tone.size(); ++i)
            tone[i] = 0.3f * float(std::sin(2 * M_PI * 440.0 * double(i) / 44100.0));
        bytes = assetgen::encodeOggVorbis(tone);
        ASSERT_GT(bytes.size(), 1000u);
        file =
            fs::path(TOV_BINARY_DIR) /
            ("web-resources-test-" +
             std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".ogg");
    }
    void TearDown() override { fs::remove(file); }
    TimeMs lengthOf(const std::vector<unsigned char>& content) {
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        return soundFileLength(file.string());
    }
    std::vector<unsigned char> bytes;
    fs::path file;
};

TEST_F(OggFile, ItsLengthComesFromItsLastPage) {
    EXPECT_EQ(lengthOf(bytes), 5000);
}

TEST_F(OggFile, ACutFileIsAsLongAsItsLastWholePageAndABrokenOneHasNoLength) {
    const TimeMs cut = lengthOf({bytes.begin(), bytes.begin() + long(bytes.size()) * 2 / 3});
    EXPECT_GT(cut, 0);
    EXPECT_LT(cut, 5000);
    EXPECT_EQ(lengthOf({bytes.begin(), bytes.begin() + 20}), -1) << "no whole first page";
    auto notVorbis = bytes;
    const auto id = std::search(notVorbis.begin(), notVorbis.end(), "vorbis", "vorbis" + 6);
    ASSERT_NE(id, notVorbis.end());
    *id = 'V';
    EXPECT_EQ(lengthOf(notVorbis), -1) << "another codec";
    EXPECT_EQ(soundFileLength((fs::path(TOV_BINARY_DIR) / "no-such-file.ogg").string()), -1);
}

} // namespace
} // namespace tov::assets
