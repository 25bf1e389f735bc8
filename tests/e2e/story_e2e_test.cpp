#include "app/catalogue/catalogue.h"
#include "store/record_store.h"
#include "tests/e2e/story_player.h"
#include "tests/store/raw_database.h"

#include <gtest/gtest.h>

namespace tov::test {

namespace {

using Row = tov::testing::RawDatabase::Row;

constexpr int kPlayer = 3;
// Stages 1 to 5 in order; character 5 is left out because it is the opponent of stage 6.
constexpr std::array<int, 5> kOpponents{1, 2, 4, 6, 7};
// The order matches the sm totals and columns 8 to 11 of a chronicles row, so one index serves for
// all three.
const char* const kScores[] = {"combatScore", "spellScore", "comboScore", "techniqueScore"};

class StoryEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { game.skipLogo(); }
    std::vector<Row> rows(const char* table) {
        tov::testing::RawDatabase db(game.dataDir() / store::kStoreFileName);
        return db.query(std::string("SELECT * FROM ") + table);
    }
    std::vector<int> slots() {
        std::vector<int> out;
        for (int s = 1; s <= 6; ++s)
            out.push_back(game.cache().getInt("slot" + std::to_string(s)));
        return out;
    }

    // player keeps a reference to game, so game has to be declared first: it is then built before
    // player and destroyed after it.
    TestGame game;
    StoryPlayer player{game};
};

// entry is the title screen object to tap, number what the cache and the record hold for it, and
// achieves whether a finished story also writes an achievement.
struct Difficulty {
    const char* entry;
    int number;
    bool achieves;
};

class WholeStory : public StoryEndToEnd, public ::testing::WithParamInterface<Difficulty> {};

TEST_P(WholeStory, SixWinsEndOnTheCreditsAndTheTitleWithOneRecord) {
    const Difficulty& d = GetParam();
    player.startStory(d.entry, kPlayer, kOpponents);
    EXPECT_EQ(game.cache().getText("gamemode"), "Story");
    EXPECT_EQ(game.cache().getInt("difficulty"), d.number);
    // The continues start out equal to the difficulty number: 1 on guardian, 2 on normal.
    EXPECT_EQ(game.cache().getInt("continues"), d.number);
    EXPECT_EQ(game.cache().getInt("enemyai"), 1);
    EXPECT_EQ(slots(), (std::vector<int>{1, 2, 4, 6, 7, 5}));
    player.queueWin(1);
    player.passIntroduction();

    std::array<long long, 4> totals{};
    // Overwritten in each stage, so after the loop it holds the scores of stage 6, which are the
    // ones the record is compared with.
    std::array<long long, 4> lastDuel{};
    for (int stage = 1; stage <= 6; ++stage) {
        SCOPED_TRACE("stage " + std::to_string(stage));
        // A failed assertion inside a helper returns from the helper alone; this wrapper ends the
        // test as well.
        ASSERT_NO_FATAL_FAILURE(player.playDuel());
        ASSERT_EQ(game.scene(), "sprankscr");
        EXPECT_EQ(game.cache().getInt("stage"), stage + 1);
        EXPECT_EQ(game.cache().getInt("enemyai"), stage + 1);
        for (size_t i = 0; i < 4; ++i) {
            lastDuel[i] = game.cache().getInt(kScores[i]);
            totals[i] += lastDuel[i];
        }
        EXPECT_EQ(game.cache().getInt("smcombatScore"), totals[0]);
        EXPECT_EQ(game.cache().getInt("smspellScore"), totals[1]);
        EXPECT_EQ(game.cache().getInt("smcomboScore"), totals[2]);
        EXPECT_EQ(game.cache().getInt("smtechniqueScore"), totals[3]);
        if (stage < 6) {
            EXPECT_TRUE(rows("chronicles").empty()) << "only a finished story is recorded";
        }
        // The results show the averages over the stages won; sharing only the finished story.
        ASSERT_TRUE(player.waitGate("sprankscr"));
        // Each total is divided by the stages won and rounded half up before the four are added. A
        // total of 7 after 2 stages gives (14 + 2) / 4 = 4, and 10 after 3 gives (20 + 3) / 6 = 3.
        long long averages = 0;
        for (long long total : totals)
            averages += (2 * total + stage) / (2 * stage);
        EXPECT_EQ(game.inspect().value("totalscore", -1LL), averages);
        EXPECT_EQ(!game.object("shareButton").is_null(), stage == 6);
        EXPECT_EQ(game.object("background").value("image", ""),
                  stage == 6 ? "cooked/ratings/smfinal.png" : "cooked/ratings/smprogress.png");
        // Nothing is queued after stage 6, as no duel is left to take the draws.
        if (stage < 6)
            player.queueWin(stage + 1);
        ASSERT_NO_FATAL_FAILURE(player.acceptResults());
    }
    // Stage N: its slot's opponent, pictures and music; the final-battle banner in stage 6 alone.
    const std::vector<int> expectedOpponents{1, 2, 4, 6, 7, 5};
    ASSERT_EQ(player.duelsSeen().size(), 6u);
    for (int stage = 1; stage <= 6; ++stage) {
        SCOPED_TRACE("duel of stage " + std::to_string(stage));
        const StoryPlayer::DuelSeen& duel = player.duelsSeen()[static_cast<size_t>(stage - 1)];
        EXPECT_EQ(duel.stage, stage);
        EXPECT_EQ(duel.opponent, expectedOpponents[static_cast<size_t>(stage - 1)]);
        EXPECT_EQ(duel.loadingPicture, assets::loadingPicture(stage).path);
        EXPECT_EQ(duel.background, assets::stagePicture(stage).path);
        EXPECT_EQ(duel.music, assets::sounds::stageMusic(stage).path);
        EXPECT_EQ(duel.finalBattleBanner, stage == 6);
    }

    ASSERT_TRUE(game.waitScene("styend", 10000)) << "on " << game.scene();
    ASSERT_NO_FATAL_FAILURE(player.tapWhenReady("styend", "nextButton"));
    ASSERT_TRUE(game.waitScene("tovcredits", 10000)) << "on " << game.scene();
    ASSERT_NO_FATAL_FAILURE(player.tapWhenReady("tovcredits", "nextButton"));
    ASSERT_TRUE(game.waitScene("titlescreen", 10000)) << "on " << game.scene();

    const std::vector<Row> chronicles = rows("chronicles");
    ASSERT_EQ(chronicles.size(), 1u);
    const Row& row = chronicles[0];
    EXPECT_EQ(row[2], std::to_string(kPlayer));
    EXPECT_EQ(row[3], "5");
    EXPECT_EQ(row[4], "Story");
    EXPECT_EQ(row[5], std::to_string(d.number));
    EXPECT_EQ(row[6], "6");
    EXPECT_EQ(row[7], "V");
    // The record has the scores of the last duel, not the totals of the story.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(row[8 + i], std::to_string(lastDuel[i])) << kScores[i];
    const std::vector<Row> achieved = rows("achieve");
    if (d.achieves) {
        ASSERT_EQ(achieved.size(), 1u);
        EXPECT_EQ(achieved[0][1], row[1]) << "the achievement has the story row's timestamp";
    } else {
        EXPECT_TRUE(achieved.empty());
    }

    // The title built anew reads the achievement; single battle then offers character 5.
    EXPECT_EQ(game.cache().getBool("wonthegame"), d.achieves);
    player.tapWhenReady("titlescreen", "1player");
    player.tapWhenReady("titlescreen", "singlebattle");
    player.tapWhenReady("titlescreen", "normal");
    ASSERT_TRUE(player.waitGate("charselect"));
    // Turns pages until character 5 is current, with at most nine taps, so that a missing page
    // fails the check below instead of looping for good.
    for (int page = 0; page < 9 && game.inspect().value("character", 0) != 5; ++page)
        player.tapWhenReady("charselect", "forwardHitZone");
    ASSERT_TRUE(player.waitGate("charselect"));
    ASSERT_EQ(game.inspect().value("character", 0), 5);
    EXPECT_EQ(game.inspect().value("remcustos", true), !d.achieves);
    std::string pageShown;
    // Pages that are even partly see-through are passed over; if several are opaque, the last one
    // listed counts. A locked character 5 has picture 10 in place of its own.
    for (const auto& o : game.driver().objects())
        if (o.value("image", "").starts_with("cooked/characterselect/") && o["alpha"] == 1.0)
            pageShown = o["image"];
    EXPECT_EQ(pageShown,
              d.achieves ? "cooked/characterselect/5.png" : "cooked/characterselect/10.png");
    // The same tap either takes the character or is refused, so the scene is read after a fixed
    // wait and not with waitScene, which could not show that nothing happened.
    ASSERT_TRUE(game.tapObject("okHitZone"));
    game.advance(1500);
    if (d.achieves) {
        EXPECT_EQ(game.cache().getInt("playerchoice"), 5);
        EXPECT_EQ(game.scene(), "stageselect");
    } else {
        EXPECT_EQ(game.scene(), "charselect") << "character 5 is refused until the story is won";
    }
}

INSTANTIATE_TEST_SUITE_P(Difficulties, WholeStory,
                         ::testing::Values(Difficulty{"guardian", 1, true},
                                           Difficulty{"normal", 2, false}),
                         [](const auto& info) { return std::string(info.param.entry); });

// Guardian gives a single continue, so the first loss leads to the question and the second
// straight to game over.
TEST_F(StoryEndToEnd, ALostStageIsFoughtAgainUntilTheLastContinueIsGone) {
    player.startStory("guardian", kPlayer, kOpponents);
    player.queueLoss();
    player.passIntroduction();
    ASSERT_NO_FATAL_FAILURE(player.playDuel());
    ASSERT_TRUE(game.waitScene("contscr", 1000)) << "on " << game.scene();
    EXPECT_FALSE(game.object("heartObj32").is_null());
    player.queueLoss();
    ASSERT_NO_FATAL_FAILURE(player.tapWhenReady("contscr", "yesHitZone"));
    game.advance(2600);
    EXPECT_EQ(game.object("heartObj32")["frame"], 10) << "the heart has stopped";

    ASSERT_NO_FATAL_FAILURE(player.playDuel());
    EXPECT_EQ(game.cache().getInt("continues"), 0);
    EXPECT_EQ(game.cache().getInt("stage"), 1);
    EXPECT_EQ(game.cache().getInt("enemyai"), 1);
    ASSERT_EQ(player.duelsSeen().size(), 2u);
    for (const StoryPlayer::DuelSeen& duel : player.duelsSeen()) {
        EXPECT_EQ(duel.stage, 1);
        EXPECT_EQ(duel.opponent, 1) << "the continued stage has the same opponent";
    }

    ASSERT_TRUE(game.waitScene("contscr", 1000)) << "on " << game.scene();
    EXPECT_FALSE(game.object("gameover").is_null()) << "game over at once";
    EXPECT_TRUE(game.object("continue").is_null());
    // Measured on the game's own clock. The 5000 ms limit is wider than the expected 3000 ms, so a
    // somewhat late change is reported by the time check itself.
    const long long shown = game.engine().clock.now();
    ASSERT_TRUE(game.waitScene("titlescreen", 5000));
    EXPECT_NEAR(static_cast<double>(game.engine().clock.now() - shown), 3000, 20);
    EXPECT_TRUE(rows("chronicles").empty());
    EXPECT_TRUE(rows("achieve").empty());
}

TEST_F(StoryEndToEnd, GivingUpReachesTheTitleAndLeavesNoRecord) {
    player.startStory("normal", kPlayer, kOpponents);
    player.queueWin(1);
    player.passIntroduction();
    ASSERT_NO_FATAL_FAILURE(player.playDuel());
    // After one win these scores are also the running totals, which started at nothing, so they
    // serve as the expected value after the loss.
    std::vector<int> wonStage;
    for (const char* score : kScores)
        wonStage.push_back(game.cache().getInt(score));
    player.queueLoss();
    ASSERT_NO_FATAL_FAILURE(player.acceptResults());
    ASSERT_NO_FATAL_FAILURE(player.playDuel());
    ASSERT_TRUE(game.waitScene("contscr", 1000)) << "on " << game.scene();
    EXPECT_EQ(game.cache().getInt("stage"), 2);
    const std::vector<int> totals{
        game.cache().getInt("smcombatScore"), game.cache().getInt("smspellScore"),
        game.cache().getInt("smcomboScore"), game.cache().getInt("smtechniqueScore")};
    EXPECT_EQ(totals, wonStage) << "a lost duel adds nothing to the running totals";
    EXPECT_FALSE(game.object("heartObj22").is_null());
    ASSERT_NO_FATAL_FAILURE(player.tapWhenReady("contscr", "noHitZone"));
    const long long tapped = game.engine().clock.now();
    ASSERT_TRUE(game.waitScene("titlescreen", 8000));
    EXPECT_NEAR(static_cast<double>(game.engine().clock.now() - tapped), 6000, 20);
    EXPECT_TRUE(rows("chronicles").empty());
    EXPECT_TRUE(rows("achieve").empty());
}

} // namespace

} // namespace tov::test
