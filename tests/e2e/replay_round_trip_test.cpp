#include "app/cache_fields.h"
#include "app/scene_names.h"
#include "game/replay_player.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tov::test {
namespace {

// A bot plays single battles through the keys: `cards` of its hand, then Enter, or nothing at
// all (the countdown runs out) when `cards` is 0. Each duel leaves its replay, which the
// harness plays again at the end of the test and requires identical.
void playSingleBattle(TestGame& g, int character, int difficulty, int stage, int cards) {
    TovCache& c = g.cache();
    field::playerChoice.write(c, character);
    field::difficulty.write(c, difficulty);
    field::enemyAi.write(c, 2 * difficulty);
    field::stage.write(c, stage);
    field::gameMode.write(c, field::GameMode::SingleBattle);
    g.command(std::string("goto ") + scenes::kSinglePlayerDuel);
    for (int guard = 0; guard < 4000 && g.scene() == scenes::kSinglePlayerDuel; ++guard) {
        const nlohmann::json state = g.inspect();
        if (state.value("phase", "") == "playerTurn" && state.value("turnState", "") == "on" &&
            cards > 0) {
            for (int k = 1; k <= cards; ++k)
                g.driver().key(std::to_string(k), true);
            g.driver().key("enter", true);
        }
        g.advance(250);
    }
    EXPECT_NE(g.scene(), scenes::kSinglePlayerDuel) << "the duel did not end";
}

class BotDuels : public ::testing::TestWithParam<int> {};

TEST_P(BotDuels, EveryDifficultyAndStageRecordsADuelThatPlaysAgainIdentically) {
    const int character = GetParam();
    TestGame g(TestGame::Options{.seed = static_cast<uint32_t>(100 + character)});
    g.skipLogo();
    int played = 0;
    for (int difficulty = 1; difficulty <= 3; ++difficulty) {
        for (int stage = 1; stage <= 6; ++stage) {
            playSingleBattle(g, character, difficulty, stage, (stage + difficulty) % 4);
            ++played;
        }
    }
    int files = 0;
    for ([[maybe_unused]] const auto& e :
         std::filesystem::directory_iterator(g.dataDir() / replay::kFolder))
        ++files;
    EXPECT_EQ(files, played);
}

INSTANTIATE_TEST_SUITE_P(Characters, BotDuels, ::testing::Range(1, 10));

std::string lastReplayText(TestGame& g) {
    std::filesystem::path newest;
    for (const auto& e : std::filesystem::directory_iterator(g.dataDir() / replay::kFolder))
        newest = std::max(newest, e.path());
    std::ifstream in(newest);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int verifyText(const std::string& text, std::string& said) {
    const auto file = std::filesystem::temp_directory_path() /
                      ("tov-edited-replay-" + std::to_string(::getpid()) + ".jsonl");
    std::ofstream(file, std::ios::binary) << text;
    GameSettings settings;
    settings.resources = TOV_RESOURCE_DIR;
    settings.replay = file.string();
    std::ostringstream out, err;
    const int status = verifyReplay(settings, out, err);
    said = out.str() + err.str();
    std::filesystem::remove(file);
    return status;
}

TEST(EditedReplays, OneValueChangedFailsAtItsTurnAndATruncatedOneIsRefused) {
    TestGame g;
    g.skipLogo();
    playSingleBattle(g, 4, 2, 3, 3);
    const std::string text = lastReplayText(g);
    std::string said;
    ASSERT_EQ(verifyText(text, said), 0) << said;

    // The draws line: the opening draws (opponent, coin) come first, then the hands. One card
    // of a later hand drawn otherwise changes the turn that hand is played in, not before.
    std::istringstream lines(text);
    std::string header, drawsLine, rest;
    std::getline(lines, header);
    std::getline(lines, drawsLine);
    std::getline(lines, rest, '\0');
    nlohmann::json draws = nlohmann::json::parse(drawsLine);
    ASSERT_GT(draws["draws"].size(), 40u);
    std::optional<replay::Replay> recorded;
    {
        std::istringstream in(text);
        recorded = replay::read(in).replay;
    }
    ASSERT_TRUE(recorded);
    // Find a draw whose change alters the duel, and check it is named at a turn past the first.
    bool found = false;
    for (size_t i = draws["draws"].size() / 2; i < draws["draws"].size() && !found; ++i) {
        nlohmann::json edited = draws;
        const int v = edited["draws"][i].get<int>();
        edited["draws"][i] = v == 1 ? 2 : 1;
        const int status = verifyText(header + "\n" + edited.dump() + "\n" + rest, said);
        if (status == 0)
            continue; // a draw whose value did not matter (a figure's pose, say)
        found = true;
        EXPECT_EQ(status, 1) << said;
        const auto at = said.find("differs at turn ");
        ASSERT_NE(at, std::string::npos) << said;
        EXPECT_GT(std::stoi(said.substr(at + 16)), 1) << said;
    }
    EXPECT_TRUE(found);

    EXPECT_EQ(verifyText(text.substr(0, text.size() / 2), said), 2);
    EXPECT_NE(said.find("truncated"), std::string::npos) << said;
    EXPECT_EQ(verifyText("{\"a\":1}\n", said), 2);
    EXPECT_NE(said.find("not a replay"), std::string::npos) << said;
}

// A player at the window keys on a beat of their own, whatever the screen shows, from the
// loading screen on; the loading screen makes the duel's scene seconds before it shows it. The
// replay holds the keys the duel was shown and no earlier one, at the moments of the duel they
// met, so it plays again identically.
TEST(ShownDuels, ADuelKeyedOnABeatFromTheLoadingScreenOnHoldsTheKeysItWasShownAndPlaysAgain) {
    TestGame g;
    g.skipLogo();
    TovCache& c = g.cache();
    field::playerChoice.write(c, 7);
    field::difficulty.write(c, 2);
    field::enemyAi.write(c, 4);
    field::stage.write(c, 6);
    field::gameMode.write(c, field::GameMode::SingleBattle);
    g.command(std::string("goto ") + scenes::kLoading);
    const char* const beat[] = {"1", "3", "5", "enter"};
    int shownPresses = 0;
    for (int i = 0; i < 2000; ++i) {
        const std::string on = g.scene();
        if (on != scenes::kLoading && on != scenes::kSinglePlayerDuel)
            break;
        shownPresses += on == scenes::kSinglePlayerDuel;
        g.driver().key(beat[i % 4], true);
        g.driver().key(beat[i % 4], false);
        g.advance(i % 4 == 3 ? 1300 : 350);
    }
    ASSERT_NE(g.scene(), scenes::kSinglePlayerDuel) << "the duel did not end";

    const std::string text = lastReplayText(g);
    std::istringstream in(text);
    const std::optional<replay::Replay> recorded = replay::read(in).replay;
    ASSERT_TRUE(recorded);
    const auto recordedPresses =
        std::count_if(recorded->events.begin(), recorded->events.end(),
                      [](const auto& e) { return e.type == replay::Event::Type::Key && e.down; });
    EXPECT_EQ(recordedPresses, shownPresses);
    std::string said;
    EXPECT_EQ(verifyText(text, said), 0) << said;
}

} // namespace
} // namespace tov::test

