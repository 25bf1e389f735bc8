#include "online/protocol/duel_protocol.h"
#include "results/tally/number_display.h"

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

// A message as an older peer sends it: without a turn number.
json unnumbered(json m) {
    m.erase(kTurnNumberKey);
    return m;
}

TEST(DuelMessages, TurnCarriesThePlayAndTheReceiversCount) {
    json m = turnMessage("me", 3, kPlay, 42, 7);
    EXPECT_EQ(m, (json{{"action", "turn"},
                       {"clientid", "me"},
                       {"turnNo", 3},
                       {"hpV", 5},
                       {"shdV", 0},
                       {"spV", 1},
                       {"fcomb", 8},
                       {"isComb", true},
                       {"eCurrHp", 42},
                       {"eCurrSh", 7},
                       {"isSpell", false}}));
    EXPECT_EQ(readTurn(m), std::optional<TurnValues>(kPlay));
    EXPECT_EQ(readTurn(turnMessage("me", 1, TurnValues::spell(), 1, 2)),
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
    const json base = turnMessage("them", 1, kPlay, 1, 1);
    struct Case {
        const char* key;
        json value; // null: left out
        std::optional<TurnValues> read;
    };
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
        json m = base;
        if (c.value.is_null())
            m.erase(c.key);
        else
            m[c.key] = c.value;
        EXPECT_EQ(readTurn(m), c.read) << c.key << " = " << c.value;
    }
    EXPECT_FALSE(readTurn(json::array()));
    EXPECT_FALSE(readTurn(json("turn")));
}

TEST(DuelMessages, PeerScoresMustAllBeNumbers) {
    json m = scoreMessage("them", {1, 2, 3, 4});
    m["techScr"] = -50;
    EXPECT_EQ(readScores(m), std::optional<DuelScores>(DuelScores{1, 2, 3, 0}));
    m["techScr"] = 1e9;
    EXPECT_EQ(readScores(m)->technique, kMaxScoreTotal - 6);
    m["spelScr"] = nullptr;
    EXPECT_FALSE(readScores(m));
    m.erase("spelScr");
    EXPECT_FALSE(readScores(m));
}

// The digits a large number display shows, left to right.
std::string shown(std::int64_t value) {
    std::string digits;
    for (const auto& sprite : results::numberDisplay(value, results::DigitSize::Large))
        if (sprite.sequence != results::kBlankDigit)
            digits += sprite.sequence;
    return digits;
}

// A peer's scores are taken into what the results show whole: the total on screen, the rank
// drawn from it and the row stored all come from the same four numbers.
TEST(DuelMessages, PeerScoresAreTakenIntoATotalTheResultsShowWhole) {
    struct Case {
        json sent; // combat, spell, combo, technique
        DuelScores read;
    };
    const Case cases[] = {
        {{1e12, 1e12, 1e12, 1e12}, {kMaxScoreTotal, 0, 0, 0}},
        {{1000000, 312, 0, 0}, {kMaxScoreTotal, 0, 0, 0}},
        {{9999, 9999, 9999, 9999}, {9999, 0, 0, 0}},
        {{4000, 4000, 4000, 4000}, {4000, 4000, 1999, 0}},
        {{1200, 3300, 1100, 480}, {1200, 3300, 1100, 480}}, // a real duel's, kept as sent
        {{0, 0, 0, 9999}, {0, 0, 0, 9999}},
    };
    for (const auto& c : cases) {
        json m = scoreMessage("them", {});
        m["combtScr"] = c.sent[0];
        m["spelScr"] = c.sent[1];
        m["coboScr"] = c.sent[2];
        m["techScr"] = c.sent[3];
        const auto read = readScores(m);
        ASSERT_TRUE(read) << c.sent;
        EXPECT_EQ(*read, c.read) << c.sent;
        const std::int64_t total = read->combat + read->spell + read->combo + read->technique;
        EXPECT_EQ(shown(total), std::to_string(total)) << c.sent;
    }
}

