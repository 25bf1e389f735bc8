#include "duel/screen/single_player_end.h"

#include "app/record_keeper.h"
#include "app/tovcache.h"
#include "store/record_store.h"
#include "tests/store/raw_database.h"
#include "tests/store/temp_folder.h"

#include <climits>
#include <gtest/gtest.h>
#include <memory>

namespace tov::duel {
namespace {

using Row = testing::RawDatabase::Row;

class SinglePlayerEnd : public ::testing::Test {
  protected:
    // Held by pointer so that a test can replace the directory halfway through.
    std::unique_ptr<tov::testing::TempFolder> folder = std::make_unique<tov::testing::TempFolder>();
    TovCache cache;
    // Combat, spell, combo and technique, in that order. The four differ, so two swapped columns
    // would show up, and the zero checks that an empty score is still written.
    rules::FinalScores scores{600, 275, 0, 331};

    SinglePlayerDuel duel(int stage, int difficulty) {
        return {"0615261200", 3, 5, stage, difficulty};
    }
    void mode(const char* gamemode, int stage, int enemyai) {
        cache.set("gamemode", gamemode);
        cache.set("stage", stage);
        cache.set("enemyai", enemyai);
    }
    std::string finish(const SinglePlayerDuel& d, bool victory) {
        store::RecordStore records(folder->path());
        records.createTables();
        return recordSinglePlayerDuel(cache, keeper, records, d, victory, scores);
    }
    Scheduler clock;
    const std::string documents = folder->path().string();
    RecordKeeper keeper{clock, documents};
    std::vector<Row> rows(const char* table) {
        testing::RawDatabase db(folder->path() / store::kStoreFileName);
        return db.query(std::string("SELECT * FROM ") + table);
    }
};

TEST_F(SinglePlayerEnd, SingleBattleWritesOneRowWinOrLose) {
    for (bool victory : {true, false}) {
        SCOPED_TRACE(victory ? "victory" : "defeat");
        // Without a new folder the second pass would find the first pass's row too, and its own id
        // would not be 1.
        folder = std::make_unique<tov::testing::TempFolder>();
        mode("Single Battle", 4, 6);
        EXPECT_EQ(finish(duel(4, 2), victory), "sprankscr");
        const std::vector<Row> written = rows("chronicles");
        ASSERT_EQ(written.size(), 1u);
        // Column order: id, timestamp, player's character, opponent, mode, difficulty, stage,
        // result, the four scores, then four columns left null. Numbers are compared as text.
        const Row expected = {"1",
                              "0615261200",
                              "3",
                              "5",
                              "Single Battle",
                              "2",
                              "4",
                              victory ? "V" : "D",
                              "600",
                              "275",
                              "0",
                              "331",
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt};
        EXPECT_EQ(written[0], expected);
        EXPECT_EQ(cache.getInt("stage"), 4) << "a single battle does not advance the stage";
        EXPECT_TRUE(rows("achieve").empty());
    }
}

TEST_F(SinglePlayerEnd, StoryVictoriesBeforeTheLastAdvanceAndWriteNothing) {
    mode("Story", 3, 3);
    EXPECT_EQ(finish(duel(3, 1), true), "sprankscr");
    EXPECT_EQ(cache.getInt("stage"), 4);
    EXPECT_EQ(cache.getInt("enemyai"), 4);
    EXPECT_TRUE(rows("chronicles").empty());
    EXPECT_TRUE(rows("achieve").empty());
}

// A script may leave any value in the cache; the story goes on from the stage the duel was
// played on, and an `enemyai` outside 0..7 reads as its default, 6, before it grows.
TEST_F(SinglePlayerEnd, StoryProgressFromOddCacheValuesStaysSound) {
    struct Case {
        const char* name;
        nlohmann::json cachedStage, cachedEnemyai;
        int playedStage;
        int stageAfter, enemyaiAfter;
    };
    const Case cases[] = {
        {"stage out of range, played on the first", 99, 1, 1, 2, 2},
        {"stage as text", "abc", 2, 2, 3, 3},
        {"enemyai out of range reads as its default, 6", 4, INT_MAX, 4, 5, 7},
        {"largest stage", INT_MAX, 1, 1, 2, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cache.set("gamemode", "Story");
        cache.set("stage", c.cachedStage);
        cache.set("enemyai", c.cachedEnemyai);
        EXPECT_EQ(finish(duel(c.playedStage, 2), true), "sprankscr");
        EXPECT_EQ(cache.getInt("stage"), c.stageAfter);
        EXPECT_EQ(cache.getInt("enemyai"), c.enemyaiAfter);
    }
}

TEST_F(SinglePlayerEnd, VictoriesGrowTheStoryTotalsWithoutWrappingRound) {
    struct Case {
        const char* name;
        nlohmann::json before; // every total; null: never written
        int combat, spell, combo, technique;
    };
    // Near the largest, INT_MAX - 300 plus 600 or 331 stops at INT_MAX, while plus 275 still fits
    // and gives INT_MAX - 25.
    const Case cases[] = {
        {"never written", nullptr, 600, 275, 0, 331},
        {"from earlier duels", 1000, 1600, 1275, 1000, 1331},
        {"near the largest", INT_MAX - 300, INT_MAX, INT_MAX - 25, INT_MAX - 300, INT_MAX},
    };
    const char* fields[] = {"smcombatScore", "smspellScore", "smcomboScore", "smtechniqueScore"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TovCache totals;
        if (!c.before.is_null()) {
            for (const char* f : fields) {
                totals.set(f, c.before);
            }
        }
        addStoryTotals(totals, scores);
        EXPECT_EQ(totals.getInt(fields[0]), c.combat);
        EXPECT_EQ(totals.getInt(fields[1]), c.spell);
        EXPECT_EQ(totals.getInt(fields[2]), c.combo);
        EXPECT_EQ(totals.getInt(fields[3]), c.technique);
    }
}

// Stage 6 is where a victory would write a row, so its absence here comes from the defeat. The
// counters stay put, so a continue replays the same stage.
TEST_F(SinglePlayerEnd, StoryDefeatGoesToTheContinueScreenWithoutARow) {
    mode("Story", 6, 6);
    EXPECT_EQ(finish(duel(6, 1), false), "contscr");
    EXPECT_EQ(cache.getInt("stage"), 6);
    EXPECT_EQ(cache.getInt("enemyai"), 6);
    EXPECT_TRUE(rows("chronicles").empty());
}

TEST_F(SinglePlayerEnd, TheSixthStoryVictoryWritesTheStoryRowAndAtGuardianTheAchievement) {
    for (int difficulty : {1, 2}) {
        SCOPED_TRACE(difficulty);
        folder = std::make_unique<tov::testing::TempFolder>();
        mode("Story", 6, 6);
        EXPECT_EQ(finish(duel(6, difficulty), true), "sprankscr");
        EXPECT_EQ(cache.getInt("stage"), 7);
        EXPECT_EQ(cache.getInt("enemyai"), 7);
        const std::vector<Row> written = rows("chronicles");
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(written[0][4], "Story");
        EXPECT_EQ(written[0][5], std::to_string(difficulty));
        // The row keeps the stage played, although the cache has already moved on to 7.
        EXPECT_EQ(written[0][6], "6");
        EXPECT_EQ(written[0][7], "V");
        const std::vector<Row> achieved = rows("achieve");
        if (difficulty == 1) {
            ASSERT_EQ(achieved.size(), 1u);
            EXPECT_EQ(achieved[0], (Row{"1", "0615261200", "true"}));
        } else {
            EXPECT_TRUE(achieved.empty());
        }
    }
}

TEST_F(SinglePlayerEnd, RowsAStoreThatCannotBeOpenedRefusesWaitForAnotherTry) {
    mode("Story", 6, 6);
    store::RecordStore closed(folder->path() / "missing" / "folder");
    ASSERT_FALSE(closed.isOpen());
    EXPECT_EQ(recordSinglePlayerDuel(cache, keeper, closed, duel(6, 1), true, scores), "sprankscr");
    EXPECT_EQ(cache.getInt("stage"), 7);
    EXPECT_EQ(keeper.pending(), 2u);
    clock.advanceTo(RecordKeeper::kRetryDelaysMs[0]);
    EXPECT_EQ(keeper.pending(), 0u) << "the keeper's own try opens the store in the folder";
    EXPECT_EQ(rows("chronicles").size(), 1u);
    EXPECT_EQ(rows("achieve").size(), 1u);
}

} // namespace
} // namespace tov::duel
