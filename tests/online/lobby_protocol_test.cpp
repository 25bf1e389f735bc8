#include "online/protocol/lobby_protocol.h"

#include "engine/core/game_random.h"
#include "tests/rules/scripted_random.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

namespace tov::online {
namespace {

using nlohmann::json;
using test::ScriptedRandom;

// The action and sender are set last and replace entries of the same name in the extra fields.
json msg(const std::string& action, const std::string& from, json extra = json::object()) {
    extra["action"] = action;
    extra["clientid"] = from;
    return extra;
}

std::vector<std::string> actions(const LobbyEffects& fx) {
    std::vector<std::string> out;
    for (const auto& m : fx.publish)
        out.push_back(m.at("action"));
    return out;
}

// The shared-cache fields an effect writes, by name.
std::map<std::string, json> writes(const LobbyEffects& fx) {
    const LobbyCacheWrites& w = fx.cacheWrites;
    std::map<std::string, json> out;
    if (w.enemyId)
        out["enemyid"] = *w.enemyId;
    if (w.stage)
        out["stage"] = *w.stage;
    if (w.channel)
        out["channel"] = *w.channel;
    if (w.playerStarts)
        out["playerstart"] = *w.playerStarts;
    if (w.enemyCharacter)
        out["enemychoice"] = *w.enemyCharacter;
    return out;
}

TEST(LobbyRules, HostCoinIsTrueAboveOneTwentiethOfTheRange) {
    // One twentieth of 100000 is 5000, and that value still gives "false"; 5001 is the first to
    // give "true". The coin is text, not a boolean, and travels like that in the token.
    ScriptedRandom r{1, 5000, 5001, 100000};
    EXPECT_EQ(drawHostCoin(r), "false");
    EXPECT_EQ(drawHostCoin(r), "false");
    EXPECT_EQ(drawHostCoin(r), "true");
    EXPECT_EQ(drawHostCoin(r), "true");
    EXPECT_EQ(r.asked.front(), std::make_pair(1, 100000));
}

TEST(LobbyRules, MeetsOnTheRoomCodeOrThePublicChannel) {
    EXPECT_EQ(meetingChannel(""), "tdrt-mm");
    EXPECT_EQ(meetingChannel("QWERT"), "QWERT");
    // The label only adds a dash after the third letter for display; the code used as a channel
    // has none.
    EXPECT_EQ(roomCodeLabel("ABCDE"), "ABC-DE");
}

// With nobody answering: broadcasts at 900, 894, 889, ... 4, then the time-out on tick 901.
TEST(LobbyRules, LonelySearchBroadcastsOnScheduleAndTimesOut) {
    // The one scripted draw is the coin, which the constructor takes.
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 3, "", r);
    std::vector<int> broadcastAt;
    int tick = 0;
    for (;;) {
        ++tick;
        // Read before the tick, because the tick shows the current value and then counts down.
        const int before = lobby.searchCountdown();
        LobbyEffects fx = lobby.onTick();
        ASSERT_EQ(fx.countdownShown, std::optional<int>(before)) << "tick " << tick;
        if (!fx.publish.empty()) {
            ASSERT_EQ(actions(fx), std::vector<std::string>{"broadcast"});
            EXPECT_EQ(fx.status, std::optional<std::string>("Broadcasting..."));
            broadcastAt.push_back(before);
        } else if (!fx.timedOut) {
            EXPECT_EQ(fx.status, std::optional<std::string>("Listening...")) << "tick " << tick;
        }
        // The countdown shows 900 on the first tick and 0 on tick 901, where the search gives up.
        if (fx.timedOut) {
            EXPECT_TRUE(fx.endTick);
            EXPECT_TRUE(fx.errorSound);
            EXPECT_EQ(fx.status, std::optional<std::string>("Sorry, try again!"));
            break;
        }
        // Stops the loop if the time-out never comes.
        ASSERT_LT(tick, 1000);
    }
    EXPECT_EQ(tick, 901);
    ASSERT_GE(broadcastAt.size(), 3u);
    EXPECT_EQ(broadcastAt[0], 900);
    EXPECT_EQ(broadcastAt[1], 894);
    EXPECT_EQ(broadcastAt[2], 889);
    EXPECT_EQ(broadcastAt.back(), 4);
    // One broadcast at 900, one at 894, then one every 5 down to 4: 2 + 890 / 5 = 180.
    EXPECT_EQ(broadcastAt.size(), 2u + (894 - 4) / 5);
}

TEST(LobbyRules, OwnMessagesEchoedByTheRelayAreIgnored) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 3, "", r);
    // The relay sends a lobby its own messages too. Answering them would have it negotiate with
    // itself, so it must go on searching with no cool-down begun.
    for (const char* action : {"broadcast", "handshake", "token", "host", "client", "ready"}) {
        LobbyEffects fx = lobby.onMessage(msg(action, "me", {{"host", "false"}}));
        EXPECT_TRUE(fx.publish.empty()) << action;
        EXPECT_FALSE(fx.status) << action;
    }
    EXPECT_TRUE(lobby.searching());
    EXPECT_EQ(lobby.coolDown(), 0);
}

