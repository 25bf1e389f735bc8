/*
 * Drives the "stybegin" screen on the virtual clock and checks its fades, sounds, tap gating and
 * hand-over to "loadscr". SetUp opens the screen with stage 0 in the cache; the tests then advance
 * time and read alphas, turnState, smstate or the audio journal. A panel is passed by waiting for
 * turnState "on" and tapping nextButton. Reading the audio journal empties it, so where a test
 * reads it decides which sounds the next read can hold.
 */
#include "tests/story/story_fixture.h"

namespace tov::test {

namespace {

class IntroTest : public StoryScreenTest {
  protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        // Set before open(), so the screen is built with the stage already at 0; the last test
        // relies on that value to see it become 1.
        game.cache().set("stage", 0);
        open("stybegin");
    }
    int smstate() { return game.inspect().value("smstate", -1); }
    void waitUntilReady() {
        // Polls in 50 ms steps and gives up after 5000 ms, so a gate that stays shut fails the
        // assertion below instead of looping forever. No time passes if the gate is already open.
        for (int waited = 0; waited < 5000 && turnState() != "on"; waited += 50)
            game.advance(50);
        ASSERT_EQ(turnState(), "on");
    }
    // Waits for the panel on screen to finish appearing, then passes it.
    void passPanelWhenReady() {
        waitUntilReady();
        ASSERT_TRUE(game.tapObject("nextButton"));
    }
};

TEST_F(IntroTest, FirstPanelFadesInPieceByPieceThenOpensTheGate) {
    // Times count from the opening of the screen: custosport fades in over 0-250, tavern over
    // 250-500, the dialogue over 1500-1750 and the arrow over 1750-2000. The gate opens only when
    // the arrow is fully in.
    struct Moment {
        long long at;
        double custos, tavern, dialogue, button;
        const char* gate;
    };
    // Each fade is 250 ms and starts when the one before it ends; a 1000 ms pause comes
    // before the dialogue.
    const Moment moments[] = {
        {0, 0, 0, 0, 0, "off"},    {250, 1, 0, 0, 0, "off"},  {500, 1, 1, 0, 0, "off"},
        {1400, 1, 1, 0, 0, "off"}, {1750, 1, 1, 1, 0, "off"}, {1999, 1, 1, 1, kMidFade, "off"},
        {2000, 1, 1, 1, 1, "on"},
    };
    long long now = 0;
    for (const Moment& m : moments) {
        game.advance(m.at - now);
        now = m.at;
        SCOPED_TRACE("at " + std::to_string(m.at) + " ms");
        expectAlpha("custosport", m.custos);
        expectAlpha("tavern", m.tavern);
        expectAlpha("dialoga", m.dialogue);
        expectAlpha("nextArrow", m.button);
        EXPECT_EQ(turnState(), m.gate);
    }
    // smstate moves on when a panel is complete, not when it is passed: it is still 0 while the
    // first panel appears.
    EXPECT_EQ(smstate(), 1);
    EXPECT_DOUBLE_EQ(alpha("void"), 0);
    EXPECT_DOUBLE_EQ(alpha("dialogb"), 0);
    nlohmann::json arrow = sprite("nextArrow");
    EXPECT_EQ(arrow["sequence"], "PrevStart");
    EXPECT_LT(arrow["xScale"].get<double>(), 0) << "the arrow points right";
    EXPECT_GT(arrow["x"].get<double>(), 240);
    EXPECT_GT(arrow["y"].get<double>(), 160);
}

TEST_F(IntroTest, PlaysItsMusicAndTheButtonSound) {
    nlohmann::json plays = entries(game.audio(), "play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["sound"], "cs-storybegin.wav");
    EXPECT_EQ(plays[0]["channel"], 1);
    EXPECT_EQ(plays[0]["loops"], -1);
    passPanelWhenReady();
    nlohmann::json tapped = game.audio();
    EXPECT_EQ(TestGame::played(tapped), std::vector<std::string>{"ui-menusel.wav"});
    EXPECT_EQ(sprite("nextArrow")["sequence"], "PrevPress");
}

TEST_F(IntroTest, TapsWhileAPanelAppearsOrLeavesDoNothing) {
    // Throws away the start of the music, so a sound in the next read can only come from the taps.
    game.audio();
    // While the first panel appears (the button is still being faded in at 1900 ms).
    for (long long at : {100, 1000, 1900}) {
        game.advance(at - game.engine().clock.now());
        game.tapObject("nextButton");
        game.tap(400, 290);
    }
    nlohmann::json j = game.audio();
    EXPECT_TRUE(TestGame::played(j).empty()) << j.dump();
    EXPECT_EQ(smstate(), 0);

    passPanelWhenReady();
    // Drops the sound of the accepted tap.
    game.audio();
    // A second tap during the fade-outs and while the second panel appears.
    for (int i = 0; i < 8; ++i) {
        game.advance(100);
        game.tap(400, 290);
    }
    EXPECT_TRUE(TestGame::played(game.audio()).empty());
    passPanelWhenReady();
    EXPECT_EQ(smstate(), 2);
}

TEST_F(IntroTest, PassingAPanelFadesItOutAndTheNextInBeneathTheFinalFoe) {
    passPanelWhenReady();
    // Dialogue and arrow leave together in the first 250 ms; the background starts to go only
    // after them.
    game.advance(250);
    EXPECT_DOUBLE_EQ(alpha("dialoga"), 0);
    EXPECT_DOUBLE_EQ(alpha("nextArrow"), 0);
    EXPECT_EQ(sprite("nextArrow")["sequence"], "PrevStart");
    EXPECT_DOUBLE_EQ(alpha("tavern"), 1);
    game.advance(250);
    EXPECT_DOUBLE_EQ(alpha("tavern"), 0);

    struct Panel {
        const char* background;
        const char* dialogue;
        const char* gone;
    };
    // Each row names what shows once the panel is complete, and the background before it, which
    // must be gone by then.
    const Panel panels[] = {{"void", "dialogb", "tavern"}, {"spirit", "dialogc", "void"}};
    int expectedState = 2;
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.background);
        waitUntilReady();
        EXPECT_EQ(smstate(), expectedState++);
        EXPECT_DOUBLE_EQ(alpha(p.background), 1);
        EXPECT_DOUBLE_EQ(alpha(p.dialogue), 1);
        EXPECT_DOUBLE_EQ(alpha(p.gone), 0);
        EXPECT_DOUBLE_EQ(alpha("custosport"), 1);
        passPanelWhenReady();
    }
}

