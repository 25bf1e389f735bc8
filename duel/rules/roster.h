#pragma once

#include <string>

namespace tov::rules {

enum class SpellType { Heal, Shield, Damage };

// One row of the character roster, with the roster's own column names.
struct Character {
    int index;          // 1..9
    const char* folder; // asset folder name
    int hp;
    SpellType t;
    int lv1, lv2, lv3;
    // spell-effect sheet (12 frames) and its placement
    int splw, splh, splcw, splch, psx, esx, sply;
    // attack-effect sheet (9 frames) and its placement
    int dmgw, dmgh, dmgcw, dmgch, pdmgpx, edmgpx, dmgpy;
    int dhtime;              // ms from an attack's start to its damage landing
    int sptime;              // ms a spell's effect is held
    const char* spaud;       // spell sound
    const char* attackSound; // card attack sound, named after the element

    std::string sprt() const {
        return std::string("cooked/effects/characters/") + folder + "/sprite.png";
    }
    std::string spel() const {
        return std::string("cooked/effects/characters/") + folder + "/spell.png";
    }
    std::string dmgsprt() const { return std::string("cooked/ui/dmg") + folder + ".png"; }
    std::string esprt() const {
        return std::string("cooked/effects/characters/") + folder + "/pvp.png";
    }
    int spellStrength(int level) const { return level >= 3 ? lv3 : level == 2 ? lv2 : lv1; }
};

inline constexpr int kCharacterCount = 9;

// Figure sheets all share one layout.
inline constexpr int kFigureFrameW = 102, kFigureFrameH = 120, kFigureFrames = 15;
inline constexpr int kFigureSheetW = 408, kFigureSheetH = 480;
inline constexpr int kSpellFrames = 12, kAttackFrames = 9;

// Figure placement; the player's figure is mirrored so the two face each other.
inline constexpr int kPlayerFigureX = 105, kEnemyFigureX = 376, kFigureY = 148;

// Row by character index 1..9; indexes outside that range are clamped into it.
const Character& character(int index);

// Character 7 casts with its own figure sequence.
inline const char* spellFigureSequence(int index) {
    return index == 7 ? "hezrii" : "spcast";
}
// Character 5 stands idle while its turn plays out and takes the casting pose just before it
// attacks.
inline bool waitsIdle(int index) {
    return index == 5;
}

} // namespace tov::rules