TEST(LobbyRules, SendersThatAreNoPlainIdAreIgnored) {
    // Covers an empty id, one that is too long, ids with a space, a line break or underscores as
    // in the marker text, a number and null. The id would go into the cache, so it is checked
    // before anything else happens.
    const json senders[] = {"", std::string(100, 'x'), "a b", "id\n", "__JSON__END__", 42, json()};
    for (const json& sender : senders) {
        // A new lobby per sender, so that an accepted one could not hide behind the contact made
        // by another.
        ScriptedRandom r{9000};
        LobbyProtocol lobby("me", 3, "", r);
        json m = {{"action", "broadcast"}, {"clientid", sender}};
        LobbyEffects fx = lobby.onMessage(m);
        EXPECT_TRUE(fx.publish.empty()) << sender;
        EXPECT_TRUE(fx.cacheWrites.empty()) << sender;
        EXPECT_TRUE(lobby.searching()) << sender;
    }
}

TEST(LobbyRules, BroadcastIsAnsweredWithAHandshakeKeepingTheCoin) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 3, "", r);
    LobbyEffects fx = lobby.onMessage(msg("broadcast", "them"));
    EXPECT_EQ(actions(fx), std::vector<std::string>{"handshake"});
    EXPECT_EQ(fx.publish[0].at("clientid"), "me");
    EXPECT_TRUE(fx.connectSound);
    EXPECT_EQ(fx.status, std::optional<std::string>("Found match..."));
    EXPECT_EQ(writes(fx).at("enemyid"), "them");
    EXPECT_FALSE(lobby.searching());
    // While this runs down the lobby waits for the contact instead of searching.
    EXPECT_EQ(lobby.coolDown(), 10);
    // Still the coin from construction: answering a broadcast draws no new one, unlike taking a
    // handshake.
    EXPECT_EQ(lobby.hostCoin(), "true");
}

TEST(LobbyRules, HandshakeDrawsAFreshCoinForTheFirstToken) {
    // The first draw is the coin at construction, the second the fresh one. 10 is not above 5000,
    // so the token says "false".
    ScriptedRandom r{9000, 10};
    LobbyProtocol lobby("me", 3, "", r);
    LobbyEffects fx = lobby.onMessage(msg("handshake", "them"));
    ASSERT_EQ(actions(fx), std::vector<std::string>{"token"});
    EXPECT_EQ(fx.publish[0].at("host"), "false");
    EXPECT_EQ(lobby.enemyId(), "them");
    EXPECT_FALSE(lobby.searching());
}

