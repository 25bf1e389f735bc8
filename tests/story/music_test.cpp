/*
 * Checks that opening a story screen starts exactly one endlessly looped sound on channel 1, at
 * the volume held under "bgmvol" in the cache. Each case sets the volume before open(), which
 * empties the journal and then builds the screen.
 */
#include "tests/story/story_fixture.h"

namespace tov::test {

namespace {

struct Music {
    const char* scene;
    const char* sound;
    double musicVolume; // 0 once the player has switched music off on the title
};

class StoryMusicTest : public StoryScreenTest, public ::testing::WithParamInterface<Music> {};

TEST_P(StoryMusicTest, ScreenMusicLoopsOnChannelOneAtTheChosenVolume) {
    const Music& m = GetParam();
    game.cache().set("bgmvol", m.musicVolume);
    open(m.scene);
    nlohmann::json plays = entries(game.audio(), "play");
    // With the volume at 0 the sound must still start, only silently.
    ASSERT_EQ(plays.size(), 1u) << plays.dump();
    EXPECT_EQ(plays[0]["sound"], m.sound);
    EXPECT_EQ(plays[0]["channel"], 1);
    EXPECT_EQ(plays[0]["loops"], -1);
    EXPECT_DOUBLE_EQ(plays[0]["volume"].get<double>(), m.musicVolume);
}

INSTANTIATE_TEST_SUITE_P(Screens, StoryMusicTest,
                         ::testing::Values(Music{"stybegin", "cs-storybegin.wav", 0.35},
                                           Music{"stybegin", "cs-storybegin.wav", 0},
                                           Music{"tovcredits", "titletrack.wav", 0.35},
                                           Music{"tovcredits", "titletrack.wav", 0}),
                         [](const auto& info) {
                             // Test names must be unique, and this one tells volumes apart only as
                             // zero or not: a second non-zero volume for the same scene would
                             // clash.
                             return std::string(info.param.scene) +
                                    (info.param.musicVolume > 0 ? "MusicOn" : "MusicOff");
                         });

} // namespace

} // namespace tov::test
