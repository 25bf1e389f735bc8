#include "tests/results/results_fixture.h"

namespace tov::test {
namespace {

using SingleResults = ResultsScreenTest;

// The count-up of one slot: combat's four steps from 2000 ms, 75 ms apart.
TEST_F(SingleResults, EachScoreCountsUpInFourRoundedSteps) {
    // The steps show 1, 10, 50 and 100 percent of the score, halves rounded up. 250 gives 2.5,
    // shown as 3, then 25, 125 and 250; 5 gives 0.05, 0.5, 2.5 and 5, shown as 0, 1, 3 and 5.
    struct Case {
        int score;
        std::array<long long, 4> steps;
    };
    const std::vector<Case> cases{{5, {0, 1, 3, 5}},
                                  {250, {3, 25, 125, 250}},
                                  {0, {0, 0, 0, 0}},
                                  {1999, {20, 200, 1000, 1999}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.score);
        open("sprankscr", singleBattle(2, {c.score, 0, 0, 0}));
        // Before its first step the display holds a 0; it is not blank, which shown would report
        // as nullopt.
        advanceTo(1999);
        EXPECT_EQ(shown("combatScore"), 0);
        for (int step = 0; step < 4; ++step) {
            advanceTo(2000 + 75 * step);
            EXPECT_EQ(shown("combatScore"), c.steps[static_cast<size_t>(step)]) << "step " << step;
        }
        advanceTo(6000);
        EXPECT_EQ(shown("combatScore"), c.score);
    }
}

// A slot's four steps span 225 ms and the next slot begins 150 later, so the starts lie 375 apart:
// combat 2000, spell 2375, combo 2750, technique 3125, total 3500.
TEST_F(SingleResults, SlotsFollowInOrderAndTheTotalEndsAt3725) {
    open("sprankscr", singleBattle(2, {400, 300, 200, 100}));
    // Spell starts 150 ms after combat's last step, technique two slots later.
    advanceTo(2374);
    EXPECT_EQ(shown("spellScore"), 0);
    advanceTo(2375);
    EXPECT_EQ(shown("spellScore"), 3);
    EXPECT_EQ(shown("combatScore"), 400);
    advanceTo(3124);
    EXPECT_EQ(shown("techniqueScore"), 0);
    EXPECT_EQ(shown("comboScore"), 200);
    advanceTo(3125);
    EXPECT_EQ(shown("techniqueScore"), 1);
    advanceTo(3350);
    EXPECT_EQ(shown("techniqueScore"), 100);
    EXPECT_EQ(shown("totalscore"), 0);
    // The total steps at 3500, 3575, 3650 and 3725, so just before the last step it stands at half
    // of 1000.
    advanceTo(3724);
    EXPECT_EQ(shown("totalscore"), 500);
    advanceTo(3725);
    EXPECT_EQ(shown("totalscore"), 1000);
}

// Five displays of four steps make 20 clicks, 19 of them before 3725. A step clicks even where the
// number stays the same: a score of 1 shows 0, 0, 1, 1.
TEST_F(SingleResults, EveryStepClicksAndEachRevealRings) {
    open("sprankscr", singleBattle(1, {1, 2, 3, 4}));
    advanceTo(3724);
    const auto counting = sounds();
    EXPECT_EQ(counting, std::vector<std::string>(19, "ui-statcount.wav"));
    // The last step and the first reveal sound together.
    advanceTo(3725);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"ui-statcount.wav", "ui-rankup.wav"}));
    advanceTo(4224);
    EXPECT_TRUE(sounds().empty());
    // This stretch spans the reveals at 4225 and 4725, hence two rings in one reading.
    advanceTo(4725);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"ui-rankup.wav", "ui-rankup.wav"}));
    advanceTo(7000);
    EXPECT_TRUE(sounds().empty());
}