// Own coin against the token's coin: only "true" against "false" settles the host.
TEST(LobbyRules, TokenSettlesTheHostOnlyWhenTrueMeetsFalse) {
    // The draw that makes this side's coin: 9000 gives "true" and 10 gives "false". Equal coins
    // settle nothing, and neither does "false" against "true", since then the other side is the
    // one to become host.
    struct Case {
        int coinDraw;
        json theirs;
        bool becomesHost;
    };
    const Case cases[] = {
        {9000, "false", true}, {9000, "true", false}, {10, "false", false},
        {10, "true", false},   {9000, json(), false}, {9000, false, false},
    };
    for (const Case& c : cases) {
        ScriptedRandom r{c.coinDraw};
        LobbyProtocol lobby("me", 4, "them", r);
        json token = msg("token", "them");
        // For null the token goes out without a host entry. The last case sends the boolean false,
        // which is not the text "false" and so doesn't count.
        if (!c.theirs.is_null())
            token["host"] = c.theirs;
        if (c.becomesHost)
            r.push({20, 20, 20, 20, 20, 20, 20, 20, 20, 4}); // nine channel letters, the stage
        else
            r.push({50000}); // the next coin
        // Without a host, the draw of 50000 becomes the new coin, "true", and goes back in another
        // token, so the two sides keep trading tokens until their coins differ the right way.
        LobbyEffects fx = lobby.onMessage(token);
        if (c.becomesHost) {
            ASSERT_EQ(actions(fx), std::vector<std::string>{"host"});
            const json& host = fx.publish[0];
            // The host sends its own character, 4, as the enemy its opponent will face.
            EXPECT_EQ(host.at("enemy"), 4);
            // Tells the joining side that it does not start; the host writes playerstart as true
            // for itself.
            EXPECT_EQ(host.at("start"), false);
            EXPECT_EQ(host.at("channel"), "jjjjjjjjj");
            EXPECT_EQ(host.at("stage"), 4);
            EXPECT_EQ(writes(fx).at("playerstart"), true);
            // Cache and offer must hold the same stage and channel, or the two sides would set up
            // different duels.
            EXPECT_EQ(writes(fx).at("stage"), host.at("stage"));
            EXPECT_EQ(writes(fx).at("channel"), lobby.privateChannel());
            EXPECT_EQ(fx.status, std::optional<std::string>("Configuration complete..."));
        } else {
            ASSERT_EQ(actions(fx), std::vector<std::string>{"token"}) << c.theirs;
            EXPECT_EQ(fx.publish[0].at("host"), "true");
            EXPECT_EQ(fx.status, std::optional<std::string>("Negotiating..."));
            EXPECT_TRUE(writes(fx).empty());
        }
    }
}

TEST(LobbyRules, BecomingHostTwiceReusesThePrivateChannelWithANewStage) {
    GameRandom r(7);
    LobbyProtocol lobby("me", 4, "them", r);
    std::vector<json> hosts;
    // A token makes this lobby host only when its own coin is "true". Otherwise it draws again, so
    // the loop may need several tokens per offer.
    while (hosts.size() < 2) {
        LobbyEffects fx = lobby.onMessage(msg("token", "them", {{"host", "false"}}));
        for (const auto& m : fx.publish)
            if (m.at("action") == "host")
                hosts.push_back(m);
    }
    const std::string channel = hosts[0].at("channel");
    EXPECT_TRUE(channel.size() == 9 || channel.size() == 10) << channel;
    // A repeated offer must name the same channel, because the opponent may already have taken the
    // first one.
    EXPECT_EQ(hosts[1].at("channel"), channel);
}

TEST(LobbyRules, HostOfferIsAnsweredAndTakenIntoTheCache) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 2, "them", r);
    // The offer says start is true, yet playerstart is written as false: the joining side never
    // starts, whatever the offer claims.
    LobbyEffects fx = lobby.onMessage(msg(
        "host", "them", {{"stage", 5}, {"channel", "a1b2C3d4e"}, {"start", true}, {"enemy", 7}}));
    ASSERT_EQ(actions(fx), std::vector<std::string>{"client"});
    EXPECT_EQ(fx.publish[0].at("enemy"), 2);
    auto w = writes(fx);
    EXPECT_EQ(w.at("stage"), 5);
    EXPECT_EQ(w.at("enemychoice"), 7);
    EXPECT_EQ(w.at("playerstart"), false);
    EXPECT_EQ(w.at("channel"), "a1b2C3d4e");
}

