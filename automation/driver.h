#pragma once

#include "app/game.h"
#include "game/replay_player.h"

#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tov {

// The automation commands, one a line, each answered by one JSON object.
class Driver {
  public:
    Driver(Game& game, bool realtime = false) : game_(game), realtime_(realtime) {}

    nlohmann::json execute(const std::string& line);
    // The quit command, or the game asked to exit (the quit alert's "Quit").
    bool quitRequested() const;
    bool anyFailed() const { return failed_; }

    // The same commands for C++ tests.
    nlohmann::json advance(long long ms);
    bool tap(double x, double y);
    // Taps the centre of the named, visible object; false when there is none.
    bool tapObject(const std::string& name);
    bool key(const std::string& key, bool down);
    std::string scene() const;
    nlohmann::json objects() const;
    // The named visible object's listing, or null.
    nlohmann::json object(const std::string& name) const;
    nlohmann::json inspect() const;
    nlohmann::json audio();
    nlohmann::json alerts() const;
    nlohmann::json records() const;
    bool waitScene(const std::string& name, long long maxMs);
    bool screenshot(const std::string& file);
    // Loads a replay and starts its duel; `advance` then plays it. The answer, or an error.
    nlohmann::json replay(const std::string& file);
    // Errors gathered by the engine (unknown scenes, refused assets, misfit queued draws).
    std::vector<std::string> engineErrors();

    static std::string help();

  private:
    nlohmann::json run(const std::string& line);
    nlohmann::json error(const std::string& msg) {
        failed_ = true;
        return {{"error", msg}};
    }
    void collectObjects(const Node& n, nlohmann::json& out, int depth) const;

    Game& game_;
    bool realtime_;
    bool quit_ = false;
    bool failed_ = false;
    size_t assetErrorsSeen_ = 0;
    std::unique_ptr<ReplayPlayer> replay_; // the replay `advance` plays
    nlohmann::json lastAnswer_; // of the last command but `expect`; null after a failed one
};

// Reads commands from `in` until the end or "quit", writing one answer a line to `out`.
// Returns the exit status: 1 if any command failed.
int runScript(Driver& d, std::istream& in, std::ostream& out);

} // namespace tov
