/*
 * Checks the duel's messages and the lockstep that carries them over a channel that may repeat
 * them. A sender keeps repeating its turn or skip until the opponent acknowledges it, and a
 * receiver resolves the first copy only but acknowledges each one. The same object counts down the
 * opponent's silence and collects the final scores. Incoming JSON is checked on reading, and
 * messages that don't carry the opponent's id have no effect.
 */
#include "online/protocol/duel_protocol.h"

#include <gtest/gtest.h>

namespace tov::online {
namespace {

using nlohmann::json;

// Lists the actions to be published in their order, so a test can compare a whole answer at once.
std::vector<std::string> actions(const DuelIncoming& in) {
    std::vector<std::string> out;
    for (const auto& m : in.publish)
        out.push_back(m.at("action"));
    return out;
}

// Stamps the sender on a message, since the lockstep ignores those without the opponent's id.
json from(const std::string& id, json m) {
    m["clientid"] = id;
    return m;
}

// All values are inside their ranges, so reading a message made from it gives back the same play.
const TurnValues kPlay{.hpV = 5, .shdV = 0, .spV = 1, .fcomb = 8, .isComb = true};

TEST(DuelMessages, TurnCarriesThePlayAndTheReceiversCount) {
    // The last two arguments are the receiver's health and shield as the sender counts them. They
    // travel with the turn but are not part of what readTurn returns.
    json m = turnMessage("me", kPlay, 42, 7);
    EXPECT_EQ(m, (json{{"action", "turn"},
                       {"clientid", "me"},
                       {"hpV", 5},
                       {"shdV", 0},
                       {"spV", 1},
                       {"fcomb", 8},
                       {"isComb", true},
                       {"eCurrHp", 42},
                       {"eCurrSh", 7},
                       {"isSpell", false}}));
    EXPECT_EQ(readTurn(m), std::optional<TurnValues>(kPlay));
    EXPECT_EQ(readTurn(turnMessage("me", TurnValues::spell(), 1, 2)),
              std::optional<TurnValues>(TurnValues::spell()));
}

TEST(DuelMessages, ScoreCarriesTheWinnersLastHealthTotalOnly) {
    // The order is combat, spell, combo and technique, as the keys checked below show.
    const DuelScores s{120, 30, 45, 260};
    // The third argument is optional. With it the message has an hpV entry, without it the key is
    // absent, and readScores gives the same scores either way.
    json winner = scoreMessage("me", s, 10);
    json loser = scoreMessage("me", s);
    EXPECT_EQ(winner.at("hpV"), 10);
    EXPECT_FALSE(loser.contains("hpV"));
    EXPECT_EQ(loser.at("combtScr"), 120);
    EXPECT_EQ(loser.at("spelScr"), 30);
    EXPECT_EQ(loser.at("coboScr"), 45);
    EXPECT_EQ(loser.at("techScr"), 260);
    EXPECT_EQ(readScores(winner), std::optional<DuelScores>(s));
}

// Peer values: the wrong type or a missing key drops the turn; numbers out of range are taken
// into range.
TEST(DuelMessages, PeerTurnValuesAreCheckedAndTakenIntoRange) {
    const json base = turnMessage("them", kPlay, 1, 1);
    struct Case {
        const char* key;
        json value; // null: left out
        std::optional<TurnValues> read;
    };
    // Health and shield are held to 0..15, spV to at most 1 and fcomb to at most 23. Fractions are
    // rounded, so 7.6 gives 8, and the text "9" is read as a number. A number as huge as 1e300 is
    // dropped, not limited. The flags must be real booleans: neither 1 nor "false" will do.
    const Case cases[] = {
        {"hpV", 1000, TurnValues{15, 0, 1, 8, true, false}},
        {"hpV", -4, TurnValues{0, 0, 1, 8, true, false}},
        {"shdV", 99, TurnValues{5, 15, 1, 8, true, false}},
        {"spV", 3, TurnValues{5, 0, 1, 8, true, false}},
        {"fcomb", 1e300, std::nullopt},
        {"fcomb", 500, TurnValues{5, 0, 1, 23, true, false}},
        {"fcomb", 7.6, TurnValues{5, 0, 1, 8, true, false}},
        {"fcomb", "9", TurnValues{5, 0, 1, 9, true, false}},
        {"hpV", json(), std::nullopt},
        {"hpV", "five", std::nullopt},
        {"hpV", json::object(), std::nullopt},
        {"isComb", 1, std::nullopt},
        {"isComb", json(), std::nullopt},
        {"isSpell", "false", std::nullopt},
        {"isSpell", json(), std::nullopt},
    };
    for (const Case& c : cases) {
        // Starts from the valid turn each time, so one changed key is the only reason for the
        // result.
        json m = base;
        if (c.value.is_null())
            m.erase(c.key);
        else
            m[c.key] = c.value;
        EXPECT_EQ(readTurn(m), c.read) << c.key << " = " << c.value;
    }
    // Messages that are not JSON objects must give an empty result, not throw.
    EXPECT_FALSE(readTurn(json::array()));
    EXPECT_FALSE(readTurn(json("turn")));
}

TEST(DuelMessages, PeerScoresMustAllBeNumbers) {
    json m = scoreMessage("them", {1, 2, 3, 4});
    // Negative scores become 0 and very large ones kMaxScore, but a null or missing score makes
    // the whole set unreadable.
    m["techScr"] = -50;
    EXPECT_EQ(readScores(m), std::optional<DuelScores>(DuelScores{1, 2, 3, 0}));
    m["techScr"] = 1e9;
    EXPECT_EQ(readScores(m)->technique, kMaxScore);
    m["spelScr"] = nullptr;
    EXPECT_FALSE(readScores(m));
    m.erase("spelScr");
    EXPECT_FALSE(readScores(m));
}

// A turn repeated three times before the acknowledgement is resolved once and acknowledged
// after every copy (twice after the copy that was taken).
TEST(DuelLockstep, RepeatedTurnIsResolvedOnceAndAcknowledgedEveryTime) {
    // The first id is this side's own, the second the opponent's.
    DuelLockstep receiver("me", "them");
    const json turn = turnMessage("them", kPlay, 30, 0);
    DuelIncoming first = receiver.onMessage(turn);
    ASSERT_TRUE(first.acceptedTurn);
    EXPECT_EQ(*first.acceptedTurn, kPlay);
    EXPECT_EQ(actions(first), (std::vector<std::string>{"ackn", "ackn"}));
    EXPECT_EQ(first.publish[0].at("clientid"), "me");
    for (int copy = 2; copy <= 3; ++copy) {
        // Further copies must still be acknowledged, because the sender repeats until an
        // acknowledgement gets through; resolving them again would apply the same damage twice.
        DuelIncoming again = receiver.onMessage(turn);
        EXPECT_FALSE(again.acceptedTurn) << "copy " << copy;
        EXPECT_EQ(actions(again), std::vector<std::string>{"ackn"}) << "copy " << copy;
    }
}

TEST(DuelLockstep, SenderRepeatsUntilTheFirstAcknowledgement) {
    DuelLockstep sender("me", "them");
    auto first = sender.sendTurn(kPlay, 40, 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("eCurrHp"), 40);
    EXPECT_FALSE(sender.shutUp());
    // The play stays the same while health and shield are given afresh, here 33 and 0 in place of
    // 40 and 5.
    auto repeat = sender.repeat(33, 0);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(readTurn(*repeat), std::optional<TurnValues>(kPlay));
    EXPECT_EQ(repeat->at("eCurrHp"), 33) << "a repeat reads the receiver's health anew";
    EXPECT_EQ(repeat->at("eCurrSh"), 0);

    // The first acknowledgement silences the sender; a second one, which the receiver also sends,
    // must change nothing.
    sender.onMessage(from("them", {{"action", "ackn"}}));
    EXPECT_TRUE(sender.shutUp());
    EXPECT_FALSE(sender.repeat(33, 0));
    sender.onMessage(from("them", {{"action", "ackn"}}));
    // The opponent's own turn is taken next; the old message never goes out again.
    EXPECT_TRUE(sender.onMessage(turnMessage("them", kPlay, 1, 1)).acceptedTurn);
    // Accepting the opponent's turn opens this side's own turn again. Nothing has been chosen yet,
    // so there is nothing to repeat.
    EXPECT_FALSE(sender.shutUp());
    EXPECT_FALSE(sender.repeat(33, 0));
}

TEST(DuelLockstep, SkipGoesOutOnlyWithTheRepeatsAndStartsTheOtherSidesTurn) {
    DuelLockstep sender("me", "them");
    sender.sendSkip();
    // Unlike sendTurn, sendSkip gives no message to send at once; the first copy comes from
    // repeat. The health values passed here don't appear in it.
    auto repeat = sender.repeat(1, 1);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(*repeat, (json{{"action", "skip"}, {"clientid", "me"}}));

    // The ids are swapped, so this is the other end of the same duel.
    DuelLockstep receiver("them", "me");
    DuelIncoming in = receiver.onMessage(*repeat);
    EXPECT_TRUE(in.acceptedSkip);
    EXPECT_FALSE(in.acceptedTurn);
    EXPECT_EQ(actions(in), (std::vector<std::string>{"ackn", "ackn"}));
    in = receiver.onMessage(*repeat);
    EXPECT_FALSE(in.acceptedSkip);
    EXPECT_EQ(actions(in), std::vector<std::string>{"ackn"});
}

// Only an accepted skip counts as a sign of life; every turn does, repeats too.
TEST(DuelLockstep, KeepAliveCountsSignsOfTheOpponent) {
    struct Case {
        const char* what;
        json message;
        bool shutUpBefore;
        bool isSign;
    };
    const json skip = {{"action", "skip"}};
    const Case cases[] = {
        {"kA", {{"action", "kA"}}, true, true},
        {"turn", turnMessage("them", kPlay, 1, 1), true, true},
        {"repeated turn", turnMessage("them", kPlay, 1, 1), false, true},
        {"accepted skip", skip, true, true},
        {"repeated skip", skip, false, false},
        {"ackn", {{"action", "ackn"}}, true, false},
        {"score", scoreMessage("them", {1, 1, 1, 100}), true, true},
        {"repscore", {{"action", "repscore"}}, true, true},
        {"malformed turn", {{"action", "turn"}, {"isSpell", 3}}, true, false},
    };
    for (const Case& c : cases) {
        DuelLockstep duel("me", "them");
        // Having sent a skip, this side is no longer waiting for a new turn, so it treats an
        // incoming turn or skip as a repeat.
        if (!c.shutUpBefore)
            duel.sendSkip();
        // The count starts at 6, so two ticks leave 4. A sign of life puts it back to 6, and
        // anything else leaves it as it is.
        duel.keepAliveTick(true);
        duel.keepAliveTick(true);
        ASSERT_EQ(duel.keepAliveCount(), 4);
        duel.onMessage(from("them", c.message));
        EXPECT_EQ(duel.keepAliveCount(), c.isSign ? 6 : 4) << c.what;
    }
}

TEST(DuelLockstep, OpponentIsLostAfterSixSilentSteps) {
    DuelLockstep duel("me", "them");
    // Five ticks take the count from 6 to 1 and each asks for a keep-alive. The sixth reports the
    // loss, once, and later ticks only say stop.
    for (int step = 1; step <= 5; ++step)
        EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::SendKeepAlive) << step;
    EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::OpponentLost);
    EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::Stop);

    // Once a tick has been told false, the countdown stays stopped, even if the next tick is told
    // true.
    DuelLockstep left("me", "them");
    EXPECT_EQ(left.keepAliveTick(false), KeepAliveStep::Stop);
    EXPECT_EQ(left.keepAliveTick(true), KeepAliveStep::Stop);
}

