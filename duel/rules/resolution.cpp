#include "duel/rules/resolution.h"

namespace tov::rules {

namespace {
constexpr int kFirstStepMs = 500;
constexpr int kStepGapMs = 2000;
constexpr int kNoDamageEndMs = 2000 + 1200;
constexpr int kRecoilOutMs = 400;
constexpr int kRecoilBackMs = 500;
constexpr int kSpellDimMs = 500;
constexpr int kDamageSpellDelayMs = 1000;
constexpr int kSpellLandsAfterHoldMs = 200;
constexpr int kPlayerSpellDimOutMs = 750;
constexpr int kEnemySpellDimOutMs = 200;
constexpr int kDefeatSlideMs = 2000;
// The longest lists built below have 9 steps, for example begin, heal, shield, spell point,
// attack, landing, hit, return and turn end, so the reserve avoids regrowth; it is not a limit.
constexpr size_t kLongestSchedule = 10;

Step makeStep(int at, StepKind kind, Side actor) {
    Step step;
    step.at = at;
    step.kind = kind;
    step.actor = actor;
    return step;
}

// The landing, the hit and recoil, and where the turn goes from there; a card attack's turn
// ends at once, a spell's after its dim layer clears.
void appendLanding(Schedule& out, const DuelState& state, Side actor, int at, int damage,
                   bool combo, bool fromSpell) {
    Step lands = makeStep(at, StepKind::DamageLands, actor);
    lands.amount = damage;
    lands.combo = combo;
    lands.fromSpell = fromSpell;
    lands.number = FloatingNumber{damage, NumberKind::Damage, combo};
    lands.shakeStage = lands.target() == Side::Player;
    if (combo) {
        lands.sound = SoundCue::Combo;
    }
    out.push_back(lands);

    Step hit = makeStep(at, StepKind::HitRecoil, actor);
    hit.duration = kRecoilOutMs;
    hit.targetFigure = FigureCue::Hit;
    hit.sound = fromSpell ? hitSound(0) : hitSound(damage);
    out.push_back(hit);

    Step back = makeStep(at + kRecoilOutMs, StepKind::RecoilReturn, actor);
    back.duration = kRecoilBackMs;
    out.push_back(back);

    const int over = back.at + kRecoilBackMs;
    if (!fromSpell) {
        out.push_back(makeStep(over, StepKind::TurnEnd, actor));
        return;
    }
    Step dimOut = makeStep(over, StepKind::DimOut, actor);
    if (actor == Side::Player) {
        dimOut.duration = kPlayerSpellDimOutMs;
        dimOut.targetPose = Pose::Idle;
    } else {
        Step settle = makeStep(over, StepKind::Settle, actor);
        settle.targetFigure = FigureCue::Idle;
        out.push_back(settle);
        dimOut.at = over + state.side(actor).row().sptime;
        dimOut.duration = kEnemySpellDimOutMs;
    }
    out.push_back(dimOut);
    out.push_back(makeStep(dimOut.at + dimOut.duration, StepKind::TurnEnd, actor));
}

Schedule defeatContinuation(const Step& landing) {
    Step defeat = makeStep(0, StepKind::Defeat, landing.actor);
    defeat.duration = kDefeatSlideMs;
    defeat.targetPose = Pose::Defeat;
    defeat.actorPose = Pose::IdleSlowmo;
    defeat.targetFigure = FigureCue::HitDefeat;
    defeat.sound = SoundCue::FinalHit;
    Step finish = makeStep(kDefeatSlideMs, StepKind::FinishGame, landing.actor);
    finish.actorPose = Pose::Idle;
    return {defeat, finish};
}
} // namespace

SoundCue hitSound(int damage) {
    if (damage < 6) {
        return SoundCue::HitLow;
    }
    return damage <= 12 ? SoundCue::HitMedium : SoundCue::HitHigh;
}

Schedule scheduleCardPlay(const DuelState& state, Side actor, const CardPlay& play) {
    const SideState& self = state.side(actor);
    const bool waitsIdleBetweenSteps = waitsIdle(self.character);
    Schedule out;
    out.reserve(kLongestSchedule);

    Step begin = makeStep(0, StepKind::Begin, actor);
    begin.actorPose = waitsIdleBetweenSteps ? Pose::Idle : Pose::Casting;
    // The player's idle-standing character takes the casting pose at once for a pure attack.
    if (actor == Side::Player && waitsIdleBetweenSteps && play.damage > 0 && play.shdVal == 0 &&
        play.spVal == 0) {
        begin.actorFigure = FigureCue::Casting;
    }
    out.push_back(begin);

    int at = kFirstStepMs;
    auto nextStep = [&](StepKind kind) {
        out.push_back(makeStep(at, kind, actor));
        at += kStepGapMs;
        return &out.back();
    };
    if (play.hpVal > 0) {
        Step* s = nextStep(StepKind::Heal);
        s->amount = play.hpVal;
        s->actorFigure = FigureCue::Heal;
        s->sound = SoundCue::Heal;
        s->effect = EffectCue::Heal;
        s->number = FloatingNumber{play.hpVal, NumberKind::Health};
    }
    if (play.shdVal > 0) {
        Step* s = nextStep(StepKind::Shield);
        s->amount = play.shdVal;
        s->actorFigure = FigureCue::Shield;
        s->sound = SoundCue::Shield;
        s->effect = EffectCue::Shield;
        s->number = FloatingNumber{play.shdVal, NumberKind::Shield};
    }
    if (play.spVal > 0) {
        Step* s = nextStep(StepKind::SpellPoint);
        s->actorFigure = FigureCue::SpellPoint;
        s->sound = SoundCue::SpellPoint;
        s->effect = EffectCue::SpellPoint;
        if (self.currSP < kMaxSpellPoints) {
            s->number = FloatingNumber{1, NumberKind::SpellPoint};
        }
    }
    if (play.damage <= 0) {
        out.back().actorPose = Pose::Idle;
        Step end = makeStep(out.back().at + kNoDamageEndMs, StepKind::TurnEnd, actor);
        end.clearsPrevDmg = true;
        out.push_back(end);
        return out;
    }
    if (waitsIdleBetweenSteps) {
        out.back().actorPose = Pose::Casting; // the step before the attack, or the start
    }
    Step* attack = nextStep(StepKind::Attack);
    attack->actorPose = Pose::Idle;
    attack->actorFigure = FigureCue::Cast;
    attack->sound = SoundCue::Attack;
    attack->effect = EffectCue::Attack;
    appendLanding(out, state, actor, attack->at + self.row().dhtime, play.damage, play.isCombo,
                  false);
    return out;
}

Schedule scheduleSpell(const DuelState& state, Side caster) {
    const SideState& self = state.side(caster);
    if (self.currSP < 1) {
        return {};
    }
    const Character& row = self.row();
    const int strength = row.spellStrength(self.currSP);
    const bool damageSpell = row.t == SpellType::Damage;
    Schedule out;
    out.reserve(kLongestSchedule);
    Step begin = makeStep(0, StepKind::Begin, caster);
    begin.clearsPrevDmg = true; // no combo can follow a spell
    out.push_back(begin);

    Step dimIn = makeStep(damageSpell ? kDamageSpellDelayMs : 0, StepKind::DimIn, caster);
    dimIn.duration = kSpellDimMs;
    out.push_back(dimIn);

    Step cast = makeStep(dimIn.at + kSpellDimMs, StepKind::SpellCast, caster);
    cast.amount = strength;
    cast.actorPose = Pose::Idle;
    cast.actorFigure = FigureCue::SpellCast;
    cast.sound = SoundCue::Spell;
    cast.effect = EffectCue::Spell;
    if (row.t == SpellType::Heal) {
        cast.number = FloatingNumber{strength, NumberKind::Health};
    } else if (row.t == SpellType::Shield) {
        cast.number = FloatingNumber{strength, NumberKind::Shield};
    }
    out.push_back(cast);

    if (damageSpell) {
        appendLanding(out, state, caster, cast.at + row.sptime + kSpellLandsAfterHoldMs, strength,
                      false, true);
        return out;
    }
    Step dimOut = makeStep(cast.at + row.sptime, StepKind::DimOut, caster);
    dimOut.duration = kSpellDimMs;
    out.push_back(dimOut);
    out.push_back(makeStep(dimOut.at + kSpellDimMs, StepKind::TurnEnd, caster));
    return out;
}

// Amounts come from the step, but the spell's type comes from the actor's row. Poses are written
// after the switch, for whichever kind of step carries them.
StepOutcome applyStep(DuelState& state, const Step& step) {
    SideState& actor = state.side(step.actor);
    SideState& target = state.side(step.target());
    StepOutcome outcome;
    switch (step.kind) {
    case StepKind::Begin:
    case StepKind::TurnEnd:
        if (step.clearsPrevDmg) {
            actor.prevDmg = 0;
        }
        break;
    case StepKind::Heal:
        heal(actor, step.amount);
        break;
    case StepKind::Shield:
        addShield(actor, step.amount);
        break;
    case StepKind::SpellPoint:
        addSpellPoint(actor);
        break;
    case StepKind::SpellCast: {
        const SpellType t = actor.row().t;
        if (t == SpellType::Heal) {
            heal(actor, step.amount);
        } else if (t == SpellType::Shield) {
            addShield(actor, step.amount);
        }
        // Spent for every spell type as the effect starts, so a damage spell has already cost its
        // points when it lands.
        actor.currSP = 0;
        break;
    }
    case StepKind::DamageLands:
        landDamage(target, step.amount);
        // The stored value is the step's own amount, after the combo rule, and not what the target
        // lost.
        actor.prevDmg = step.fromSpell ? 0 : step.amount;
        if (target.defeated()) {
            outcome.fatal = true;
            outcome.defeat = defeatContinuation(step);
        }
        break;
    case StepKind::Attack:
    case StepKind::DimIn:
    case StepKind::HitRecoil:
    case StepKind::RecoilReturn:
    case StepKind::Settle:
    case StepKind::DimOut:
    case StepKind::Defeat:
    case StepKind::FinishGame:
        break;
    }
    if (step.actorPose) {
        actor.shiftCast = *step.actorPose;
    }
    if (step.targetPose) {
        target.shiftCast = *step.targetPose;
    }
    return outcome;
}

} // namespace tov::rules
