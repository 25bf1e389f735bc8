#include "tests/duel/duel_fixture.h"

#include "duel/screen/hud_bands.h"
#include "store/record_store.h"
#include "tests/store/raw_database.h"

#include <functional>
#include <memory>

namespace tov::test {
namespace {

using Row = tov::testing::RawDatabase::Row;

class WholeDuel : public DuelTest {
  protected:
    std::vector<Row> rows(const char* table) {
        tov::testing::RawDatabase db(game.dataDir() / store::kStoreFileName);
        return db.query(std::string("SELECT * FROM ") + table);
    }
    TimeMs now() { return game.engine().clock.now(); }
    // Advances in 10 ms steps until the condition holds; false after maxMs.
    bool waitFor(const std::function<bool()>& done, long long maxMs) {
        for (long long waited = 0; waited <= maxMs; waited += 10) {
            if (done()) {
                return true;
            }
            game.advance(10);
        }
        return false;
    }
    // The fatal hit fades every channel out over the 2000 ms in which the struck figure falls;
    // the defeat pose's sound comes as that fade ends and must still be heard.
    void expectDeathCryHeard() {
        const nlohmann::json journal = game.audio();
        EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"effect-die.wav"});
        for (const nlohmann::json& e : journal) {
            if (e["event"] == "play") {
                EXPECT_EQ(e["channel"], 3);
                EXPECT_DOUBLE_EQ(e["volume"].get<double>(), 1.0);
            }
        }
    }
    // The player (character 3, 85 health) deals 15 a turn with three damage 5 cards, a combo
    // every other turn (15, 23, 15, ...); the opponent (94 health) plays three damage 1 cards.
    // The sixth player turn strikes it down.
    void queueSixStrongTurns() {
        for (int turn = 1; turn <= 6; ++turn) {
            queueHand({5, 5, 5, 1, 1});
            queueThrow();
            if (turn < 6) {
                queueAiTurn({1, 1, 1, 1, 1});
                queueThrow();
            }
        }
    }
    void expectLeavesAt(TimeMs when, const std::string& scene) {
        game.advance(when - 1 - now());
        EXPECT_EQ(game.scene(), "spgamescreen");
        game.advance(1);
        EXPECT_EQ(game.scene(), scene);
    }
};

// --- victories ------------------------------------------------------------------------------

struct VictoryCase {
    const char* name;
    DuelSetup setup;
    // A row is expected for a single battle and for the story's last stage, not for a stage in
    // between.
    bool chronicleRow;
    bool achievement;
    // The stage in the cache after the win: the story moves on, from 3 to 4 or from 6 to 7, while
    // a single battle keeps its stage.
    int stageAfter;
};

class Victory : public WholeDuel, public ::testing::WithParamInterface<VictoryCase> {};

