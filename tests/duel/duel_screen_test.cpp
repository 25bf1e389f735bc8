#include "tests/duel/duel_fixture.h"

namespace tov::test {
namespace {

TEST_F(DuelTest, Smoke) {
    startDuel({});
    skipOpening();
    screenshot("smoke-turn");
    queueHand({5, 5, 5, 4, 4});
    EXPECT_EQ(state()["phase"], "playerTurn");
}

} // namespace
} // namespace tov::test
