/*
 * Sends text commands to a test game and checks the JSON answers and the final status. Whole
 * scripts go through runScript, whose output is split into lines and parsed, so answers line up
 * with commands by position. The scripts that run cleanly or leave the game expect status 0, and
 * the one with bad commands expects 1. The screenshot test sends single commands and reads the
 * written file back.
 */
#include "tests/support/harness.h"

#include <gtest/gtest.h>

#include <fstream>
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
    // These cover an unknown command, bad numbers, a missing argument, unknown words and names,
    // and JSON that doesn't parse.
    const char* bad[] = {"bogus",        "advance -5",        "advance soon",
                         "tap 1",        "key back sideways", "alert Maybe",
                         "goto nowhere", "rng push x",        "set stage {broken"};
    std::string script;
    for (const char* b : bad)
        script += std::string(b) + "\n";
    // A valid command at the end shows that the run got past the nine errors, so ten answers are
    // due.
    script += "scene\n";
    auto answers = runLines(game, script, status);
    ASSERT_EQ(answers.size(), std::size(bad) + 1);
    for (size_t i = 0; i < std::size(bad); ++i)
        EXPECT_TRUE(answers[i].contains("error")) << bad[i] << ": " << answers[i].dump();
    EXPECT_TRUE(answers.back().contains("scene"));
    EXPECT_EQ(status, 1);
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
    // The array starts zeroed, so a missing or short file fails the comparison. A PNG begins with
    // one non-letter byte and then the letters PNG.
    char magic[8] = {};
    png.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    // The parent folder doesn't exist, and the command must answer with an error.
    auto refused = game.command("screenshot /no/such/folder/shot.png");
    EXPECT_TRUE(refused.contains("error"));
}

} // namespace
} // namespace tov::test
