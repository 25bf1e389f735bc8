/*
 * Walks the styend scene along its timeline, from the opening poses through a flash to the button
 * that leads to tovcredits. The flash is full at 6000 ms, and at that moment the front layer goes,
 * both figures change from pose a to pose b and the second music track starts. The button acts
 * from 11600 ms, and the exit then takes 3500 ms. Tests cache the character before opening, and
 * read the audio journal in steps, each read giving what is new since the last.
 */
#include "tests/story/story_fixture.h"

namespace tov::test {

namespace {

class EndingTest : public StoryScreenTest {
  protected:
    void openFor(int character) {
        game.cache().set("playerchoice", character);
        open("styend");
    }
    bool shown(const std::string& name) const { return !game.object(name).is_null(); }
    // Measured against the clock, so time passed through game.advance is counted in. A moment
    // already behind would give a negative step.
    void advanceTo(long long t) { game.advance(t - (game.engine().clock.now() - opened_)); }
    void SetUp() override { StoryScreenTest::SetUp(); }
    // openFor goes through here, so opened_ is set before a test asks for its first moment.
    void open(const std::string& scene) {
        StoryScreenTest::open(scene);
        opened_ = game.engine().clock.now();
    }
    long long opened_ = 0;
};

TEST_F(EndingTest, TimelineFromTheFlashToTheButton) {
    openFor(3);
    struct Moment {
        long long at;
        double flash;
        bool front;       // the front layer still shown
        const char* pose; // loadplyr
        double dialogue, button;
        const char* gate;
    };
    // The flash holds from 6000 to 6100 and is gone by 7100, which covers the change of layer and
    // poses. The last two rows lie 1 ms apart: at 11599 the arrow is still fading and the gate
    // off, at 11600 both are done.
    const Moment moments[] = {
        {0, 0, true, "3a", 0, 0, "off"},
        {5500, 0, true, "3a", 0, 0, "off"},
        {5800, kMidFade, true, "3a", 0, 0, "off"},
        {6000, 1, false, "3b", 0, 0, "off"},
        {6100, 1, false, "3b", 0, 0, "off"},
        {6600, kMidFade, false, "3b", 0, 0, "off"},
        {7100, 0, false, "3b", 0, 0, "off"},
        {9100, 0, false, "3b", 0, 0, "off"},
        {10100, 0, false, "3b", 1, 0, "off"},
        {11100, 0, false, "3b", 1, 0, "off"},
        {11599, 0, false, "3b", 1, kMidFade, "off"},
        {11600, 0, false, "3b", 1, 1, "on"},
    };
    for (const Moment& m : moments) {
        advanceTo(m.at);
        SCOPED_TRACE("at " + std::to_string(m.at) + " ms");
        expectAlpha("flash", m.flash);
        EXPECT_EQ(shown("voidenda"), m.front);
        EXPECT_TRUE(shown("voidendb"));
        EXPECT_EQ(game.inspect().value("loadplyr", ""), m.pose);
        EXPECT_EQ(sprite("playerFigure")["sequence"], m.pose);
        EXPECT_EQ(sprite("enemyFigure")["sequence"], m.front ? "5a" : "5b");
        EXPECT_DOUBLE_EQ(alpha("dialogd"), m.dialogue);
        expectAlpha("nextArrow", m.button);
        EXPECT_EQ(turnState(), m.gate);
    }
}

struct Figure {
    int character;
    int firstFrame;  // of the first pose; the second pose starts two frames on
    long long tempo; // one pass over both frames
};

class EndingFigureTest : public EndingTest, public ::testing::WithParamInterface<Figure> {};

TEST_P(EndingFigureTest, PlayerFacesTheFinalFoeInItsOwnPosesAndTempo) {
    const Figure& f = GetParam();
    openFor(f.character);
    nlohmann::json player = sprite("playerFigure");
    EXPECT_EQ(player["sheet"], "cooked/cutscenes/endingchars.png");
    EXPECT_DOUBLE_EQ(player["x"].get<double>(), 180);
    EXPECT_DOUBLE_EQ(player["y"].get<double>(), 230);
    EXPECT_LT(player["xScale"].get<double>(), 0) << "mirrored to face right";
    nlohmann::json foe = sprite("enemyFigure");
    EXPECT_DOUBLE_EQ(foe["x"].get<double>(), 300);
    EXPECT_GT(foe["xScale"].get<double>(), 0);
    EXPECT_EQ(foe["frame"], 17);

    EXPECT_EQ(player["frame"], f.firstFrame);
    // For a tempo of 775 the integer half is 387, so the checks fall at 386 and 388, either side
    // of the change at 387.5, and then at 776, just into the next pass.
    advanceTo(f.tempo / 2 - 1);
    EXPECT_EQ(sprite("playerFigure")["frame"], f.firstFrame);
    advanceTo(f.tempo / 2 + 1);
    EXPECT_EQ(sprite("playerFigure")["frame"], f.firstFrame + 1);
    advanceTo(f.tempo + 1);
    EXPECT_EQ(sprite("playerFigure")["frame"], f.firstFrame) << "the pose repeats";

    // With a tempo of 800, 6000 is seven and a half passes, which would be the second frame of a
    // cycle carried on. Expecting the first frame of the new pose shows that it starts afresh.
    advanceTo(6000);
    EXPECT_EQ(sprite("playerFigure")["frame"], f.firstFrame + 2);
    EXPECT_EQ(sprite("enemyFigure")["frame"], 19);
    advanceTo(6000 + f.tempo / 2 + 1);
    EXPECT_EQ(sprite("playerFigure")["frame"], f.firstFrame + 3);
}

// firstFrame follows 4 * (character - 1) + 1, with two frames to a pose: character 6 gives 21. The
// foe's 17 fits the same rule for 5, the number in its pose names.
INSTANTIATE_TEST_SUITE_P(Characters, EndingFigureTest,
                         ::testing::Values(Figure{1, 1, 800}, Figure{3, 9, 820}, Figure{6, 21, 775},
                                           Figure{9, 33, 750}),
                         [](const auto& info) {
                             return "character" + std::to_string(info.param.character);
                         });

TEST_F(EndingTest, MusicStartsOnceThenTheSecondPartFadesInOnChannelTwo) {
    openFor(2);
    nlohmann::json first = game.audio();
    nlohmann::json plays = entries(first, "play");
    ASSERT_EQ(plays.size(), 1u) << first.dump();
    EXPECT_EQ(plays[0]["sound"], "cs-storyenda.wav");
    EXPECT_EQ(plays[0]["loops"], 0);
    EXPECT_GT(plays[0]["channel"].get<int>(), 2) << "on a free channel";

    advanceTo(6000);
    nlohmann::json atFlash = game.audio();
    plays = entries(atFlash, "play");
    ASSERT_EQ(plays.size(), 1u) << atFlash.dump();
    EXPECT_EQ(plays[0]["sound"], "cs-storyendb.wav");
    EXPECT_EQ(plays[0]["channel"], 2);
    EXPECT_EQ(plays[0]["loops"], -1);
    nlohmann::json fadeIns = entries(atFlash, "fadein");
    ASSERT_EQ(fadeIns.size(), 1u);
    EXPECT_EQ(fadeIns[0]["channel"], 2);
    EXPECT_EQ(fadeIns[0]["ms"], 30000);
}

TEST_F(EndingTest, MusicSwitchedOffOnTheTitleKeepsTheEndingMusicSilent) {
    game.cache().set("bgmvol", 0);
    openFor(2);
    game.audio(); // the opening's sounds
    advanceTo(6000);
    nlohmann::json atFlash = game.audio();
    // Switched off music still plays, at volume 0: the start is journaled and channel 2 stays
    // busy. The fade-in ends at 6000 + 30000 = 36000, so by 40000 any rise in volume would show.
    ASSERT_EQ(entries(atFlash, "play").size(), 1u) << atFlash.dump();
    advanceTo(40000); // well past the fade-in
    EXPECT_TRUE(game.engine().audio.isPlaying(2));
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(2), 0);
}

TEST_F(EndingTest, ButtonDoesNothingBeforeItIsReady) {
    openFor(4);
    game.audio();
    for (long long at : {1000LL, 6000LL, 10500LL, 11100LL}) {
        advanceTo(at);
        game.tap(400, 290);
    }
    // One read covers all four taps. The second track is expected because it starts by itself at
    // 6000; ui-ok.wav beside it would mean a tap got through.
    nlohmann::json journal = game.audio();
    EXPECT_TRUE(entries(journal, "fadeout").empty());
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"cs-storyendb.wav"})
        << "a tap sounded before the button had appeared";
    // Still fading in: the tap sounds, and only that.
    advanceTo(11590);
    game.tap(400, 290);
    journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-ok.wav"});
    EXPECT_TRUE(entries(journal, "fadeout").empty());
    EXPECT_EQ(sprite("nextArrow")["sequence"], "off");
    // 20000 is well beyond the 3500 ms an exit takes, so one started by the early tap would have
    // left the scene by now.
    advanceTo(20000);
    EXPECT_EQ(game.scene(), "styend");
    EXPECT_DOUBLE_EQ(alpha("darkCover"), 0);
}

