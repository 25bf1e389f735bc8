// The duel view outlives parts of what it drew: the head-up display goes at a disconnection
// (or slides out at the end), a swept hand removes itself. Whatever the screen asks of a part
// after that does nothing, and the rest of the view goes on.

#include "duel/screen/duel_view.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

namespace tov::duel {
namespace {

using rules::Side;

TEST(DuelView, AFreedHudOrHandTakesNoFurtherCallsAndTheStageGoesOn) {
    test::TestGame g;
    Display& display = g.engine().display;
    Group* root = display.newGroup(display.stage());
    int sounds = 0, swept = 0, dealt = 0;
    DuelView::Hooks hooks;
    hooks.playSound = [&](const Asset&, int) { ++sounds; };
    hooks.tapCard = [](int) {};
    hooks.tapPlay = hooks.tapSpell = [] {};
    hooks.poseAfter = [](Side) { return rules::Pose::Idle; };
    DuelView view(display, display.clock().newScope(), g.engine().random, DuelConfig{},
                  std::move(hooks));
    rules::DuelState state = rules::DuelState::start(1, 2);
    view.build(*root, state);

    view.dealHand({1, 2, 3, 4, 5}, [&] { ++dealt; });
    g.advance(2000);
    ASSERT_EQ(dealt, 1);
    EXPECT_EQ(sounds, 4) << "a deal sound between the cards";
    view.sweepHand([&] { ++swept; });
    g.advance(1000);
    ASSERT_EQ(swept, 1);
    ASSERT_TRUE(g.object("card1").is_null()) << "the swept row is freed";

    view.showDisconnected([] {});
    g.advance(1);
    ASSERT_TRUE(g.object("playerHeart").is_null()) << "the HUD is freed";

    // Every call into a freed part.
    state.player.currHp = 10;
    state.enemy.currSH = 12;
    view.refreshSide(Side::Player, state.player);
    view.refreshShieldLook(Side::Enemy, state.enemy);
    view.showCountdown(7);
    view.fadeCountdownIn();
    view.fadeCountdownOut();
    view.blankCountdown();
    view.showThinking(true);
    view.slideHudIn([] { ADD_FAILURE() << "there is no HUD to slide in"; });
    view.slideHudOut();
    view.setPicked(2, true);
    view.sweepHand([&] { ++swept; });
    g.advance(2000);
    EXPECT_EQ(swept, 1) << "a swept hand is not swept twice";
    for (const char* gone : {"playerHeart", "thinkIndicator", "countdownMiddle", "card2", "pick2"})
        EXPECT_TRUE(g.object(gone).is_null()) << gone;

    // The stage is still there and still plays.
    view.playFigure(Side::Player, rules::FigureCue::Hit);
    EXPECT_EQ(g.object("playerFigure")["sequence"], "hit");
    view.dealHand({5, 4, 3, 2, 1}, [&] { ++dealt; });
    g.advance(2000);
    EXPECT_EQ(dealt, 2);
    EXPECT_FALSE(g.object("card1").is_null());
}

} // namespace
} // namespace tov::duel
