#include "duel/screen/duel_screen.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "duel/screen/duel_view.h"
#include "duel/screen/hud_bands.h"
#include "duel/screen/single_player_end.h"
#include "store/record_timestamp.h"

#include <utility>

namespace tov::duel {

using rules::Side;
using rules::StepKind;

namespace {
constexpr TimeMs kDimClearMs = 1000;
constexpr TimeMs kAfterHudMs = 1000;
constexpr TimeMs kCountdownStartMs = 1000;
constexpr TimeMs kTickMs = 1000;
constexpr TimeMs kPlayResolvesMs = 1000;
constexpr TimeMs kTimeOutHandOverMs = 1000;
constexpr TimeMs kBannerDelayMs = 750 + 1000;
constexpr int kLowHealthChannel = 2;

const char* phaseName(int phase) {
    static constexpr const char* kNames[] = {"opening",   "playerTurn", "opponentTurn",
                                             "resolving", "ended",      "lost"};
    return kNames[phase];
}

// A damaging spell dims the stage evenly; the other spells ease the dim in and out.
Easing spellDimEasing(const rules::SideState& caster) {
    return caster.row().t == rules::SpellType::Damage ? Easing::Linear : Easing::OutExpo;
}

nlohmann::json sideJson(const rules::SideState& s) {
    return {{"character", s.character},
            {"currHp", s.currHp},
            {"baseHp", s.baseHp},
            {"currSH", s.currSH},
            {"currSP", s.currSP},
            {"prevDmg", s.prevDmg},
            {"shiftCast", static_cast<int>(s.shiftCast)}};
}
} // namespace

DuelScreen::DuelScreen(AppContext& app, std::function<DuelSetup()> setUp)
    : Screen(app), scenes_(app.engine.scenes), setUp_(std::move(setUp)) {}

DuelScreen::~DuelScreen() = default;

bool DuelScreen::isCurrentScene() const {
    return scenes_.current() == this;
}

void DuelScreen::build() {
    DuelSetup setup = setUp_();
    config_ = setup.config;
    source_ = std::move(setup.source);
    quitAlertOnBack = config_.quitAlertOnBack;
    discardOthers();
    timeStamp_ = store::recordTimestamp(device().localTime());
    duel_ = rules::DuelState::start(config_.playerCharacter, config_.enemyCharacter);
    playerTurn_ = config_.playerStarts;
    countdown_ = config_.countdownSeconds;
    // Keyboard play: 1-5 the cards, Enter the play control, S the spell.
    for (int position = 1; position <= rules::kHandSize; ++position)
        bindKey(std::to_string(position), "card" + std::to_string(position));
    bindKey("enter", "doneHitZone");
    bindKey("s", "spellHitZone");

    const int me = duel_.player.character;
    const int foe = duel_.enemy.character;
    namespace s = assets::sounds;
    for (const Asset* asset : {
             &s::uiOk(),
             &s::uiError(),
             &s::uiCardDeal(),
             &s::uiSpell(),
             &s::uiCardSel(),
             &s::uiCardDesel(),
             &s::uiFinalHit(),
             &s::uiLowHp(),
             &s::uiVictory(),
             &s::uiDefeat(),
             &s::uiBegin(),
             &s::effectShield(),
             &s::effectHeal(),
             &s::effectSp(),
             &s::effectCombo(),
             &s::effectDie(),
             &s::effectHitLow(),
             &s::effectHitMed(),
             &s::effectHitHigh(),
             &s::effectShieldEnemy(),
             &s::effectHealEnemy(),
             &s::effectSpEnemy(),
             &s::effectComboEnemy(),
             &s::spellSound(me),
             &s::attackSound(me),
             &s::spellSound(foe),
             &s::attackSound(foe),
             &s::stageMusic(config_.stage),
         }) {
        if (!sounds_.count(asset)) { // both sides may be the same character online
            sounds_[asset] = loadSound(*asset);
        }
    }
    audio().play(sounds_[&s::uiLowHp()],
                 Audio::PlayOptions{.channel = kLowHealthChannel, .loops = -1});
    audio().pause(kLowHealthChannel);

    DuelView::Hooks hooks;
    hooks.playSound = [this](const Asset& sound, int channel) { play(sound, channel); };
    hooks.tapCard = [this](int position) { tapCard(position); };
    hooks.tapPlay = [this] { tapPlay(); };
    hooks.tapSpell = [this] { tapSpell(); };
    hooks.poseAfter = [this](Side side) { return duel_.side(side).shiftCast; };
    view_ = std::make_unique<DuelView>(display(), scope(), random(), config_, std::move(hooks));
    view_->build(root(), duel_);

    source_->attach(*this);
    playBegin();
}

void DuelScreen::leaving() {
    source_->leaving();
}

void DuelScreen::tearDown() {
    app().replays.finish();
    view_.reset();
}

void DuelScreen::play(const Asset& sound, int channel) {
    auto it = sounds_.find(&sound);
    if (it == sounds_.end() || it->second == 0) {
        return;
    }
    if (channel != 0) {
        // Only the defeat pose names its channel, and it comes as the fatal hit's fade of every
        // channel ends, leaving that channel silent.
        audio().setVolume(channel, 1.0);
    }
    audio().play(it->second, Audio::PlayOptions{.channel = channel});
}

// --- the opening ----------------------------------------------------------------------------

void DuelScreen::playBegin() {
    playMusic(sounds_[&assets::sounds::stageMusic(config_.stage)]);
    source_->openingStarts();
    if (config_.finalBattleBanner) {
        view_->showFinalBattle();
    }
    view_->fadeDim(0, kDimClearMs, Easing::Linear, [this] {
        view_->slideHudIn([this] {
            after(kAfterHudMs, [this] {
                play(assets::sounds::uiBegin());
                view_->playBegin([this] { runGame(); });
            });
        });
    });
}

// --- turns ----------------------------------------------------------------------------------

void DuelScreen::runGame() {
    if (phase_ == Phase::Lost) {
        return;
    }
    if (!std::exchange(firstTurn_, false))
        recordTurn();
    source_->turnStarts();
    picks_ = rules::PickState{};
    if (playerTurn_) {
        startPlayerTurn();
    } else {
        startOpponentTurn();
    }
}

void DuelScreen::startPlayerTurn() {
    phase_ = Phase::PlayerTurn;
    if (config_.thinkIndicator) {
        view_->showThinking(false);
    }
    const bool idle = rules::waitsIdle(duel_.player.character);
    duel_.player.shiftCast = idle ? rules::Pose::Idle : rules::Pose::Casting;
    view_->playFigure(Side::Player, idle ? rules::FigureCue::Idle : rules::FigureCue::Casting);

    hand_ = rules::drawPlayerHand(duel_.player.row().t, random());
    countdown_ = config_.countdownSeconds;
    view_->fadeCountdownIn();
    view_->showCountdown(countdown_);
    cardsTakeTaps_ = false;
    play(assets::sounds::uiCardDeal());
    countdownTimer_ = after(kCountdownStartMs, [this] {
        turnState = true;
        countdownTimer_ =
            every(kTickMs, config_.countdownSeconds + 1, [this](int) { countdownTick(); });
    });
    view_->dealHand(hand_, [this] { cardsTakeTaps_ = true; });
}

void DuelScreen::startOpponentTurn() {
    phase_ = Phase::OpponentTurn;
    view_->playFigure(Side::Enemy, rules::FigureCue::Casting);
    view_->refreshShieldLook(Side::Player, duel_.player);
    view_->refreshShieldLook(Side::Enemy, duel_.enemy);
    if (config_.thinkIndicator) {
        view_->showThinking(true);
    }
    source_->opponentTurn();
    if (heldOpponentAction_) {
        std::exchange(heldOpponentAction_, nullptr)();
    }
}

void DuelScreen::countdownTick() {
    view_->showCountdown(countdown_);
    if (countdown_ == 0 && turnState) {
        // Time is out: the turn passes without effect.
        cancel(countdownTimer_);
        removePlayerHand();
        rules::passTurn(duel_.player);
        counters_.timeOut();
        turnState = false;
        countdown_ = config_.countdownSeconds;
        phase_ = Phase::Resolving;
        source_->playerTimedOut();
        after(kTimeOutHandOverMs, [this] { resetRound(); });
    } else {
        --countdown_;
    }
    if (!turnState) {
        cancel(countdownTimer_);
        countdown_ = config_.countdownSeconds;
    }
}

void DuelScreen::tapCard(int position) {
    if (!cardsTakeTaps_ || phase_ != Phase::PlayerTurn) {
        return;
    }
    switch (rules::tapCard(picks_, hand_, position, turnState)) {
    case rules::TapResult::Picked:
        play(assets::sounds::uiCardSel());
        view_->setPicked(position, true);
        break;
    case rules::TapResult::Unpicked:
        play(assets::sounds::uiCardDesel());
        view_->setPicked(position, false);
        break;
    case rules::TapResult::Ignored:
        break;
    }
}

void DuelScreen::tapPlay() {
    if (!rules::playAccepted(picks_, turnState)) {
        play(assets::sounds::uiError());
        return;
    }
    play(assets::sounds::uiOk());
    view_->flashBar("done");
    view_->fadeCountdownOut();
    counters_.playAccepted();
    removePlayerHand();
    phase_ = Phase::Resolving;
    after(kPlayResolvesMs, [this] { preparePlayerPlay(); });
    turnState = false;
}

void DuelScreen::tapSpell() {
    if (!rules::spellAccepted(duel_.player.currSP, turnState)) {
        play(assets::sounds::uiError());
        return;
    }
    view_->fadeCountdownOut();
    play(assets::sounds::uiSpell());
    removePlayerHand();
    view_->flashBar("spell");
    counters_.spellAccepted(duel_.player.currSP, countdown_);
    lastPlayerPicks_ = rules::PickState{};
    phase_ = Phase::Resolving;
    resolve(rules::scheduleSpell(duel_, Side::Player));
    turnState = false;
    source_->playerCast();
}

void DuelScreen::preparePlayerPlay() {
    // The timer from tapPlay is not among pendingSteps_, so opponentLost does not cancel it and
    // this check has to stop it.
    if (phase_ == Phase::Lost) {
        return;
    }
    const rules::CardPlay play = rules::applyComboRule(picks_, duel_.player.prevDmg);
    // The counters take the picks as chosen, while the schedule and the source get the play after
    // the combo rule.
    counters_.playPrepared(picks_, play.isCombo, countdown_);
    lastPlayerPicks_ = picks_;
    resolve(rules::scheduleCardPlay(duel_, Side::Player, play));
    source_->playerPlayed(play);
}

void DuelScreen::removePlayerHand() {
    cardsTakeTaps_ = false;
    view_->sweepHand([this] { turnState = false; });
}

// Ends a turn after a TurnEnd step, a time-out or an opponent's spell without points, and does
// nothing once the duel is over.
void DuelScreen::resetRound() {
    if (phase_ == Phase::Lost || phase_ == Phase::Ended) {
        return;
    }
    view_->blankCountdown();
    if (!duel_.player.defeated() && !duel_.enemy.defeated()) {
        playerTurn_ = !playerTurn_;
        runGame();
        return;
    }
    // The player is checked first, so the enemy is the winner if both are defeated.
    finishGame(duel_.player.defeated() ? Side::Enemy : Side::Player);
}

// --- the opponent's side ----------------------------------------------------------------------

bool DuelScreen::opponentMayAct(std::function<void()> action) {
    // True lets the caller act now. An early action waits in a single slot, so a second one
    // replaces the first, until startOpponentTurn runs it; after the duel's end it is dropped.
    if (phase_ == Phase::OpponentTurn) {
        return true;
    }
    if (phase_ != Phase::Ended && phase_ != Phase::Lost) {
        heldOpponentAction_ = std::move(action);
    }
    return false;
}

void DuelScreen::opponentPlays(const rules::CardPlay& play) {
    // The held action calls this same method again, with the play captured by value because the
    // reference may be gone by then.
    if (!opponentMayAct([this, play] { opponentPlays(play); })) {
        return;
    }
    view_->showThinking(false);
    phase_ = Phase::Resolving;
    resolve(rules::scheduleCardPlay(duel_, Side::Enemy, play));
}

void DuelScreen::opponentCasts() {
    if (!opponentMayAct([this] { opponentCasts(); })) {
        return;
    }
    view_->showThinking(false);
    phase_ = Phase::Resolving;
    rules::Schedule spell = rules::scheduleSpell(duel_, Side::Enemy);
    // An empty schedule has no TurnEnd step, so without this branch the duel would stop here.
    if (spell.empty()) {
        // No spell points to cast with: the turn passes.
        rules::passTurn(duel_.enemy);
        resetRound();
        return;
    }
    resolve(std::move(spell));
}

void DuelScreen::opponentSkips() {
    if (!opponentMayAct([this] { opponentSkips(); })) {
        return;
    }
    view_->showThinking(false);
    rules::passTurn(duel_.enemy);
    playerTurn_ = true;
    runGame();
}

void DuelScreen::opponentLost() {
    if (phase_ == Phase::Lost) {
        return;
    }
    phase_ = Phase::Lost;
    cancelPendingSteps();
    cancel(countdownTimer_);
    turnState = false;
    view_->showDisconnected([this] { leaveTo(scenes::kTitle); });
}

void DuelScreen::fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then) {
    view_->fadeEndLayer(alpha, ms, std::move(then));
}

