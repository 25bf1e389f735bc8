#pragma once

#include "duel/rules/roster.h"
#include "engine/core/random.h"

#include <array>

namespace tov::rules {

// Card kinds; the kind is also the card's face frame on the card sheet.
// 1..5 are damage cards of that value.
inline constexpr int kShieldCard = 6; // shield 5
inline constexpr int kHealCard = 7;   // heal 5
inline constexpr int kSpellCard = 8;  // one spell point
inline constexpr int kCardValue = 5;  // what a shield or heal card adds

inline constexpr int kHandSize = 5;
inline constexpr int kPicksPerPlay = 3;

// Card positions 1..5, left to right, are hand[0]..hand[4].
using Hand = std::array<int, kHandSize>;

// Lucky draws (1..100) that give the player a fixed hand, or the computer a fixed pick.
bool isLuckyDraw(int draw);

// The kind of a band draw 1..100, with 89..100 read as a spell card; callers apply their own
// replacements for it.
int bandKind(int draw);

// The player's hand: the lucky draw first, then five band draws only when it was not lucky.
// A hand holds at most one spell card; a second draw of 89..100 gives a damage 3 card.
Hand drawPlayerHand(SpellType t, Random& random);

// What the picked cards of the current turn add up to; reset at the start of every turn of
// either side. cpOne..cpFive say whether the card in that position is picked.
struct PickState {
    int dmgVal = 0, shdVal = 0, hpVal = 0, spVal = 0;
    int selections = 0;
    bool cpOne = false, cpTwo = false, cpThree = false, cpFour = false, cpFive = false;

    void addCard(int kind) { addCard(kind, 1); }
    void removeCard(int kind) { addCard(kind, -1); }
    bool& picked(int position); // position 1..5
    bool picked(int position) const;

  private:
    void addCard(int kind, int sign);
};

enum class TapResult {
    Picked,   // the pick sound, marker shown, card raised
    Unpicked, // the put-back sound, marker hidden, card lowered
    Ignored,  // no sound: the gate is off, or three other cards are picked
};

// A tap on the card at position 1..5. turnStateOn is the screen's input gate.
TapResult tapCard(PickState& picks, const Hand& hand, int position, bool turnStateOn);

// The play control takes exactly three picked cards; the spell control at least one spell
// point, however many cards are picked. Both only while the gate is on.
bool playAccepted(const PickState& picks, bool turnStateOn);
bool spellAccepted(int spellPointsHeld, bool turnStateOn);

} // namespace tov::rules
