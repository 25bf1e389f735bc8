// Writes the single-battle script: plays one single battle at Initiate through the real screens
// the way a player taps it (each control once its screen is shown and open, the first three
// cards of every hand once it is dealt) and writes every command it ran. Waiting is written as
// `advance`; what the player looked at to decide is not written, as looking changes nothing.
// The script ends by checking the scenes passed and the row the duel left in the record store.
//
//   tov-single-battle-script --headless --resources DIR --seed N
//                            --clock-start "YYYY-MM-DD HH:MM" --script OUT
//
// The game replays OUT given the same flags and an empty --data-dir (ctest does, from the build
// tree). Every command is checked here as it runs, so a game that no longer plays this way
// fails here first, naming the step.

#include "app/scene_names.h"
#include "app/screen.h"
#include "automation/driver.h"
#include "game/headless_game.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace tov {
namespace {

using nlohmann::json;

// What a player of a single battle passes, from the title back to the title.
const std::vector<std::string> kScenesPassed = {
    scenes::kTitle,   scenes::kCharSelect,       scenes::kStageSelect,
    scenes::kLoading, scenes::kSinglePlayerDuel, scenes::kSinglePlayerResults,
    scenes::kTitle};
// The title's entry for the difficulty played, and the number its rows are stored with.
constexpr const char* kDifficultyEntry = "initiate";
constexpr int kDifficulty = 3;
constexpr TimeMs kFrameMs = 16; // a whole frame, so waits written as one advance replay alike
constexpr long long kStepMaxMs = 60000;
constexpr long long kDuelMaxMs = 600000;

class Recorder {
  public:
    Recorder(Game& game, std::ostream& out) : game_(game), driver_(game), out_(out) {}

    void comment(const std::string& text) {
        flushWait();
        out_ << "# " << text << "\n";
    }

    // Runs one command and writes it; a failed command ends the recording.
    json run(const std::string& line) {
        flushWait();
        json answer = driver_.execute(line);
        if (answer.is_object() && answer.contains("error"))
            throw std::runtime_error("\"" + line + "\" answered " + answer.dump() + " on " +
                                     driver_.scene());
        out_ << line << "\n";
        return answer;
    }

    // One frame of waiting, written together with the frames around it.
    void frame() {
        driver_.advance(kFrameMs);
        waitedMs_ += kFrameMs;
        if (auto errors = driver_.engineErrors(); !errors.empty())
            throw std::runtime_error("the game reported " + errors.front() + " on " +
                                     driver_.scene());
    }

    // Waits until `scene` is current, faded in and open to taps.
    void waitShown(const std::string& scene) {
        for (long long waited = 0; waited <= kStepMaxMs; waited += kFrameMs) {
            if (driver_.scene() != sceneSeen_) {
                sceneSeen_ = driver_.scene();
                seenAt_ = now();
            }
            const bool faded = now() - seenAt_ >= kSceneFade;
            if (faded && sceneSeen_ == scene && driver_.inspect().value("turnState", "") == "on")
                return;
            frame();
        }
        throw std::runtime_error(scene + " was not shown within " + std::to_string(kStepMaxMs) +
                                 " ms (on " + driver_.scene() + ")");
    }

    void tapWhenShown(const std::string& scene, const std::string& object) {
        waitShown(scene);
        run("tapobj " + object);
    }

    // Plays the duel's hands until the duel has left its scene; notes what it showed.
    void playDuel() {
        waitShown(scenes::kSinglePlayerDuel);
        const json start = driver_.inspect();
        timeStamp_ = start.value("timeStamp", "");
        opponent_ = start["enemy"].value("character", 0);
        for (long long waited = 0; driver_.scene() == scenes::kSinglePlayerDuel;
             waited += kFrameMs) {
            if (waited > kDuelMaxMs)
                throw std::runtime_error("the duel did not end within " +
                                         std::to_string(kDuelMaxMs) + " ms");
            if (!driver_.object("victoryBanner").is_null())
                outcome_ = "V";
            if (!driver_.object("defeatBanner").is_null())
                outcome_ = "D";
            if (handDealt()) {
                for (const char* control : {"card1", "card2", "card3", "doneHitZone"})
                    run(std::string("tapobj ") + control);
            }
            frame();
        }
    }

    int chosen(const char* field) const { return driver_.inspect().value(field, 0); }
    std::string scene() const { return driver_.scene(); }

