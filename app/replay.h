#pragma once

// A duel as a replay: what it started from, what chance and the players gave it, and what
// it came to. One JSON value a line: the header (format, game version, kind, cache fields, the
// usual frame step, the codes of packed frames), the draws, then for each turn a line of what
// came in during it (frames, taps, keys, peer messages as short tokens; a run of tokens seen
// before is written as a copy; a wall clock's frames and keys packed as codes) and a line of the
// state after it, and the end, which carries a check of the header.

#include "app/tovcache.h"
#include "engine/engine.h"

#include <array>
#include <filesystem>
#include <functional>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace tov::replay {

inline constexpr int kFormat = 5;
inline constexpr int kKept = 100; // the newest replays the folder keeps
inline constexpr const char* kFolder = "replays";

// The version of this build of the game; a replay plays only on the version that made it.
const char* gameVersion();

enum class Kind { Single, Networked };

// One side after a turn.
struct SideCheck {
    int health = 0, shield = 0, spellPoints = 0, previousDamage = 0;
    bool operator==(const SideCheck&) const = default;
};
struct TurnCheck {
    SideCheck player, enemy;
    bool operator==(const TurnCheck&) const = default;
};

// One thing that reached the duel, in order: `count` frames of `step` ms, a tap, a key going
// down or up, or a peer's message (which came in the poll of the last frame before it). Their
// times are the frames' steps added up: input comes between frames.
struct Event {
    enum class Type { Frames, Tap, Key, Peer };
    Type type = Type::Frames;
    TimeMs step = 0;
    long long count = 0;
    double x = 0, y = 0;
    std::string key;
    bool down = false;
    nlohmann::json message;

    static Event frames(TimeMs step, long long count) {
        return {.type = Type::Frames, .step = step, .count = count};
    }
    static Event tap(double x, double y) { return {.type = Type::Tap, .x = x, .y = y}; }
    static Event keyed(std::string key, bool down) {
        return {.type = Type::Key, .key = std::move(key), .down = down};
    }
    static Event peer(nlohmann::json message) {
        return {.type = Type::Peer, .message = std::move(message)};
    }
    bool operator==(const Event&) const = default;
};

struct Replay {
    Kind kind = Kind::Single;
    nlohmann::json cache = nlohmann::json::object(); // typed field name -> value
    std::vector<int> draws;
    std::vector<Event> events;
    std::vector<TurnCheck> turns;
    std::vector<size_t> turnEnds; // how many events came before each turn's end
    std::string outcome = "left"; // "victory", "defeat", "left"
    std::array<int, 4> scores{};  // combat, spell, combo, technique
};

std::string toText(const Replay& r);
// The replay a text holds, or why it holds none (another version, truncated, edited, no
// replay at all) in one line.
struct ReadResult {
    std::optional<Replay> replay;
    std::string error;
};
ReadResult read(std::istream& in);

// The cache fields a duel starts from, as the typed fields read them; the other side's and
// this side's client ids and the channel are written as stand-ins, never as themselves.
nlohmann::json duelCacheFields(const TovCache& cache);
// Writes them back; false (nothing written) when a value is one no field takes.
bool restoreCacheFields(const nlohmann::json& fields, TovCache& cache);

// Where the first difference between two plays of a duel lies; nothing when they are equal.
struct Difference {
    int turn = 0; // 1 for the first turn
    std::string what;
};
std::optional<Difference> compare(const Replay& recorded, const Replay& replayed);

// Records every duel the game plays: started as the duel screen is built, before the duel draws
// anything (not when its scene is made: the loading screen makes it seconds earlier), told its
// turns and its end by the duel screen, told the peer's messages by the networked duel; written
// into the data folder's replays folder when the duel screen goes. While a replay plays back, it
// records into memory only (to compare) and hands the peer's messages from the file to the
// networked duel.
class Recorder : private InputListener {
  public:
    Recorder(Engine& engine, TovCache& cache, std::filesystem::path dataDir);
    ~Recorder() override;

    void begin(Kind kind);
    void turnEnded(const TurnCheck& check);
    void decided(bool victory, const std::array<int, 4>& scores);
    void peerMessage(const nlohmann::json& message);
    // The duel screen goes: the replay is finished and, unless playing back, written.
    void finish();

    // The networked duel takes the peer's messages of a replay here.
    void setPeerInbox(std::function<void(const nlohmann::json&)> inbox) {
        peerInbox_ = std::move(inbox);
    }

    // Playback, until the duel screen goes: nothing is written, the peer's messages come from
    // deliverPeer.
    void setPlayingBack(bool on) { playingBack_ = on; }
    bool playingBack() const { return playingBack_; }
    void deliverPeer(const nlohmann::json& message);
    // The duel recorded so far (while playing back, the replayed one).
    const Replay& current() const { return replay_; }
    bool recording() const { return recording_; }
    // The file the last finished duel went to (empty when none was written).
    const std::filesystem::path& lastFile() const { return lastFile_; }

  private:
    void frameStep(TimeMs dt) override;
    void tapped(double x, double y) override;
    void keyed(const KeyEvent& e) override;
    void event(Event e);
    void stop();
    void write();
    nlohmann::json standIns(nlohmann::json message) const;

    Engine& engine_;
    TovCache& cache_;
    std::filesystem::path folder_;
    Replay replay_;
    bool recording_ = false;
    bool playingBack_ = false;
    std::string ownId_, peerId_;
    std::function<void(const nlohmann::json&)> peerInbox_;
    std::filesystem::path lastFile_;
};

} // namespace tov::replay