// The peer is outside input: a host offer the duel could not use is dropped whole.
TEST(LobbyRules, MalformedHostOffersAreIgnored) {
    const json good = {{"stage", 3}, {"channel", "abc123XYZ"}, {"start", false}, {"enemy", 4}};
    struct Case {
        const char* key;
        json value; // null: the key is left out
        bool accepted;
    };
    // The stage runs from 1 to 6 and may come as the text "6" or as 2.0. Characters -1 and 10 are
    // refused, as is a boolean. The channel must be non-empty text of limited length; slashes,
    // dots and underscores are refused, so it can't carry a path or a marker.
    const Case cases[] = {
        {"stage", json(), false},
        {"stage", 0, false},
        {"stage", 7, false},
        {"stage", "x", false},
        {"stage", json::array(), false},
        {"stage", "6", true},
        {"stage", 2.0, true},
        {"enemy", 10, false},
        {"enemy", -1, false},
        {"enemy", json(), false},
        {"enemy", true, false},
        {"channel", json(), false},
        {"channel", 12, false},
        {"channel", "", false},
        {"channel", "../../etc", false},
        {"channel", std::string(200, 'a'), false},
        {"channel", "__JSON__END__", false},
    };
    for (const Case& c : cases) {
        ScriptedRandom r{9000};
        LobbyProtocol lobby("me", 2, "them", r);
        json offer = good;
        if (c.value.is_null())
            offer.erase(c.key);
        else
            offer[c.key] = c.value;
        LobbyEffects fx = lobby.onMessage(msg("host", "them", offer));
        // No answer and no cache write may remain of a refused offer: writing only some keys would
        // mix it with older values.
        EXPECT_EQ(!fx.publish.empty(), c.accepted) << c.key << " = " << c.value;
        EXPECT_EQ(!fx.cacheWrites.empty(), c.accepted) << c.key << " = " << c.value;
    }
}

