#include "online/protocol/duel_protocol.h"

#include "online/protocol/peer_values.h"

#include <utility>

namespace tov::online {

namespace {
// Far beyond any duel's turns, and so far from the largest int that counting on cannot overflow.
constexpr int kMaxTurnNumber = 1 << 30;
} // namespace

nlohmann::json duelMessage(const char* action, const std::string& clientId) {
    return {{"action", action}, {"clientid", clientId}};
}

nlohmann::json turnMessage(const std::string& clientId, int number, const TurnValues& turn,
                           int eCurrHp, int eCurrSh) {
    auto m = duelMessage("turn", clientId);
    m[kTurnNumberKey] = number;
    m["hpV"] = turn.hpV;
    m["shdV"] = turn.shdV;
    m["spV"] = turn.spV;
    m["fcomb"] = turn.fcomb;
    m["isComb"] = turn.isComb;
    m["eCurrHp"] = eCurrHp;
    m["eCurrSh"] = eCurrSh;
    m["isSpell"] = turn.isSpell;
    return m;
}

nlohmann::json scoreMessage(const std::string& clientId, const DuelScores& scores,
                            std::optional<int> hpV) {
    auto m = duelMessage("score", clientId);
    m["combtScr"] = scores.combat;
    m["spelScr"] = scores.spell;
    m["coboScr"] = scores.combo;
    m["techScr"] = scores.technique;
    if (hpV)
        m["hpV"] = *hpV;
    return m;
}

std::optional<TurnValues> readTurn(const nlohmann::json& message) {
    auto isSpell = readBool(message, "isSpell");
    if (!isSpell)
        return std::nullopt;
    // A spell needs no card values, so the numbers in such a message are not even looked at.
    if (*isSpell)
        return TurnValues::spell();
    // An hpV of 20 is read as 15 rather than refused, while a missing value refuses the whole
    // turn.
    auto hpV = readClamped(message, "hpV", 0, kMaxPlayTotal);
    auto shdV = readClamped(message, "shdV", 0, kMaxPlayTotal);
    auto spV = readClamped(message, "spV", 0, kMaxSpellPointsPerPlay);
    auto fcomb = readClamped(message, "fcomb", 0, kMaxPlayDamage);
    auto isComb = readBool(message, "isComb");
    if (!hpV || !shdV || !spV || !fcomb || !isComb)
        return std::nullopt;
    return TurnValues{*hpV, *shdV, *spV, *fcomb, *isComb, false};
}

std::optional<DuelScores> readScores(const nlohmann::json& message) {
    // In this order each score takes what the ones before it left of the total.
    DuelScores scores;
    int left = kMaxScoreTotal;
    for (auto [key, score] :
         {std::pair{"combtScr", &DuelScores::combat}, std::pair{"spelScr", &DuelScores::spell},
          std::pair{"coboScr", &DuelScores::combo}, std::pair{"techScr", &DuelScores::technique}}) {
        const auto value = readClamped(message, key, 0, left);
        if (!value)
            return std::nullopt;
        scores.*score = *value;
        left -= *value;
    }
    return scores;
}

DuelLockstep::DuelLockstep(std::string clientId, std::string enemyId, bool playerStarts)
    : clientId_(std::move(clientId)), enemyId_(std::move(enemyId)), playerStarts_(playerStarts) {}

void DuelLockstep::acknowledge(DuelIncoming& in, std::optional<int> number) const {
    auto m = duelMessage("ackn", clientId_);
    if (number)
        m[kTurnNumberKey] = *number;
    in.publish.push_back(std::move(m));
}

DuelIncoming DuelLockstep::onMessage(const nlohmann::json& message) {
    DuelIncoming in;
    auto envelope = readEnvelope(message);
    if (!envelope || envelope->clientId != enemyId_)
        return in;
    const std::string& action = envelope->action;

    if (action == "kA") {
        kAliveC_ = kKeepAliveSigns;
    } else if (action == "turn") {
        auto turn = readTurn(message);
        if (!turn)
            return in; // a turn that cannot be resolved is neither a sign nor acknowledged
        onTurnOrSkip(message, turn, in);
    } else if (action == "skip") {
        onTurnOrSkip(message, std::nullopt, in);
    } else if (action == "ackn") {
        onAcknowledgement(message);
    } else if (action == "score") {
        auto scores = readScores(message);
        if (!scores)
            return in;
        kAliveC_ = kKeepAliveSigns;
        if (scores->allZero()) {
            // The opponent has not finished counting yet: ask again.
            in.publish.push_back(duelMessage("repscore", clientId_));
        } else if (!scoreRecv_) {
            scoreRecv_ = true;
            opponentScores_ = *scores;
            in.scoresArrived = true;
        }
    } else if (action == "repscore") {
        kAliveC_ = kKeepAliveSigns;
        in.sendOwnScores = true;
    }
    return in;
}

void DuelLockstep::onTurnOrSkip(const nlohmann::json& message, std::optional<TurnValues> turn,
                                DuelIncoming& in) {
    if (message.contains(kTurnNumberKey)) {
        // A number that is none is a message that cannot be placed: neither a sign nor answered.
        if (auto number = readInRange(message, kTurnNumberKey, 1, kMaxTurnNumber))
            onNumberedTurnOrSkip(*number, turn, in);
        return;
    }
    // Without a number: the flag alone tells a new message from a repeat. A turn or skip accepted
    // here also meets the rule for a repeat, so it is acknowledged twice.
    if (turn)
        kAliveC_ = kKeepAliveSigns;
    if (shutUp_) {
        accept(turn, in);
        acknowledge(in, std::nullopt);
    }
    acknowledge(in, std::nullopt);
}

// The number tells a new turn from a repeat, whatever was lost: the peer's next turn is the one
// after the latest, and it shows that the peer has resolved the player's message before it.
void DuelLockstep::onNumberedTurnOrSkip(int number, std::optional<TurnValues> turn,
                                        DuelIncoming& in) {
    if (!isOpponentsTurn(number) || number > lastTurn_ + 1)
        return; // not a turn the opponent can have played yet
    if (turn)
        kAliveC_ = kKeepAliveSigns;
    if (number == lastTurn_ + 1)
        accept(turn, in);
    acknowledge(in, number);
}

void DuelLockstep::accept(std::optional<TurnValues> turn, DuelIncoming& in) {
    shutUp_ = false;
    ++lastTurn_;
    pending_.reset();
    if (turn) {
        in.acceptedTurn = *turn;
    } else {
        kAliveC_ = kKeepAliveSigns;
        in.acceptedSkip = true;
    }
}

void DuelLockstep::onAcknowledgement(const nlohmann::json& message) {
    if (message.contains(kTurnNumberKey)) {
        // Only the answer to the message that waits ends its repeats: an old one arrives late.
        const auto number = readInRange(message, kTurnNumberKey, 1, kMaxTurnNumber);
        if (!pending_ || number != pending_->number)
            return;
    }
    shutUp_ = true;
    pending_.reset();
}

void DuelLockstep::send(std::optional<TurnValues> turn) {
    shutUp_ = false;
    pending_ = Pending{++lastTurn_, turn};
}

std::optional<nlohmann::json> DuelLockstep::sendTurn(const TurnValues& turn, int eCurrHp,
                                                     int eCurrSh) {
    send(turn);
    return repeat(eCurrHp, eCurrSh);
}

void DuelLockstep::sendSkip() {
    send(std::nullopt);
}

std::optional<nlohmann::json> DuelLockstep::repeat(int eCurrHp, int eCurrSh) const {
    // Once acknowledged, a repeat never goes out again.
    if (!pending_)
        return std::nullopt;
    if (pending_->turn)
        return turnMessage(clientId_, pending_->number, *pending_->turn, eCurrHp, eCurrSh);
    auto skip = duelMessage("skip", clientId_);
    skip[kTurnNumberKey] = pending_->number;
    return skip;
}

KeepAliveStep DuelLockstep::keepAliveTick(bool duelIsCurrent) {
    if (keepAliveOver_)
        return KeepAliveStep::Stop;
    // Starting from 6 with no signs, ticks one to five bring the counter down to 1 and each send a
    // keep-alive; the sixth reaches 0 and reports the loss. Six ticks of 3000 ms make about 18
    // seconds of silence.
    --kAliveC_;
    if (kAliveC_ <= 0 && duelIsCurrent) {
        // From here on each tick answers Stop, so a late sign from the opponent cannot revive the
        // count.
        keepAliveOver_ = true;
        return KeepAliveStep::OpponentLost;
    }
    if (!duelIsCurrent) {
        keepAliveOver_ = true;
        return KeepAliveStep::Stop;
    }
    return KeepAliveStep::SendKeepAlive;
}

} // namespace tov::online