// A turn repeated three times before the acknowledgement is resolved once and acknowledged
// after every copy (an older peer's twice after the copy that was taken).
TEST(DuelLockstep, RepeatedTurnIsResolvedOnceAndAcknowledgedEveryTime) {
    for (const bool numbered : {true, false}) {
        DuelLockstep receiver("me", "them", false);
        const json turn = numbered ? turnMessage("them", 1, kPlay, 30, 0)
                                   : unnumbered(turnMessage("them", 1, kPlay, 30, 0));
        const std::vector<std::string> acks =
            numbered ? std::vector<std::string>{"ackn"} : std::vector<std::string>{"ackn", "ackn"};
        DuelIncoming first = receiver.onMessage(turn);
        ASSERT_TRUE(first.acceptedTurn);
        EXPECT_EQ(*first.acceptedTurn, kPlay);
        EXPECT_EQ(actions(first), acks);
        EXPECT_EQ(first.publish[0].at("clientid"), "me");
        EXPECT_EQ(first.publish[0].value(kTurnNumberKey, 0), numbered ? 1 : 0);
        for (int copy = 2; copy <= 3; ++copy) {
            DuelIncoming again = receiver.onMessage(turn);
            EXPECT_FALSE(again.acceptedTurn) << "copy " << copy;
            EXPECT_EQ(actions(again), std::vector<std::string>{"ackn"}) << "copy " << copy;
        }
    }
}

// The rules for numbered turns as a table: a device's history, one more message from the
// opponent, and what follows. The host plays the odd turns; each case is seen from the guest
// unless it says otherwise. "Own n" is the player's turn n, which waits for its answer until
// an acknowledgement of n, or the opponent's next turn, shows that it was resolved.
TEST(DuelLockstep, NumberedTurnsAreResolvedOnceWhateverIsLostOrRepeated) {
    struct Step {
        const char* action; // "own" for the player's turn, else the opponent's message
        std::optional<int> number;
    };
    struct Case {
        const char* what;
        std::vector<Step> history;
        Step message;
        bool resolved;
        std::vector<std::optional<int>> acks; // the numbers acknowledged, in order
        bool ownRepeats;                      // the player's last turn still goes out
        bool hosts = false;
    };
    const Case cases[] = {
        {"the first turn", {}, {"turn", 1}, true, {1}, false},
        {"a repeat of a resolved turn", {{"turn", 1}}, {"turn", 1}, false, {1}, false},
        {"a turn after the own lost its answer",
         {{"turn", 1}, {"own", 2}},
         {"turn", 3},
         true,
         {3},
         false},
        {"a skip after the own lost its answer",
         {{"turn", 1}, {"own", 2}},
         {"skip", 3},
         true,
         {3},
         false},
        {"a repeat of the turn before the own",
         {{"turn", 1}, {"own", 2}},
         {"turn", 1},
         false,
         {1},
         true},
        {"a repeat of a resolved skip", {{"skip", 1}}, {"skip", 1}, false, {1}, false},
        {"a turn ahead of the duel", {}, {"turn", 3}, false, {}, false},
        {"a turn numbered as the player's", {{"turn", 1}}, {"turn", 2}, false, {}, false},
        {"the host's own number from the guest", {}, {"turn", 1}, false, {}, false, true},
        {"the guest's first turn at the host", {{"own", 1}}, {"turn", 2}, true, {2}, false, true},
        {"the answer to the own", {{"turn", 1}, {"own", 2}}, {"ackn", 2}, false, {}, false},
        {"a late answer to an older own",
         {{"turn", 1}, {"own", 2}, {"turn", 3}, {"own", 4}},
         {"ackn", 2},
         false,
         {},
         true},
        {"a number that is no turn", {}, {"turn", 0}, false, {}, false},
        // An older peer numbers nothing and gets today's rules.
        {"an older peer's first turn", {}, {"turn", {}}, true, {{}, {}}, false},
        {"an older peer's turn while the own waits",
         {{"turn", {}}, {"own", 2}},
         {"turn", {}},
         false,
         {{}},
         true},
        {"an older peer's answer", {{"turn", {}}, {"own", 2}}, {"ackn", {}}, false, {}, false},
    };
    auto messageOf = [](const Step& step) {
        json m = std::string(step.action) == "turn" ? turnMessage("them", 0, kPlay, 1, 1)
                                                    : from("them", {{"action", step.action}});
        m.erase(kTurnNumberKey);
        if (step.number)
            m[kTurnNumberKey] = *step.number;
        return m;
    };
    for (const Case& c : cases) {
        DuelLockstep duel("me", "them", c.hosts);
        for (const Step& step : c.history) {
            if (std::string(step.action) == "own") {
                ASSERT_EQ(duel.sendTurn(kPlay, 1, 1)->at(kTurnNumberKey), *step.number) << c.what;
            } else {
                duel.onMessage(messageOf(step));
            }
        }
        const DuelIncoming in = duel.onMessage(messageOf(c.message));
        EXPECT_EQ(in.acceptedTurn.has_value() || in.acceptedSkip, c.resolved) << c.what;
        std::vector<std::optional<int>> acks;
        for (const json& m : in.publish) {
            EXPECT_EQ(m.at("action"), "ackn") << c.what;
            acks.push_back(m.contains(kTurnNumberKey)
                               ? std::optional<int>(m.at(kTurnNumberKey).get<int>())
                               : std::nullopt);
        }
        EXPECT_EQ(acks, c.acks) << c.what;
        EXPECT_EQ(duel.repeat(1, 1).has_value(), c.ownRepeats) << c.what;
    }
}