// Each piece appears when the one before it has arrived: caption from 3725, rank from 4225, medal
// from 4725, and taps count from 5225.
TEST_F(SingleResults, CaptionRankAndMedalArriveInTurnThenTheScreenOpens) {
    open("sprankscr", singleBattle(1, {600, 400, 300, 200}));
    advanceTo(3724);
    for (const char* piece : {"diffCaption", "rankNum", "medal"})
        EXPECT_FALSE(visible(piece)) << piece;
    // Halfway through the caption's slide the test asks just for a place on the way, so it does
    // not tie the screen to a certain easing.
    advanceTo(3975);
    EXPECT_GT(game.object("diffCaption")["y"].get<double>(), 0);
    EXPECT_LT(game.object("diffCaption")["y"].get<double>(), 100);
    advanceTo(4224);
    EXPECT_FALSE(visible("rankNum"));
    advanceTo(4225);
    EXPECT_EQ(game.object("diffCaption")["y"], 100);
    EXPECT_EQ(game.object("diffCaption")["x"], 350);
    EXPECT_EQ(game.object("rankNum")["x"], 430);
    // The rank starts fully transparent, yet visible() would already be true for it, since that
    // asks for the object and not for its alpha.
    EXPECT_EQ(game.object("rankNum")["alpha"], 0.0);
    advanceTo(4724);
    EXPECT_FALSE(visible("medal"));
    advanceTo(4725);
    EXPECT_EQ(game.object("rankNum")["x"], 395);
    EXPECT_EQ(game.object("rankNum")["y"], 140);
    EXPECT_EQ(game.object("medal")["y"], 250);
    advanceTo(5224);
    EXPECT_EQ(turnState(), "off");
    advanceTo(5225);
    EXPECT_EQ(game.object("medal")["y"], 208);
    EXPECT_EQ(game.object("medal")["alpha"], 1.0);
    EXPECT_EQ(turnState(), "on");
}

