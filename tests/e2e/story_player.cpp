/*
 * Drives the story's screens and decides its duels by filling the game's random queue in advance.
 * queueWin and queueLoss work out how many turns the loser's hp lasts and push the draws for those
 * turns in the order the duel takes them, so a single draw out of place shifts the meaning of
 * those behind it. playDuel then follows the duel on the simulated clock, tapping cards if a win
 * was queued, and checks that the queue is empty at the end.
 */
#include "tests/e2e/story_player.h"

#include "duel/rules/cards.h"
#include "duel/rules/roster.h"

#include <gtest/gtest.h>

namespace tov::test {

namespace {

// Each value is the card kind and also the damage one such card does, which is why 3 * kDamageFive
// stands for a turn's 15.
constexpr int kDamageOne = 1, kDamageFive = 5;
constexpr long long kDealMs = 2000;

// The first band draw that gives a card of this kind, read from the rules themselves.
int drawForKind(int kind) {
    for (int draw = 1; draw <= 100; ++draw)
        if (rules::bandKind(draw) == kind)
            return draw;
    ADD_FAILURE() << "no draw gives card kind " << kind;
    return 1;
}

int plainDraw() {
    for (int draw = 1; draw <= 100; ++draw)
        if (!rules::isLuckyDraw(draw))
            return draw;
    ADD_FAILURE() << "every draw is lucky";
    return 1;
}

// Turns of three equal damage cards it takes to bring `hp` down: a repeat of the last turn's
// damage is a combo worth half as much again, so the turns alternate plain and combo.
int turnsToFell(int hp, int perTurn) {
    // For 50 hp at 15 a turn the damage runs 15, 23, 15, which adds up to 15, 38, 53: three turns.
    // perTurn has to be above 0, or the loop would not end.
    int dealt = 0, previous = 0, turns = 0;
    while (dealt < hp) {
        const int damage = perTurn == previous ? (perTurn * 3 + 1) / 2 : perTurn;
        dealt += damage;
        previous = damage;
        ++turns;
    }
    return turns;
}

// The stage page that shows a character in the story's select (character 5 has none).
int storyPageOf(int character) {
    // Pages close the gap left by 5: characters 6 and 7 are on pages 5 and 6.
    return character <= 4 ? character : character - 1;
}

} // namespace

bool StoryPlayer::waitGate(const std::string& scene, long long maxMs) {
    for (long long waited = 0; waited <= maxMs; waited += 10) {
        const long long now = game_.engine().clock.now();
        // Both members outlive the call, so the fade time already spent on a screen counts in the
        // next call as well.
        if (game_.scene() != sceneSeen_) {
            sceneSeen_ = game_.scene();
            seenSince_ = now;
        }
        // A screen still fading in takes no taps.
        const bool shown = now - seenSince_ >= kSceneFade;
        if (shown && sceneSeen_ == scene && game_.inspect().value("turnState", "") == "on")
            return true;
        game_.advance(10);
    }
    return false;
}

void StoryPlayer::tapWhenReady(const std::string& scene, const std::string& object) {
    ASSERT_TRUE(waitGate(scene)) << scene << " never opened for " << object << " (on "
                                 << game_.scene() << ")";
    ASSERT_TRUE(game_.tapObject(object)) << "no " << object << " on " << scene;
}

void StoryPlayer::startStory(const std::string& difficulty, int character,
                             const std::array<int, 5>& opponents) {
    tapWhenReady("titlescreen", "1player");
    tapWhenReady("titlescreen", "story");
    ASSERT_TRUE(waitGate("titlescreen"));
    // The page draw is pushed just before the tap that leads to the select; the check on
    // smcharselect confirms that it gave the right character.
    game_.push({storyPageOf(character)});
    ASSERT_TRUE(game_.tapObject(difficulty));

    ASSERT_TRUE(waitGate("smcharselect"));
    ASSERT_EQ(game_.inspect().value("character", 0), character);
    for (int opponent : opponents)
        game_.push({opponent});
    ASSERT_TRUE(game_.tapObject("okHitZone"));
    ASSERT_TRUE(game_.waitScene("stybegin", 5000));
}

void StoryPlayer::passIntroduction() {
    for (int panel = 1; panel <= 3; ++panel)
        tapWhenReady("stybegin", "nextButton");
}

void StoryPlayer::pushHand(int damageKind) {
    // The lucky draw comes first and then the five cards in order of position, so the three of
    // damageKind land on card1 to card3, the ones playDuel taps.
    game_.push({plainDraw()});
    for (int kind : {damageKind, damageKind, damageKind, kDamageOne, kDamageOne})
        game_.push({drawForKind(kind)});
}

void StoryPlayer::pushOpponentTurn(int damageKind) {
    constexpr int kFirstStrategy = 1, kFirstWindow = 1, kLowAccuracyDraw = 1;
    game_.push({plainDraw(), kFirstStrategy});
    for (int i = 0; i < 5; ++i)
        game_.push({drawForKind(damageKind)});
    game_.push({kLowAccuracyDraw, kFirstWindow});
}

void StoryPlayer::pushThrow() {
    game_.push({75});
}

void StoryPlayer::queueWin(int stage) {
    const int opponent = game_.cache().getInt("slot" + std::to_string(stage));
    const int turns = turnsToFell(rules::character(opponent).hp, 3 * kDamageFive);
    game_.push({1}); // the player starts
    for (int turn = 1; turn <= turns; ++turn) {
        pushHand(kDamageFive);
        pushThrow();
        // The player's last throw ends the duel, so the opponent gets no draws for that turn;
        // leftovers would fail the check in playDuel.
        if (turn < turns) {
            pushOpponentTurn(kDamageOne);
            pushThrow();
        }
    }
    playersPick_ = true;
}

void StoryPlayer::queueLoss() {
    const int player = game_.cache().getInt("playerchoice");
    const int turns = turnsToFell(rules::character(player).hp, 3 * kDamageFive);
    game_.push({2}); // the opponent starts
    for (int turn = 1; turn <= turns; ++turn) {
        pushOpponentTurn(kDamageFive);
        pushThrow();
        // A turn that times out throws nothing, so no pushThrow follows.
        if (turn < turns)
            pushHand(kDamageOne); // dealt, then left to time out
    }
    playersPick_ = false;
}

void StoryPlayer::playDuel() {
    ASSERT_TRUE(game_.waitScene("loadscr", 60000)) << "on " << game_.scene();
    DuelSeen seen;
    seen.loadingPicture = game_.object("loadingPicture").value("image", "");
    ASSERT_TRUE(game_.waitScene("spgamescreen", 60000)) << "on " << game_.scene();
    seen.stage = game_.cache().getInt("stage");
    seen.opponent = game_.inspect()["enemy"].value("character", 0);
    seen.background = game_.object("stage").value("image", "");
    for (const auto& e : game_.audio())
        if (e.value("event", "") == "play" && e.value("channel", 0) == 1)
            seen.music = e.value("sound", "");
    for (long long waited = 0; waited < 600000 && game_.scene() == "spgamescreen"; waited += 10) {
        seen.finalBattleBanner = seen.finalBattleBanner || !game_.object("finalBattle").is_null();
        const nlohmann::json state = game_.inspect();
        // No selections yet means that this hand is still to be played; once the cards are tapped
        // the condition is false and they are not tapped twice.
        if (playersPick_ && state.value("phase", "") == "playerTurn" &&
            state.value("picks", nlohmann::json::object()).value("selections", 0) == 0) {
            game_.advance(kDealMs);
            for (int position = 1; position <= 3; ++position)
                ASSERT_TRUE(game_.tapObject("card" + std::to_string(position)));
            ASSERT_TRUE(game_.tapObject("doneHitZone"));
        }
        game_.advance(10);
    }
    // Stored ahead of the checks below, so a duel that never ended is still in the list.
    duelsSeen_.push_back(seen);
    ASSERT_NE(game_.scene(), "spgamescreen")
        << "the duel of stage " << seen.stage << " never ended";
    EXPECT_EQ(game_.engine().random.queued(), 0u)
        << "the duel of stage " << seen.stage << " did not take the draws it was scripted with";
}

} // namespace tov::test