void DuelScreen::leaveTo(const std::string& scene) {
    // A replay stops on the duel's end as it was seen.
    if (!app().replays.playingBack())
        goTo(scene);
}

void DuelScreen::recordTurn() {
    auto check = [](const rules::SideState& s) {
        return replay::SideCheck{s.currHp, s.currSH, s.currSP, s.prevDmg};
    };
    app().replays.turnEnded({check(duel_.player), check(duel_.enemy)});
}

void DuelScreen::whenBannerHolds(std::function<void()> fn) {
    // Works in either order: a call after the banner holds runs at once, and an earlier one waits.
    // There is one slot, so a second waiting callback replaces the first.
    if (bannerHeld_) {
        fn();
        return;
    }
    bannerHolds_ = std::move(fn);
}

// --- the resolution -------------------------------------------------------------------------

void DuelScreen::resolve(rules::Schedule schedule) {
    // This only forgets the old timers, so whoever replaces a running schedule must call
    // cancelPendingSteps first. Each step is copied into its timer because the list is gone when
    // the timer fires.
    pendingSteps_.clear();
    for (const rules::Step& step : schedule) {
        pendingSteps_.push_back(after(step.at, [this, step] { runStep(step); }));
    }
}

void DuelScreen::cancelPendingSteps() {
    for (TimerId t : pendingSteps_) {
        cancel(t);
    }
    pendingSteps_.clear();
}