TEST(LobbyRules, ClientAndReadyStartTheDuelOnceOnEachSide) {
    // Coins: the host's "true", the client's own; then the private channel and the stage.
    ScriptedRandom r{9000, 9000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
    LobbyProtocol host("h", 1, "c", r);
    LobbyProtocol client("c", 2, "h", r);
    LobbyEffects offer = host.onMessage(msg("token", "c", {{"host", "false"}}));
    ASSERT_EQ(actions(offer), std::vector<std::string>{"host"});
    ASSERT_EQ(actions(client.onMessage(offer.publish[0])), std::vector<std::string>{"client"});

    // The host takes the client's character into the cache, answers ready and starts after 1000
    // ms. The client, hearing that ready, starts after 500.
    LobbyEffects fx = host.onMessage(msg("client", "c", {{"enemy", 2}}));
    EXPECT_EQ(actions(fx), std::vector<std::string>{"ready"});
    EXPECT_EQ(fx.startDuelAfterMs, std::optional<int>(1000));
    EXPECT_EQ(writes(fx).at("enemychoice"), 2);
    EXPECT_TRUE(host.startFlag());

    fx = client.onMessage(msg("ready", "h"));
    EXPECT_EQ(actions(fx), std::vector<std::string>{"ready"});
    EXPECT_EQ(fx.startDuelAfterMs, std::optional<int>(500));
    EXPECT_FALSE(client.startFlag());
    // Each side sends ready once. Without that limit the two would answer each other's ready for
    // ever.
    fx = client.onMessage(msg("ready", "h"));
    EXPECT_TRUE(fx.publish.empty()) << "the second ready is answered no more";
    EXPECT_FALSE(fx.startDuelAfterMs);

    // The host has already set its start going, so this only changes the status and must not
    // schedule a second duel.
    fx = host.onMessage(msg("ready", "c"));
    EXPECT_TRUE(fx.publish.empty());
    EXPECT_FALSE(fx.startDuelAfterMs);
    EXPECT_EQ(fx.status, std::optional<std::string>("Starting game!"));

    fx = host.onMessage(msg("client", "c", {{"enemy", "nine"}}));
    EXPECT_TRUE(fx.publish.empty()) << "a client answer naming no character is dropped";
}

// "client" and "ready" name no addressee: a lobby in contact with one of a pair hears the
// pair's answers too, and must not follow them into a duel it never agreed on.
TEST(LobbyRules, OnlyTheSidesOfAnAgreementStartTheDuel) {
    const json offer = {{"stage", 2}, {"channel", "abc123XYZ"}, {"start", false}, {"enemy", 4}};
    struct Case {
        const char* name;
        std::vector<json> before; // what the lobby took from "a" before the answers
        // A host waits for "client" and a joining side for "ready". The wrong one of the two must
        // not start a duel, even from the right sender.
        bool startsOnClient, startsOnReady;
        bool hosts = false; // draws a coin, the private channel and the stage on the way
    };
    const Case cases[] = {
        {"contact only", {msg("broadcast", "a")}, false, false},
        {"took a host offer", {msg("broadcast", "a"), msg("host", "a", offer)}, false, true},
        {"became host",
         {msg("handshake", "a"), msg("token", "a", {{"host", "false"}})},
         true,
         false,
         true},
        {"a new contact forgets the offer",
         {msg("host", "a", offer), msg("broadcast", "a")},
         false,
         false},
    };
    for (const Case& c : cases) {
        for (const char* answer : {"client", "ready"}) {
            ScriptedRandom r{9000};
            // On top of the coin from construction this gives the coin drawn at the handshake,
            // nine channel letters and the stage.
            if (c.hosts)
                r.push({9000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3});
            // Made anew for each answer, because one that starts a duel would change how the lobby
            // takes the next.
            LobbyProtocol lobby("me", 2, "a", r);
            for (const json& m : c.before)
                lobby.onMessage(m);
            LobbyEffects fx = lobby.onMessage(msg(answer, "a", {{"enemy", 5}}));
            const bool starts =
                answer == std::string("client") ? c.startsOnClient : c.startsOnReady;
            EXPECT_EQ(fx.startDuelAfterMs.has_value(), starts) << c.name << ", " << answer;
            EXPECT_EQ(actions(fx),
                      starts ? std::vector<std::string>{"ready"} : std::vector<std::string>{})
                << c.name << ", " << answer;
            if (!starts) {
                EXPECT_TRUE(fx.cacheWrites.empty()) << c.name << ", " << answer;
            }
        }
    }
}

TEST(LobbyRules, ThirdPlayersCannotNegotiateButKeepTheContactAlive) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 2, "", r);
    lobby.onMessage(msg("broadcast", "them"));
    for (int i = 0; i < 5; ++i)
        lobby.onTick();
    // Each tick takes one from the cool-down of 10 set by the contact, so five leave 5. The third
    // player's broadcast fills it up again but does not replace the contact.
    EXPECT_EQ(lobby.coolDown(), 5);
    LobbyEffects fx = lobby.onMessage(msg("broadcast", "third"));
    EXPECT_TRUE(fx.publish.empty());
    EXPECT_EQ(lobby.coolDown(), 10);
    EXPECT_EQ(lobby.enemyId(), "them");
    for (const char* action : {"token", "host", "client", "ready"}) {
        fx = lobby.onMessage(msg(
            action, "third", {{"host", "false"}, {"stage", 1}, {"enemy", 1}, {"channel", "x1"}}));
        EXPECT_TRUE(fx.publish.empty()) << action;
        EXPECT_TRUE(fx.cacheWrites.empty()) << action;
    }
}

