/*
 * Turns random draws into card kinds and keeps the running totals of the cards picked from a hand.
 * A draw of 1..100 becomes a kind through a table built at compile time, unless a lucky draw has
 * already fixed the whole hand. tapCard then changes a card's flag, the totals and the selection
 * count together, and playAccepted relies on that count alone.
 */
#include "duel/rules/cards.h"

#include <algorithm>

namespace tov::rules {

namespace {
constexpr std::array<int, 6> kLuckyDraws{3, 8, 14, 15, 79, 81};
constexpr int kSecondSpellCardKind = 3;

// Upper bound of each band; the band's index + 1 is the kind.
constexpr std::array<int, 8> kBandTops{6, 18, 36, 60, 78, 83, 88, 100};

// Every turn draws five cards, so the bands are looked up rather than searched.
constexpr std::array<int, 101> kKindByDraw = [] {
    // Entry 0 stays 0, which is no card kind; bandKind clamps to 1..100 and so never reads it.
    std::array<int, 101> kinds{};
    int kind = 1;
    for (int draw = 1; draw <= 100; ++draw) {
        // Draw 6 is still kind 1; draw 7 passes the first top and becomes kind 2. One step is
        // enough because no band is empty.
        if (draw > kBandTops[static_cast<size_t>(kind - 1)]) {
            ++kind;
        }
        kinds[static_cast<size_t>(draw)] = kind;
    }
    return kinds;
}();

constexpr std::array kPickedFlags{&PickState::cpOne, &PickState::cpTwo, &PickState::cpThree,
                                  &PickState::cpFour, &PickState::cpFive};
// Positions outside 1..5 fall on the nearest card, so 0 gives index 0 and 9 gives index 4.
size_t flagIndex(int position) {
    return static_cast<size_t>(std::clamp(position, 1, kHandSize) - 1);
}

Hand luckyHand(SpellType t) {
    switch (t) {
    case SpellType::Heal:
        return {5, 7, 7, 7, 5};
    case SpellType::Shield:
        return {5, 6, 6, 6, 5};
    case SpellType::Damage:
        break;
    }
    return {2, 5, 5, 5, 4};
}
} // namespace

bool isLuckyDraw(int draw) {
    return std::find(kLuckyDraws.begin(), kLuckyDraws.end(), draw) != kLuckyDraws.end();
}

int bandKind(int draw) {
    return kKindByDraw[static_cast<size_t>(std::clamp(draw, 1, 100))];
}

Hand drawPlayerHand(SpellType t, Random& random) {
    if (isLuckyDraw(random.range(1, 100))) {
        return luckyHand(t);
    }
    Hand hand{};
    bool holdsSpellCard = false;
    for (int& card : hand) {
        card = bandKind(random.range(1, 100));
        if (card == kSpellCard) {
            if (holdsSpellCard) {
                card = kSecondSpellCardKind;
            }
            holdsSpellCard = true;
        }
    }
    return hand;
}

// Removing is adding with sign -1, so a pick and its undo cancel exactly. A damage card adds its
// own kind: kind 4 adds 4.
void PickState::addCard(int kind, int sign) {
    if (kind == kShieldCard) {
        shdVal += sign * kCardValue;
    } else if (kind == kHealCard) {
        hpVal += sign * kCardValue;
    } else if (kind == kSpellCard) {
        spVal += sign;
    } else {
        dmgVal += sign * kind;
    }
}

bool& PickState::picked(int position) {
    return this->*kPickedFlags[flagIndex(position)];
}

bool PickState::picked(int position) const {
    return this->*kPickedFlags[flagIndex(position)];
}

TapResult tapCard(PickState& picks, const Hand& hand, int position, bool turnStateOn) {
    if (!turnStateOn || position < 1 || position > kHandSize) {
        return TapResult::Ignored;
    }
    bool& picked = picks.picked(position);
    const int kind = hand[static_cast<size_t>(position - 1)];
    if (!picked && picks.selections < kPicksPerPlay) {
        picks.addCard(kind);
        picked = true;
        ++picks.selections;
        return TapResult::Picked;
    }
    // Tested apart from the selection limit, so a card can still be put back when three are
    // picked.
    if (picked) {
        picks.removeCard(kind);
        picked = false;
        --picks.selections;
        return TapResult::Unpicked;
    }
    return TapResult::Ignored;
}

bool playAccepted(const PickState& picks, bool turnStateOn) {
    return turnStateOn && picks.selections == kPicksPerPlay;
}

bool spellAccepted(int spellPointsHeld, bool turnStateOn) {
    return turnStateOn && spellPointsHeld >= 1;
}

} // namespace tov::rules
