#pragma once

#include "app/game.h"
#include "app/replay.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tov {

// Plays a replay again in a game: its cache fields, its draws queued on the generator, its
// duel scene, then its frames, taps, keys and peer messages in the order they came. The game
// records the duel again into memory, which is what the replay is compared with; nothing is
// written and no connection opened.
class ReplayPlayer {
  public:
    // False with `error` when the replay's cache fields are ones no field takes.
    static std::unique_ptr<ReplayPlayer> start(Game& game, replay::Replay replay,
                                               std::string& error);

    // Runs what came in the next `ms` of the duel's virtual time (whole frames, drawing them
    // when asked); returns the time run.
    TimeMs advance(TimeMs ms, bool draw);
    void runToEnd();
    bool done() const { return next_ >= replay_.events.size(); }
    // The duel's time played so far and in all.
    TimeMs played() const { return played_; }
    // Where the replayed duel first differs from the recorded one; nothing when identical.
    std::optional<replay::Difference> difference() const;

    ReplayPlayer(Game& game, replay::Replay replay);
    ~ReplayPlayer();
    ReplayPlayer(const ReplayPlayer&) = delete;
    ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  private:
    void deliver(const replay::Event& e);

    Game& game_;
    replay::Replay replay_;
    size_t next_ = 0;
    long long framesRun_ = 0; // of the frames event at next_
    TimeMs played_ = 0;
    std::vector<nlohmann::json> inFrame_; // peer messages the running frame's poll hands over
    uint64_t pollListener_ = 0;
};

// The replay a file holds, or nothing with the one line why.
std::optional<replay::Replay> readReplayFile(const std::string& file, std::string& error);

// Watching a replay: the wall clock's frames run the replay at a speed, paused or not.
// Space pauses and goes on, Right doubles the speed up to 8x, Left halves it down to 1x, the
// back key (Escape) leaves. A label over the duel says it is a replay, at what speed, paused
// or over.
class ReplayWatch {
  public:
    ReplayWatch(ReplayPlayer& player, Engine& engine);
    ~ReplayWatch();
    ReplayWatch(const ReplayWatch&) = delete;
    ReplayWatch& operator=(const ReplayWatch&) = delete;
    void frame(TimeMs dt);
    void key(const KeyEvent& e);
    int speed() const { return speed_; }
    bool paused() const { return paused_; }

  private:
    void showState();

    ReplayPlayer& player_;
    Engine& engine_;
    int speed_ = 1;
    bool paused_ = false;
    TimeMs owed_ = 0; // of the duel's time, not yet run
    Ref<Rect> back_;
    Ref<Text> label_;
};

// --headless --replay FILE --verify: plays the replay on the virtual clock in a game of its
// own (a data folder of its own, thrown away) and prints one line: exit 0 identical, 1 the first
// turn that differs, 2 a file that is no usable replay.
int verifyReplay(const GameSettings& settings, std::ostream& out, std::ostream& err);

} // namespace tov