void DuelScreen::runStep(const rules::Step& step) {
    if (phase_ == Phase::Lost) {
        return;
    }
    const rules::StepOutcome outcome = rules::applyStep(duel_, step);
    const Side actor = step.actor;
    const Side target = step.target();
    if (step.actorFigure) {
        view_->playFigure(actor, *step.actorFigure);
    }
    if (step.targetFigure) {
        view_->playFigure(target, *step.targetFigure);
    }
    if (step.sound) {
        play(assets::sounds::cue(*step.sound, actor, duel_.side(actor).character));
    }
    if (step.effect) {
        view_->playEffect(actor, *step.effect);
    }
    switch (step.kind) {
    case StepKind::DimIn:
        view_->fadeDim(0.4, step.duration, spellDimEasing(duel_.side(actor)));
        break;
    case StepKind::DimOut:
        view_->fadeDim(0, step.duration, spellDimEasing(duel_.side(actor)));
        break;
    case StepKind::DamageLands:
        if (step.combo) {
            view_->playCombo();
        }
        if (step.shakeStage) {
            view_->shakeStage();
        }
        break;
    case StepKind::HitRecoil:
        view_->recoil(target, step.duration);
        break;
    case StepKind::RecoilReturn:
        view_->recoilReturn(target, step.duration);
        break;
    case StepKind::Defeat:
        view_->flash();
        audio().fadeOut(0, step.duration);
        view_->slideBack(target, step.duration);
        break;
    case StepKind::TurnEnd:
        resetRound();
        break;
    case StepKind::FinishGame:
        finishGame(actor);
        break;
    case StepKind::Begin:
    case StepKind::Heal:
    case StepKind::Shield:
    case StepKind::SpellPoint:
    case StepKind::Attack:
    case StepKind::SpellCast:
    case StepKind::Settle:
        break;
    }
    if (step.number) {
        view_->throwNumber(*step.number, actor);
    }
    view_->refreshSide(Side::Player, duel_.player);
    view_->refreshSide(Side::Enemy, duel_.enemy);
    if (lowHealthWarning(duel_.player.currHp, duel_.player.baseHp)) {
        audio().resume(kLowHealthChannel);
    } else {
        audio().pause(kLowHealthChannel);
    }
    if (outcome.fatal) {
        cancelPendingSteps();
        resolve(outcome.defeat);
    }
}

