/*
 * Turns the messages of one duel into state changes and back. shutUp_ is the gate: while it is
 * true the opponent's next turn or skip is accepted, which closes it; sending an own action closes
 * it too, and only an "ackn" opens it again. A repeated message therefore finds the gate closed
 * and is acknowledged again without being resolved twice. awaitingAck_ and pendingTurn_ hold what
 * repeat() resends in the meantime. The class publishes nothing itself: callers send what
 * onMessage(), sendTurn() and repeat() return, and call keepAliveTick() on a fixed period.
 */
#include "online/protocol/duel_protocol.h"

#include "online/protocol/peer_values.h"

namespace tov::online {

nlohmann::json duelMessage(const char* action, const std::string& clientId) {
    return {{"action", action}, {"clientid", clientId}};
}

nlohmann::json turnMessage(const std::string& clientId, const TurnValues& turn, int eCurrHp,
                           int eCurrSh) {
    auto m = duelMessage("turn", clientId);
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
    auto combat = readClamped(message, "combtScr", 0, kMaxScore);
    auto spell = readClamped(message, "spelScr", 0, kMaxScore);
    auto combo = readClamped(message, "coboScr", 0, kMaxScore);
    auto technique = readClamped(message, "techScr", 0, kMaxScore);
    if (!combat || !spell || !combo || !technique)
        return std::nullopt;
    return DuelScores{*combat, *spell, *combo, *technique};
}

DuelLockstep::DuelLockstep(std::string clientId, std::string enemyId)
    : clientId_(std::move(clientId)), enemyId_(std::move(enemyId)) {}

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
        // A repeat of a turn already resolved finds shutUp_ false and gets only the
        // acknowledgement below, which covers the case where the earlier "ackn" was lost.
        if (shutUp_) {
            shutUp_ = false;
            in.acceptedTurn = *turn;
            acknowledge(in);
        }
        // Tested after the rule above, so an accepted turn is acknowledged twice.
        kAliveC_ = kKeepAliveSigns;
        acknowledge(in);
    } else if (action == "skip") {
        if (shutUp_) {
            shutUp_ = false;
            kAliveC_ = kKeepAliveSigns;
            in.acceptedSkip = true;
            acknowledge(in);
        }
        acknowledge(in);
    } else if (action == "ackn") {
        // The own action has landed, so the opponent's next one may be accepted and repeat() goes
        // quiet.
        shutUp_ = true;
        awaitingAck_ = false;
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

std::optional<nlohmann::json> DuelLockstep::sendTurn(const TurnValues& turn, int eCurrHp,
                                                     int eCurrSh) {
    // With the gate closed here, a late repeat of the opponent's previous turn cannot be taken for
    // a new one.
    shutUp_ = false;
    awaitingAck_ = true;
    pendingTurn_ = turn;
    return turnMessage(clientId_, turn, eCurrHp, eCurrSh);
}

void DuelLockstep::sendSkip() {
    shutUp_ = false;
    awaitingAck_ = true;
    // An empty pendingTurn_ while awaitingAck_ is true stands for a skip, which repeat() relies
    // on.
    pendingTurn_.reset();
}

std::optional<nlohmann::json> DuelLockstep::repeat(int eCurrHp, int eCurrSh) const {
    // Once acknowledged, a repeat never goes out again, even after an accepted opponent turn
    // has set shutUp back to false.
    if (shutUp_ || !awaitingAck_)
        return std::nullopt;
    if (pendingTurn_)
        return turnMessage(clientId_, *pendingTurn_, eCurrHp, eCurrSh);
    return duelMessage("skip", clientId_);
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
