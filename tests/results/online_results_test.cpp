#include "app/catalogue/catalogue.h"
#include "tests/results/results_fixture.h"

namespace tov::test {
namespace {

using OnlineResults = ResultsScreenTest;

// Scores go in the order combat, spell, combo, technique; the opponent's fields carry the prefix
// "e". Characters 3 and 7 are fixed, and the portrait checks rely on them.
Fields onlineDuel(const std::string& outcome, std::array<int, 4> own, std::array<int, 4> theirs) {
    return {
        {"gamemode", "Matchmaking"}, {"mpoutcome", outcome},     {"playerchoice", 3},
        {"enemychoice", 7},          {"combatScore", own[0]},    {"spellScore", own[1]},
        {"comboScore", own[2]},      {"techniqueScore", own[3]}, {"ecombatScore", theirs[0]},
        {"espellScore", theirs[1]},  {"ecomboScore", theirs[2]}, {"etechniqueScore", theirs[3]}};
}

TEST_F(OnlineResults, BannerAndPortraitsTellWhoWon) {
    struct Case {
        std::string outcome;
        int bannerFrame;
        std::string player, enemy;
    };
    for (const Case& c :
         std::vector<Case>{{"V", 1, "idle", "defeat"}, {"D", 2, "defeat", "idle"}}) {
        SCOPED_TRACE(c.outcome);
        open("mprankscr", onlineDuel(c.outcome, {1, 2, 3, 4}, {5, 6, 7, 8}));
        advanceTo(200);
        EXPECT_EQ(game.object("outcomeObj")["frame"], c.bannerFrame);
        const auto player = game.object("player.portrait");
        const auto enemy = game.object("enemy.portrait");
        EXPECT_EQ(player["sequence"], c.player);
        EXPECT_EQ(enemy["sequence"], c.enemy);
        // The player's own figure, mirrored on the left; the opponent's marked figure right.
        EXPECT_EQ(player["sheet"], assets::figure(3).path);
        EXPECT_EQ(enemy["sheet"], assets::opponentFigure(7).path);
        EXPECT_EQ(player["xScale"], -1.0);
        EXPECT_EQ(player["x"], 100);
        EXPECT_EQ(enemy["x"], 380);
        EXPECT_EQ(enemy["xScale"], 1.0);
        // The loser is the side opposite the outcome: for "V" the enemy's portrait must have
        // reached frame 11 by 200 ms.
        const std::string defeated = c.outcome == "V" ? "enemy.portrait" : "player.portrait";
        EXPECT_EQ(game.object(defeated)["frame"], 11);
    }
}

TEST_F(OnlineResults, BothSidesCountUpTwoHundredMillisecondsApart) {
    open("mprankscr", onlineDuel("V", {400, 300, 200, 100}, {40, 30, 20, 10}));
    advanceTo(2000);
    EXPECT_EQ(shown("player.combatScore"), 4);
    EXPECT_EQ(shown("enemy.combatScore"), 0);
    // The opponent is now where the player was at 2000. There 400 showed as 4, about a hundredth;
    // a hundredth of 40 is 0.4 and shows as 0.
    advanceTo(2200);
    EXPECT_EQ(shown("enemy.combatScore"), 0);
    // One millisecond before the end the total is still at half, 500 of 1000, and then jumps to
    // the full sum. The opponent's does the same at 3924 and 3925, with 50 and 100.
    advanceTo(3724);
    EXPECT_EQ(shown("player.totalscore"), 500);
    advanceTo(3725);
    EXPECT_EQ(shown("player.totalscore"), 1000);
    EXPECT_EQ(shown("player.techniqueScore"), 100);
    EXPECT_EQ(shown("enemy.totalscore"), 1);
    advanceTo(3924);
    EXPECT_EQ(shown("enemy.totalscore"), 50);
    advanceTo(3925);
    EXPECT_EQ(shown("enemy.totalscore"), 100);
    EXPECT_EQ(shown("enemy.combatScore"), 40);
    EXPECT_EQ(shown("enemy.spellScore"), 30);
    EXPECT_EQ(shown("enemy.comboScore"), 20);
    EXPECT_EQ(shown("enemy.techniqueScore"), 10);
}

TEST_F(OnlineResults, OnlyThePlayersStepsClickAndEachSideRingsBeforeItsTotal) {
    open("mprankscr", onlineDuel("D", {1, 1, 1, 1}, {2, 2, 2, 2}));
    advanceTo(3724);
    // Nineteen clicks come before the player's last step, and the twentieth comes with it. The
    // opponent's count overlaps this stretch and must add none.
    EXPECT_EQ(sounds(), std::vector<std::string>(19, "ui-statcount.wav"));
    advanceTo(3725);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"ui-rankup.wav", "ui-statcount.wav"}));
    // The opponent's last step brings its ring alone, without a click.
    advanceTo(3925);
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-rankup.wav"});
    advanceTo(6000);
    EXPECT_TRUE(sounds().empty());
}

