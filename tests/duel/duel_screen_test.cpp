/*
 * Steps through a running duel on the test clock and checks the stage, the sounds and the reported
 * state, often one millisecond before a change and again at it. Random draws must be queued before
 * the duel asks for them, in the order of play. Each call of sounds() or game.audio() empties the
 * journal, so a bare call marks where the next check begins to listen. A field reads null when its
 * object is not shown, which is how the tests see that something is hidden.
 */
#include "tests/duel/duel_fixture.h"

#include "duel/screen/hud_bands.h"

#include <algorithm>

namespace tov::test {
namespace {

using nlohmann::json;

TimeMs now(TestGame& game) {
    return game.engine().clock.now();
}

using Times = std::vector<long long>;

// When the journal slice shows an event of this kind (and sound, and channel when given).
Times times(const json& journal, const std::string& what, const std::string& sound = "",
            int channel = -1) {
    Times out;
    for (const auto& e : journal) {
        // An empty sound or a negative channel matches everything. An event without a channel
        // counts as channel 0.
        if (e.value("event", "") == what && (sound.empty() || e.value("sound", "") == sound) &&
            (channel < 0 || e.value("channel", 0) == channel)) {
            out.push_back(e.value("t", 0LL));
        }
    }
    return out;
}

int healthFrameOf(int hp, int maxHp) {
    // The tests take the expected frame from the band function, so they check that the stage
    // follows it and not where its limits lie.
    return duel::healthFrame(hp, maxHp);
}

// --- the opening ----------------------------------------------------------------------------

TEST_F(DuelTest, OpeningClearsTheDimSlidesTheHudInAndBeginsAfterFiveSeconds) {
    startDuel({.stage = 4});
    const TimeMs t0 = now(game);
    // startDuel dropped what the title played, so this slice begins with the duel's own sounds.
    const json started = game.audio();
    EXPECT_EQ(times(started, "play", "BGM04.wav", 1), Times{t0});
    EXPECT_EQ(times(started, "play", "ui-lowhp.wav", 2), Times{t0});
    EXPECT_EQ(times(started, "pause", "", 2), Times{t0}) << "the low-health loop waits paused";
    EXPECT_DOUBLE_EQ(field("dimLayer", "alpha").get<double>(), 0.4);
    // The HUD starts 100 above its place and reaches it after 2000 ms.
    EXPECT_DOUBLE_EQ(field("playerHeart", "y").get<double>(), 40 - 100);

    game.advance(2000);
    // A layer that is gone and one faded to 0 both count as clear.
    EXPECT_TRUE(field("dimLayer", "alpha").is_null() || field("dimLayer", "alpha") == 0.0);
    EXPECT_DOUBLE_EQ(field("playerHeart", "y").get<double>(), 40);
    // 2000 + 999 is the last moment without the banner, which comes at 3000.
    game.advance(999);
    EXPECT_TRUE(field("beginBanner", "alpha").is_null());
    game.advance(1);
    EXPECT_EQ(field("beginBanner", "playing"), true);
    EXPECT_EQ(times(game.audio(), "play", "ui-begin.wav"), Times{t0 + 3000});
    // With 1999 and 1 more the clock reaches 5000, where the opening ends and the deal begins.
    game.advance(1999);
    EXPECT_EQ(state()["phase"], "opening");
    game.advance(1);
    EXPECT_EQ(state()["phase"], "playerTurn");
    EXPECT_TRUE(field("beginBanner", "alpha").is_null()) << "the banner is gone";
    EXPECT_EQ(times(game.audio(), "play", "ui-carddeal.wav"), Times{t0 + 5000});
}

TEST_F(DuelTest, WhenTheCoinSaysSoTheOpponentActsFirst750MsAfterTheOpening) {
    startDuel({.player = 1, .enemy = 2, .playerStarts = false});
    const TimeMs t0 = now(game);
    // Three cards of kind 6 give 5 shield each. No throw is queued because the play does no
    // damage.
    queueAiTurn({6, 6, 6, 1, 1}); // 15 shield
    skipOpening();
    EXPECT_EQ(state()["phase"], "opponentTurn");
    EXPECT_EQ(state()["playerTurn"], false);
    EXPECT_EQ(field("enemyFigure", "sequence"), "casting");
    // The computer waits 750 ms before it acts, and until then no turn is reported.
    game.advance(749);
    EXPECT_FALSE(state().contains("lastAiTurn"));
    game.advance(1);
    EXPECT_EQ(now(game), t0 + 5750);
    EXPECT_EQ(state()["phase"], "resolving");
    EXPECT_EQ(state()["lastAiTurn"]["picked"], (std::vector<int>{6, 6, 6}));
    // The opponent's first card step comes 500 ms after it has chosen.
    game.advance(500);
    EXPECT_EQ(state()["enemy"]["currSH"], 15);
    EXPECT_EQ(field("enemyHealthFrameShielded", "frame"), 1);
    EXPECT_TRUE(field("enemyHealthFrame", "frame").is_null()) << "the plain frame is hidden";
    EXPECT_EQ(field("enemyShieldTens", "sequence"), "1");
    EXPECT_EQ(field("enemyShieldUnits", "sequence"), "5");
    EXPECT_TRUE(contains(sounds(), "effect-shield-e.wav"));
    // A play without damage ends 3200 ms after its last step; then the player's turn starts.
    game.advance(3199);
    EXPECT_EQ(state()["phase"], "resolving");
    game.advance(1);
    EXPECT_EQ(state()["phase"], "playerTurn");
}

TEST_F(DuelTest, TheStorysLastStageShowsTheFinalBattlePicture) {
    startDuel({.player = 1, .enemy = 5, .stage = 6, .difficulty = 2, .story = true});
    // The picture is fully visible at 250 ms, stays so until 2250 and is gone at 2500.
    game.advance(250);
    EXPECT_DOUBLE_EQ(field("finalBattle", "alpha").get<double>(), 1.0);
    game.advance(2000);
    EXPECT_DOUBLE_EQ(field("finalBattle", "alpha").get<double>(), 1.0);
    game.advance(250);
    EXPECT_TRUE(field("finalBattle", "alpha").is_null());
    EXPECT_EQ(state()["enemy"]["character"], 5) << "the story's sixth opponent";
}

TEST_F(DuelTest, AnOrdinaryBattleShowsNoFinalBattlePicture) {
    // Stage 6 alone is not enough for the picture; it needs the story as well. At 1000 ms it would
    // stand in full view.
    startDuel({.stage = 6});
    game.advance(1000);
    EXPECT_TRUE(field("finalBattle", "alpha").is_null());
}

TEST_F(DuelTest, TheBackKeyAsksToQuitWhileTheDuelGoesOn) {
    startDuel({});
    game.advance(1000);
    EXPECT_TRUE(game.driver().key("back", true));
    EXPECT_TRUE(game.driver().key("back", false));
    const nlohmann::json alerts = game.driver().alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0]["message"], "Deny your Valor?");
    // 1000 + 4000 completes the 5000 ms opening, so the first turn begins while the alert is open.
    game.advance(4000);
    EXPECT_EQ(state()["phase"], "playerTurn") << "the clock runs on under the alert";
    // Cancel must neither ask the game to exit nor leave the duel's scene.
    EXPECT_TRUE(game.engine().device.chooseAlertButton("Cancel"));
    EXPECT_FALSE(game.engine().device.exitRequested());
    EXPECT_EQ(game.scene(), "spgamescreen");
}