    // The row the duel must have left: the player's choices, the opponent and the outcome the
    // duel showed, and the scores the results screen tallied.
    json expectedRecord(int character, int stage) {
        json row = {{"timestamp", timeStamp_},   {"playerchar", character},
                    {"enemychar", opponent_},    {"gamemode", "Single Battle"},
                    {"difficulty", kDifficulty}, {"stage", stage},
                    {"outcome", outcome_}};
        for (const char* score : {"combat", "spell", "combo", "technique"}) {
            row[std::string(score) + "score"] = game_.cache().getInt(std::string(score) + "Score");
            row[std::string("e") + score + "score"] = nullptr;
        }
        return row;
    }

  private:
    TimeMs now() const { return game_.engine().clock.now(); }

    // The player's turn with nothing picked yet, the last card showing its face.
    bool handDealt() const {
        const json state = driver_.inspect();
        if (state.value("phase", "") != "playerTurn" || state.value("turnState", "") != "on" ||
            state["picks"].value("selections", -1) != 0)
            return false;
        const json last = driver_.object("card" + std::to_string(state["hand"].size()));
        return !last.is_null() && last["frame"] == state["hand"].back();
    }

    void flushWait() {
        if (waitedMs_ > 0)
            out_ << "advance " << waitedMs_ << "\n";
        waitedMs_ = 0;
    }

    Game& game_;
    Driver driver_;
    std::ostream& out_;
    long long waitedMs_ = 0;
    std::string sceneSeen_;
    TimeMs seenAt_ = 0;
    std::string timeStamp_;
    int opponent_ = 0;
    std::string outcome_;
};

void record(Game& game, std::ostream& out) {
    Recorder r(game, out);
    r.comment("From the logo through the title, Single Battle at Initiate, the shown character");
    r.comment("and stage, the loading screen and the duel (the first three cards of every hand)");
    r.comment("to the results and back to the title; then the scenes passed and the row stored.");
    r.tapWhenShown(scenes::kTitle, "1player");
    r.tapWhenShown(scenes::kTitle, "singlebattle");
    r.tapWhenShown(scenes::kTitle, kDifficultyEntry);
    r.waitShown(scenes::kCharSelect);
    const int character = r.chosen("character");
    r.run("tapobj okHitZone");
    r.waitShown(scenes::kStageSelect);
    const int stage = r.chosen("currSelect");
    r.run("tapobj SSokHitZone");
    r.playDuel();
    r.tapWhenShown(scenes::kSinglePlayerResults, "okHitZone");
    const json row = r.expectedRecord(character, stage);
    r.waitShown(scenes::kTitle);

    r.run("scenes");
    r.run("expect " + json{{"scenes", kScenesPassed}}.dump());
    r.run("records");
    r.run("expect " + json{{"records", json::array({row})}}.dump());
    r.run("quit");
}

std::filesystem::path freshFolder() {
    auto folder = std::filesystem::temp_directory_path() /
                  ("tov-single-battle-script-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

} // namespace
} // namespace tov

int main(int argc, char** argv) {
    using namespace tov;
    GameSettings settings;
    std::string error;
    if (!parseSettings(argc, argv, settings, error) || settings.resources.empty() ||
        !settings.seed || settings.clockStart.empty() || settings.script.empty()) {
        std::cerr << "tov-single-battle-script: "
                  << (error.empty() ? "usage: tov-single-battle-script --headless --resources DIR "
                                      "--seed N --clock-start \"YYYY-MM-DD HH:MM\" --script OUT"
                                    : error)
                  << "\n";
        return 2;
    }
    HeadlessOptions options;
    if (!parseLocalDateTime(settings.clockStart, options.clockStart)) {
        std::cerr << "tov-single-battle-script: --clock-start wants \"YYYY-MM-DD HH:MM\"\n";
        return 2;
    }
    const auto folder = freshFolder();
    options.settings = settings;
    options.settings.dataDir = options.settings.tempDir = folder.string();
    options.seed = *settings.seed;

    std::ostringstream script;
    script << "# Written by tov-single-battle-script; replayed by\n"
           << "# tides-of-valor --headless --seed " << options.seed << " --clock-start \""
           << settings.clockStart << "\" --data-dir EMPTY --script FILE\n";
    int status = 0;
    try {
        auto game = makeHeadlessGame(options);
        record(*game, script);
    } catch (const std::exception& e) {
        std::cerr << "tov-single-battle-script: " << e.what() << "\n";
        status = 1;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    if (status != 0)
        return status;
    std::ofstream out(settings.script);
    out << script.str();
    if (!out.flush()) {
        std::cerr << "tov-single-battle-script: cannot write " << settings.script << "\n";
        return 1;
    }
    return 0;
}
