#include "duel/rules/duel_state.h"

#include "duel/rules/rounding.h"

#include <algorithm>

namespace tov::rules {

PoseCues poseCues(Pose pose) {
    switch (pose) {
    case Pose::Casting:
        return {FigureCue::Casting, std::nullopt};
    case Pose::Idle:
        return {FigureCue::Idle, std::nullopt};
    case Pose::Defeat:
        return {FigureCue::Defeat, SoundCue::Dying};
    case Pose::IdleSlowmo:
        break;
    }
    return {};
}

SideState SideState::start(int character) {
    SideState s;
    s.character = character;
    // The parameter hides the roster function of the same name, hence the qualifier.
    s.baseHp = rules::character(character).hp;
    s.currHp = s.baseHp;
    return s;
}

DuelState DuelState::start(int playerCharacter, int enemyCharacter) {
    return {SideState::start(playerCharacter), SideState::start(enemyCharacter)};
}

CardPlay applyComboRule(const PickState& picks, int prevDmg) {
    CardPlay play{picks.hpVal, picks.shdVal, picks.spVal, picks.dmgVal, false};
    if (picks.dmgVal == prevDmg) {
        // Damage 7 after a 7 becomes 21 / 2, rounded up to 11.
        play.damage = static_cast<int>(roundHalfUp(3LL * picks.dmgVal, 2));
        play.isCombo = true;
    }
    return play;
}

void landDamage(SideState& target, int amount) {
    if (amount <= target.currSH) {
        target.currSH -= amount;
    } else if (amount >= target.currSH + target.currHp) {
        target.currSH = 0;
        target.currHp = 0;
    } else {
        // With shield 10 and health 20, a hit of 15 takes 5 health. The shield is read here, so it
        // is cleared afterwards.
        target.currHp -= amount - target.currSH;
        target.currSH = 0;
    }
}

void heal(SideState& side, int amount) {
    side.currHp = std::min(side.currHp + amount, side.baseHp);
}

void addShield(SideState& side, int amount) {
    side.currSH = std::min(side.currSH + amount, kMaxShield);
}

void addSpellPoint(SideState& side) {
    side.currSP = std::min(side.currSP + 1, kMaxSpellPoints);
}

void passTurn(SideState& side) {
    side.prevDmg = 0;
}

} // namespace tov::rules