// --- dealing and picking --------------------------------------------------------------------

class DealByDifficulty : public DuelTest,
                         public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(DealByDifficulty, BacksOfTheDifficultyThenEachFaceOnArrivalAndTapsOnlyAfterTheLast) {
    const auto [difficulty, back] = GetParam();
    startDuel({.difficulty = difficulty});
    // Each of these kinds shows the face frame with its own number, so the same list serves as the
    // expected faces.
    queueHand({1, 2, 3, 4, 8});
    skipOpening();
    const TimeMs deal = now(game);
    EXPECT_EQ(field("card1", "frame"), back);
    EXPECT_DOUBLE_EQ(field("card1", "y").get<double>(), 370);
    // A card takes 400 ms from y 370 to its place at 215 and shows its back until it arrives.
    game.advance(399);
    EXPECT_EQ(field("card1", "frame"), back);
    game.advance(1);
    EXPECT_EQ(field("card1", "frame"), 1);
    EXPECT_DOUBLE_EQ(field("card1", "y").get<double>(), 215);
    EXPECT_EQ(field("card2", "frame"), back);
    // The clock now stands at 1500 ms, 500 before the last card lands.
    game.advance(1100);
    // The countdown already runs, but the cards take no taps until the last one lands.
    EXPECT_EQ(state()["turnState"], "on");
    // The tap does reach the card, but nothing is selected.
    ASSERT_TRUE(game.tapObject("card1"));
    EXPECT_EQ(state()["picks"]["selections"], 0);
    game.advance(500);
    const std::array<int, 5> faces{1, 2, 3, 4, 8};
    for (int p = 1; p <= 5; ++p) {
        EXPECT_EQ(field("card" + std::to_string(p), "frame"), faces[static_cast<size_t>(p - 1)]);
    }
    // One sound starts as each card leaves, 400 ms apart, the first with the deal itself.
    EXPECT_EQ(times(game.audio(), "play", "ui-carddeal.wav"),
              (Times{deal, deal + 400, deal + 800, deal + 1200, deal + 1600}));
    ASSERT_TRUE(game.tapObject("card1"));
    EXPECT_EQ(state()["picks"]["selections"], 1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-cardsel.wav"});
}

// Each pair is a difficulty and the frame of its card back.
INSTANTIATE_TEST_SUITE_P(CardBacks, DealByDifficulty,
                         ::testing::Values(std::pair{3, 9}, std::pair{2, 10}, std::pair{1, 11}));

TEST_F(DuelTest, ThreeCardsAtMostArePickedAndUnpickingFreesAPlace) {
    startDuel({});
    // The first four cards stand for damage, shield, health and a spell point, so each pick shows
    // up in a total of its own.
    queueHand({5, 6, 7, 8, 1});
    skipOpening();
    pick({1, 2, 3});
    EXPECT_EQ(sounds(),
              (std::vector<std::string>{"ui-cardsel.wav", "ui-cardsel.wav", "ui-cardsel.wav"}));
    // A picked card rises from 215 to 200, and its marker appears at the same height.
    EXPECT_DOUBLE_EQ(field("card2", "y").get<double>(), 200);
    EXPECT_DOUBLE_EQ(field("pick2", "y").get<double>(), 200);
    const json picks = state()["picks"];
    EXPECT_EQ(picks["dmgVal"], 5);
    EXPECT_EQ(picks["shdVal"], 5);
    EXPECT_EQ(picks["hpVal"], 5);

    // The tap hits the card, but with three already picked it changes nothing.
    ASSERT_TRUE(game.tapObject("card4"));
    EXPECT_TRUE(sounds().empty()) << "a fourth card makes no sound";
    EXPECT_DOUBLE_EQ(field("card4", "y").get<double>(), 215);
    EXPECT_TRUE(field("pick4", "y").is_null());

    ASSERT_TRUE(game.tapObject("card2"));
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-carddesel.wav"});
    EXPECT_DOUBLE_EQ(field("card2", "y").get<double>(), 215);
    EXPECT_TRUE(field("pick2", "y").is_null());
    ASSERT_TRUE(game.tapObject("card4"));
    // The totals follow the current selection: card 4 brings a spell point, and card 2 has taken
    // its shield away.
    EXPECT_EQ(state()["picks"]["spVal"], 1);
    EXPECT_EQ(state()["picks"]["shdVal"], 0);
    EXPECT_EQ(state()["picks"]["selections"], 3);
}

TEST_F(DuelTest, ThePlayControlRefusesFewerThanThreeCards) {
    startDuel({});
    queueHand({5, 5, 5, 5, 5});
    skipOpening();
    // With no positions this only waits until the hand has landed and empties the journal.
    pick({});
    // Each pass adds one card to those already picked, so the control is tried with 0, 1 and 2
    // cards.
    for (int picked = 0; picked < 3; ++picked) {
        SCOPED_TRACE(picked);
        if (picked > 0) {
            ASSERT_TRUE(game.tapObject("card" + std::to_string(picked)));
            sounds();
        }
        tapPlay();
        EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
        EXPECT_EQ(state()["phase"], "playerTurn");
        EXPECT_EQ(state()["turnState"], "on");
        EXPECT_EQ(state()["roundCount"], 0);
        EXPECT_FALSE(field("card5", "y").is_null()) << "the hand stays";
    }
    ASSERT_TRUE(game.tapObject("card3"));
    sounds();
    tapPlay();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-ok.wav"});
    // The refused attempts left the count at 0; the first accepted play makes it 1.
    EXPECT_EQ(state()["roundCount"], 1);
    EXPECT_EQ(state()["turnState"], "off");
    EXPECT_EQ(field("controlBarFlash", "sequence"), "done");
    // Further taps do nothing once the play is taken.
    ASSERT_TRUE(game.tapObject("card4"));
    tapPlay();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
    EXPECT_EQ(state()["picks"]["selections"], 3);
    // After 750 ms the cards have left the stage.
    game.advance(750);
    EXPECT_TRUE(field("card5", "y").is_null()) << "the hand is swept away";
}

// --- the countdown --------------------------------------------------------------------------

struct TimeOutCase {
    int difficulty;
    // This is the countdown plus 2 seconds: 4 seconds run out at 6000 ms, 8 at 10000 and 12 at
    // 14000.
    TimeMs timeOut; // after the deal begins
    std::array<std::string, 3> fullTime;
};

class TimeOutByDifficulty : public DuelTest, public ::testing::WithParamInterface<TimeOutCase> {
  protected:
    // The waits in these tests are counted from here, so the time spent on picking doesn't shift
    // them.
    TimeMs deal = 0;
    // Leaves the clock 2000 ms into the deal with three cards picked, none played and the journal
    // empty.
    void dealAndPick() {
        startDuel({.difficulty = GetParam().difficulty});
        queueHand({5, 5, 5, 5, 5});
        skipOpening();
        deal = now(game);
        pick({1, 2, 3});
        sounds();
    }
    // A number of one digit stands in the middle place and one of two digits in the outer places,
    // with "b" where no digit is shown: 4 is b, 4, b and 12 is 1, b, 2.
    std::array<std::string, 3> digits() {
        return {field("countdownTens", "sequence"), field("countdownMiddle", "sequence"),
                field("countdownUnits", "sequence")};
    }
};

TEST_P(TimeOutByDifficulty, ShowsTheFullTimeUntilTheSecondTickThenRunsOut) {
    dealAndPick();
    EXPECT_EQ(digits(), GetParam().fullTime);
    // The full time still stands at 2999 ms. With 4 seconds, the 1 is then on show at 5999 and the
    // turn is over at 6000.
    game.advance(deal + 2999 - now(game));
    EXPECT_EQ(digits(), GetParam().fullTime);
    game.advance(deal + GetParam().timeOut - 1 - now(game));
    EXPECT_EQ(state()["turnState"], "on");
    EXPECT_EQ(digits(), (std::array<std::string, 3>{"b", "1", "b"}));
    game.advance(1);
    EXPECT_EQ(state()["turnState"], "off");
    EXPECT_EQ(state()["counters"]["calcRound"], 1);
    // The bonus falls to 100 with the first time-out; without one it stays at 200, as the next
    // test shows.
    EXPECT_EQ(state()["counters"]["timeBonus"], 100);
    // The reported countdown is already back at the full time, for example 6000 / 1000 - 2 = 4.
    EXPECT_EQ(state()["countdown"], GetParam().timeOut / 1000 - 2);
    EXPECT_EQ(state()["player"]["prevDmg"], 0);
    // The picked cards are not played. The opponent's turn begins 1000 ms after the time-out.
    game.advance(999);
    EXPECT_EQ(state()["phase"], "resolving");
    game.advance(1);
    EXPECT_EQ(state()["phase"], "opponentTurn");
    EXPECT_EQ(digits(), (std::array<std::string, 3>{"b", "b", "b"}));
}

TEST_P(TimeOutByDifficulty, APlayJustBeforeTheLastTickIsTaken) {
    dealAndPick();
    game.advance(deal + GetParam().timeOut - 1 - now(game));
    tapPlay();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-ok.wav"});
    // This crosses the moment at which the time would have run out; the accepted play must have
    // stopped the countdown.
    game.advance(1);
    EXPECT_EQ(state()["counters"]["calcRound"], 0) << "no time-out";
    EXPECT_EQ(state()["counters"]["timeBonus"], 200);
    // The round is counted 1000 ms after the play, not at the tap.
    game.advance(1000);
    EXPECT_EQ(state()["counters"]["calcRound"], 1);
    EXPECT_EQ(state()["counters"]["timeScore"], GetParam().timeOut / 1000 - 2)
        << "a card play counts the full time";
}

TEST_P(TimeOutByDifficulty, APlayAtTheLastTickIsRefused) {
    dealAndPick();
    // Three cards are picked, so the refusal comes from the time alone. At this very millisecond
    // the time-out goes first.
    game.advance(deal + GetParam().timeOut - now(game));
    tapPlay();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"});
    EXPECT_EQ(state()["roundCount"], 0);
    EXPECT_EQ(state()["counters"]["timeBonus"], 100);
}

INSTANTIATE_TEST_SUITE_P(Countdown, TimeOutByDifficulty,
                         ::testing::Values(TimeOutCase{1, 6000, {"b", "4", "b"}},
                                           TimeOutCase{2, 10000, {"b", "8", "b"}},
                                           TimeOutCase{3, 14000, {"1", "b", "2"}}));

// --- resolutions on the clock ---------------------------------------------------------------

TEST_F(DuelTest, APlayersHealShieldAndAttackFollowTheirTimeline) {
    startDuel({.player = 3, .enemy = 2}); // captdarian lands its attacks 700 ms after them
    // The steps run in the order heal, shield, attack, at 1500, 3500 and 5500 ms after the play.
    // Only the attack needs a throw.
    queueHand({7, 6, 5, 1, 1});
    queueThrow();
    skipOpening();
    pick({1, 2, 3});
    sounds();
    tapPlay();
    const TimeMs p = now(game);
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-ok.wav"});

    // 1499 ms pass in silence, and the heal starts on the next.
    game.advance(1499);
    EXPECT_TRUE(sounds().empty());
    game.advance(1);
    EXPECT_EQ(sounds(), std::vector<std::string>{"effect-heal.wav"});
    EXPECT_EQ(field("playerFigure", "sequence"), "hp");
    EXPECT_EQ(field("playerHealEffect", "playing"), true);
    EXPECT_EQ(field("floatingGlyph1", "sequence"), "s");
    EXPECT_EQ(field("floatingGlyph2", "sequence"), "5");
    EXPECT_EQ(field("floatingGlyph2", "frame"), 50) << "a health number";
    game.advance(500);
    EXPECT_LT(field("floatingGlyph2", "y").get<double>(), 148) << "thrown up";
    // 500 + 750 is 1250 ms after the heal began, by which time its number has left the stage.
    game.advance(750);
    EXPECT_TRUE(field("floatingGlyph2", "sheet").is_null()) << "the number is gone";

    // The wait is measured from the play, so the checks made in between don't move this step.
    game.advance(p + 3500 - now(game));
    EXPECT_EQ(sounds(), std::vector<std::string>{"effect-shield.wav"});
    EXPECT_EQ(field("playerShieldUnits", "sequence"), "5");
    EXPECT_EQ(field("playerHealthFrameShielded", "frame"), 1);
    EXPECT_EQ(field("playerFigure", "sequence"), "shld");

    game.advance(p + 5500 - now(game));
    EXPECT_EQ(sounds(), std::vector<std::string>{"effect-fire-captdarian.wav"});
    EXPECT_EQ(field("playerFigure", "sequence"), "cast");
    EXPECT_EQ(field("playerAttackEffect", "playing"), true);
    // The attack has begun but not landed; health changes 700 ms later.
    EXPECT_EQ(hp("enemy"), 94);

    game.advance(699);
    EXPECT_EQ(hp("enemy"), 94);
    game.advance(1);
    EXPECT_EQ(hp("enemy"), 89);
    EXPECT_EQ(sounds(), std::vector<std::string>{"effect-hitlow.wav"});
    EXPECT_EQ(field("enemyFigure", "sequence"), "hit");
    // 89 fills places 2 and 4, the pair used for numbers of two digits.
    EXPECT_EQ(field("enemyHealthDigit2", "sequence"), "8");
    EXPECT_EQ(field("enemyHealthDigit4", "sequence"), "9");
    EXPECT_EQ(field("enemyHealthFrame", "frame"), healthFrameOf(89, 94));
    EXPECT_TRUE(field("stageShake", "alpha").is_null()) << "only hits on the player shake";
    // The struck figure is looked at 400 ms and again 900 ms after the hit, when the turn passes
    // on.
    game.advance(400);
    EXPECT_DOUBLE_EQ(field("enemyFigure", "x").get<double>(), 380);
    game.advance(500);
    EXPECT_DOUBLE_EQ(field("enemyFigure", "x").get<double>(), 376);
    EXPECT_EQ(state()["phase"], "opponentTurn");
    // The damage is kept so that the next turn can be compared with it for a combo.
    EXPECT_EQ(state()["player"]["prevDmg"], 5);
    const json counters = state()["counters"];
    // Healing 5, shield 5 and damage 5 all count.
    EXPECT_EQ(counters["combatEffScore"], 15);
    // The play came while the countdown was still at its full 12 seconds.
    EXPECT_EQ(counters["timeScore"], 12);
    EXPECT_EQ(counters["comboScr"], 0);
}

struct HitCase {
    std::array<int, 5> hand; // the computer plays its three highest cards
    // The sum of the three highest cards: 2 + 2 + 1 = 5, or 5 + 5 + 4 = 14.
    int damage;
    const char* sound;
};

class OpponentHit : public DuelTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(OpponentHit, ShakesTheStageAndSoundsByTheDamage) {
    startDuel({.player = 1, .enemy = 2, .playerStarts = false}); // aegisa lands after 100 ms
    queueAiTurn(GetParam().hand);
    queueThrow(72);
    skipOpening();
    // 750 ms of waiting and 500 up to the first step bring the clock to the start of the attack.
    game.advance(750 + 500);
    EXPECT_EQ(TestGame::played(game.audio()).back(), "effect-nature-aegisa.wav");
    game.advance(100);
    EXPECT_EQ(hp("player"), 94 - GetParam().damage);
    EXPECT_EQ(sounds(), std::vector<std::string>{GetParam().sound});
    EXPECT_DOUBLE_EQ(field("stageShake", "alpha").get<double>(), 0.5);
    EXPECT_EQ(field("playerFigure", "sequence"), "hit");
    const double signX = field("floatingGlyph1", "x").get<double>();
    // The sign stands further left when two digits have to follow it.
    EXPECT_DOUBLE_EQ(signX, GetParam().damage >= 10 ? 80 : 110) << "shown over the player";
    EXPECT_TRUE(field("explosion", "x").is_null()) << "no combo";
    game.advance(250);
    EXPECT_GT(field("floatingGlyph1", "x").get<double>(), signX) << "thrown to the right";
    EXPECT_TRUE(field("stageShake", "alpha").is_null()) << "the shake is over";
}

// The four cases take in all three hit sounds, with 9 and 12 sharing the middle one.
INSTANTIATE_TEST_SUITE_P(HitSounds, OpponentHit,
                         ::testing::Values(HitCase{{2, 2, 1, 1, 1}, 5, "effect-hitlow.wav"},
                                           HitCase{{4, 4, 1, 1, 1}, 9, "effect-hitmed.wav"},
                                           HitCase{{4, 4, 4, 1, 1}, 12, "effect-hitmed.wav"},
                                           HitCase{{5, 5, 4, 1, 1}, 14, "effect-hithigh.wav"}));

TEST_F(DuelTest, ARepeatedDamageIsAComboWithBannerAndExplosion) {
    startDuel({.player = 3, .enemy = 2});
    // Damage of 1 + 2 + 2 is 5 in both turns. The repeat strikes for 8, half as much again rounded
    // up.
    queueHand({1, 2, 2, 1, 1}); // 5
    queueThrow();
    queueAiTurn({1, 1, 1, 1, 1});
    queueThrow();
    queueHand({1, 2, 2, 1, 1}); // 5 again: 8
    queueThrow();
    skipOpening();
    pick({1, 2, 3});
    tapPlay();
    ASSERT_TRUE(waitPhase("playerTurn", 20000));
    pick({1, 2, 3});
    tapPlay();
    // With one kind of card the attack is the first step, 1500 ms after the play, and it lands 700
    // ms later.
    game.advance(1000 + 500 + 700);
    EXPECT_EQ(hp("enemy"), 94 - 5 - 8);
    const std::vector<std::string> heard = sounds();
    EXPECT_TRUE(contains(heard, "effect-combo.wav"));
    EXPECT_TRUE(contains(heard, "effect-hitmed.wav")) << "the hit sounds by the combo damage";
    EXPECT_EQ(field("comboBanner", "playing"), true);
    EXPECT_DOUBLE_EQ(field("explosion", "x").get<double>(), 375);
    EXPECT_EQ(state()["counters"]["comboScr"], 1);
    // 5 + 5, not 5 + 8.
    EXPECT_EQ(state()["counters"]["combatEffScore"], 10) << "counted before the multiplier";
}

TEST_F(DuelTest, APlayWithoutDamageAfterATurnWithoutDamageScoresAComboWithoutABanner) {
    startDuel({.player = 3, .enemy = 2});
    // The damage before the first turn counts as 0, so a first play without damage already repeats
    // it.
    queueHand({6, 6, 8, 1, 1});
    skipOpening();
    pick({1, 2, 3});
    tapPlay();
    // Combos are scored 1000 ms after the play, before any step is shown.
    game.advance(1000);
    EXPECT_EQ(state()["counters"]["comboScr"], 1);
    // The shield comes at 1500 ms and the spell point at 3500. The turn passes 3200 ms after that
    // last step, 6700 after the play.
    game.advance(2500 + 3199);
    EXPECT_EQ(state()["phase"], "resolving");
    game.advance(1);
    EXPECT_FALSE(contains(sounds(), "effect-combo.wav"));
    EXPECT_TRUE(field("comboBanner", "playing").is_null());
    EXPECT_EQ(state()["player"]["currSH"], 10);
    EXPECT_EQ(state()["player"]["currSP"], 1);
    EXPECT_EQ(field("playerSpellBar", "sequence"), "1");
    EXPECT_EQ(state()["phase"], "opponentTurn");
}

TEST_F(DuelTest, TheSpellControlTakesSpellPointsFromTheSecondSecondOfTheDeal) {
    startDuel({.player = 3, .enemy = 2}); // a damage spell of 10 at level 1, held 300 ms
    queueHand({8, 5, 5, 1, 1});
    queueThrow();
    queueAiTurn({1, 1, 1, 1, 1});
    queueThrow();
    queueHand({5, 5, 5, 5, 5});
    queueThrow();
    skipOpening();
    // 1500 ms is past the 1000 ms gate, so the missing point is the one reason for the refusal.
    game.advance(1500);
    sounds();
    tapSpell();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"}) << "no spell point yet";
    pick({1, 2, 3});
    tapPlay();
    ASSERT_TRUE(waitPhase("playerTurn", 20000));
    EXPECT_EQ(state()["player"]["currSP"], 1);
    const int enemyHp = hp("enemy");
    // Now there is a point, but the gate is still closed for one more millisecond.
    game.advance(999);
    sounds();
    tapSpell();
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-error.wav"}) << "the gate opens after 1000 ms";
    game.advance(501);
    sounds();
    tapSpell();
    const TimeMs s = now(game);
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-spell.wav"});
    EXPECT_EQ(field("controlBarFlash", "sequence"), "spell");
    EXPECT_EQ(state()["counters"]["spellPointsSpent"], 1);
    // The card play and the spell each add 12: at 1500 ms the countdown has not yet dropped.
    EXPECT_EQ(state()["counters"]["timeScore"], 12 + 12) << "the spell counts the time left";

    game.advance(s + 1500 - now(game));
    // The card play before this did 10 damage; the spell sets the reference back to 0.
    EXPECT_EQ(state()["player"]["prevDmg"], 0);
    EXPECT_DOUBLE_EQ(field("dimLayer", "alpha").get<double>(), 0.4);
    EXPECT_EQ(TestGame::played(game.audio()).back(), "effect-captaindarian.wav");
    EXPECT_EQ(field("playerFigure", "sequence"), "spcast");
    EXPECT_EQ(field("playerSpellBar", "sequence"), "0");
    game.advance(500);
    // The spell lands 2000 ms after the tap and takes 10 at level 1.
    EXPECT_EQ(hp("enemy"), enemyHp - 10);
    // A spell of 10 gives the low sound, although card damage of 9 already gives the middle one.
    EXPECT_EQ(sounds(), std::vector<std::string>{"effect-hitlow.wav"});
    // This point lies within the 750 ms in which the opponent waits, so its next turn has not yet
    // changed anything.
    game.advance(900 + 750);
    EXPECT_EQ(state()["phase"], "opponentTurn");
    EXPECT_EQ(state()["player"]["prevDmg"], 0) << "no combo follows a spell";
}

struct SupportSpellCase {
    int character;
    const char* figure;
    const char* sound;
    // True when the spell adds shield; otherwise it heals.
    bool shield;
    int strength; // at level 1
};

class SupportSpell : public DuelTest, public ::testing::WithParamInterface<SupportSpellCase> {};

// The opponent hits first for 15; the player gains a spell point, and casts in the next turn.
TEST_P(SupportSpell, DimsCastsHoldsAndClears) {
    const SupportSpellCase& c = GetParam();
    startDuel({.player = c.character, .enemy = 6, .playerStarts = false});
    // The hits of 15 and later 3 leave the player 18 below its starting health, so healing of 7 or
    // 9 shows in full.
    queueAiTurn({5, 5, 5, 1, 1});
    queueThrow();
    queueHand({8, 1, 1, 1, 1});
    queueThrow();
    queueAiTurn({1, 1, 1, 1, 1});
    queueThrow();
    // Dealt at the start of the second turn but not played, since the player casts instead.
    queueHand({1, 1, 1, 1, 1});
    skipOpening();
    playTurn({1, 2, 3});
    ASSERT_TRUE(waitPhase("playerTurn", 20000));
    const int hpBefore = hp("player");
    // The spell control opens after 1000 ms, so the tap at 2000 is accepted.
    game.advance(2000);
    tapSpell();
    const TimeMs s = now(game);
    // A support spell starts 500 ms after the tap, and health stays as it was until then.
    game.advance(499);
    EXPECT_EQ(hp("player"), hpBefore);
    sounds();
    game.advance(1);
    EXPECT_DOUBLE_EQ(field("dimLayer", "alpha").get<double>(), 0.4);
    EXPECT_EQ(sounds(), std::vector<std::string>{c.sound});
    EXPECT_EQ(field("playerFigure", "sequence"), c.figure);
    EXPECT_EQ(field("playerSpellEffect", "playing"), true);
    EXPECT_EQ(state()["player"]["currSP"], 0);
    game.advance(600);
    screenshot("spell-" + std::to_string(c.character));
    if (c.shield) {
        // The player had no shield before, so the whole value comes from the spell.
        EXPECT_EQ(state()["player"]["currSH"], c.strength);
        EXPECT_EQ(field("playerShieldUnits", "sequence"), std::to_string(c.strength));
        EXPECT_EQ(hp("player"), hpBefore);
    } else {
        EXPECT_EQ(hp("player"), hpBefore + c.strength);
    }
    // The 600 ms already spent are taken off, which puts the clock 2999 ms after the tap, the last
    // moment of the hold.
    game.advance(2500 - 1 - 600);
    EXPECT_DOUBLE_EQ(field("dimLayer", "alpha").get<double>(), 0.4) << "held for sptime";
    // The hold ends at 3000 ms and the dim needs 500 more to clear.
    game.advance(1 + 500);
    EXPECT_EQ(now(game), s + 3500);
    EXPECT_EQ(state()["phase"], "opponentTurn");
    EXPECT_TRUE(field("dimLayer", "alpha").is_null() || field("dimLayer", "alpha") == 0.0);
    // The 2 is the damage of the two kind 1 cards played earlier with the spell card.
    EXPECT_EQ(state()["enemy"]["currHp"], 91 - 2) << "a support spell leaves the other side";
}

INSTANTIATE_TEST_SUITE_P(
    Spells, SupportSpell,
    ::testing::Values(SupportSpellCase{1, "spcast", "effect-admiralfrolan.wav", false, 7},
                      SupportSpellCase{2, "spcast", "effect-aegisa.wav", true, 7},
                      SupportSpellCase{7, "hezrii", "effect-hezrii.wav", false, 9}));

// The computer (character 3) gathers two spell points, then casts its damage spell at level 2.
TEST_F(DuelTest, TheOpponentsDamageSpellLandsThroughTheDimAndThePlayerStandsIdle) {
    // Difficulty 1 has the shortest countdown, so the turns that the player lets run out pass
    // quickly.
    startDuel({.player = 1, .enemy = 3, .difficulty = 1, .playerStarts = false});
    for (int turn = 1; turn <= 2; ++turn) {
        queueAiTurn({8, 1, 1, 1, 1});
        queueThrow();
        // The player doesn't play this hand, so no throw follows it.
        queueHand({1, 1, 1, 1, 1});
    }
    // T is 3 here and 1 in the turns before. The cards are still drawn, though the computer casts.
    queueAiTurn({1, 1, 1, 1, 1}, 3);
    queueThrow();
    skipOpening();
    for (int turn = 1; turn <= 2; ++turn) {
        ASSERT_TRUE(waitPhase("playerTurn", 20000));
        // The second pass stops as the opponent's third turn begins, before its 750 ms of waiting
        // are over.
        ASSERT_TRUE(waitPhase("opponentTurn", 20000)); // the player lets the time run out
    }
    EXPECT_EQ(state()["enemy"]["currSP"], 2);
    EXPECT_EQ(field("enemySpellBar", "sequence"), "2");
    const int hpBefore = hp("player");
    game.advance(750);
    const TimeMs a = now(game);
    EXPECT_EQ(state()["lastAiTurn"]["castsSpell"], true);
    game.advance(1500);
    EXPECT_DOUBLE_EQ(field("dimLayer", "alpha").get<double>(), 0.4);
    EXPECT_EQ(field("enemyFigure", "sequence"), "spcast");
    EXPECT_EQ(TestGame::played(game.audio()).back(), "effect-captaindarian.wav");
    game.advance(499);
    EXPECT_EQ(hp("player"), hpBefore);
    game.advance(1);
    // Two points make this a level 2 spell, which takes 22.
    EXPECT_EQ(hp("player"), hpBefore - 22);
    EXPECT_EQ(TestGame::played(game.audio()).back(), "effect-hitlow.wav");
    EXPECT_DOUBLE_EQ(field("stageShake", "alpha").get<double>(), 0.5);
    EXPECT_EQ(state()["enemy"]["prevDmg"], 0) << "a spell is no combo reference";
    game.advance(900);
    EXPECT_EQ(field("playerFigure", "sequence"), "idle");
    // The cast ends at 1500 + 500 + 900 + 500 = 3400 ms after the choice.
    game.advance(300 + 200 - 1);
    EXPECT_EQ(state()["phase"], "resolving");
    game.advance(1);
    EXPECT_EQ(now(game), a + 3400);
    EXPECT_EQ(state()["phase"], "playerTurn");
}

TEST_F(DuelTest, TheFullSpellBarFlickersAndAFourthSpellCardIsLost) {
    startDuel({.player = 3, .enemy = 2});
    for (int turn = 1; turn <= 4; ++turn) {
        queueHand({8, 1, 1, 1, 1});
        queueThrow();
        queueAiTurn({1, 1, 1, 1, 1});
        queueThrow();
    }
    skipOpening();
    for (int turn = 1; turn <= 3; ++turn) {
        playTurn({1, 2, 3});
        // Waiting for the turn to pass lets the card steps finish, so the new point is in before
        // the next check.
        ASSERT_TRUE(waitPhase("opponentTurn", 20000));
    }
    EXPECT_EQ(state()["player"]["currSP"], 3);
    EXPECT_EQ(field("playerSpellBar", "sequence"), "3");
    EXPECT_EQ(field("playerSpellBar", "playing"), true) << "the full bar flickers";

    playTurn({1, 2, 3});
    // The spell card's step still runs with its sound, figure and effect, though the bar already
    // holds 3.
    game.advance(1000 + 500);
    EXPECT_TRUE(contains(sounds(), "effect-sp.wav"));
    EXPECT_EQ(field("playerFigure", "sequence"), "sp");
    EXPECT_EQ(field("playerSpellPointEffect", "playing"), true);
    EXPECT_TRUE(field("floatingGlyph1", "x").is_null()) << "no point is added, so none is shown";
    EXPECT_EQ(state()["player"]["currSP"], 3);

    // This goes behind the opponent's fourth turn, which is still in the queue, so the numbers
    // stay in order of play.
    queueHand({1, 1, 1, 1, 1});
    queueThrow();
    ASSERT_TRUE(waitPhase("playerTurn", 20000));
    game.advance(2000);
    tapSpell();
    game.advance(1500);
    EXPECT_EQ(field("playerSpellBar", "sequence"), "0");
    EXPECT_EQ(field("playerSpellBar", "playing"), false);
    // One cast spends all three points.
    EXPECT_EQ(state()["counters"]["spellPointsSpent"], 3);
}

} // namespace
} // namespace tov::test