TEST_P(Victory, SixStrongTurnsWinScoreRecordAndLeaveForTheResults) {
    const VictoryCase& c = GetParam();
    startDuel(c.setup);
    const std::string created = "0615261200";
    queueSixStrongTurns();
    for (int turn = 1; turn <= 6; ++turn) {
        SCOPED_TRACE(turn);
        playTurn({1, 2, 3});
        if (turn == 3) {
            game.advance(1500);
            screenshot(std::string("heal-step-") + c.name);
        }
    }
    ASSERT_TRUE(waitFor([&] { return hp("enemy") == 0; }, 10000));
    const TimeMs fatal = now();
    const std::vector<std::string> atTheHit = sounds();
    EXPECT_EQ(atTheHit.back(), "ui-finalhit.wav");
    EXPECT_DOUBLE_EQ(field("flash", "alpha").get<double>(), 1.0);
    EXPECT_EQ(field("enemyFigure", "sequence"), "hitdefeat");

    game.advance(fatal + 2000 - now());
    EXPECT_EQ(state()["phase"], "ended");
    EXPECT_DOUBLE_EQ(field("enemyFigure", "x").get<double>(), 382) << "slid back";
    EXPECT_EQ(field("enemyFigure", "sequence"), "defeat");
    expectDeathCryHeard();
    game.advance(1749);
    EXPECT_TRUE(field("victoryBanner", "alpha").is_null());
    game.advance(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-victory.wav"});
    EXPECT_EQ(field("victoryBanner", "playing"), true);
    EXPECT_EQ(field("playerFigure", "sequence"), "idle");
    EXPECT_TRUE(field("playerHeart", "y").is_null()) << "the HUD is gone";
    screenshot(std::string("victory-") + c.name);

    const TovCache& cache = game.cache();
    EXPECT_EQ(cache.getInt("combatScore"), 750);
    EXPECT_EQ(cache.getInt("spellScore"), 0);
    EXPECT_EQ(cache.getInt("comboScore"), 550);
    EXPECT_EQ(cache.getInt("techniqueScore"), 324);
    EXPECT_EQ(cache.getInt("smcombatScore"), 750);
    EXPECT_EQ(cache.getInt("smtechniqueScore"), 324);
    EXPECT_EQ(cache.getInt("stage"), c.stageAfter);

    const std::vector<Row> written = rows("chronicles");
    if (c.chronicleRow) {
        ASSERT_EQ(written.size(), 1u);
        const Row expected = {"1",
                              created,
                              "3",
                              std::to_string(c.setup.enemy),
                              c.setup.story ? "Story" : "Single Battle",
                              std::to_string(c.setup.difficulty),
                              std::to_string(c.setup.stage),
                              "V",
                              "750",
                              "0",
                              "550",
                              "324",
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt};
        EXPECT_EQ(written[0], expected);
    } else {
        EXPECT_TRUE(written.empty());
    }
    const std::vector<Row> achieved = rows("achieve");
    if (c.achievement) {
        ASSERT_EQ(achieved.size(), 1u);
        EXPECT_EQ(achieved[0], (Row{"1", created, "true"}));
    } else {
        EXPECT_TRUE(achieved.empty());
    }
    expectLeavesAt(fatal + 2000 + 1750 + 6000, "sprankscr");
}

// The name of each case becomes part of the test's name, so it must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Records, Victory,
    ::testing::Values(
        VictoryCase{
            "single", {.player = 3, .enemy = 2, .stage = 4, .difficulty = 3}, true, false, 4},
        VictoryCase{
            "story3",
            {.player = 3, .enemy = 2, .stage = 3, .difficulty = 2, .story = true, .enemyai = 3},
            false,
            false,
            4},
        VictoryCase{
            "story6",
            {.player = 3, .enemy = 5, .stage = 6, .difficulty = 1, .story = true, .enemyai = 6},
            true,
            true,
            7}),
    [](const auto& info) { return std::string(info.param.name); });

// Another program holds the store locked past the busy timeout as the story's last duel ends:
// the game goes on to the results, and the duel's rows go in once the lock is gone, each once.
TEST_F(WholeDuel, RowsTheLockedStoreRefusedAreWrittenOnceItIsFree) {
    startDuel({.player = 3, .enemy = 5, .stage = 6, .difficulty = 1, .story = true, .enemyai = 6});
    queueSixStrongTurns();
    auto lock = std::make_unique<tov::testing::RawDatabase>(game.dataDir() / store::kStoreFileName);
    lock->exec("BEGIN EXCLUSIVE");
    for (int turn = 1; turn <= 6; ++turn)
        playTurn({1, 2, 3});
    ASSERT_TRUE(waitFor([&] { return hp("enemy") == 0; }, 10000));
    expectLeavesAt(now() + 2000 + 1750 + 6000, "sprankscr");
    game.advance(10000);
    lock.reset();
    game.advance(60000);
    EXPECT_EQ(rows("chronicles").size(), 1u);
    EXPECT_EQ(rows("achieve").size(), 1u);
}

// --- defeats --------------------------------------------------------------------------------

struct DefeatCase {
    const char* name;
    bool story;
    const char* next;
    // The two stage fields differ when the cached value is out of range: 99 is stored as stage 1.
    int stage = 2;                 // as the cache holds it
    const char* storedStage = "2"; // the stage the duel was played on
};

class Defeat : public WholeDuel, public ::testing::WithParamInterface<DefeatCase> {};

