#include "app/replay.h"
#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tov::replay {
namespace {

Replay sample() {
    Replay r;
    r.kind = Kind::Networked;
    r.cache = {{"playerchoice", 3}, {"gamemode", "Direct Link"}, {"enemyid", "peer"}};
    r.draws = {4, 1, 77};
    r.events = {Event::frames(16, 40),   Event::frames(10, 1),
                Event::keyed("1", true), Event::tap(240.5, 300),
                Event::frames(16, 12),   Event::keyed("enter", false),
                Event::frames(0, 2),     Event::peer({{"act", "kA"}, {"id", "peer"}})};
    r.turns = {{{30, 0, 1, 5}, {25, 2, 0, 0}}, {{30, 0, 1, 5}, {10, 0, 0, 15}}};
    r.turnEnds = {4, 8};
    r.outcome = "victory";
    r.scores = {600, 0, 105, 284};
    return r;
}

ReadResult readText(const std::string& text) {
    std::istringstream in(text);
    return read(in);
}

TEST(ReplayFormat, WhatIsWrittenReadsBackTheSame) {
    const Replay r = sample();
    const ReadResult back = readText(toText(r));
    ASSERT_TRUE(back.replay) << back.error;
    EXPECT_EQ(back.replay->kind, r.kind);
    EXPECT_EQ(back.replay->cache, r.cache);
    EXPECT_EQ(back.replay->draws, r.draws);
    EXPECT_EQ(back.replay->events, r.events);
    EXPECT_EQ(back.replay->turns, r.turns);
    EXPECT_EQ(back.replay->turnEnds, r.turnEnds);
    EXPECT_EQ(back.replay->outcome, r.outcome);
    EXPECT_EQ(back.replay->scores, r.scores);
    EXPECT_FALSE(compare(r, *back.replay));
}

// A bot's presses, each with the frames up to the next, repeat turn after turn: written once as
// copies, read back the same; a tap's odd coordinate keeps every digit.
TEST(ReplayFormat, RunsOfEventsSeenBeforeAreWrittenAsCopiesAndReadBackExactly) {
    Replay r = sample();
    r.events.clear();
    r.turns.clear();
    r.turnEnds.clear();
    for (int turn = 0; turn < 10; ++turn) {
        r.events.push_back(Event::frames(16, 200 + turn));
        for (int press = 0; press < 10; ++press) {
            r.events.push_back(Event::keyed("1", true));
            r.events.push_back(Event::keyed("enter", true));
            r.events.push_back(Event::frames(16, 15));
            r.events.push_back(Event::frames(10, 1));
        }
        r.turns.push_back(sample().turns[turn % 2]);
        r.turnEnds.push_back(r.events.size());
    }
    r.events.push_back(Event::tap(219.2167292909656, 3));
    const std::string text = toText(r);
    EXPECT_LT(text.size(), toText(sample()).size() + 400) << text;
    EXPECT_NE(text.find("219.2167292909656"), std::string::npos) << text;
    const ReadResult back = readText(text);
    ASSERT_TRUE(back.replay) << back.error;
    EXPECT_EQ(back.replay->events, r.events);
    EXPECT_EQ(back.replay->turnEnds, r.turnEnds);
}

// A duel paced by a wall clock: frames of 15 to 19 ms in no order, keys between them.
Replay wallClockDuel() {
    Replay r = sample();
    r.events.clear();
    r.turns.clear();
    r.turnEnds.clear();
    std::uint32_t jitter = 12345;
    for (int turn = 0; turn < 6; ++turn) {
        for (int press = 0; press < 8; ++press) {
            for (int frame = 0; frame < 20; ++frame) {
                jitter = jitter * 1103515245u + 12345u;
                const TimeMs step =
                    std::array<TimeMs, 8>{17, 16, 17, 16, 17, 18, 15, 19}[(jitter >> 16) % 8];
                if (!r.events.empty() && r.events.back().type == Event::Type::Frames &&
                    r.events.back().step == step)
                    ++r.events.back().count;
                else
                    r.events.push_back(Event::frames(step, 1));
            }
            r.events.push_back(Event::keyed(press % 2 ? "enter" : "1", turn % 2 == 0));
        }
        if (turn == 3)
            r.events.push_back(Event::tap(219.2167292909656, 3));
        r.turns.push_back(sample().turns[turn % 2]);
        r.turnEnds.push_back(r.events.size());
    }
    r.events.push_back(Event::peer({{"act", "kA"}}));
    r.events.push_back(Event::frames(16, 3));
    return r;
}

// Each frame's own step costs a few bits, not a token.
TEST(ReplayFormat, FramesOfAWallClockArePackedAndReadBackExactly) {
    const Replay r = wallClockDuel();
    long long frames = 0;
    for (const auto& e : r.events)
        frames += e.type == Event::Type::Frames ? e.count : 0;
    const std::string text = toText(r);
    EXPECT_NE(text.find("\"codes\":"), std::string::npos) << text;
    EXPECT_NE(text.find("[\"p"), std::string::npos) << text;
    size_t eventBytes = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        eventBytes += line.starts_with("[") ? line.size() + 1 : 0;
    EXPECT_LT(eventBytes, static_cast<size_t>(frames) * 5 / 8) << text; // keys and lines too
    const ReadResult back = readText(text);
    ASSERT_TRUE(back.replay) << back.error;
    EXPECT_EQ(back.replay->events, r.events);
    EXPECT_EQ(back.replay->turnEnds, r.turnEnds);
    // Frames of the usual step alone gain nothing from it: no codes.
    EXPECT_EQ(toText(sample()).find("\"codes\":"), std::string::npos);
}

TEST(ReplayFormat, PackedFramesThatAreDamagedAreRefused) {
    const std::string text = toText(wallClockDuel());
    ASSERT_NE(text.find("[\"p"), std::string::npos) << text;
    const size_t at = text.find("[\"p") + 1;
    const size_t colon = text.find(':', at), end = text.find('"', at + 1);
    const std::string symbols = text.substr(at + 2, colon - at - 2);
    auto withToken = [&](const std::string& token) {
        return text.substr(0, at) + "\"" + token + text.substr(end);
    };
    const std::string chars = text.substr(colon + 1, end - colon - 1);
    const size_t codes = text.find("\"codes\":") + 8, codesEnd = text.find(",\"game\"");
    auto withCodes = [&](const std::string& table) {
        return text.substr(0, codes) + table + text.substr(codesEnd);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"a character outside the code", withToken("p" + symbols + ":" + chars + "!"), "damaged"},
        {"more symbols than the characters hold",
         withToken("p" + std::to_string(std::stoll(symbols) + 40) + ":" + chars), "damaged"},
        {"a character more than the symbols take", withToken("p" + symbols + ":" + chars + "A"),
         "damaged"},
        {"no count", withToken("p:" + chars), "damaged"},
        {"codes that are no prefix code", withCodes("[[16,17,18]]"), "edited"},
        {"a code for something else", withCodes("[[\"x1\",16]]"), "edited"},
        {"codes longer than any", withCodes(std::string(40, '[') + std::string(40, ']')), "edited"},
        {"packed frames without codes",
         [&] {
             std::string plain = toText(sample());
             const size_t line = plain.find("\n[") + 1;
             return plain.insert(line + 1, "\"" + text.substr(at + 1, end - at - 1) + "\",");
         }(),
         "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readText(c.text);
        EXPECT_FALSE(r.replay);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
    }
}

TEST(ReplayFormat, FilesThatAreNoUsableReplayAreRefusedInOneLine) {
    const std::string text = toText(sample());
    const std::string header = text.substr(0, text.find('\n'));
    const std::string body = text.substr(text.find('\n'));
    auto replaced = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    struct Case {
        const char* name;
        std::string text;
        const char* says;
    };
    const Case cases[] = {
        {"empty", "", "not a replay"},
        {"another file", "hello\nworld\n", "not a replay"},
        {"the first format",
         replaced(header, "\"tovReplay\":" + std::to_string(kFormat), "\"tovReplay\":1") + body,
         "another version"},
        {"another game", replaced(header, gameVersion(), "0.1") + body, "another version"},
        {"an edited header", replaced(header, "\"playerchoice\":3", "\"playerchoice\":4") + body,
         "edited"},
        {"truncated", text.substr(0, text.rfind("{\"check\"")), "truncated"},
        {"cut mid-line", text.substr(0, text.size() - 10), "truncated"},
        {"no usual step", replaced(header, ",\"step\":16", "") + body, "edited"},
        {"a key that is none", replaced(text, "\"d1\"", "\"d%\""), "damaged"},
        {"an unknown event", replaced(text, "\"d1\"", "\"x1\""), "damaged"},
        {"no frames at all", replaced(text, "[40,", "[0,"), "damaged"},
        {"a tap of three values", replaced(text, "[240.5,300]", "[240.5,300,1]"), "damaged"},
        {"a copy of events before the first", replaced(text, "[12,", "[\"c9*1\",12,"), "damaged"},
        {"a copy past any duel", replaced(text, "[12,", "[\"c2*999999999\",12,"), "damaged"},
        {"frames past a day", replaced(text, "[40,", "[\"f1000*99999999\","), "damaged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadResult r = readText(c.text);
        EXPECT_FALSE(r.replay);
        EXPECT_NE(r.error.find(c.says), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
    }
}

TEST(ReplayCompare, NamesTheFirstTurnThatDiffersAndWhat) {
    struct Case {
        const char* name;
        void (*edit)(Replay&);
        int turn;
        const char* what;
    };
    const Case cases[] = {
        {"the enemy's health after turn 2", [](Replay& r) { r.turns[1].enemy.health = 9; }, 2,
         "enemy health 9, recorded 10"},
        {"the player's shield after turn 1", [](Replay& r) { r.turns[0].player.shield = 3; }, 1,
         "player shield 3, recorded 0"},
        {"a turn more", [](Replay& r) { r.turns.push_back(r.turns.back()); }, 3, "3 turns"},
        {"the outcome", [](Replay& r) { r.outcome = "defeat"; }, 3, "outcome"},
        {"a score", [](Replay& r) { r.scores[2] = 1; }, 3, "combo score 1"},
        {"the draws", [](Replay& r) { r.draws.push_back(5); }, 3, "drew"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Replay replayed = sample();
        c.edit(replayed);
        const auto d = compare(sample(), replayed);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->turn, c.turn);
        EXPECT_NE(d->what.find(c.what), std::string::npos) << d->what;
    }
}

TEST(ReplayCache, KeepsNoIdBeyondThisSideAndTheOtherAndRestoresOnlyWhatFieldsTake) {
    TovCache cache;
    cache.set("clientid", "c-5f1e9a");
    cache.set("enemyid", "c-77ab02");
    cache.set("channel", "c-5f1e9a-private");
    cache.set("playerchoice", 4);
    const nlohmann::json kept = duelCacheFields(cache);
    EXPECT_EQ(kept.dump().find("c-"), std::string::npos) << kept.dump();
    EXPECT_EQ(kept["playerchoice"], 4);

    TovCache back;
    EXPECT_TRUE(restoreCacheFields(kept, back));
    EXPECT_EQ(back.getText("enemyid"), "peer");
    nlohmann::json odd = kept;
    odd["playerchoice"] = 12;
    TovCache untouched;
    EXPECT_FALSE(restoreCacheFields(odd, untouched));
    EXPECT_TRUE(untouched.all().empty());
}

class ReplayRecorder : public ::testing::Test {
  protected:
    std::filesystem::path data = std::filesystem::temp_directory_path() /
                                 ("tov-replay-recorder-" + std::to_string(::getpid()));
    void SetUp() override { std::filesystem::remove_all(data); }
    void TearDown() override { std::filesystem::remove_all(data); }

    Engine engine{EngineOptions{}};
    TovCache cache;
};

TEST_F(ReplayRecorder, RecordsDrawsInputAndFramesAndKeepsTheNewestHundred) {
    Recorder recorder(engine, cache, data);
    const auto folder = data / kFolder;
    std::filesystem::create_directories(folder);
    for (int i = 0; i < kKept; ++i) {
        const auto old = folder / ("old-" + std::to_string(i) + ".jsonl");
        std::ofstream(old) << "x";
        std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() -
                                                  std::chrono::hours(1 + i));
    }
    recorder.begin(Kind::Single);
    engine.frame(16, false);
    engine.frame(16, false);
    engine.frame(10, false);
    engine.random.range(1, 6);
    engine.tap(10, 20);
    engine.key({"enter", KeyPhase::Down});
    engine.frame(16, false);
    recorder.turnEnded({{1, 2, 3, 4}, {5, 6, 7, 8}});
    engine.frame(16, false);
    engine.frame(16, false);
    recorder.decided(true, {1, 2, 3, 4});
    recorder.finish();
    engine.random.range(1, 6); // after the duel: not its draw

    ASSERT_FALSE(recorder.lastFile().empty());
    std::ifstream in(recorder.lastFile());
    const ReadResult r = read(in);
    ASSERT_TRUE(r.replay) << r.error;
    EXPECT_EQ(r.replay->draws.size(), 1u);
    // Frames of one step in a row share an event, but not across a turn's end.
    const std::vector<Event> events{Event::frames(16, 2), Event::frames(10, 1),
                                    Event::tap(10, 20),   Event::keyed("enter", true),
                                    Event::frames(16, 1), Event::frames(16, 2)};
    EXPECT_EQ(r.replay->events, events);
    EXPECT_EQ(r.replay->turnEnds, std::vector<size_t>{5});
    EXPECT_EQ(r.replay->outcome, "victory");

    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
        ++files;
        EXPECT_NE(e.path().filename(), "old-99.jsonl"); // the oldest went
    }
    EXPECT_EQ(files, kKept);
}

TEST_F(ReplayRecorder, AFolderThatCannotBeWrittenIsLoggedAndChangesNothingElse) {
    std::filesystem::create_directories(data);
    std::ofstream(data / kFolder) << "a file where the folder would be";
    testkit::CapturedProcessLog log;
    Recorder recorder(engine, cache, data);
    recorder.begin(Kind::Single);
    engine.frame(16, false);
    recorder.finish();
    EXPECT_TRUE(recorder.lastFile().empty());
    EXPECT_TRUE(log.contains("replay")) << log.text();
    EXPECT_TRUE(std::filesystem::is_regular_file(data / kFolder));
}

TEST_F(ReplayRecorder, APlaybackRecordsIntoMemoryOnly) {
    Recorder recorder(engine, cache, data);
    recorder.setPlayingBack(true);
    recorder.begin(Kind::Single);
    engine.frame(16, false);
    recorder.finish();
    EXPECT_TRUE(recorder.lastFile().empty());
    EXPECT_FALSE(std::filesystem::exists(data / kFolder));
    EXPECT_FALSE(recorder.playingBack()); // the next duel is recorded again
}

} // namespace
} // namespace tov::replay
