/*
 * Checks the tovcredits scene: the scroll of the text, its music and the button that leads to
 * titlescreen. The fixture notes the clock once the scene is open, and tests name moments counted
 * from then. Audio checks rely on game.audio() handing over what was journaled since the previous
 * call, so the order of reads matters.
 */
#include "tests/story/story_fixture.h"

namespace tov::test {

namespace {

class CreditsTest : public StoryScreenTest {
  protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        open("tovcredits");
        opened_ = game.engine().clock.now();
    }
    // Turns a moment counted from the opening into a step from now, so moments must be given in
    // rising order.
    void advanceTo(long long t) { game.advance(t - (game.engine().clock.now() - opened_)); }
    long long opened_ = 0;
};

TEST_F(CreditsTest, ScrollsUpEvenlyOverTheCyclingBackground) {
    struct Moment {
        long long at;
        double y;
        const char* background;
    };
    // The text rests at 820 until 6000, then climbs 820 every 30 seconds: 15 seconds in it is at
    // 410, and from 66000 it stays at -820.
    const Moment moments[] = {{0, 820, "start"},     {2999, 820, "start"},  {3000, 820, "play"},
                              {6000, 820, "play"},   {21000, 410, "play"},  {36000, 0, "play"},
                              {66000, -820, "play"}, {200000, -820, "play"}};
    for (const Moment& m : moments) {
        advanceTo(m.at);
        SCOPED_TRACE("at " + std::to_string(m.at) + " ms");
        nlohmann::json credits = game.object("credits");
        ASSERT_FALSE(credits.is_null());
        EXPECT_NEAR(credits["y"].get<double>(), m.y, 1e-6);
        EXPECT_DOUBLE_EQ(credits["x"].get<double>(), 240);
        EXPECT_EQ(sprite("background")["sequence"], m.background);
    }
    EXPECT_EQ(game.scene(), "tovcredits") << "left alone, the credits stay";
    EXPECT_TRUE(sprite("background")["playing"].get<bool>());
}

TEST_F(CreditsTest, PlaysTheTitleMusic) {
    nlohmann::json plays = entries(game.audio(), "play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0]["sound"], "titletrack.wav");
    EXPECT_EQ(plays[0]["channel"], 1);
    EXPECT_EQ(plays[0]["loops"], -1);
}

TEST_F(CreditsTest, ButtonWorksFromTenSecondsAndLeavesOnce) {
    // This read discards the title music started on opening, which would otherwise turn up in the
    // empty list expected below.
    game.audio();
    advanceTo(9990);
    game.tap(400, 290);
    nlohmann::json j = game.audio();
    EXPECT_TRUE(TestGame::played(j).empty()) << j.dump();
    EXPECT_DOUBLE_EQ(alpha("nextArrow"), 0);

    advanceTo(10100);
    EXPECT_GT(alpha("nextArrow"), 0);
    ASSERT_TRUE(game.tapObject("nextButton"));
    nlohmann::json journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-ok.wav"});
    nlohmann::json fades = entries(journal, "fadeout");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0]["channel"], 1);
    EXPECT_EQ(fades[0]["ms"], 3000);
    EXPECT_EQ(sprite("nextArrow")["frame"], 3);

    game.advance(1000);
    ASSERT_TRUE(game.tapObject("nextButton"));
    journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-ok.wav"});
    EXPECT_TRUE(entries(journal, "fadeout").empty()) << "a second tap started a second exit";

    game.advance(1000);
    expectMidFade("cover");
    // 1000 + 1000 + 1500 puts the exit 3500 ms after the first tap; a second tap that restarted it
    // would make the scene leave later.
    expectLeavesAfter(1500, "tovcredits", "titlescreen");
}

} // namespace

} // namespace tov::test
