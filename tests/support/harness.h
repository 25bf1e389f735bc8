#pragma once

#include "automation/driver.h"
#include "game/headless_game.h"

#include <filesystem>
#include <memory>
#include <string>

namespace tov::test {

// A whole game, headless on the virtual clock, with its own documents and temporary folders
// and its own seed. It taps, keys, advances and reads as the script driver does (it is the
// script driver). At the end it fails the test if the game loaded a file outside the asset
// catalogue, went to an unknown scene, or was fed a scripted draw that did not fit.
class TestGame {
  public:
    struct Options {
        uint32_t seed = 1;
        std::string clockStart = "2026-06-15 12:00";
        std::string dataDir; // default: a fresh folder, removed afterwards
        std::string relay = "127.0.0.1:1337";
        int renderScale = 1; // --render-scale
    };
    TestGame() : TestGame(Options{}) {}
    explicit TestGame(const Options& opt);
    ~TestGame();

    Game& game() { return *game_; }
    Engine& engine() { return game_->engine(); }
    TovCache& cache() { return game_->cache(); }
    Driver& driver() { return *driver_; }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    const std::filesystem::path& tempDir() const { return tempDir_; }
    // The game's own private temporary folder, made inside tempDir(): where captures go.
    std::filesystem::path gameTempDir() const { return game_->engine().device.temporaryDir; }

    void advance(long long ms) { driver_->advance(ms); }
    bool tap(double x, double y) { return driver_->tap(x, y); }
    bool tapObject(const std::string& name) { return driver_->tapObject(name); }
    std::string scene() const { return driver_->scene(); }
    bool waitScene(const std::string& name, long long maxMs) {
        return driver_->waitScene(name, maxMs);
    }
    nlohmann::json object(const std::string& name) const { return driver_->object(name); }
    nlohmann::json inspect() const { return driver_->inspect(); }
    // The audio journal since the last call.
    nlohmann::json audio() { return driver_->audio(); }
    void push(std::initializer_list<int> draws);
    // Sound files started ("play") in a journal slice, in order.
    static std::vector<std::string> played(const nlohmann::json& journal);
    // One script command. Errors the game itself raised while it ran (a file outside the
    // catalogue, an unknown scene, a misfit draw) fail the test, as they do at the end.
    nlohmann::json command(const std::string& line);

    // Skips the logo: the game is on the title (or the given scene) with nothing pending.
    void skipLogo();

  private:
    void verifyReplays();

    std::filesystem::path dataDir_, tempDir_;
    bool ownData_ = false;
    std::unique_ptr<Game> game_;
    std::unique_ptr<Driver> driver_;
};

} // namespace tov::test