TEST_F(OnlineResults, MedalsByRankForEachSide) {
    struct Case {
        int ownTotal, theirTotal;
        std::string ownMedal, theirMedal;
    };
    // The two sides use separate sequences, eight apart for the same total: 1500 gives 40 and 32,
    // 0 gives 33 and 25. A total of 899 still gets the opponent's lowest medal, while 900 is
    // already one above the player's lowest.
    const std::vector<Case> cases{{1500, 1500, "40", "32"},
                                  {0, 0, "33", "25"},
                                  {1330, 899, "38", "25"},
                                  {900, 1420, "34", "31"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ownTotal << " against " << c.theirTotal);
        // Each total sits in a single field, a different one per side, so the medal has to follow
        // the sum and not one particular score.
        open("mprankscr", onlineDuel("V", {c.ownTotal, 0, 0, 0}, {0, 0, c.theirTotal, 0}));
        advanceTo(3724);
        EXPECT_FALSE(visible("player.medal"));
        advanceTo(3924);
        EXPECT_FALSE(visible("enemy.medal"));
        // The player's medal takes 500 ms from its total to its place at x 60. At that moment the
        // opponent's is still sliding, somewhere between 480 and 420.
        advanceTo(4224);
        EXPECT_NE(game.object("player.medal")["x"], 60);
        advanceTo(4225);
        EXPECT_EQ(game.object("player.medal")["x"], 60);
        EXPECT_EQ(game.object("player.medal")["y"], 100);
        EXPECT_EQ(sequenceOf("player.medal"), c.ownMedal);
        EXPECT_LT(game.object("enemy.medal")["x"].get<double>(), 480);
        EXPECT_GT(game.object("enemy.medal")["x"].get<double>(), 420);
        advanceTo(4425);
        EXPECT_EQ(game.object("enemy.medal")["x"], 420);
        EXPECT_EQ(sequenceOf("enemy.medal"), c.theirMedal);
    }
}

TEST_F(OnlineResults, ZeroScoresShowZeroThroughout) {
    open("mprankscr", onlineDuel("V", {0, 0, 0, 0}, {0, 0, 0, 0}));
    // The opponent's half is built 200 ms after the player's.
    for (long long at : {200LL, 2000LL, 2300LL, 3725LL, 3925LL, 5000LL}) {
        advanceTo(at);
        for (const char* side : {"player.", "enemy."})
            for (const char* field :
                 {"combatScore", "spellScore", "comboScore", "techniqueScore", "totalscore"})
                EXPECT_EQ(shown(side + std::string(field)), 0) << side << field << " at " << at;
    }
}

TEST_F(OnlineResults, ControlsWaitForTheOpponentsMedal) {
    open("mprankscr", onlineDuel("V", {100, 100, 100, 100}, {100, 100, 100, 100}));
    for (long long at : {0LL, 3725LL, 4424LL}) {
        advanceTo(at);
        // Drops the sounds of the count so far, so whatever is heard next comes from the taps.
        sounds();
        // The tap has to find its object even now; what must be missing is the reaction.
        ASSERT_TRUE(game.tapObject("okHitZone"));
        ASSERT_TRUE(game.tapObject("shareButton"));
        EXPECT_TRUE(sounds().empty()) << at;
    }
    EXPECT_EQ(turnState(), "off");
    advanceTo(4425);
    EXPECT_EQ(turnState(), "on");
    // The early taps on share must not have led to a network request either.
    EXPECT_TRUE(network->calls().empty());
    EXPECT_EQ(game.scene(), "mprankscr");
}

TEST_F(OnlineResults, OkFadesTheMusicAndLeavesForTheTitleOnce) {
    open("mprankscr", onlineDuel("V", {100, 100, 100, 100}, {100, 100, 100, 100}));
    advanceTo(4425);
    // Empties the journal, so the next read holds just what the tap on OK caused.
    game.audio();
    ASSERT_TRUE(game.tapObject("okHitZone"));
    const auto journal = game.audio();
    EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-spell.wav"});
    bool musicFaded = false;
    // The defaults given to value() let entries without these keys fail the match instead of
    // throwing.
    for (const auto& e : journal)
        musicFaded = musicFaded || (e.value("event", "") == "fadeout" &&
                                    e.value("channel", 0) == 1 && e.value("ms", 0.0) == 1000);
    EXPECT_TRUE(musicFaded) << journal.dump();
    // A second OK while leaving is taken by nothing.
    advanceTo(5000);
    game.tapObject("okHitZone");
    EXPECT_TRUE(sounds().empty());
    // Leaving takes 1700 ms from the tap at 4425. Had the second tap at 5000 restarted it, the
    // scene would change at 6700 instead.
    advanceTo(6124);
    EXPECT_EQ(game.scene(), "mprankscr");
    advanceTo(6125);
    EXPECT_EQ(game.scene(), "titlescreen");
}

// A character outside the roster, or no number at all, shows `enemychoice`'s default, 8.
TEST_F(OnlineResults, OddFieldsFromThePeerShowSafely) {
    struct Case {
        std::string name;
        Fields fields;
        std::string enemySheet;
        long long enemyTotal;
        int bannerFrame;
    };
    const std::vector<Case> cases{
        {"character above the roster",
         {{"enemychoice", 42}, {"ecombatScore", 10}},
         assets::opponentFigure(8).path,
         10,
         1},
        {"character below the roster",
         {{"enemychoice", -3}, {"ecombatScore", -50}, {"espellScore", 20}},
         assets::opponentFigure(8).path,
         20,
         1},
        {"texts where numbers belong",
         {{"enemychoice", "seven"}, {"ecombatScore", "999"}, {"mpoutcome", "maybe"}},
         assets::opponentFigure(8).path,
         0,
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fields fields = onlineDuel("V", {1, 1, 1, 1}, {0, 0, 0, 0});
        fields.insert(fields.end(), c.fields.begin(), c.fields.end());
        open("mprankscr", fields);
        advanceTo(4425);
        EXPECT_EQ(game.object("enemy.portrait")["sheet"], c.enemySheet);
        EXPECT_EQ(shown("enemy.totalscore"), c.enemyTotal);
        EXPECT_EQ(game.object("outcomeObj")["frame"], c.bannerFrame);
        EXPECT_EQ(turnState(), "on");
    }
}

} // namespace
} // namespace tov::test
