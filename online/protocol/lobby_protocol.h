#pragma once

// The lobby's rules without the screen: how two lobbies on one channel find each other, settle
// which side hosts and agree on the stage, the duel's channel and the characters. The screen
// feeds it the relay's messages and its one-second tick, and carries out what comes back.

#include "engine/core/random.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tov::online {

inline constexpr const char* kMatchmakingChannel = "tdrt-mm";
inline constexpr int kSearchSeconds = 900;
inline constexpr int kBroadcastSpacing = 5;
inline constexpr int kFirstBroadcastGap = 6;
inline constexpr int kContactCoolDown = 10;
inline constexpr int kStageCount = 6;
inline constexpr int kTipCount = 6;

// The lobby's progress texts.
namespace lobbytext {
inline constexpr const char* kFoundMatch = "Found match...";
inline constexpr const char* kConfiguring = "Configuring game...";
inline constexpr const char* kNegotiating = "Negotiating...";
inline constexpr const char* kConfigured = "Configuration complete...";
inline constexpr const char* kStarting = "Starting game!";
inline constexpr const char* kBroadcasting = "Broadcasting...";
inline constexpr const char* kListening = "Listening...";
inline constexpr const char* kConnecting = "Attempting to connect...";
inline constexpr const char* kTryAgain = "Sorry, try again!";
} // namespace lobbytext

// The channel a lobby meets on: the room code when there is one, else the public channel.
std::string meetingChannel(const std::string& cachedChannel);

// "true" when a draw of 1..100000 is above 5000, so "true" comes up 19 times in 20.
std::string drawHostCoin(Random& random);

// What the lobby learnt or settled for the duel, for the screen to put into the shared cache;
// only what is set is written.
struct LobbyCacheWrites {
    std::optional<std::string> enemyId; // `enemyid`
    std::optional<int> stage;           // `stage`
    std::optional<std::string> channel; // `channel`, the duel's private channel
    std::optional<bool> playerStarts;   // `playerstart`
    std::optional<int> enemyCharacter;  // `enemychoice`
    bool empty() const {
        return !enemyId && !stage && !channel && !playerStarts && !enemyCharacter;
    }
};

// What one message or tick asks of the screen.
struct LobbyEffects {
    std::vector<nlohmann::json> publish; // in order
    std::optional<std::string> status;   // the last text shown
    LobbyCacheWrites cacheWrites;
    bool connectSound = false;
    bool errorSound = false;
    std::optional<int> countdownShown; // the search countdown's digits show this
    bool endTick = false;
    // The duel is agreed: after this many ms the screen calls startDuel() and goes to the duel.
    std::optional<int> startDuelAfterMs;
    bool timedOut = false; // "Sorry, try again!": the title 2000 ms later
};

class LobbyProtocol {
  public:
    // playerChoice is the own character; enemyId the cache's opponent id ("" when none).
    LobbyProtocol(std::string clientId, int playerChoice, std::string enemyId, Random& random);

    LobbyEffects onMessage(const nlohmann::json& message);
    LobbyEffects onTick();

    // The buttons; each acts only while searching and reports whether it did.
    bool cancel();
    bool pauseSearch(); // the challenge button: searching again at the next tick
    void resumeSearch() { searching_ = true; }
    // The delayed start of rule "ready" lands here; the start flag is set from then on.
    void startDuel() { startFlag_ = true; }

    bool searching() const { return searching_; }
    bool cancelled() const { return cancelled_; }
    bool startFlag() const { return startFlag_; }
    int searchCountdown() const { return countdown_; }
    int coolDown() const { return coolDown_; }
    const std::string& hostCoin() const { return hostCoin_; }
    const std::string& enemyId() const { return enemyId_; }
    const std::string& privateChannel() const { return privateChannel_; }

  private:
    nlohmann::json message(const char* action) const;
    nlohmann::json answer(const char* action) const;
    bool meantForAnother(const nlohmann::json& msg) const;
    void heardBroadcast(const std::string& sender, LobbyEffects& fx);
    void heardHandshake(const std::string& sender, LobbyEffects& fx);
    void heardToken(const nlohmann::json& msg, LobbyEffects& fx);
    void heardHost(const nlohmann::json& msg, LobbyEffects& fx);
    void heardClient(const nlohmann::json& msg, LobbyEffects& fx);
    void heardReady(LobbyEffects& fx);
    void becomeHost(LobbyEffects& fx);
    void contact(const std::string& sender, LobbyEffects& fx);
    void scheduleStart(int ms, LobbyEffects& fx);
    void broadcast(LobbyEffects& fx);

    // What this lobby agreed with the player in enemyId_: a "client" answer only counts for the
    // side that sent the host offer, a "ready" only for the side that took one. From a peer
    // that names no addressee, a lobby that merely made contact with one of a pair would
    // otherwise follow the pair into a duel on a channel it never learnt.
    enum class Agreement { None, Hosting, Joining };

    std::string clientId_;
    int playerChoice_;
    std::string enemyId_;
    Random& random_;

    bool searching_ = true;
    int countdown_ = kSearchSeconds;
    int nextBroadcast_ = 0;
    int coolDown_ = 0;
    std::string hostCoin_;
    bool startFlag_ = false;
    bool startScheduled_ = false; // one scene change per visit, however many "ready" arrive
    bool cancelled_ = false;
    std::string privateChannel_;
    Agreement agreement_ = Agreement::None;
};

// The tip shown next: 1..6, never the one shown last (0 before the first).
int drawTip(Random& random, int lastTip);
// Tip text; tip 3 names the maker's web site.
std::string tipText(int tip, const std::string& makerWebsite);
inline constexpr const char* kWelcomeText =
    "Welcome to Rod Ezeruro Ziveve tavern! Prepare to test your wits and your luck against "
    "duellists from around the world! Good Luck, and may valor be in your favor.";

// The search countdown on its three digit sprites: the sequence each shows, left to right,
// with the digits in use centred ("b" for a sprite not in use).
struct CountdownDigit {
    std::string sequence;
    double offset; // from the common centre, in digit widths
};
std::vector<CountdownDigit> countdownDigits(int value);

// A room code as the lobby shows it: "ABCDE" as "ABC-DE".
std::string roomCodeLabel(const std::string& code);

} // namespace tov::online
