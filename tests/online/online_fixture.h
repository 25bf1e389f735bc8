#pragma once

// The online tests' pieces: a real tov-relay on a free port of 127.0.0.1 (stopped and started
// again by the test), and two headless games stepped in lockstep with the sockets drained
// between steps, so virtual time never outruns the network.

#include "tests/support/harness.h"

#include "tests/store/raw_database.h"

#include <functional>
#include <memory>
#include <netinet/in.h>
#include <ostream>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tov::test {

// 127.0.0.1 at `port`.
sockaddr_in loopback(int port);
// A port nothing listens on right now.
int freeTcpPort();

class RelayProcess {
  public:
    // `arguments` go to tov-relay after --listen (a NATS server, say).
    explicit RelayProcess(std::vector<std::string> arguments = {});
    ~RelayProcess();
    RelayProcess(const RelayProcess&) = delete;
    RelayProcess& operator=(const RelayProcess&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    void start(); // on the same port as before; returns once it accepts connections
    void stop();

  private:
    int port_;
    std::vector<std::string> arguments_;
    pid_t pid_ = -1;
};

// Saves what the game shows as NAME.png in the folder named by TOV_SCREENSHOTS; without it,
// nothing is written.
void screenshot(TestGame& game, const std::string& name);

// Puts a game on the lobby as the online character select would leave it.
struct OnlinePlayer {
    std::string clientId;
    int character = 3;
    std::string gamemode = "Matchmaking";
    std::string channel; // the room code in Direct Link
};
void enterLobby(TestGame& game, const OnlinePlayer& player);

class TwoGames {
  public:
    explicit TwoGames(const std::string& relay, uint32_t seedA = 11, uint32_t seedB = 23);
    // Each game with a relay setting of its own.
    TwoGames(const std::string& relayA, const std::string& relayB, uint32_t seedA = 11,
             uint32_t seedB = 23);

    TestGame a, b;
    // Runs after every frame that step() makes.
    std::function<void()> afterEachFrame;

    // Both clocks by ms, one frame (16 ms) at a time, each frame followed by a short real wait.
    void step(long long ms);
    // Steps until done() holds or maxMs pass; whether it held.
    bool runUntil(const std::function<bool()>& done, long long maxMs);
    // Steps only one game (the other one is stopped), still draining between frames.
    void stepOnly(TestGame& game, long long ms);
    TestGame& other(TestGame& g) { return &g == &a ? b : a; }
};

} // namespace tov::test

namespace tov::test {

// What every draw of a scripted duel gives. Each value also fits the throw of a floating number
// (70..80), so the draws stay in step whatever is drawn first.
inline constexpr int kDamageFiveHands = 75; // five damage-5 cards
inline constexpr int kLuckyHands = 79;      // the lucky hand of the character's spell type

// The draws a game makes in the duel, given the game once it has reached it (its cache then
// says whether it hosts).
using DrawScript = std::function<std::vector<int>(TestGame&)>;
// Every draw the same value, for the whole duel.
DrawScript everyDraw(int draw);

// Both games from the lobby into the networked duel, the first as `a` (character charA), the
// second a moment later, each with its draws scripted from then on.
void meetInDuel(TwoGames& games, int charA, int charB,
                const DrawScript& draws = everyDraw(kDamageFiveHands));
// Queues each game's scripted draws the moment it reaches the duel; false when the two games
// are not both in the duel within maxMs.
bool scriptDuelDraws(TwoGames& games, long long maxMs,
                     const DrawScript& draws = everyDraw(kDamageFiveHands));
// Drops the draws left over from the duel, before a screen that draws for itself.
inline void endScriptedDraws(TestGame& game) {
    game.engine().random.seed(1);
}

// One side as a device's duel screen holds it.
struct SideView {
    int hp, shield, spellPoints;
    bool operator==(const SideView&) const = default;
};
void PrintTo(const SideView& side, std::ostream* out);
SideView sideOf(TestGame& game, const char* side);
std::string phaseOf(TestGame& game);

} // namespace tov::test

namespace tov::test {

// Plays a networked duel on both games the way two players would, checking after every turn
// that both devices hold the same duel.
class DuelReferee {
  public:
    explicit DuelReferee(TwoGames& games) : games_(games) {}

    // The game whose player may act now (its hand is dealt and open), or null.
    TestGame* turnOwner();
    // Waits for the next open turn; null once the duel is over on either side.
    TestGame* nextTurn();
    // Both devices agree on both sides: each one's player is the other's opponent.
    void expectSameDuel(const std::string& when);
    void playThreeCards(TestGame& g);
    // Plays every turn with three cards except the turns listed (counted from 1), which run
    // out of time; the number of turns played.
    int playToTheEnd(const std::set<int>& timeOuts = {});

  private:
    bool over(TestGame& g);
    TwoGames& games_;
};

// The duel columns of every `chronicles` row of the game's store.
std::vector<testing::RawDatabase::Row> chronicleRows(TestGame& game);
// One duel left one row on each device: the same mode, difficulty and stage, opposite outcomes
// (each the device's own `mpoutcome`), and each other's characters and scores in the opponent
// columns. Technique is never 0 in a finished duel, so a 0 there is a score never counted.
void expectMirroredRecords(TestGame& a, TestGame& b, const std::string& gamemode,
                           const std::string& difficulty);

} // namespace tov::test