namespace tov::test {
namespace {

TEST(WatchingAReplay, SpaceStopsTheDuelsTimeTheArrowsSetTheSpeedAndEscapeLeaves) {
    TestGame g;
    g.skipLogo();
    playSingleBattle(g, 2, 1, 1, 2);
    std::string error;
    std::optional<replay::Replay> recorded;
    for (const auto& e : std::filesystem::directory_iterator(g.dataDir() / replay::kFolder))
        recorded = readReplayFile(e.path().string(), error);
    ASSERT_TRUE(recorded) << error;

    TestGame watcher;
    watcher.skipLogo();
    auto player = ReplayPlayer::start(watcher.game(), *recorded, error);
    ASSERT_TRUE(player) << error;
    ReplayWatch watch(*player, watcher.engine());
    auto press = [&](const char* key) { watch.key({key, KeyPhase::Down}); };
    auto shown = [&] {
        const nlohmann::json all = watcher.command("objects");
        for (const auto& o : all["objects"]) {
            if (o.value("name", "") == "replayState")
                return o.value("text", "");
        }
        return std::string("(no label)");
    };
    EXPECT_EQ(shown(), "REPLAY 1x");
    struct Step {
        const char* key;
        int speed;
    };
    const Step steps[] = {{"right", 2}, {"right", 4}, {"right", 8}, {"right", 8},
                          {"left", 4},  {"left", 2},  {"left", 1},  {"left", 1}};
    for (const auto& s : steps) {
        press(s.key);
        EXPECT_EQ(watch.speed(), s.speed) << s.key;
    }
    press("right");
    press("right"); // 4x: a second of the window plays four of the duel
    TimeMs before = player->played();
    for (int i = 0; i < 60; ++i)
        watch.frame(16);
    EXPECT_NEAR(player->played() - before, 4 * 960, 16);
    EXPECT_EQ(shown(), "REPLAY 4x");

    press("space");
    EXPECT_TRUE(watch.paused());
    EXPECT_EQ(shown(), "REPLAY PAUSED");
    before = player->played();
    for (int i = 0; i < 60; ++i)
        watch.frame(16);
    EXPECT_EQ(player->played(), before);
    press("space");
    while (!player->done())
        watch.frame(16);
    EXPECT_EQ(watcher.scene(), scenes::kSinglePlayerDuel); // it stops on the duel's end
    EXPECT_FALSE(player->difference());
    EXPECT_EQ(shown(), "REPLAY OVER - ESC LEAVES");

    press("back");
    EXPECT_TRUE(watcher.engine().device.exitRequested());
}

} // namespace
} // namespace tov::test

namespace tov::test {
namespace {

TEST(ScriptedReplay, ReplayLoadsTheDuelAndAdvancePlaysItToAnIdenticalEnd) {
    TestGame g;
    g.skipLogo();
    playSingleBattle(g, 6, 3, 2, 1);
    std::filesystem::path file;
    for (const auto& e : std::filesystem::directory_iterator(g.dataDir() / replay::kFolder))
        file = e.path();

    TestGame script;
    script.skipLogo();
    const nlohmann::json loaded = script.command("replay " + file.string());
    ASSERT_TRUE(loaded.contains("turns")) << loaded.dump();
    EXPECT_EQ(script.scene(), scenes::kSinglePlayerDuel);
    EXPECT_EQ(script.command("advance 1000")["replay"]["done"], false);
    const nlohmann::json end = script.command("advance 600000");
    EXPECT_EQ(end["replay"]["done"], true) << end.dump();
    EXPECT_EQ(end["replay"]["identical"], true) << end.dump();
    EXPECT_EQ(script.scene(), scenes::kSinglePlayerDuel); // held on its end

    EXPECT_TRUE(script.command("replay /no/such/replay.jsonl").contains("error"));

    // At once, while the logo still plays: the logo leads nowhere and takes no draw.
    TestGame early;
    early.command("replay " + file.string());
    const nlohmann::json earlyEnd = early.command("advance 600000");
    EXPECT_EQ(earlyEnd["replay"]["identical"], true) << earlyEnd.dump();
    EXPECT_EQ(early.scene(), scenes::kSinglePlayerDuel);
}

} // namespace
} // namespace tov::test