TEST_F(SingleResults, RankAndMedalFollowTheTotalAndDifficulty) {
    struct Case {
        int difficulty;
        int total;
        std::string caption, rank, medal;
    };
    // Totals 900 and 899 lie on the two sides of a rank border. In these cases the medal number is
    // (4 - difficulty) * 8 + 1 - rank: difficulty 2 with rank 4 gives 13, difficulty 3 with rank 8
    // gives 1.
    const std::vector<Case> cases{
        {1, 1500, "1", "1", "24"}, {2, 1499, "2", "2", "15"}, {3, 900, "3", "7", "2"},
        {3, 899, "3", "8", "1"},   {1, 0, "1", "8", "17"},    {2, 1235, "2", "4", "13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.difficulty << " total " << c.total);
        // An uneven split, so that the total is the sum and not one column.
        const int combat = c.total / 2, spell = c.total / 3;
        open("sprankscr", singleBattle(c.difficulty, {combat, spell, 0, c.total - combat - spell}));
        advanceTo(5225);
        EXPECT_EQ(shown("totalscore"), c.total);
        EXPECT_EQ(sequenceOf("diffCaption"), c.caption);
        EXPECT_EQ(sequenceOf("rankNum"), c.rank);
        EXPECT_EQ(sequenceOf("medal"), c.medal);
    }
}

// The frame differs from the difficulty number, although the caption's sequence is named after it.
TEST_F(SingleResults, DifficultyCaptionFrames) {
    const std::vector<std::pair<int, int>> frames{{1, 3}, {2, 1}, {3, 2}};
    for (const auto& [difficulty, frame] : frames) {
        open("sprankscr", singleBattle(difficulty, {10, 10, 10, 10}));
        advanceTo(5225);
        EXPECT_EQ(game.object("diffCaption")["frame"], frame) << "difficulty " << difficulty;
    }
}

TEST_F(SingleResults, TheDisplayUsesTheRowOfTheValuesLength) {
    open("sprankscr", singleBattle(2, {7, 345, 0, 1234}));
    advanceTo(6000);
    // One digit: the single sprite at the anchor, every other sprite blank.
    EXPECT_EQ(sequenceOf("combatScore#0"), "7");
    // A digit left over in another row would be read by shown as part of the number.
    for (int i = 1; i < 10; ++i)
        EXPECT_EQ(sequenceOf("combatScore#" + std::to_string(i)), "b") << i;
    // Three digits: sprites 3..5 around the spell anchor (76, 101).
    const std::array<std::pair<int, std::string>, 3> row{{{3, "3"}, {4, "4"}, {5, "5"}}};
    // Small digits stand 12 apart, with the middle one on the anchor.
    const std::array<double, 3> xs{64, 76, 88};
    for (size_t i = 0; i < row.size(); ++i) {
        const auto sprite = game.object("spellScore#" + std::to_string(row[i].first));
        EXPECT_EQ(sprite["sequence"], row[i].second);
        EXPECT_EQ(sprite["x"], xs[i]);
    }
    EXPECT_EQ(sequenceOf("spellScore#0"), "b");
    // Four large digits around the total's anchor (130, 250).
    EXPECT_EQ(shown("totalscore"), 1586);
    // Large digits stand 32 apart, so the four of them run from 82 to 178 with 130 in the middle.
    EXPECT_EQ(game.object("totalscore#6")["x"], 82);
    EXPECT_EQ(game.object("totalscore#9")["x"], 178);
}

struct RouteCase {
    std::string name;
    Fields fields;
    std::string background;
    bool shareShown;
    std::string next;
};

TEST_F(SingleResults, BackgroundShareButtonAndNextSceneByModeAndStage) {
    const std::vector<RouteCase> cases{
        {"single battle", singleBattle(3, {100, 0, 0, 0}), "cooked/ratings/singlebattle.png", true,
         "titlescreen"},
        {"story after stage one",
         {{"gamemode", "Story"}, {"stage", 2}, {"difficulty", 2}},
         "cooked/ratings/smprogress.png",
         false,
         "loadscr"},
        {"story after stage five",
         {{"gamemode", "Story"}, {"stage", 6}, {"difficulty", 2}},
         "cooked/ratings/smprogress.png",
         false,
         "loadscr"},
        {"story won",
         {{"gamemode", "Story"}, {"stage", 7}, {"difficulty", 1}},
         "cooked/ratings/smfinal.png",
         true,
         "styend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        open("sprankscr", c.fields);
        EXPECT_EQ(game.object("background")["image"], c.background);
        advanceTo(5225);
        EXPECT_EQ(visible("shareButton"), c.shareShown);
        if (!c.shareShown) {
            // A hidden button takes no taps: no share can start.
            EXPECT_FALSE(game.tap(240, 295));
            game.advance(1400);
            EXPECT_TRUE(network->calls().empty());
            EXPECT_FALSE(std::filesystem::exists(game.gameTempDir() / "tovss.png"));
        }
        sounds();
        ASSERT_TRUE(game.tapObject("okHitZone"));
        EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"});
        const long long tapped = sinceOpen();
        advanceTo(tapped + 999);
        EXPECT_EQ(game.scene(), "sprankscr");
        advanceTo(tapped + 1000);
        EXPECT_EQ(game.scene(), c.next);
    }
}

TEST_F(SingleResults, StoryShowsTheAveragePerStageWonHalvesUp) {
    struct Case {
        int stage;
        std::array<int, 4> sums;
        std::array<long long, 4> shownScores;
    };
    // The sums are divided by stage - 1. At stage 7 that is 6: 3000 gives 500, 15 gives 2.5 shown
    // as 3, 14 gives 2.33 shown as 2, and 3 gives 0.5 shown as 1.
    const std::vector<Case> cases{
        {2, {612, 250, 5, 301}, {612, 250, 5, 301}},
        {7, {3000, 15, 14, 3}, {500, 3, 2, 1}},
        {5, {10, 6, 2, 0}, {3, 2, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "stage " << c.stage);
        open("sprankscr", {{"gamemode", "Story"},
                           {"stage", c.stage},
                           {"difficulty", 2},
                           // This duel's own scores must not be shown in the story.
                           {"combatScore", 9},
                           {"spellScore", 9},
                           {"comboScore", 9},
                           {"techniqueScore", 9},
                           {"smcombatScore", c.sums[0]},
                           {"smspellScore", c.sums[1]},
                           {"smcomboScore", c.sums[2]},
                           {"smtechniqueScore", c.sums[3]}});
        advanceTo(3725);
        EXPECT_EQ(shown("combatScore"), c.shownScores[0]);
        EXPECT_EQ(shown("spellScore"), c.shownScores[1]);
        EXPECT_EQ(shown("comboScore"), c.shownScores[2]);
        EXPECT_EQ(shown("techniqueScore"), c.shownScores[3]);
        // The total adds the averages after rounding: 506 at stage 7, where rounding 3032 / 6
        // would give 505.
        long long total = 0;
        for (long long s : c.shownScores)
            total += s;
        EXPECT_EQ(shown("totalscore"), total);
    }
}

TEST_F(SingleResults, EarlyTapsOnOkOnlyClickAndOnShareDoNothing) {
    open("sprankscr", singleBattle(2, {100, 100, 100, 100}));
    // 5224 is the last millisecond before the screen takes taps.
    for (long long at : {100LL, 3000LL, 5224LL}) {
        advanceTo(at);
        sounds();
        ASSERT_TRUE(game.tapObject("okHitZone"));
        EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"}) << at;
        game.tapObject("shareButton");
        EXPECT_TRUE(sounds().empty()) << at;
    }
    const auto journal = game.audio();
    for (const auto& e : journal)
        EXPECT_NE(e.value("event", ""), "fadeout");
    // Had an early tap been kept until 5225, the scene would have changed a second later, long
    // before this point.
    advanceTo(9000);
    EXPECT_EQ(game.scene(), "sprankscr");
    EXPECT_TRUE(network->calls().empty());
    EXPECT_EQ(game.object("shareButton")["sequence"], "ShareStart");
}

TEST_F(SingleResults, OkFadesEverythingAndASecondTapIsOnlyASound) {
    open("sprankscr", singleBattle(2, {100, 100, 100, 100}));
    advanceTo(5225);
    game.audio();
    ASSERT_TRUE(game.tapObject("okHitZone"));
    const auto journal = game.audio();
    bool fadedAll = false;
    // A fade on channel 0 or on channel 1 is accepted, provided it lasts the 1000 ms until the
    // scene changes.
    for (const auto& e : journal)
        if (e.value("event", "") == "fadeout" && e.value("ms", 0.0) == 1000)
            fadedAll = fadedAll || e.value("channel", -1) == 0 || e.value("channel", -1) == 1;
    EXPECT_TRUE(fadedAll) << journal.dump();
    advanceTo(5600);
    ASSERT_TRUE(game.tapObject("okHitZone"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"});
    game.tapObject("shareButton");
    // Counted from the first tap at 5225; had the tap at 5600 begun the fade again, the change
    // would come at 6600.
    advanceTo(6225);
    EXPECT_EQ(game.scene(), "titlescreen");
    EXPECT_TRUE(network->calls().empty());
}

TEST_F(SingleResults, MusicLoopsOnChannelOneAndLeavingRestoresTheVolumes) {
    open("sprankscr", singleBattle(2, {100, 100, 100, 100}));
    game.advance(1);
    EXPECT_TRUE(game.engine().audio.isPlaying(1));
    EXPECT_EQ(game.engine().audio.name(game.engine().audio.soundOn(1)), "tavernbookloop.wav");
    advanceTo(5225);
    game.tapObject("okHitZone");
    // Past the scene change at 6225, so the fade is over: channel 1 is back at the bgmvol that
    // singleBattle wrote, and channel 5 at full volume.
    advanceTo(6300);
    EXPECT_EQ(game.scene(), "titlescreen");
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(1), 0.35);
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(5), 1.0);
}

} // namespace
} // namespace tov::test