TEST_F(IntroTest, SecondPanelTakesItsFadesInOrder) {
    passPanelWhenReady();
    game.advance(500); // the first panel's dialogue and background have gone
    struct Moment {
        long long after;
        double background, dialogue;
        const char* gate;
    };
    const Moment moments[] = {
        {250, 1, 0, "off"}, {1250, 1, 0, "off"}, {1500, 1, 1, "off"}, {1750, 1, 1, "on"}};
    // This panel has no portrait to fade in, so it is ready after 250 + 1000 + 250 + 250 = 1750
    // ms, against 2000 ms for the first.
    long long since = 0;
    for (const Moment& m : moments) {
        game.advance(m.after - since);
        since = m.after;
        SCOPED_TRACE(m.after);
        EXPECT_DOUBLE_EQ(alpha("void"), m.background);
        EXPECT_DOUBLE_EQ(alpha("dialogb"), m.dialogue);
        EXPECT_EQ(turnState(), m.gate);
    }
}

TEST_F(IntroTest, LastPanelFadesEverythingOutAndStartsStageOne) {
    for (int i = 0; i < 3; ++i)
        passPanelWhenReady();
    // First read since the screen opened, so a single fade-out also shows that the earlier panels
    // left the music alone.
    nlohmann::json journal = game.audio();
    nlohmann::json fades = entries(journal, "fadeout");
    ASSERT_EQ(fades.size(), 1u) << journal.dump();
    EXPECT_EQ(fades[0]["channel"], 1);
    EXPECT_EQ(fades[0]["ms"], 2000);

    // The screen leaves 1000 ms after the last tap, halfway through the music's fade. The stage
    // must change with the hand-over and not at the tap.
    game.advance(999);
    EXPECT_EQ(game.cache().getInt("stage"), 0);
    expectLeavesAfter(1, "stybegin", "loadscr");
    EXPECT_EQ(game.cache().getInt("stage"), 1);
}

} // namespace

} // namespace tov::test
