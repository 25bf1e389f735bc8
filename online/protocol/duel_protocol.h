#pragma once

// The networked duel's lockstep without the screen: building and reading "turn", "skip",
// "ackn", "kA", "score" and "repscore", the turn numbers (and, for a peer that sends none, the
// acknowledgement flag) that make every turn resolve exactly once on each device, the
// keep-alive counter and the exchange of final scores.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace tov::online {

// What the sender of a "turn" played: the totals of its three cards, or its spell.
struct TurnValues {
    int hpV = 0;
    int shdV = 0;
    int spV = 0;
    int fcomb = 0; // damage after the combo rule
    bool isComb = false;
    bool isSpell = false;

    static TurnValues spell() { return TurnValues{.isSpell = true}; }
    bool operator==(const TurnValues&) const = default;
};

struct DuelScores {
    int combat = 0, spell = 0, combo = 0, technique = 0;
    bool allZero() const { return combat == 0 && spell == 0 && combo == 0 && technique == 0; }
    bool operator==(const DuelScores&) const = default;
};

// Peer values are taken into these ranges: three cards of at most 5 each, one spell card per
// hand, and a combo of 15 damage rounded up from 22.5; the four scores add up to at most the
// largest total the results show whole (four digits), so the total shown, its rank and the
// stored row agree.
inline constexpr int kMaxPlayTotal = 15;
inline constexpr int kMaxSpellPointsPerPlay = 1;
inline constexpr int kMaxPlayDamage = 23;
inline constexpr int kMaxScoreTotal = 9999;

inline constexpr int kKeepAliveSigns = 6;
inline constexpr int kKeepAlivePeriodMs = 3000;
inline constexpr int kRepeatPeriodMs = 1000;

// The extra key of "turn", "skip" and "ackn": the duel's turns are counted from 1, the host's
// are the odd ones; an "ackn" carries the number of what it answers. A peer that sends no number
// is answered by the rules without numbers.
inline constexpr const char* kTurnNumberKey = "turnNo";

nlohmann::json duelMessage(const char* action, const std::string& clientId);
// eCurrHp and eCurrSh: the sender's count of the receiver's health and shield right now.
nlohmann::json turnMessage(const std::string& clientId, int number, const TurnValues& turn,
                           int eCurrHp, int eCurrSh);
// The winner's first "score" also carries the health total of its last picks.
nlohmann::json scoreMessage(const std::string& clientId, const DuelScores& scores,
                            std::optional<int> hpV = std::nullopt);

// A peer's "turn" read safely: nothing when a key is missing or of the wrong type; numbers
// outside their range are taken into it. A spell carries no card values.
std::optional<TurnValues> readTurn(const nlohmann::json& message);
std::optional<DuelScores> readScores(const nlohmann::json& message);

// What one message from the relay asks of the duel screen.
struct DuelIncoming {
    std::vector<nlohmann::json> publish;    // in order
    std::optional<TurnValues> acceptedTurn; // resolve the opponent's action now
    bool acceptedSkip = false;              // the opponent passed: the player's turn starts
    bool sendOwnScores = false;             // answer with "score" from the shared cache
    bool scoresArrived = false;             // the opponent's final scores are in (first time)
};

enum class KeepAliveStep { SendKeepAlive, OpponentLost, Stop };

class DuelLockstep {
  public:
    // playerStarts: this device takes the first turn.
    DuelLockstep(std::string clientId, std::string enemyId, bool playerStarts);

    DuelIncoming onMessage(const nlohmann::json& message);

    // The player's turn ended: the message that goes out at once ("turn") or, for a skip,
    // nothing yet. Either way the repeats run until the opponent acknowledges.
    std::optional<nlohmann::json> sendTurn(const TurnValues& turn, int eCurrHp, int eCurrSh);
    void sendSkip();
    // The once-a-second repeat: the message to publish again, or nothing once acknowledged.
    std::optional<nlohmann::json> repeat(int eCurrHp, int eCurrSh) const;

    // Every 3000 ms; duelIsCurrent tells whether the duel is still the current scene.
    KeepAliveStep keepAliveTick(bool duelIsCurrent);

    bool shutUp() const { return shutUp_; }
    int keepAliveCount() const { return kAliveC_; }
    bool scoreRecv() const { return scoreRecv_; }
    const std::optional<DuelScores>& opponentScores() const { return opponentScores_; }
    const std::string& clientId() const { return clientId_; }

  private:
    // The player's message that waits for its acknowledgement.
    struct Pending {
        int number;
        std::optional<TurnValues> turn; // nothing: a skip
    };

    void onTurnOrSkip(const nlohmann::json& message, std::optional<TurnValues> turn,
                      DuelIncoming& in);
    void onNumberedTurnOrSkip(int number, std::optional<TurnValues> turn, DuelIncoming& in);
    void onAcknowledgement(const nlohmann::json& message);
    void accept(std::optional<TurnValues> turn, DuelIncoming& in);
    void send(std::optional<TurnValues> turn);
    bool isOpponentsTurn(int number) const { return (number % 2 == 1) != playerStarts_; }
    void acknowledge(DuelIncoming& in, std::optional<int> number) const;

    std::string clientId_;
    std::string enemyId_;
    bool playerStarts_;
    bool shutUp_ = true;
    int kAliveC_ = kKeepAliveSigns;
    bool scoreRecv_ = false;
    std::optional<DuelScores> opponentScores_;
    int lastTurn_ = 0; // the number of the latest turn played here or resolved from the peer
    std::optional<Pending> pending_;
    bool keepAliveOver_ = false;
};

} // namespace tov::online