TEST(DuelLockstep, MessagesFromAnyoneButTheOpponentAreIgnored) {
    DuelLockstep duel("me", "them");
    duel.keepAliveTick(true);
    // Covers a stranger, this side's own echo and an empty id. The count stays at 5 after the one
    // tick, so none of them passes for a sign of life.
    for (const char* id : {"third", "me", ""}) {
        DuelIncoming in = duel.onMessage(turnMessage(id, kPlay, 1, 1));
        EXPECT_FALSE(in.acceptedTurn) << id;
        EXPECT_TRUE(in.publish.empty()) << id;
        duel.onMessage(from(id, scoreMessage(id, {5, 5, 5, 5})));
    }
    EXPECT_FALSE(duel.scoreRecv());
    EXPECT_EQ(duel.keepAliveCount(), 5);
    // A message with no sender at all is ignored in the same way.
    EXPECT_TRUE(duel.onMessage(json{{"action", "turn"}}).publish.empty());
}

TEST(DuelLockstep, FinalScoresAreTakenOnceAndZerosAreAskedAgain) {
    DuelLockstep duel("me", "them");
    // Four zeros are answered with a request to send the scores again, and nothing is stored, so
    // the real scores can still arrive.
    DuelIncoming zeros = duel.onMessage(scoreMessage("them", {0, 0, 0, 0}));
    EXPECT_EQ(actions(zeros), std::vector<std::string>{"repscore"});
    EXPECT_FALSE(zeros.scoresArrived);
    EXPECT_FALSE(duel.scoreRecv()) << "four zeros are no scores: the opponent has not counted";

    DuelIncoming real = duel.onMessage(scoreMessage("them", {10, 20, 30, 140}, 5));
    EXPECT_TRUE(real.scoresArrived);
    EXPECT_TRUE(duel.scoreRecv());
    EXPECT_EQ(duel.opponentScores(), std::optional<DuelScores>(DuelScores{10, 20, 30, 140}));
    // Later scores don't replace the stored ones: combat stays 10 although this message says 11.
    EXPECT_FALSE(duel.onMessage(scoreMessage("them", {11, 20, 30, 140})).scoresArrived);
    EXPECT_EQ(duel.opponentScores()->combat, 10);

    EXPECT_TRUE(duel.onMessage(from("them", {{"action", "repscore"}})).sendOwnScores);
}

} // namespace
} // namespace tov::online