TEST(DuelLockstep, SenderRepeatsUntilTheFirstAcknowledgement) {
    DuelLockstep sender("me", "them", true);
    auto first = sender.sendTurn(kPlay, 40, 5);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at("eCurrHp"), 40);
    EXPECT_EQ(first->at(kTurnNumberKey), 1);
    EXPECT_FALSE(sender.shutUp());
    auto repeat = sender.repeat(33, 0);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(readTurn(*repeat), std::optional<TurnValues>(kPlay));
    EXPECT_EQ(repeat->at("eCurrHp"), 33) << "a repeat reads the receiver's health anew";
    EXPECT_EQ(repeat->at("eCurrSh"), 0);
    EXPECT_EQ(repeat->at(kTurnNumberKey), 1);

    sender.onMessage(from("them", {{"action", "ackn"}, {kTurnNumberKey, 1}}));
    EXPECT_TRUE(sender.shutUp());
    EXPECT_FALSE(sender.repeat(33, 0));
    sender.onMessage(from("them", {{"action", "ackn"}, {kTurnNumberKey, 1}}));
    // The opponent's own turn is taken next; the old message never goes out again.
    EXPECT_TRUE(sender.onMessage(turnMessage("them", 2, kPlay, 1, 1)).acceptedTurn);
    EXPECT_FALSE(sender.shutUp());
    EXPECT_FALSE(sender.repeat(33, 0));
}

TEST(DuelLockstep, SkipGoesOutOnlyWithTheRepeatsAndStartsTheOtherSidesTurn) {
    DuelLockstep sender("me", "them", true);
    sender.sendSkip();
    auto repeat = sender.repeat(1, 1);
    ASSERT_TRUE(repeat);
    EXPECT_EQ(*repeat, (json{{"action", "skip"}, {"clientid", "me"}, {"turnNo", 1}}));

    DuelLockstep receiver("them", "me", false);
    DuelIncoming in = receiver.onMessage(*repeat);
    EXPECT_TRUE(in.acceptedSkip);
    EXPECT_FALSE(in.acceptedTurn);
    EXPECT_EQ(actions(in), std::vector<std::string>{"ackn"});
    in = receiver.onMessage(*repeat);
    EXPECT_FALSE(in.acceptedSkip);
    EXPECT_EQ(actions(in), std::vector<std::string>{"ackn"});
}

