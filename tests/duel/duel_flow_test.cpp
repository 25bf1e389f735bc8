#include "tests/duel/duel_fixture.h"

#include "menus/store/record_store.h"
#include "tests/store/raw_database.h"

namespace tov::test {
namespace {

using Row = tov::testing::RawDatabase::Row;

// The player (character 3, fire, 85 health) deals 15 a turn with three damage 5 cards, which is
// a combo every other turn (15, 23, 15, ...); the opponent (character 2, 94 health) plays three
// damage 1 cards. The sixth player turn strikes the opponent down.
class WholeDuel : public DuelTest {
  protected:
    void queueStrongDuel(int playerTurns) {
        for (int turn = 1; turn <= playerTurns; ++turn) {
            queueHand({5, 5, 5, 1, 1});
            queueThrow();
            if (turn < playerTurns) {
                queueAiTurn({1, 1, 1, 1, 1});
                queueThrow();
            }
        }
    }
    std::vector<Row> rows(const char* table) {
        tov::testing::RawDatabase db(game.dataDir() / store::kStoreFileName);
        return db.query(std::string("SELECT * FROM ") + table);
    }
};

TEST_F(WholeDuel, SingleBattleVictoryScoresRecordsAndLeavesForTheResults) {
    startDuel({.player = 3, .enemy = 2, .stage = 4, .difficulty = 3});
    queueStrongDuel(6);
    for (int turn = 1; turn <= 6; ++turn) {
        SCOPED_TRACE(turn);
        playTurn({1, 2, 3});
        if (turn == 3) {
            game.advance(3000);
            screenshot("duel-in-progress");
        }
    }
    ASSERT_TRUE(waitPhase("ended", 20000));
    EXPECT_EQ(hp("enemy"), 0);
    EXPECT_EQ(waitLeave(20000), "sprankscr");
    const std::vector<Row> written = rows("chronicles");
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0][1], "0615261200");
    EXPECT_EQ(written[0][7], "V");
}

} // namespace
} // namespace tov::test
