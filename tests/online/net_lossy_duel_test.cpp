// Networked duels through a relay that loses one kind of frame from one device for a while:
// every turn must still be resolved exactly once on each device.

#include "tests/online/lossy_relay.h"
#include "tests/online/online_fixture.h"

#include <gtest/gtest.h>

namespace tov::test {
namespace {

constexpr long long kLossMs = 12000;

enum class Sender { Host, Guest };

struct Loss {
    const char* action;
    Sender from;
};

std::string nameOf(const Loss& loss) {
    return std::string(loss.action) + (loss.from == Sender::Host ? "FromTheHost" : "FromTheGuest");
}

void PrintTo(const Loss& loss, std::ostream* out) {
    *out << nameOf(loss);
}

class LossyDuel : public ::testing::TestWithParam<Loss> {
  protected:
    RelayProcess relay;
    LossyRelay lossy{relay.port()};
    TwoGames games{lossy.address()};
    DuelReferee referee{games};
};

// The loss starts with the first frame lost and lasts 12 s of the games' time. Turns 3 and 4
// run out of time, so that each side also sends skips.
TEST_P(LossyDuel, EveryTurnIsResolvedOnceOnEachDevice) {
    meetInDuel(games, 3, 5);
    TestGame& host = games.a.cache().getBool("playerstart") ? games.a : games.b;
    TestGame& sender = GetParam().from == Sender::Host ? host : games.other(host);
    lossy.drop(sender.cache().getText("clientid"), GetParam().action);
    long long lossStarted = -1;
    games.afterEachFrame = [&] {
        const long long now = sender.engine().clock.now();
        if (lossStarted < 0 && lossy.dropped() > 0)
            lossStarted = now;
        if (lossStarted >= 0 && now - lossStarted >= kLossMs)
            lossy.stopDropping();
    };

    const int turns = referee.playToTheEnd({3, 4});
    EXPECT_GT(lossy.dropped(), 0) << "nothing was lost";
    EXPECT_GE(turns, 6);
    ASSERT_TRUE(games.runUntil(
        [&] { return games.a.scene() == "mprankscr" && games.b.scene() == "mprankscr"; }, 60000))
        << games.a.scene() << " / " << games.b.scene();
    expectMirroredRecords(games.a, games.b, "Matchmaking", "5");
}

INSTANTIATE_TEST_SUITE_P(EachKindEachWay, LossyDuel,
                         ::testing::Values(Loss{"ackn", Sender::Guest}, Loss{"ackn", Sender::Host},
                                           Loss{"turn", Sender::Host}, Loss{"turn", Sender::Guest},
                                           Loss{"skip", Sender::Host}, Loss{"skip", Sender::Guest},
                                           Loss{"kA", Sender::Host}, Loss{"kA", Sender::Guest}),
                         [](const auto& info) { return nameOf(info.param); });

} // namespace
} // namespace tov::test