// Only an accepted skip counts as a sign of life; every turn does, repeats too.
TEST(DuelLockstep, KeepAliveCountsSignsOfTheOpponent) {
    struct Case {
        const char* what;
        json message;
        bool repeated; // the opponent's turn 1 was taken before
        bool isSign;
    };
    const json skip = {{"action", "skip"}, {kTurnNumberKey, 1}};
    const json turn = turnMessage("them", 1, kPlay, 1, 1);
    const Case cases[] = {
        {"kA", {{"action", "kA"}}, false, true},
        {"turn", turn, false, true},
        {"repeated turn", turn, true, true},
        {"repeated turn without a number", unnumbered(turn), true, true},
        {"accepted skip", skip, false, true},
        {"repeated skip", skip, true, false},
        {"repeated skip without a number", unnumbered(skip), true, false},
        {"ackn", {{"action", "ackn"}}, false, false},
        {"score", scoreMessage("them", {1, 1, 1, 100}), false, true},
        {"repscore", {{"action", "repscore"}}, false, true},
        {"malformed turn", {{"action", "turn"}, {"isSpell", 3}}, false, false},
    };
    for (const Case& c : cases) {
        DuelLockstep duel("me", "them", false);
        if (c.repeated)
            duel.onMessage(from("them", skip));
        duel.keepAliveTick(true);
        duel.keepAliveTick(true);
        ASSERT_EQ(duel.keepAliveCount(), 4);
        duel.onMessage(from("them", c.message));
        EXPECT_EQ(duel.keepAliveCount(), c.isSign ? 6 : 4) << c.what;
    }
}

TEST(DuelLockstep, OpponentIsLostAfterSixSilentSteps) {
    DuelLockstep duel("me", "them", false);
    for (int step = 1; step <= 5; ++step)
        EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::SendKeepAlive) << step;
    EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::OpponentLost);
    EXPECT_EQ(duel.keepAliveTick(true), KeepAliveStep::Stop);

    DuelLockstep left("me", "them", false);
    EXPECT_EQ(left.keepAliveTick(false), KeepAliveStep::Stop);
    EXPECT_EQ(left.keepAliveTick(true), KeepAliveStep::Stop);
}

TEST(DuelLockstep, MessagesFromAnyoneButTheOpponentAreIgnored) {
    DuelLockstep duel("me", "them", false);
    duel.keepAliveTick(true);
    for (const char* id : {"third", "me", ""}) {
        DuelIncoming in = duel.onMessage(turnMessage(id, 1, kPlay, 1, 1));
        EXPECT_FALSE(in.acceptedTurn) << id;
        EXPECT_TRUE(in.publish.empty()) << id;
        duel.onMessage(from(id, scoreMessage(id, {5, 5, 5, 5})));
    }
    EXPECT_FALSE(duel.scoreRecv());
    EXPECT_EQ(duel.keepAliveCount(), 5);
    EXPECT_TRUE(duel.onMessage(json{{"action", "turn"}}).publish.empty());
}

TEST(DuelLockstep, FinalScoresAreTakenOnceAndZerosAreAskedAgain) {
    DuelLockstep duel("me", "them", false);
    DuelIncoming zeros = duel.onMessage(scoreMessage("them", {0, 0, 0, 0}));
    EXPECT_EQ(actions(zeros), std::vector<std::string>{"repscore"});
    EXPECT_FALSE(zeros.scoresArrived);
    EXPECT_FALSE(duel.scoreRecv()) << "four zeros are no scores: the opponent has not counted";

    DuelIncoming real = duel.onMessage(scoreMessage("them", {10, 20, 30, 140}, 5));
    EXPECT_TRUE(real.scoresArrived);
    EXPECT_TRUE(duel.scoreRecv());
    EXPECT_EQ(duel.opponentScores(), std::optional<DuelScores>(DuelScores{10, 20, 30, 140}));
    EXPECT_FALSE(duel.onMessage(scoreMessage("them", {11, 20, 30, 140})).scoresArrived);
    EXPECT_EQ(duel.opponentScores()->combat, 10);

    EXPECT_TRUE(duel.onMessage(from("them", {{"action", "repscore"}})).sendOwnScores);
}

} // namespace
} // namespace tov::online
