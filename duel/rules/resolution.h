#pragma once

// The resolution of one action (a card play or a spell) as a schedule of timed steps.
//
// How a screen drives it:
//  1. When the action resolves, build its schedule once: scheduleCardPlay() for a card play (the
//     player's after applyComboRule, the computer's from its decision, the networked opponent's
//     straight from the message: hpV, shdV, spV, fcomb as damage, isComb), scheduleSpell() for a
//     spell (its level is the caster's spell points at that moment).
//  2. Run each step `at` ms after the resolution started, in list order. At a step, first call
//     applyStep(state, step), then show what the step names (figures, sound, effect, floating
//     number, tweens of `duration`) and refresh the HUD from the state.
//  3. If applyStep reports the landing fatal, cancel the rest of the schedule and run
//     outcome.defeat the same way, its offsets counted from the landing. It ends in FinishGame.
//  4. TurnEnd calls resetRound; FinishGame calls finishGame with step.actor as the winner.
// The screen never changes health, shield, spell points, previous damage or poses itself; it
// runs timers and draws.

#include "duel/rules/duel_state.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tov::rules {

enum class StepKind : std::uint8_t {
    Begin,        // the resolution starts
    Heal,         // card heal step
    Shield,       // card shield step: shielded health frame
    SpellPoint,   // card spell-point step, shown even when no point is added
    Attack,       // card attack step
    DimIn,        // spells: the dim layer fades in over `duration`
    SpellCast,    // the spell takes effect; spell points become 0
    DamageLands,  // `amount` lands on the target; a combo shows the banner
    HitRecoil,    // the target is hit and recoils over `duration`
    RecoilReturn, // the target returns over `duration`
    Settle,       // the hit of the opponent's damage spell is over
    DimOut,       // the dim layer fades out over `duration`
    TurnEnd,      // resetRound
    Defeat,       // fatal landing: flash, all audio fading out and the target sliding back over
                  // `duration`
    FinishGame,   // finishGame(actor)
};

enum class NumberKind : std::uint8_t { Health, Shield, Damage, SpellPoint };

// A floating combat number; combo damage is backed by the explosion picture.
struct FloatingNumber {
    int value;
    NumberKind kind;
    bool combo = false;
};

struct Step {
    int at = 0; // ms from the resolution start (from the landing in a defeat continuation)
    StepKind kind = StepKind::Begin;
    Side actor = Side::Player;  // the side whose action this is
    int amount = 0;             // health, shield or damage the step applies
    int duration = 0;           // ms of the tween the step starts, where it has one
    bool combo = false;         // DamageLands of a card attack that is a combo
    bool fromSpell = false;     // DamageLands of a spell
    bool clearsPrevDmg = false; // the actor dealt no damage this turn (spell Begin, TurnEnd)
    std::optional<Pose> actorPose, targetPose;          // pose after animation the step sets
    std::optional<FigureCue> actorFigure, targetFigure; // what each side's figure plays
    std::optional<SoundCue> sound;                      // made by the actor
    std::optional<EffectCue> effect;                    // shown over the actor
    std::optional<FloatingNumber> number;
    bool shakeStage = false;

    Side target() const { return opponentOf(actor); }
};

using Schedule = std::vector<Step>;

struct StepOutcome {
    bool fatal = false;
    Schedule defeat; // replaces the rest of the schedule when fatal
};

// Card play steps (heal, shield, spell point, attack) happen only for totals above 0: the first
// 500 ms after the start, each further one 2000 ms later. Damage lands the attacker's dhtime after
// the attack; a play without damage ends 3200 ms after its last step.
Schedule scheduleCardPlay(const DuelState& state, Side actor, const CardPlay& play);

// A spell at the caster's spell points (1..3; none held gives an empty schedule).
Schedule scheduleSpell(const DuelState& state, Side caster);

StepOutcome applyStep(DuelState& state, const Step& step);

// The hit sound of a card attack by its damage after the combo rule.
SoundCue hitSound(int damage);

} // namespace tov::rules