// Broadcasts that cross: both stop, both send handshakes, neither takes the other's handshake,
// and both search again 11 ticks later, counting on from where they stopped.
TEST(LobbyRules, CrossedBroadcastsSearchAgainAfterTheCoolDown) {
    ScriptedRandom r{9000, 9000};
    LobbyProtocol a("a", 1, "", r);
    LobbyProtocol b("b", 2, "", r);
    a.onTick();
    b.onTick();
    EXPECT_EQ(actions(a.onMessage(msg("broadcast", "b"))), std::vector<std::string>{"handshake"});
    EXPECT_EQ(actions(b.onMessage(msg("broadcast", "a"))), std::vector<std::string>{"handshake"});
    // A handshake is taken only while searching, and this lobby stopped when it answered the
    // broadcast. That is how crossing broadcasts leave both sides waiting.
    EXPECT_TRUE(a.onMessage(msg("handshake", "b")).publish.empty());
    const int stoppedAt = a.searchCountdown();
    int ticks = 0;
    // Ten ticks use up the cool-down and the eleventh resumes the search. The countdown is neither
    // shown nor lowered meanwhile.
    while (!a.searching()) {
        LobbyEffects fx = a.onTick();
        EXPECT_FALSE(fx.countdownShown);
        ++ticks;
        ASSERT_LT(ticks, 50);
    }
    EXPECT_EQ(ticks, 11);
    EXPECT_EQ(a.searchCountdown(), stoppedAt);
    EXPECT_EQ(a.onTick().countdownShown, std::optional<int>(stoppedAt));
}

TEST(LobbyRules, CancelAndChallengeActOnlyWhileSearching) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 2, "", r);
    // Pausing succeeds only while searching, so a second call returns false, and so does cancel
    // until the search resumes. No cool-down was set, so a single tick is enough for that.
    EXPECT_TRUE(lobby.pauseSearch());
    EXPECT_FALSE(lobby.pauseSearch());
    EXPECT_FALSE(lobby.cancel());
    lobby.onTick(); // rule f: searching again
    EXPECT_TRUE(lobby.searching());
    EXPECT_TRUE(lobby.cancel());
    EXPECT_TRUE(lobby.cancelled());
    // After a cancel the tick ends at once and sends nothing, so no other lobby can still find
    // this one.
    LobbyEffects fx = lobby.onTick();
    EXPECT_TRUE(fx.endTick);
    EXPECT_FALSE(fx.countdownShown);
    EXPECT_TRUE(fx.publish.empty());
}

TEST(LobbyRules, StartFlagEndsTheTick) {
    ScriptedRandom r{9000};
    LobbyProtocol lobby("me", 2, "them", r);
    lobby.onMessage(msg("broadcast", "them"));
    // The lobby has contact but no agreement, so this starts nothing; the flag is set by startDuel
    // on the next line.
    lobby.onMessage(msg("ready", "them"));
    lobby.startDuel();
    LobbyEffects fx = lobby.onTick();
    EXPECT_TRUE(fx.endTick);
    EXPECT_EQ(fx.status, std::optional<std::string>("Attempting to connect..."));
}

