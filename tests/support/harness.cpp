#include "tests/support/harness.h"

#include "game/replay_player.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tov::test {

namespace {
std::filesystem::path freshFolder(const std::string& what) {
    // The process id keeps test programs running side by side apart, the counter keeps games
    // within one process apart. Anything left by an earlier process with the same id is cleared
    // first.
    static std::atomic<int> counter{0};
    auto p =
        std::filesystem::temp_directory_path() /
        ("tov-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + "-" + what);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}
} // namespace

TestGame::TestGame(const Options& opt) {
    if (opt.dataDir.empty()) {
        dataDir_ = freshFolder("data");
        ownData_ = true;
    } else {
        dataDir_ = opt.dataDir;
    }
    tempDir_ = freshFolder("tmp");
    HeadlessOptions h;
    h.settings.resources = TOV_RESOURCE_DIR;
    h.settings.dataDir = dataDir_.string();
    h.settings.tempDir = tempDir_.string();
    h.settings.relay = opt.relay;
    h.settings.renderScale = opt.renderScale;
    h.settings.tutorialLink = "file:///howto/index.html";
    h.settings.makerWebsite = "file:///about/index.html";
    h.settings.makerPageApp = "file:///about/index.html";
    h.seed = opt.seed;
    long long epoch = 0;
    if (!parseLocalDateTime(opt.clockStart, epoch))
        ADD_FAILURE() << "bad clock start " << opt.clockStart;
    h.clockStart = epoch;
    game_ = makeHeadlessGame(h);
    driver_ = std::make_unique<Driver>(*game_);
}

TestGame::~TestGame() {
    for (const auto& e : driver_->engineErrors())
        ADD_FAILURE() << "the game reported: " << e;
    driver_.reset();
    game_.reset(); // a duel still on screen writes its replay as it goes
    std::error_code ec;
    if (ownData_) {
        verifyReplays();
        std::filesystem::remove_all(dataDir_, ec);
    }
    std::filesystem::remove_all(tempDir_, ec);
}

// Every duel a test played round-trips: its replay plays again identically. With
// TOV_REPLAY_TALLY set, each verification appends "bytes microseconds" to that file.
void TestGame::verifyReplays() {
    std::error_code ec;
    const auto folder = dataDir_ / replay::kFolder;
    if (!std::filesystem::is_directory(folder, ec))
        return;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        GameSettings settings;
        settings.resources = TOV_RESOURCE_DIR;
        settings.replay = entry.path().string();
        std::ostringstream out, err;
        const auto start = std::chrono::steady_clock::now();
        const int status = verifyReplay(settings, out, err);
        const auto took = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_EQ(status, 0) << "the replay of a duel this test played: " << out.str() << err.str();
        if (const char* tally = std::getenv("TOV_REPLAY_TALLY")) {
            std::ofstream(tally, std::ios::app)
                << entry.file_size(ec) << " " << took.count() << "\n";
        }
    }
}

void TestGame::push(std::initializer_list<int> draws) {
    for (int d : draws)
        engine().random.push(d);
}

std::vector<std::string> TestGame::played(const nlohmann::json& journal) {
    std::vector<std::string> out;
    for (const auto& e : journal)
        if (e.value("event", "") == "play")
            out.push_back(e.value("sound", ""));
    return out;
}

nlohmann::json TestGame::command(const std::string& line) {
    nlohmann::json answer = driver_->execute(line);
    // The driver wraps the game's own errors around the command's answer.
    if (answer.is_object() && answer.contains("error") && answer.contains("answer"))
        ADD_FAILURE() << "the game reported during \"" << line << "\": " << answer["error"];
    return answer;
}

void TestGame::skipLogo() {
    advance(4250);
}

} // namespace tov::test