// The opponent (character 2) deals 15 a turn, a combo every other turn, while the player
// (character 1, 94 health) lets every countdown run out: 79, 56, 41, 18, 3, then 0.
TEST_P(Defeat, TheHeartAndTheLowHealthLoopFollowTheFallThenTheDuelIsLost) {
    const DefeatCase& c = GetParam();
    startDuel({.player = 1,
               .enemy = 2,
               .stage = c.stage,
               .difficulty = 1,
               .story = c.story,
               .playerStarts = false});
    // The opponent starts, so its turn comes first in the queue. A hand is dealt even though the
    // player never plays it, but it needs no throw. The sixth hit ends the duel before another
    // deal.
    for (int turn = 1; turn <= 6; ++turn) {
        queueAiTurn({5, 5, 5, 1, 1});
        queueThrow();
        if (turn < 6) {
            queueHand({1, 1, 1, 1, 1});
        }
    }
    struct Band {
        int hp;
        const char* heart;
        bool warning;
    };
    // The heart changes at each of the first four values, while the warning loop is still silent
    // at 41 and runs at 18.
    const Band bands[] = {{79, "normal", false},
                          {56, "middle", false},
                          {41, "critical", false},
                          {18, "arrest", true},
                          {3, "arrest", true}};
    Audio& audio = game.engine().audio;
    for (const Band& band : bands) {
        SCOPED_TRACE(band.hp);
        ASSERT_TRUE(waitFor([&] { return hp("player") == band.hp; }, 20000));
        EXPECT_EQ(field("playerHeart", "sequence"), band.heart);
        EXPECT_EQ(field("playerHealthFrame", "frame"), duel::healthFrame(band.hp, 94));
        // The loop has been playing but paused since the opening, so isPlaying alone would not
        // show that it can be heard.
        EXPECT_EQ(audio.isPlaying(2) && !audio.isPaused(2), band.warning);
        // waitFor stops at the step in which health changes, while the shake is still on.
        EXPECT_DOUBLE_EQ(field("stageShake", "alpha").get<double>(), 0.5);
    }
    // A single digit stands in place 3 and leaves place 2 at "b"; two digits use places 2 and 4.
    EXPECT_EQ(field("playerHealthDigit3", "sequence"), "3");
    EXPECT_EQ(field("playerHealthDigit2", "sequence"), "b");

    ASSERT_TRUE(waitFor([&] { return hp("player") == 0; }, 20000));
    const TimeMs fatal = now();
    EXPECT_DOUBLE_EQ(field("stageShake", "alpha").get<double>(), 0.5) << "the fatal hit shakes";
    EXPECT_EQ(field("playerHeart", "sequence"), "dead");
    EXPECT_EQ(field("playerHealthFrame", "frame"), 25);
    EXPECT_TRUE(audio.isPaused(2));
    EXPECT_EQ(field("playerFigure", "sequence"), "hitdefeat");
    // Clears the fatal hit's sounds, so the check after the fall finds the cry alone.
    sounds();
    game.advance(2000);
    EXPECT_EQ(field("playerFigure", "sequence"), "defeat");
    expectDeathCryHeard();
    EXPECT_DOUBLE_EQ(field("playerFigure", "x").get<double>(), 101);
    game.advance(1750);
    EXPECT_TRUE(contains(sounds(), "ui-defeat.wav"));
    EXPECT_EQ(field("defeatBanner", "playing"), true);
    EXPECT_EQ(field("enemyFigure", "sequence"), "idle");
    screenshot(std::string("defeat-") + c.name);

    const TovCache& cache = game.cache();
    EXPECT_EQ(cache.getInt("techniqueScore"), 0) << "five time-outs forfeit the time bonus";
    EXPECT_EQ(cache.getInt("smtechniqueScore"), 0) << "a defeat adds nothing";
    // The player had five turns and let each run out; the sixth hit came before a further one.
    EXPECT_EQ(state()["counters"]["calcRound"], 5);

    // A lost story duel writes no row and leads to another scene than a lost single battle.
    const std::vector<Row> written = rows("chronicles");
    if (c.story) {
        EXPECT_TRUE(written.empty());
    } else {
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0][5], "1");
        EXPECT_EQ(written[0][6], std::string(c.storedStage));
        EXPECT_EQ(written[0][7], "D");
        // Column 12 is the first after the four scores, and it stays null as it does for a win.
        EXPECT_EQ(written[0][12], std::nullopt);
    }
    expectLeavesAt(fatal + 2000 + 1750 + 6000, c.next);
}

INSTANTIATE_TEST_SUITE_P(NextScene, Defeat,
                         ::testing::Values(DefeatCase{"single", false, "sprankscr"},
                                           DefeatCase{"story", true, "contscr"},
                                           // no set-up screen leaves it; the first stage is played
                                           DefeatCase{"stageOutOfRange", false, "sprankscr", 99,
                                                      "1"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace tov::test