// Two lobbies meeting through a channel that echoes every message to both, over many seeds:
// exactly one side hosts, once, and both agree on everything.
TEST(LobbyRules, TwoLobbiesAlwaysAgreeOnExactlyOneHost) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        GameRandom ra(seed), rb(seed * 7919u + 1);
        LobbyProtocol a("clientA", 3, "", ra);
        LobbyProtocol b("clientB", 8, "", rb);
        std::map<std::string, json> cacheA, cacheB;
        std::deque<json> wire;
        int hostsA = 0, hostsB = 0;
        bool startA = false, startB = false;
        auto apply = [&](LobbyEffects fx, std::map<std::string, json>& cache, int& hosts,
                         bool& start) {
            for (auto& m : fx.publish) {
                if (m.at("action") == "host")
                    ++hosts;
                wire.push_back(m);
            }
            for (auto& [k, v] : writes(fx))
                cache[k] = v;
            if (fx.startDuelAfterMs)
                start = true;
        };
        auto drain = [&] {
            for (int n = 0; n < 2000 && !wire.empty(); ++n) {
                json m = wire.front();
                wire.pop_front();
                apply(a.onMessage(m), cacheA, hostsA, startA);
                apply(b.onMessage(m), cacheB, hostsB, startB);
            }
        };
        // A's first broadcast reaches B before B's own first tick.
        for (int tick = 0; tick < 10 && !(startA && startB); ++tick) {
            apply(a.onTick(), cacheA, hostsA, startA);
            drain();
            apply(b.onTick(), cacheB, hostsB, startB);
            drain();
        }
        ASSERT_TRUE(startA && startB) << "seed " << seed;
        ASSERT_EQ(hostsA + hostsB, 1) << "seed " << seed;
        EXPECT_NE(cacheA.at("playerstart"), cacheB.at("playerstart")) << "seed " << seed;
        EXPECT_EQ(cacheA.at("stage"), cacheB.at("stage"));
        EXPECT_EQ(cacheA.at("channel"), cacheB.at("channel"));
        EXPECT_EQ(cacheA.at("enemychoice"), 8);
        EXPECT_EQ(cacheB.at("enemychoice"), 3);
        EXPECT_EQ(cacheA.at("enemyid"), "clientB");
        EXPECT_EQ(cacheB.at("enemyid"), "clientA");
    }
}

// The negotiation's answers name the player they answer; one that names another lobby is left
// alone, one that names nobody (an older peer) is taken as before.
TEST(LobbyRules, AnswersNameTheirAddresseeAndOnesForAnotherAreLeftAlone) {
    // The draws are the coin at construction, the coin for the handshake, nine channel letters and
    // the stage.
    ScriptedRandom r{9000, 9000, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3};
    LobbyProtocol lobby("me", 2, "", r);
    LobbyEffects fx = lobby.onMessage(msg("handshake", "a"));
    ASSERT_EQ(actions(fx), std::vector<std::string>{"token"});
    EXPECT_EQ(fx.publish[0].at("to"), "a");
    fx = lobby.onMessage(msg("token", "a", {{"host", "false"}, {"to", "me"}}));
    ASSERT_EQ(actions(fx), std::vector<std::string>{"host"});
    EXPECT_EQ(fx.publish[0].at("to"), "a");
    fx = lobby.onMessage(msg("client", "a", {{"enemy", 4}, {"to", "me"}}));
    ASSERT_EQ(actions(fx), std::vector<std::string>{"ready"});
    EXPECT_EQ(fx.publish[0].at("to"), "a");

    const json offer = {{"stage", 2}, {"channel", "abc123XYZ"}, {"enemy", 4}};
    struct Case {
        json to; // null: no addressee
        bool taken;
    };
    // Only a missing addressee counts as naming nobody. An empty text or a number is an addressee
    // that doesn't match, so the offer is left alone.
    const Case cases[] = {{json(), true}, {"me", true}, {"b", false}, {"", false}, {7, false}};
    for (const Case& c : cases) {
        ScriptedRandom rc{9000};
        LobbyProtocol joiner("me", 2, "a", rc);
        json m = msg("host", "a", offer);
        if (!c.to.is_null())
            m["to"] = c.to;
        fx = joiner.onMessage(m);
        EXPECT_EQ(!fx.publish.empty(), c.taken) << c.to;
        EXPECT_EQ(!fx.cacheWrites.empty(), c.taken) << c.to;
        if (c.taken) {
            EXPECT_EQ(fx.publish[0].at("to"), "a");
        }
    }
}

