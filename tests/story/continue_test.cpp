/*
 * Drives the contscr scene through its yes and no choices and checks hearts, sounds, timing and
 * the cached count. Each test stores a number of continues, opens the scene, taps a hit zone and
 * lets time pass. Yes leads to loadscr after 3500 ms and takes one continue; no shows the game
 * over and reaches titlescreen after 6000 ms with the count kept. With none left the game over is
 * there from the start and the title follows after 3000 ms.
 */
#include "tests/story/story_fixture.h"

namespace tov::test {

namespace {

class ContinueTest : public StoryScreenTest {
  protected:
    // The count has to be cached before the scene opens, since the screen chooses between hearts
    // and game over straight away.
    void openWith(int continues) {
        game.cache().set("continues", continues);
        open("contscr");
    }
    bool shown(const std::string& name) const { return !game.object(name).is_null(); }
};

// sequences[i] belongs to hearts[i], so both lists need the same length, and rightmost must repeat
// one of the names in hearts.
struct HeartRow {
    int continues;
    std::vector<std::pair<std::string, double>> hearts; // name, x
    std::vector<std::string> sequences;
    std::string rightmost;
};

class HeartRowTest : public ContinueTest, public ::testing::WithParamInterface<HeartRow> {};

TEST_P(HeartRowTest, ShowsOneBeatingHeartPerContinueLeft) {
    const HeartRow& row = GetParam();
    openWith(row.continues);
    EXPECT_TRUE(shown("continue"));
    EXPECT_FALSE(shown("gameover"));
    EXPECT_EQ(turnState(), "on");
    // Counting by sheet over the driver's objects also catches a surplus heart under a name the
    // row doesn't list.
    int heartsShown = 0;
    for (const auto& o : game.driver().objects())
        if (o.value("sheet", "") == "cooked/ui/heart.png")
            ++heartsShown;
    EXPECT_EQ(heartsShown, static_cast<int>(row.hearts.size()));
    for (size_t i = 0; i < row.hearts.size(); ++i) {
        nlohmann::json heart = sprite(row.hearts[i].first);
        EXPECT_DOUBLE_EQ(heart["x"].get<double>(), row.hearts[i].second);
        EXPECT_DOUBLE_EQ(heart["y"].get<double>(), 160);
        EXPECT_EQ(heart["sequence"], row.sequences[i]);
        EXPECT_TRUE(heart["playing"].get<bool>());
    }

    ASSERT_TRUE(game.tapObject("yesHitZone"));
    EXPECT_EQ(sprite(row.rightmost)["sequence"], "continue");
    for (const auto& [name, x] : row.hearts) {
        if (name != row.rightmost) {
            EXPECT_NE(sprite(name)["sequence"], "continue") << name;
        }
    }
    game.advance(2500);
    EXPECT_EQ(sprite(row.rightmost)["frame"], 10) << "the heart has stopped";
}

// Hearts sit 74 apart, centred on x 240: 166, 240 and 314 for three, 203 and 277 for two. A single
// heart takes the name and sequence of the middle one of three.
INSTANTIATE_TEST_SUITE_P(
    Continues, HeartRowTest,
    ::testing::Values(HeartRow{3,
                               {{"heartObj31", 166}, {"heartObj32", 240}, {"heartObj33", 314}},
                               {"normal1", "normal2", "normal3"},
                               "heartObj33"},
                      HeartRow{2,
                               {{"heartObj21", 203}, {"heartObj22", 277}},
                               {"normal1", "normal2"},
                               "heartObj22"},
                      HeartRow{1, {{"heartObj32", 240}}, {"normal2"}, "heartObj32"}),
    [](const auto& info) { return "continues" + std::to_string(info.param.continues); });

TEST_F(ContinueTest, YesStopsAHeartThenFadesToTheSameStage) {
    game.cache().set("stage", 4);
    game.cache().set("enemyai", 4);
    openWith(2);
    ASSERT_TRUE(game.tapObject("yesHitZone"));
    EXPECT_EQ(TestGame::played(game.audio()), std::vector<std::string>{"ui-finalhit.wav"});
    EXPECT_EQ(turnState(), "off");

    // The count is still 2 when the fade is about to start and 1 once loadscr is reached. The fade
    // fills the time from 3000 to 3500 ms after the tap.
    game.advance(3000);
    EXPECT_DOUBLE_EQ(alpha("fsTransOut"), 0);
    EXPECT_EQ(game.cache().getInt("continues"), 2);
    game.advance(250);
    expectMidFade("fsTransOut");
    expectLeavesAfter(250, "contscr", "loadscr");
    EXPECT_EQ(game.cache().getInt("continues"), 1);
    EXPECT_EQ(game.cache().getInt("stage"), 4);
    EXPECT_EQ(game.cache().getInt("enemyai"), 4);
}

TEST_F(ContinueTest, NoShowsGameOverAndReachesTheTitleSixSecondsLater) {
    openWith(3);
    ASSERT_TRUE(game.tapObject("noHitZone"));
    EXPECT_EQ(TestGame::played(game.audio()), std::vector<std::string>{"ui-error.wav"});
    EXPECT_TRUE(shown("gameover"));
    EXPECT_FALSE(shown("continue"));
    for (const char* heart : {"heartObj31", "heartObj32", "heartObj33"})
        EXPECT_FALSE(shown(heart)) << heart;
    expectLeavesAfter(6000, "contscr", "titlescreen");
    EXPECT_EQ(game.cache().getInt("continues"), 3);
}

TEST_F(ContinueTest, WithoutContinuesGameOverComesAtOnceAndTheTitleThreeSecondsLater) {
    openWith(0);
    EXPECT_EQ(turnState(), "off");
    EXPECT_TRUE(shown("gameover"));
    EXPECT_FALSE(shown("continue"));
    for (const auto& o : game.driver().objects())
        EXPECT_NE(o.value("sheet", ""), "cooked/ui/heart.png");
    // The zone still sounds with nothing left, but the count must stay at 0 and the tap must not
    // divert the scene to loadscr.
    game.tapObject("yesHitZone");
    EXPECT_EQ(TestGame::played(game.audio()), std::vector<std::string>{"ui-finalhit.wav"});
    EXPECT_EQ(game.cache().getInt("continues"), 0);
    expectLeavesAfter(3000, "contscr", "titlescreen");
}

// landsAfter runs in ms from the first tap, and continuesAfter is what remains of the 2 the test
// opens with. zone also names the test case, so it must be valid in a GoogleTest name.
struct FirstChoice {
    const char* zone;
    std::vector<std::string> sounds; // of the first tap and two more on both zones
    const char* landsOn;
    long long landsAfter;
    int continuesAfter;
};

class FirstChoiceTest : public ContinueTest, public ::testing::WithParamInterface<FirstChoice> {};

TEST_P(FirstChoiceTest, OnlyTheFirstTapActsButEveryTapSounds) {
    const FirstChoice& c = GetParam();
    openWith(2);
    ASSERT_TRUE(game.tapObject(c.zone));
    game.advance(100);
    ASSERT_TRUE(game.tapObject("noHitZone"));
    ASSERT_TRUE(game.tapObject("yesHitZone"));
    EXPECT_EQ(TestGame::played(game.audio()), c.sounds);

    // 100 ms have gone since the first tap, so yes has 3400 left. A later tap that restarted the
    // exit or took a second continue would upset the time or the count.
    expectLeavesAfter(c.landsAfter - 100, "contscr", c.landsOn);
    EXPECT_EQ(game.cache().getInt("continues"), c.continuesAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Zones, FirstChoiceTest,
    ::testing::Values(FirstChoice{"yesHitZone",
                                  {"ui-finalhit.wav", "ui-error.wav", "ui-finalhit.wav"},
                                  "loadscr",
                                  3500,
                                  1},
                      FirstChoice{"noHitZone",
                                  {"ui-error.wav", "ui-error.wav", "ui-finalhit.wav"},
                                  "titlescreen",
                                  6000,
                                  2}),
    [](const auto& info) { return std::string(info.param.zone); });

} // namespace

} // namespace tov::test
