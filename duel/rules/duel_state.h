#pragma once

#include "duel/rules/cards.h"
#include "duel/rules/cues.h"
#include "duel/rules/roster.h"
#include "duel/rules/side.h"

#include <cstdint>
#include <optional>

namespace tov::rules {

// Pose after animation (`playerShiftCast` / `enemyShiftCast`): where a figure goes when its
// current one-shot sequence ends.
enum class Pose : std::uint8_t {
    Casting = 0,
    Idle = 1,
    Defeat = 2,     // lying defeated, with the dying sound on channel 3
    IdleSlowmo = 3, // the winner's; there is no such sequence, so the figure holds its last frame
};

// What a figure shows when a one-shot sequence ends in the given pose: no figure for IdleSlowmo
// (keep the last frame); the sound is played on channel 3.
struct PoseCues {
    std::optional<FigureCue> figure;
    std::optional<SoundCue> sound;
};
PoseCues poseCues(Pose pose);

inline constexpr int kMaxShield = 99;
inline constexpr int kMaxSpellPoints = 3;

// One side of a duel; the player's and the opponent's are alike (`playerCurrHp` is
// player.currHp, `enemyPrevDmg` is enemy.prevDmg, and so on).
struct SideState {
    int character = 1; // roster index 1..9
    int currHp = 0;    // 0..baseHp
    int baseHp = 0;    // the character's hp
    int currSH = 0;    // 0..99
    int currSP = 0;    // 0..3
    int prevDmg = 0;   // damage dealt in this side's last turn: the combo reference
    Pose shiftCast = Pose::Casting;

    static SideState start(int character);
    const Character& row() const { return rules::character(character); }
    bool defeated() const { return currHp <= 0; }
};

struct DuelState {
    SideState player;
    SideState enemy;

    static DuelState start(int playerCharacter, int enemyCharacter);
    SideState& side(Side s) { return s == Side::Player ? player : enemy; }
    const SideState& side(Side s) const { return s == Side::Player ? player : enemy; }
};

// A card play as the resolution takes it: the health, shield and spell-point totals, the damage
// after the combo rule and the combo flag. The networked duel builds one straight from a "turn"
// message (hpV, shdV, spV, fcomb, isComb).
struct CardPlay {
    int hpVal = 0;
    int shdVal = 0;
    int spVal = 0;
    int damage = 0; // D
    bool isCombo = false;
};

// The combo rule: the unmultiplied damage equal to the side's previous damage deals half as much
// again (rounded, halves up) and is a combo. It compares even at 0 damage: such a play counts as a
// combo for the score and nothing else.
CardPlay applyComboRule(const PickState& picks, int prevDmg);

// Damage through the shield first; a hit at least as large as shield plus health leaves both 0.
void landDamage(SideState& target, int amount);

// Health never above the maximum, shield never above 99, spell points never above 3.
void heal(SideState& side, int amount);
void addShield(SideState& side, int amount);
void addSpellPoint(SideState& side);

// A side whose countdown ran out passes its turn: it dealt no damage.
void passTurn(SideState& side);

} // namespace tov::rules
