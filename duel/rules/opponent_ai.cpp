/*
 * Decides the computer's whole turn from its own state, its skill and a series of random draws. It
 * deals a hand, sorts it, takes three neighbouring cards and adds them up in a PickState, as for a
 * player's picks. A lucky draw may replace the cards and a forced combo the totals before
 * applyComboRule produces the final play.
 */
#include "duel/rules/opponent_ai.h"

#include <algorithm>

namespace tov::rules {

namespace {
constexpr std::array<int, 6> kForcedComboDraws{5, 6, 12, 24, 41, 42};
constexpr int kReplacementCard = 4;
constexpr int kForcedComboMaxPrev = 15;
constexpr int kForcedComboKeepsSupportUpTo = 10;

bool isForcedComboDraw(int draw) {
    return std::find(kForcedComboDraws.begin(), kForcedComboDraws.end(), draw) !=
           kForcedComboDraws.end();
}

Hand drawAiHand(const SideState& self, Random& random) {
    Hand hand{};
    bool holdsSpellCard = false;
    for (int& card : hand) {
        card = bandKind(random.range(1, 100));
        if (card == kHealCard && self.currHp >= self.baseHp) {
            card = kReplacementCard;
        } else if (card == kSpellCard) {
            if (holdsSpellCard || self.currSP >= kMaxSpellPoints) {
                card = kReplacementCard;
            }
            // Only a spell card that was kept sets the flag; one replaced because the points are
            // full does not.
            holdsSpellCard = holdsSpellCard || card == kSpellCard;
        }
    }
    return hand;
}

// Kinds are 1..8, so counting them sorts without a comparison per pair.
void sortHighestFirst(Hand& hand) {
    // One slot more than the highest kind, so a kind is its own index and slot 0 stays unused.
    std::array<int, kSpellCard + 1> count{};
    for (int kind : hand) {
        ++count[static_cast<size_t>(kind)];
    }
    auto out = hand.begin();
    for (int kind = kSpellCard; kind >= 1; --kind) {
        out = std::fill_n(out, count[static_cast<size_t>(kind)], kind);
    }
}

// Which neighbouring three of the sorted hand: 0 for cards 1-3, 1 for 2-4, 2 for 3-5.
size_t windowStart(int accuracyDraw, int windowDraw, int accuracy) {
    // At accuracy 80, draws of 81 and 4 give 2, so a hand of 8 7 5 4 1 plays 5 4 1.
    return (accuracyDraw > accuracy ? 1u : 0u) + (windowDraw == 4 ? 1u : 0u);
}

int luckyPickCard(SpellType t) {
    switch (t) {
    case SpellType::Heal:
        return kHealCard;
    case SpellType::Shield:
        return kShieldCard;
    case SpellType::Damage:
        break;
    }
    return 5;
}

bool wantsSpell(const SideState& self) {
    if (self.currSP < 2) {
        return false;
    }
    // Doubling the health avoids a rounded half: with 75 at most, 37 qualifies and 38 does not.
    return self.row().t == SpellType::Damage || 2 * self.currHp <= self.baseHp;
}
} // namespace

int aiAccuracy(int enemyai) {
    // Steps 1 to 6 give 80 to 100; at 100 no accuracy draw can miss.
    return 80 + 4 * (std::clamp(enemyai, 1, 6) - 1);
}

AiTurn decideAiTurn(const SideState& self, const AiSkill& skill, Random& random) {
    // All nine draws are made in this order whether or not they are used, so a seeded generator
    // stays in step across skills.
    const int lucky = random.range(1, 100);
    const int strategy = random.range(1, 4);
    AiTurn turn;
    turn.hand = drawAiHand(self, random);
    sortHighestFirst(turn.hand);
    const int accuracyDraw = random.range(1, 100);
    const int windowDraw = random.range(1, 4);

    const size_t first = windowStart(accuracyDraw, windowDraw, skill.accuracy);
    std::copy_n(turn.hand.begin() + static_cast<std::ptrdiff_t>(first), turn.picked.size(),
                turn.picked.begin());
    // Only the picks change, so they may include cards that turn.hand does not hold.
    if (skill.difficulty < 3 && isLuckyDraw(lucky)) {
        turn.picked.fill(luckyPickCard(self.row().t));
    }
    for (int kind : turn.picked) {
        turn.picks.addCard(kind);
    }
    turn.picks.selections = kPicksPerPlay;

    // Reuses the lucky draw. The two lists share no number, so a lucky pick and a forced combo
    // never meet.
    const bool forcedCombo = skill.difficulty == 1 && self.prevDmg >= 1 &&
                             self.prevDmg <= kForcedComboMaxPrev && isForcedComboDraw(lucky);
    if (forcedCombo) {
        // Matching the last damage makes the combo rule below multiply it.
        turn.picks.dmgVal = self.prevDmg;
        // After 10 the combo deals 15 and keeps its support cards; after 12 it deals 18 and loses
        // them.
        if (self.prevDmg > kForcedComboKeepsSupportUpTo) {
            turn.picks.hpVal = turn.picks.shdVal = turn.picks.spVal = 0;
        }
    } else {
        turn.castsSpell = strategy >= 3 && wantsSpell(self);
    }
    turn.play = applyComboRule(turn.picks, self.prevDmg);
    return turn;
}

} // namespace tov::rules
