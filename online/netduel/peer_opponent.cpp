#include "online/netduel/peer_opponent.h"

#include "app/cache_fields.h"
#include "app/scene_names.h"
#include "app/tovcache.h"
#include "engine/display/display.h"
#include "online/relay_connection.h"

namespace tov::online {

namespace {
constexpr TimeMs kScoreWaitMs = 1000;
constexpr TimeMs kEndLayerClearMs = 1000;

DuelScores scoresOf(const rules::FinalScores& s) {
    return {s.combatScore, s.spellScore, s.comboScore, s.techniqueScore};
}

DuelScores cachedScores(const TovCache& cache) {
    return {field::combatScore.read(cache), field::spellScore.read(cache),
            field::comboScore.read(cache), field::techniqueScore.read(cache)};
}
} // namespace

duel::DuelConfig networkedConfig(const TovCache& cache) {
    duel::DuelConfig c;
    c.playerCharacter = field::playerCharacter.read(cache);
    c.enemyCharacter = field::enemyChoice.read(cache);
    c.stage = field::duelStage.read(cache);
    c.difficulty = field::difficulty.read(cache);
    c.playerStarts = field::playerStart.read(cache);
    c.countdownSeconds = 12;
    c.cardBackFrame = duel::kNetworkedCardBack;
    c.opponentUsesPvpSheet = true;
    c.thinkIndicator = true;
    c.finalBattleBanner = false;
    c.growStoryTotals = false;
    c.quitAlertOnBack = false;
    c.scoring = rules::ScoringPolicy::Networked;
    return c;
}

PeerOpponent::PeerOpponent(const GameSettings& settings, Display& display, PeerLink peer,
                           RecordKeeper& keeper, replay::Recorder& replays)
    : settings_(settings), display_(display), peer_(std::move(peer)), keeper_(keeper),
      replays_(replays), lockstep_(peer_.clientId, peer_.enemyId, peer_.playerStarts) {}

PeerOpponent::~PeerOpponent() {
    // The listener captures this and uses link_, so it must be gone before the members are
    // destroyed; 0 means none was registered.
    if (pollListener_)
        display_.removeFrameListener(pollListener_);
}

void PeerOpponent::attach(duel::DuelControl& control) {
    OpponentSource::attach(control);
    records_.emplace(keeper_.open());
    replays_.setPeerInbox([this](const nlohmann::json& m) { onMessage(m); });
    // A replay plays the peer's messages from its file and opens no connection.
    if (!replays_.playingBack())
        link_ = makeRelayLink(settings_);
    if (link_)
        pollListener_ = display_.addFrameListener([this] { link_->enterFrame(); });
}

void PeerOpponent::publish(const nlohmann::json& message) {
    if (link_)
        link_->publish(message);
}

void PeerOpponent::openingStarts() {
    keepAliveTimer_ = duel().every(kKeepAlivePeriodMs, 0, [this](int) { keepAlive(); });
}

void PeerOpponent::keepAlive() {
    switch (lockstep_.keepAliveTick(duel().isCurrentScene())) {
    case KeepAliveStep::SendKeepAlive:
        publish(duelMessage("kA", peer_.clientId));
        break;
    case KeepAliveStep::OpponentLost:
        duel().cancel(keepAliveTimer_);
        duel().opponentLost();
        break;
    case KeepAliveStep::Stop:
        duel().cancel(keepAliveTimer_);
        break;
    }
}

// Every turn start joins the duel's channel on a fresh connection.
void PeerOpponent::turnStarts() {
    if (link_)
        link_->subscribe(peer_.channel, [this](const nlohmann::json& m) {
            replays_.peerMessage(m);
            onMessage(m);
        });
}

void PeerOpponent::onMessage(const nlohmann::json& message) {
    DuelIncoming in = lockstep_.onMessage(message);
    if (in.acceptedTurn)
        resolveOpponentTurn(*in.acceptedTurn);
    else if (in.acceptedSkip)
        duel().opponentSkips();
    for (const auto& m : in.publish)
        publish(m);
    if (in.sendOwnScores)
        publish(scoreMessage(peer_.clientId, cachedScores(duel().cache())));
    if (in.scoresArrived) {
        const DuelScores& s = *lockstep_.opponentScores();
        TovCache& cache = duel().cache();
        field::eCombatScore.write(cache, s.combat);
        field::eSpellScore.write(cache, s.spell);
        field::eComboScore.write(cache, s.combo);
        field::eTechniqueScore.write(cache, s.technique);
        recordWhenBothScoresAreIn();
    }
}

// The opponent's action arrives as a message; one that comes before this device has reached
// the opponent's turn is held by the duel screen until it has.
void PeerOpponent::opponentTurn() {}

void PeerOpponent::resolveOpponentTurn(const TurnValues& turn) {
    if (turn.isSpell) {
        duel().opponentCasts();
    } else {
        duel().opponentPlays({.hpVal = turn.hpV,
                              .shdVal = turn.shdV,
                              .spVal = turn.spV,
                              .damage = turn.fcomb,
                              .isCombo = turn.isComb});
    }
}

void PeerOpponent::playerPlayed(const rules::CardPlay& play) {
    const TurnValues turn{play.hpVal, play.shdVal, play.spVal, play.damage, play.isCombo, false};
    const auto& enemy = duel().state().enemy;
    // sendTurn() always returns a message, so the dereference needs no check. It also marks the
    // turn as pending, which is what startRepeats() then resends.
    publish(*lockstep_.sendTurn(turn, enemy.currHp, enemy.currSH));
    startRepeats();
}

void PeerOpponent::playerCast() {
    const auto& enemy = duel().state().enemy;
    publish(*lockstep_.sendTurn(TurnValues::spell(), enemy.currHp, enemy.currSH));
    startRepeats();
}

void PeerOpponent::playerTimedOut() {
    // Unlike a turn, a skip is not published here; it first goes out when the repeat timer fires.
    lockstep_.sendSkip();
    startRepeats();
}

void PeerOpponent::startRepeats() {
    // Dropping the previous timer keeps a single repeat loop, matching the single pending action
    // in lockstep_.
    duel().cancel(repeatTimer_);
    repeatTimer_ = duel().every(kRepeatPeriodMs, 0, [this](int) {
        const auto& enemy = duel().state().enemy;
        auto again = lockstep_.repeat(enemy.currHp, enemy.currSH);
        if (!again || !duel().isCurrentScene()) {
            duel().cancel(repeatTimer_);
            return;
        }
        publish(*again);
    });
}

void PeerOpponent::duelDecided(const duel::DuelResult& result) {
    ownResult_ = result;
    field::onlineOutcome.write(duel().cache(),
                               result.victory ? field::Outcome::Victory : field::Outcome::Defeat);
    std::optional<int> hpV;
    if (result.victory)
        hpV = result.lastPicks.hpVal;
    publish(scoreMessage(peer_.clientId, scoresOf(result.scores), hpV));
    recordWhenBothScoresAreIn();
    duel().whenBannerHolds([this] { waitForOpponentScores(); });
}

// One row per device, once both the own scores are counted and the opponent's have arrived,
// whichever comes last: the opponent's usually come first, while this side still resolves
// the last hit.
void PeerOpponent::recordWhenBothScoresAreIn() {
    if (recorded_ || !ownResult_ || !lockstep_.opponentScores() || !records_)
        return;
    recorded_ = true;
    const TovCache& cache = duel().cache();
    const rules::DuelState& state = duel().state();
    const DuelScores own = scoresOf(ownResult_->scores);
    const DuelScores& theirs = *lockstep_.opponentScores();
    store::DuelRecord r;
    r.timestamp = duel().timeStamp();
    r.playerchar = state.player.character;
    r.enemychar = state.enemy.character;
    r.gamemode = field::text(field::gameMode.read(cache));
    r.difficulty = field::difficulty.read(cache);
    r.stage = field::duelStage.read(cache);
    r.outcome.assign(1, ownResult_->victory ? 'V' : 'D');
    r.scores = {own.combat, own.spell, own.combo, own.technique};
    r.opponentScores = store::ScoreSet{theirs.combat, theirs.spell, theirs.combo, theirs.technique};
    keeper_.write(*records_, {r});
}

void PeerOpponent::waitForOpponentScores() {
    scoreWaitTimer_ = duel().every(kScoreWaitMs, 0, [this](int) {
        if (!lockstep_.scoreRecv())
            return;
        duel().cancel(scoreWaitTimer_);
        duel().fadeEndLayer(0, kEndLayerClearMs,
                            [this] { duel().leaveTo(scenes::kOnlineResults); });
    });
}

void PeerOpponent::leaving() {
    duel().cancel(repeatTimer_);
    duel().cancel(keepAliveTimer_);
    duel().cancel(scoreWaitTimer_);
    records_.reset();
    replays_.setPeerInbox({});
    if (link_)
        link_->unsubscribe();
}

nlohmann::json PeerOpponent::inspect() const {
    return {{"shutUp", lockstep_.shutUp()},       {"kAliveC", lockstep_.keepAliveCount()},
            {"scoreRecv", lockstep_.scoreRecv()}, {"recorded", recorded_},
            {"channel", peer_.channel},           {"subscribed", link_ && link_->connected()}};
}

} // namespace tov::online
