#pragma once

// What the duel shows and plays, named for what happens. The rules hand these to the screen;
// the catalogue knows the sequence, sheet or file behind each one.

#include <cstdint>

namespace tov::rules {

// A sequence of a character's figure.
enum class FigureCue : std::uint8_t {
    Idle,       // standing
    Casting,    // waiting to act
    Cast,       // attacking with cards
    SpellCast,  // casting its spell
    Heal,       // the card steps
    Shield,     //
    SpellPoint, //
    Hit,        // struck
    HitDefeat,  // struck down
    Defeat,     // lying defeated
};

// A sound as the acting side makes it: the opponent has heal, shield, spell-point and combo
// sounds of its own, and a character's attack and spell sound are its own.
enum class SoundCue : std::uint8_t {
    Heal,
    Shield,
    SpellPoint,
    Combo,
    Attack,
    Spell,
    HitLow,
    HitMedium,
    HitHigh,
    FinalHit,
    Dying,
};

// An effect shown over the acting side: the shared heal, shield and spell-point effects, and the
// character's own spell and attack effects.
enum class EffectCue : std::uint8_t { Heal, Shield, SpellPoint, Spell, Attack };

} // namespace tov::rules
