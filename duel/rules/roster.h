#pragma once

namespace tov::rules {

enum class SpellType { Heal, Shield, Damage };

// One row of the character roster: what the duel's rules read of a character. Its name,
// pictures and sounds are the catalogue's.
struct Character {
    int index; // 1..9
    int hp;
    SpellType t;
    int lv1, lv2, lv3;
    int dhtime; // ms from an attack's start to its damage landing
    int sptime; // ms a spell's effect is held

    int spellStrength(int level) const { return level >= 3 ? lv3 : level == 2 ? lv2 : lv1; }
};

inline constexpr int kCharacterCount = 9;

// Row by character index 1..9; indexes outside that range are clamped into it.
const Character& character(int index);

// Character 5 stands idle while its turn plays out and takes the casting pose just before it
// attacks.
inline bool waitsIdle(int index) {
    return index == 5;
}

} // namespace tov::rules