TEST_F(EndingTest, TapFadesMusicWithTheScreenToBlackThenTheCredits) {
    openFor(7);
    // Channel 2 is only 5600 ms into its 30000 ms fade-in here, so the fade-out has to take over
    // from a fade still running.
    advanceTo(11600);
    game.audio();
    ASSERT_TRUE(game.tapObject("nextButton"));
    nlohmann::json journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-ok.wav"});
    nlohmann::json fades = entries(journal, "fadeout");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]["channel"], 2);
    EXPECT_EQ(fades[0]["ms"], 3000);
    nlohmann::json arrow = sprite("nextArrow");
    EXPECT_EQ(arrow["sequence"], "on");
    EXPECT_EQ(arrow["frame"], 3);
    EXPECT_FALSE(arrow["playing"].get<bool>());

    game.advance(500);
    EXPECT_DOUBLE_EQ(alpha("darkCover"), 0);
    ASSERT_TRUE(game.tapObject("nextButton"));
    journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-ok.wav"});
    EXPECT_TRUE(entries(journal, "fadeout").empty()) << "a second tap started a second exit";

    // 500 + 2500 reaches 3000 ms after the first tap, where the music fade ends. The scene stays
    // 500 ms longer, so the music has stopped before the credits open.
    game.advance(2500);
    nlohmann::json stopped = entries(game.audio(), "stop");
    ASSERT_FALSE(stopped.empty()) << "the music fade ends by stopping channel 2";
    EXPECT_EQ(stopped[0]["channel"], 2);
    EXPECT_EQ(game.scene(), "styend");
    expectLeavesAfter(500, "styend", "tovcredits");
}

} // namespace

} // namespace tov::test
