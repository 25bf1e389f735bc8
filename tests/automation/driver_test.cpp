#include "store/record_store.h"
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace tov::test {
namespace {

using nlohmann::json;

// The status comes back through the reference, the parsed answers as the result. The script is
// read to its end or until the game quits, before any answer is parsed.
std::vector<json> runLines(TestGame& game, const std::string& script, int& status) {
    std::istringstream in(script);
    std::ostringstream out;
    status = runScript(game.driver(), in, out);
    std::vector<json> answers;
    std::istringstream lines(out.str());
    for (std::string line; std::getline(lines, line);)
        answers.push_back(json::parse(line)); // throws, failing the test, unless one object a line
    return answers;
}

TEST(ScriptDriver, AnswersEveryCommandWithOneJsonObjectALine) {
    TestGame game;
    int status = -1;
    auto answers = runLines(game,
                            "advance 4250\n"
                            "scene\n"
                            "set stage 3\n"
                            "cache stage\n"
                            "key back down\n"
                            "key back up\n"
                            "alerts\n"
                            "alert Cancel\n"
                            "audio\n"
                            "objects\n"
                            "quit\n"
                            "scene\n", // after quit: not run
                            status);
    // Twelve commands give eleven answers: quit is answered itself, and the scene after it is not.
    // This has to stop the test on a mismatch, since the checks below index into the answers.
    ASSERT_EQ(answers.size(), 11u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(answers[0]["time"], 4250);
    EXPECT_EQ(answers[1]["scene"], "titlescreen");
    EXPECT_TRUE(answers[1]["overlay"].is_null());
    EXPECT_EQ(answers[3]["stage"], 3);
    // The back key pressed and released has raised this alert. Cancel then closes it, and the
    // script goes on.
    EXPECT_EQ(answers[6]["alerts"][0]["message"], "Deny your Valor?");
    EXPECT_TRUE(answers[8]["audio"].is_array());
    EXPECT_TRUE(answers[9]["objects"].is_array());
    EXPECT_FALSE(answers[9]["objects"].empty());
    for (const auto& a : answers)
        EXPECT_TRUE(a.is_object());
}

TEST(ScriptDriver, BadCommandsAnswerAnErrorTheScriptGoesOnAndTheStatusSaysSo) {
    TestGame game;
    int status = -1;
    const char* bad[] = {"bogus",      "advance -5",        "advance soon",
                         "tap 1",      "key back sideways", "key space down",
                         "key A down", "alert Maybe",       "goto nowhere",
                         "rng push x", "set stage {broken"};
    std::string script;
    for (const char* b : bad)
        script += std::string(b) + "\n";
    script += "scene\n";
    auto answers = runLines(game, script, status);
    ASSERT_EQ(answers.size(), std::size(bad) + 1);
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_TRUE(answers[i].contains("error")) << bad[i] << ": " << answers[i].dump();
    EXPECT_TRUE(answers.back().contains("scene"));
    EXPECT_EQ(status, 1);
}

// `set` stores any value; one outside the field's valid values is answered with an error that
// names them, and every screen that reads the field then shows the field's default.
TEST(ScriptDriver, AnOddValueIsStoredWithAnErrorAndEveryReaderFallsBackAlike) {
    {
        TestGame game;
        game.skipLogo();
        const json answer = game.command("set playerchoice 10");
        EXPECT_EQ(answer.value("error", ""),
                  "stored, but playerchoice takes a whole number 0..9; it reads as 1");
        EXPECT_EQ(game.command("cache playerchoice")["playerchoice"], 10);
        EXPECT_TRUE(game.command("set nosuchfield 1").contains("error"));
        EXPECT_EQ(game.command("cache nosuchfield")["nosuchfield"], 1);
        EXPECT_EQ(game.command("set playerchoice 0"), json({{"ok", true}}));
    }
    struct Reader {
        const char* scene;
        std::function<json(TestGame&)> shows; // the player's character, as the screen shows it
    };
    const Reader readers[] = {
        {"spgamescreen", [](TestGame& g) { return g.inspect()["player"]["character"]; }},
        {"mpgamescreen", [](TestGame& g) { return g.inspect()["player"]["character"]; }},
        {"styend", [](TestGame& g) { return g.object("playerFigure")["sequence"]; }},
        {"mprankscr", [](TestGame& g) { return g.object("player.portrait")["sheet"]; }},
    };
    auto shownWith = [](const Reader& reader, const std::string& value) {
        TestGame game;
        game.skipLogo();
        game.command("set playerchoice " + value);
        EXPECT_EQ(game.command(std::string("goto ") + reader.scene)["scene"], reader.scene);
        game.advance(0);
        return reader.shows(game);
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.scene);
        const json first = shownWith(reader, "1");
        EXPECT_NE(shownWith(reader, "3"), first);
        for (const char* odd : {"10", "-4", "\"three\"", "0"})
            EXPECT_EQ(shownWith(reader, odd), first) << odd;
    }
}

// The back key asks whether to quit on every screen but the networked duel, where the press is
// still taken and the release is left to the platform.
TEST(ScriptDriver, TheBackKeyAsksToQuitOnEveryScreenButTheNetworkedDuel) {
    for (const std::string scene :
         {"titlescreen", "charselect", "stageselect", "loadscr", "smcharselect", "stybegin",
          "contscr", "styend", "tovcredits", "spgamescreen", "sprankscr", "statrankscr",
          "mpstatrankscr", "mprankscr", "mprumble", "directconnect", "mpcharselect",
          "mpgamescreen"}) {
        SCOPED_TRACE(scene);
        TestGame game;
        game.skipLogo();
        EXPECT_EQ(game.command("goto " + scene)["scene"], scene);
        game.advance(0);
        const bool asks = scene != "mpgamescreen";
        EXPECT_EQ(game.command("key back down")["handled"], true);
        EXPECT_EQ(game.command("key back up")["handled"], asks);
        EXPECT_EQ(game.command("alerts")["alerts"].size(), asks ? 1u : 0u);
    }
}

// Bytes that are not UTF-8, typed or stored, come back marked by U+FFFD in an answer that is
// still one JSON object a line.
TEST(ScriptDriver, BytesThatAreNotUtf8AreAnsweredWithTheirPlaceMarked) {
    const std::string replaced = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string line;
        bool fails;
        std::string mentions; // in the answer's text
    };
    const Case cases[] = {
        {"a line of one stray byte", "\xFF", true, replaced},
        {"a name cut inside a character", "tapobj caf\xC3", true, "caf" + replaced},
        {"a scene name", "goto \xFE\xFF", true, replaced},
        {"a stored text read back", "cache keyID", false, "ab" + replaced},
        {"the whole cache", "cache", false, "ab" + replaced},
        {"expect quoting the last answer", R"(expect {"keyID": "ab"})", true, "ab" + replaced},
        {"a value that is no JSON", "set gamemode \"\xFF\"", true, "usage"},
    };
    TestGame game;
    game.skipLogo();
    game.cache().set("keyID", std::string("ab\xC0"));
    std::string script = "scene\n";
    for (const auto& c : cases)
        script += c.line + "\n";
    int status = -1;
    std::vector<json> answers;
    ASSERT_NO_THROW(answers = runLines(game, script, status));
    ASSERT_EQ(answers.size(), std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::string text = answers[i + 1].dump();
        EXPECT_EQ(answers[i + 1].contains("error"), c.fails) << c.name << ": " << text;
        EXPECT_NE(text.find(c.mentions), std::string::npos) << c.name << ": " << text;
    }
    EXPECT_EQ(status, 1);
}

// A JSON value nested deeper than 64 is refused before anything walks it.
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

// Lines that would overflow the stack, run on for ever or wait out an unreachable scene are
// refused at once, and the clock does not move.
TEST(ScriptDriver, LinesThatCouldNeverAnswerAreRefusedAtOnce) {
    const char* kMax = "9223372036854775807";
    const std::string lines[] = {
        "set deep " + nested(100000),
        "expect " + nested(100000),
        "set deep " + nested(65),
        std::string("advance ") + kMax,
        "advance 86400001",
        "wait-scene nosuch 1000",
        std::string("wait-scene nosuch ") + kMax,
        std::string("wait-scene titlescreen ") + kMax,
        "wait-scene titlescreen 86400001",
    };
    TestGame game;
    game.skipLogo();
    const auto start = game.engine().clock.now();
    for (const auto& line : lines) {
        const json answer = game.driver().execute(line);
        EXPECT_TRUE(answer.contains("error")) << line.substr(0, 40) << ": " << answer.dump();
    }
    EXPECT_EQ(game.engine().clock.now(), start);
    EXPECT_TRUE(game.command("cache deep")["deep"].is_null()) << "nothing too deep is stored";

    // At the limits they run.
    EXPECT_EQ(game.driver().execute("set deep " + nested(64)).value("error", ""),
              "stored, but \"deep\" is no shared-cache field");
    EXPECT_EQ(game.command("cache deep")["deep"], json::parse(nested(64)));
    EXPECT_EQ(game.command("wait-scene titlescreen 86400000")["scene"], "titlescreen");
}

TEST(ScriptDriver, ScriptsWithCrlfLineEndsRunAsWithLf) {
    TestGame game;
    game.skipLogo();
    int status = -1;
    auto answers = runLines(game,
                            "goto tovcredits\r\n"
                            "scene\r\n"
                            "expect {\"scene\": \"tovcredits\"}\r\n"
                            "set gamemode \"Story\"\r\n"
                            "cache gamemode\r\n"
                            "expect {\"gamemode\": \"Story\"}\r\n",
                            status);
    ASSERT_EQ(answers.size(), 6u);
    for (const auto& a : answers)
        EXPECT_FALSE(a.contains("error")) << a.dump();
    EXPECT_EQ(status, 0);
}

TEST(ScriptDriver, QuittingThroughTheQuitAlertEndsTheScript) {
    TestGame game;
    int status = -1;
    auto answers = runLines(game, "key back down\nkey back up\nalert Quit\nscene\n", status);
    // The three answers belong to the two key commands and the alert.
    EXPECT_EQ(answers.size(), 3u); // nothing runs after the game has exited
    EXPECT_EQ(status, 0);
}

TEST(ScriptDriver, ScreenshotWritesAPictureOfTheStage) {
    TestGame game;
    game.skipLogo();
    const auto file = game.tempDir() / "shot.png";
    auto answer = game.command("screenshot " + file.string());
    ASSERT_FALSE(answer.contains("error")) << answer.dump();
    std::ifstream png(file, std::ios::binary);
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // A picture that was not written whole is an error: no folder, or a full disk.
    for (const char* target : {"/no/such/folder/shot.png", "/dev/full"})
        EXPECT_TRUE(game.command(std::string("screenshot ") + target).contains("error")) << target;
}

// `expect` looks at the answer of the last command other than itself, so several can check one.
TEST(ScriptDriver, ExpectFailsUnlessTheLastAnswerHoldsWhatItNames) {
    TestGame game;
    game.skipLogo();
    struct Step {
        const char* line;
        bool fails;
    };
    const Step steps[] = {
        {"scene", false},
        {R"(expect {"scene": "titlescreen"})", false},
        {R"(expect {"overlay": null})", false},
        {R"(expect {"scene": "titlescreen", "overlay": null})", false},
        {R"(expect {})", false},
        {R"(expect {"scene": "charselect"})", true},
        {R"(expect {"scene": "titlescreen", "mode": 1})", true},
        {R"(expect {"scene": ["titlescreen"]})", true},
        {R"(expect {"scene": "titlescreen)", true}, // not JSON
        {"expect", true},
        {"set stage 3", false},
        {"cache stage", false},
        {R"(expect {"stage": 3})", false},
        {R"(expect {"stage": 3.0})", false},
        {R"(expect {"stage": "3"})", true},
        {R"(expect {"stage": true})", true},
        {"urls", false},
        {R"(expect {"urls": []})", false},
        {R"(expect {"urls": [null]})", true},
        {"goto nowhere", true},
        {R"(expect {})", true}, // a failed command's answer holds nothing
    };
    for (const auto& step : steps) {
        const json answer = game.driver().execute(step.line);
        EXPECT_EQ(answer.contains("error"), step.fails) << step.line << ": " << answer.dump();
    }
    EXPECT_TRUE(game.driver().anyFailed());
}

TEST(ScriptDriver, ScenesListsTheScenesGoneToSinceTheLastCallInOrder) {
    TestGame game;
    game.skipLogo();
    EXPECT_EQ(game.command("scenes"), (json{{"scenes", {"titlescreen"}}}));
    EXPECT_EQ(game.command("scenes"), (json{{"scenes", json::array()}}));
    game.command("goto tovcredits");
    game.command("goto titlescreen");
    game.command("goto titlescreen"); // already there: not a visit
    EXPECT_EQ(game.command("scenes"), (json{{"scenes", {"tovcredits", "titlescreen"}}}));
}

TEST(ScriptDriver, RecordsListsTheStoredDuelsWithTheirColumnsOldestFirst) {
    TestGame game;
    const auto file = game.dataDir() / store::kStoreFileName;
    // Before the title has made the store, there are no duels, and asking makes no file.
    EXPECT_EQ(game.command("records"), (json{{"records", json::array()}}));
    EXPECT_FALSE(std::filesystem::exists(file));

    game.skipLogo();
    store::RecordStore records(game.dataDir());
    store::DuelRecord single{"0615261201", 7, 2, "Single Battle", 3, 6, "D", {602, 0, 105, 284}};
    store::DuelRecord online{"0615261230", 4, 9, "Direct Link", 4, 1, "V", {1, 2, 3, 4}};
    online.opponentScores = store::ScoreSet{5, 6, 7, 8};
    ASSERT_TRUE(records.recordDuel(single));
    ASSERT_TRUE(records.recordDuel(online));

    const json expected = json::parse(R"({"records": [
        {"timestamp": "0615261201", "playerchar": 7, "enemychar": 2, "gamemode": "Single Battle",
         "difficulty": 3, "stage": 6, "outcome": "D", "combatscore": 602, "spellscore": 0,
         "comboscore": 105, "techniquescore": 284, "ecombatscore": null, "espellscore": null,
         "ecomboscore": null, "etechniquescore": null},
        {"timestamp": "0615261230", "playerchar": 4, "enemychar": 9, "gamemode": "Direct Link",
         "difficulty": 4, "stage": 1, "outcome": "V", "combatscore": 1, "spellscore": 2,
         "comboscore": 3, "techniquescore": 4, "ecombatscore": 5, "espellscore": 6,
         "ecomboscore": 7, "etechniquescore": 8}]})");
    EXPECT_EQ(game.command("records"), expected);
}

} // namespace
} // namespace tov::test
