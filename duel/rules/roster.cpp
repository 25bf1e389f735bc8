/*
 * Holds the fixed table of the nine characters and finds a row by its index, counted from 1. The
 * rows stand in index order, so the lookup is a plain array access without a search. The table
 * lives as long as the program, so a returned reference stays valid.
 */
#include "duel/rules/roster.h"

#include <algorithm>
#include <array>

namespace tov::rules {

namespace {
using S = SpellType;
// clang-format off
constexpr std::array<Character, kCharacterCount> kRoster{{
    // idx folder        hp  t          lv1 lv2 lv3  splw splh splcw splch psx  esx  sply  dmgw dmgh dmgcw dmgch pdmgpx edmgpx dmgpy dhtime sptime
    {1, "admfrolan",  94, S::Heal,    7, 16, 26,  258, 156, 774, 624, 155, 320, 140,  318, 132, 318, 1188, 275, 205, 150, 700, 2500, "effect-admiralfrolan.wav", "effect-water-admfrolan.wav"},
    {2, "aegisa",     94, S::Shield,  7, 16, 26,  210, 210, 630, 840, 110, 370, 140,  162, 144, 486,  432, 376, 104, 135, 100, 2500, "effect-aegisa.wav",        "effect-nature-aegisa.wav"},
    {3, "captdarian", 85, S::Damage, 10, 22, 35,  378, 108, 756, 648, 240, 240, 155,  372, 138, 372, 1242, 235, 245, 150, 700,  300, "effect-captaindarian.wav", "effect-fire-captdarian.wav"},
    {4, "cicily",     91, S::Shield,  8, 18, 29,   90, 150, 540, 300, 190, 290, 135,  207, 192, 621,  576, 376, 104, 126, 700, 2500, "effect-cicily.wav",        "effect-water-cicily.wav"},
    {5, "custos",     94, S::Damage,  7, 16, 26,  300, 120, 900, 480, 300, 180, 142,  324, 120, 648,  600, 300, 180, 150, 400,  300, "effect-custos.wav",        "effect-nature-custos.wav"},
    {6, "deltissar",  91, S::Damage,  8, 18, 29,  249, 228, 747, 912, 363, 117, 109,  318, 216, 954,  648, 290, 190, 105, 700,  300, "effect-deltissar.wav",     "effect-earth-deltissar.wav"},
    {7, "hezrii",     88, S::Heal,    9, 20, 32,  174, 186, 696, 558, 100, 380, 125,  318, 132, 318, 1188, 300, 180, 150, 100, 2500, "effect-hezrii.wav",        "effect-nature-hezrii.wav"},
    {8, "moonclaw",   97, S::Shield,  6, 14, 23,  174, 186, 696, 558, 115, 360, 132,  249, 219, 747,  657, 300, 180, 105, 700, 2500, "effect-moonclaw.wav",      "effect-earth-moonclaw.wav"},
    {9, "zensha",    100, S::Heal,    5, 12, 20,  210, 180, 630, 720, 105, 375, 130,  249, 186, 747,  558, 345, 155, 120, 700, 2500, "effect-zensha.wav",        "effect-fire-zensha.wav"},
}};
// clang-format on
} // namespace

// The position of a row decides what is returned; its idx column is not compared. A new row
// therefore has to go in its numbered place, with kCharacterCount raised to match. Index 0 gives
// row 1 and index 12 gives row 9.
const Character& character(int index) {
    // Clamping comes before the subtraction, so the unsigned cast never sees a negative number.
    return kRoster[static_cast<size_t>(std::clamp(index, 1, kCharacterCount) - 1)];
}

} // namespace tov::rules