// --- the end --------------------------------------------------------------------------------

void DuelScreen::finishGame(Side winner) {
    if (phase_ == Phase::Ended || phase_ == Phase::Lost) {
        return;
    }
    phase_ = Phase::Ended;
    recordTurn();
    cancel(countdownTimer_);
    turnState = false;
    view_->slideHudOut();
    duel_.side(winner).shiftCast = rules::Pose::Idle;
    const bool victory = winner == Side::Player;
    after(kBannerDelayMs, [this, victory] { showBanner(victory); });
}

void DuelScreen::showBanner(bool victory) {
    // The fatal hit faded every channel out; the banner's sound is heard at full volume.
    audio().setVolume(0, 1.0);
    audio().setVolume(1, musicVolume());
    play(victory ? assets::sounds::uiVictory() : assets::sounds::uiDefeat());
    view_->showBanner(victory);
    view_->playFigure(victory ? Side::Player : Side::Enemy, rules::FigureCue::Idle);

    DuelResult result;
    result.victory = victory;
    result.scores =
        counters_.finish(victory, config_.difficulty, duel_.player.currSP, config_.scoring);
    result.lastPicks = lastPlayerPicks_;
    TovCache& c = cache();
    field::combatScore.write(c, result.scores.combatScore);
    field::spellScore.write(c, result.scores.spellScore);
    field::comboScore.write(c, result.scores.comboScore);
    field::techniqueScore.write(c, result.scores.techniqueScore);
    app().replays.decided(victory, {result.scores.combatScore, result.scores.spellScore,
                                    result.scores.comboScore, result.scores.techniqueScore});
    if (victory && config_.growStoryTotals) {
        addStoryTotals(c, result.scores);
    }
    after(assets::victoryBanner().sequence("effect")->timeMs, [this] {
        bannerHeld_ = true;
        if (bannerHolds_) {
            auto fn = std::exchange(bannerHolds_, nullptr);
            fn();
        }
    });
    source_->duelDecided(result);
}

nlohmann::json DuelScreen::inspect() const {
    nlohmann::json out = {
        {"player", sideJson(duel_.player)},
        {"enemy", sideJson(duel_.enemy)},
        {"turnState", turnStateShown()},
        {"countdown", countdown_},
        {"playerTurn", playerTurn_},
        {"phase", phaseName(static_cast<int>(phase_))},
        {"roundCount", counters_.roundCount},
        {"picks",
         {{"dmgVal", picks_.dmgVal},
          {"shdVal", picks_.shdVal},
          {"hpVal", picks_.hpVal},
          {"spVal", picks_.spVal},
          {"selections", picks_.selections}}},
        {"hand", hand_},
        {"counters",
         {{"timeScore", counters_.timeScore},
          {"timeBonus", counters_.timeBonus},
          {"combatEffScore", counters_.combatEffScore},
          {"comboScr", counters_.comboScr},
          {"spellPointsSpent", counters_.spellPointsSpent},
          {"calcRound", counters_.calcRound},
          {"roundCount", counters_.roundCount}}},
        {"timeStamp", timeStamp_},
    };
    const nlohmann::json extra = source_->inspect();
    for (const auto& [key, value] : extra.items()) {
        out[key] = value;
    }
    return out;
}

} // namespace tov::duel