// Three lobbies on one channel: the two that pair up start a duel with each other, and the third
// never starts one of its own on what it overheard.
TEST(LobbyRules, AThirdLobbyOnTheChannelNeverStartsAGhostDuel) {
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        struct Side {
            std::string id;
            GameRandom random;
            LobbyProtocol lobby;
            std::map<std::string, json> cache;
            bool started = false;
            Side(std::string name, uint32_t s)
                : id(std::move(name)), random(s), lobby(id, 3, "", random) {}
        };
        Side sides[] = {
            {"clientA", seed}, {"clientB", seed * 7919u + 1}, {"clientC", seed * 31u + 7}};
        std::deque<json> wire;
        auto apply = [&](Side& side, LobbyEffects fx) {
            for (auto& m : fx.publish)
                wire.push_back(m);
            for (auto& [k, v] : writes(fx))
                side.cache[k] = v;
            if (fx.startDuelAfterMs)
                side.started = true;
        };
        auto drain = [&] {
            for (int n = 0; n < 3000 && !wire.empty(); ++n) {
                json m = wire.front();
                wire.pop_front();
                for (Side& side : sides) {
                    if (!side.started) // a lobby that starts leaves for the duel
                        apply(side, side.lobby.onMessage(m));
                }
            }
        };
        for (int tick = 0; tick < 40; ++tick) {
            for (Side& side : sides) {
                if (!side.started)
                    apply(side, side.lobby.onTick());
                drain();
            }
        }
        for (Side& side : sides) {
            if (!side.started)
                continue;
            const std::string partnerId = side.cache.at("enemyid");
            auto partner = std::find_if(std::begin(sides), std::end(sides),
                                        [&](const Side& s) { return s.id == partnerId; });
            ASSERT_NE(partner, std::end(sides)) << "seed " << seed << ", " << side.id;
            ASSERT_TRUE(partner->started)
                << "seed " << seed << ": " << side.id << " started alone with " << partnerId;
            EXPECT_EQ(partner->cache.at("enemyid"), side.id) << "seed " << seed;
            EXPECT_EQ(partner->cache.at("channel"), side.cache.at("channel")) << "seed " << seed;
            EXPECT_NE(partner->cache.at("playerstart"), side.cache.at("playerstart"))
                << "seed " << seed;
        }
    }
}

TEST(LobbyRules, TipsNeverRepeatTheOneShown) {
    // The first call has no tip showing and takes 4. The second must avoid 4, so it passes over
    // two more draws of 4 and takes the 2.
    ScriptedRandom r{4, 4, 4, 2};
    EXPECT_EQ(drawTip(r, 0), 4);
    EXPECT_EQ(drawTip(r, 4), 2);
    EXPECT_NE(tipText(3, "https://maker.example").find("https://maker.example"), std::string::npos);
    EXPECT_EQ(tipText(1, ""), "Mastery of the combo is a quick way to turn the tide of battle.");
}

TEST(LobbyRules, CountdownDigitsAreCentredByTheirCount) {
    struct Case {
        int value;
        std::vector<std::string> shown;
        double firstOffset;
    };
    // There are always three slots, and unused ones are filled with "b" on the right. The first
    // offset is minus half of the digit count less one: -1 for three digits, -0.5 for two, 0 for
    // one.
    const Case cases[] = {
        {900, {"9", "0", "0"}, -1},  {100, {"1", "0", "0"}, -1}, {99, {"9", "9", "b"}, -0.5},
        {10, {"1", "0", "b"}, -0.5}, {9, {"9", "b", "b"}, 0},    {0, {"0", "b", "b"}, 0},
    };
    for (const Case& c : cases) {
        auto digits = countdownDigits(c.value);
        ASSERT_EQ(digits.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(digits[i].sequence, c.shown[i]) << c.value;
        EXPECT_DOUBLE_EQ(digits[0].offset, c.firstOffset) << c.value;
    }
}

} // namespace
} // namespace tov::online
