#include "tests/duel/duel_fixture.h"

#include "duel/screen/duel_screen.h"

namespace tov::test {
namespace {

using duel::DuelConfig;
using duel::DuelControl;
using duel::DuelResult;

// An opponent played by the test: it records what the screen tells it and acts only when told.
class ScriptedOpponent : public duel::OpponentSource {
  public:
    // Lives in the fixture rather than in the opponent, because the screen takes the opponent over
    // by unique_ptr and the test keeps no handle to it.
    struct Log {
        int turnStarts = 0, opponentTurns = 0, openings = 0, timeOuts = 0, casts = 0;
        std::vector<rules::CardPlay> plays;
        // Empty until duelDecided runs, which separates an undecided duel from a lost one.
        std::optional<DuelResult> result;
        bool bannerHeld = false;
        // Set from attach until leaving, and null outside that span.
        DuelControl* control = nullptr;
    };
    explicit ScriptedOpponent(Log& log) : log_(log) {}

    // The base call is kept because duelDecided later reaches the control through the inherited
    // duel().
    void attach(DuelControl& duel) override {
        OpponentSource::attach(duel);
        log_.control = &duel;
    }
    void openingStarts() override { ++log_.openings; }
    void turnStarts() override { ++log_.turnStarts; }
    void opponentTurn() override { ++log_.opponentTurns; }
    void playerPlayed(const rules::CardPlay& play) override { log_.plays.push_back(play); }
    void playerCast() override { ++log_.casts; }
    void playerTimedOut() override { ++log_.timeOuts; }
    // Leaving takes two steps: the banner must hold, then a 1000 ms fade must end before the scene
    // changes. Both callbacks capture this, so the opponent has to outlive them.
    void duelDecided(const DuelResult& result) override {
        log_.result = result;
        duel().whenBannerHolds([this] {
            log_.bannerHeld = true;
            duel().fadeEndLayer(0, 1000, [this] { duel().leaveTo("mprankscr"); });
        });
    }
    void leaving() override { log_.control = nullptr; }

  private:
    Log& log_;
};

// The duel screen as the networked duel configures it, with the test as the opponent.
class ConfiguredDuel : public DuelTest {
  protected:
    ScriptedOpponent::Log log;

    void start(bool playerStarts) {
        DuelConfig config;
        config.playerCharacter = 4;
        config.enemyCharacter = 4; // both chose the same character
        config.stage = 3;
        config.difficulty = 5;
        config.playerStarts = playerStarts;
        config.countdownSeconds = 12;
        config.cardBackFrame = duel::kNetworkedCardBack;
        config.opponentUsesPvpSheet = true;
        config.thinkIndicator = true;
        config.growStoryTotals = false;
        config.scoring = rules::ScoringPolicy::Networked;
        game.game().registerScene("scriptedduel", [this, config](AppContext& app) {
            return std::make_unique<duel::DuelScreen>(app, [this, config] {
                return duel::DuelSetup{config, std::make_unique<ScriptedOpponent>(log)};
            });
        });
        standIn("mprankscr");
        game.skipLogo();
        game.cache().set("smtechniqueScore", 0);
        ASSERT_EQ(game.command("goto scriptedduel").value("scene", ""), "scriptedduel");
        game.advance(0);
        game.audio();
    }
    DuelControl& control() { return *log.control; }
    std::string phase() { return state().value("phase", ""); }
};

TEST_F(ConfiguredDuel, TheOpponentsTurnWaitsWithTheThinkIndicatorForTheSourcesAction) {
    start(false);
    EXPECT_EQ(log.openings, 1);
    // Both sides use character 4, so the differing sheets come from opponentUsesPvpSheet alone.
    EXPECT_EQ(field("enemyFigure", "sheet"), "cooked/effects/characters/cicily/pvp.png");
    EXPECT_EQ(field("playerFigure", "sheet"), "cooked/effects/characters/cicily/sprite.png");
    EXPECT_EQ(log.turnStarts, 0);
    skipOpening();
    EXPECT_EQ(log.turnStarts, 1);
    EXPECT_EQ(log.opponentTurns, 1);
    EXPECT_EQ(field("thinkIndicator", "playing"), true);
    EXPECT_DOUBLE_EQ(field("thinkIndicator", "x").get<double>(), 240);
    // Well past the 12 second countdown, which shows that the opponent's turn does not time out.
    game.advance(20000);
    EXPECT_EQ(phase(), "opponentTurn") << "nothing happens until the source acts";

    queueThrow();
    control().opponentPlays({.hpVal = 0, .shdVal = 0, .spVal = 0, .damage = 9, .isCombo = true});
    EXPECT_TRUE(field("thinkIndicator", "x").is_null());
    // The attack starts 500 ms after the play is handed over, and the hit lands 700 ms later.
    game.advance(500 + 700); // cicily lands 700 ms after the attack
    EXPECT_EQ(hp("player"), 91 - 9);
    const std::vector<std::string> heard = sounds();
    EXPECT_TRUE(contains(heard, "effect-combo-e.wav"));
    EXPECT_TRUE(contains(heard, "effect-hitmed.wav"));
    EXPECT_EQ(state()["enemy"]["prevDmg"], 9);

    queueHand({5, 5, 5, 5, 5});
    game.advance(900);
    EXPECT_EQ(phase(), "playerTurn");
    // turnStarts counts the turns of both sides, here the opponent's and then the player's.
    EXPECT_EQ(log.turnStarts, 2);
    EXPECT_EQ(field("card1", "frame"), 13) << "the networked card back";
    EXPECT_EQ(field("countdownTens", "sequence"), "1");
    EXPECT_EQ(field("countdownUnits", "sequence"), "2");
}

TEST_F(ConfiguredDuel, ThePlayersActionsReachTheSource) {
    start(true);
    queueHand({7, 6, 5, 8, 1});
    skipOpening();
    pick({1, 2, 3});
    tapPlay();
    EXPECT_TRUE(log.plays.empty()) << "sent when the play is prepared";
    game.advance(1000);
    // Must be an ASSERT: the lines below index plays[0], which would be out of range if nothing
    // had been sent.
    ASSERT_EQ(log.plays.size(), 1u);
    EXPECT_EQ(log.plays[0].hpVal, 5);
    EXPECT_EQ(log.plays[0].shdVal, 5);
    EXPECT_EQ(log.plays[0].damage, 5);
    EXPECT_FALSE(log.plays[0].isCombo);

    // The opponent's answer comes while this device still resolves: it is held for its turn.
    queueThrow();
    control().opponentPlays({.hpVal = 0, .shdVal = 5, .spVal = 0, .damage = 0, .isCombo = false});
    EXPECT_EQ(state()["enemy"]["currSH"], 0);
    ASSERT_TRUE(waitPhase("resolving", 0));
    // Stops 10 ms before the 6100 ms at which resolving ends. The next step crosses that point and
    // adds 500 ms, enough for the held play's shield of 5 to show.
    game.advance(4500 + 700 + 900 - 10);
    EXPECT_EQ(phase(), "resolving");
    game.advance(10 + 500);
    EXPECT_EQ(log.opponentTurns, 1);
    EXPECT_EQ(state()["enemy"]["currSH"], 5) << "taken as soon as its turn began";

    // A time-out is reported; the source's skip gives the player the next turn at once.
    queueHand({1, 1, 1, 1, 1});
    ASSERT_TRUE(waitPhase("playerTurn", 10000));
    game.advance(14000);
    EXPECT_EQ(log.timeOuts, 1);
    game.advance(1000);
    EXPECT_EQ(phase(), "opponentTurn");
    queueHand({1, 1, 1, 1, 1});
    // The phase changes inside this call, with no time advanced, so the player's next hand is
    // queued beforehand.
    control().opponentSkips();
    EXPECT_EQ(phase(), "playerTurn");
    // Player, opponent, the player's timed-out turn, the skipped opponent turn and the player
    // again make five.
    EXPECT_EQ(log.turnStarts, 5);
    EXPECT_EQ(state()["counters"]["timeBonus"], 100);
}

TEST_F(ConfiguredDuel, ALostOpponentEndsTheDuelWithoutARecord) {
    start(false);
    skipOpening();
    control().opponentLost();
    EXPECT_EQ(field("disconnected", "text"), "DISCONNECTED!!!");
    EXPECT_TRUE(field("playerHeart", "y").is_null()) << "the HUD is gone";
    // It is the opponent's turn, so without the disconnection this play would be resolved and take
    // 9 health.
    control().opponentPlays({.damage = 9});
    game.advance(1999);
    EXPECT_EQ(game.scene(), "scriptedduel");
    EXPECT_EQ(hp("player"), 91) << "nothing is resolved any more";
    // Completes 2000 ms since the loss, the moment the title screen takes over.
    game.advance(1);
    EXPECT_EQ(game.scene(), "titlescreen");
}

TEST_F(ConfiguredDuel, ADecidedDuelHandsItsNetworkedScoresToTheSource) {
    start(false);
    skipOpening();
    queueThrow();
    // More than the player's 91 health, so the result must stop at 0 instead of going to -8.
    control().opponentPlays({.damage = 99});
    game.advance(500 + 700);
    EXPECT_EQ(hp("player"), 0);
    game.advance(2000 + 1750);
    ASSERT_TRUE(log.result.has_value());
    EXPECT_FALSE(log.result->victory);
    // Survival counts on either outcome online, and the time bonus is added without a turn.
    EXPECT_EQ(log.result->scores.techniqueScore, 100 + 200);
    EXPECT_EQ(game.cache().getInt("techniqueScore"), 300);
    EXPECT_EQ(game.cache().getInt("smtechniqueScore"), 0) << "the story totals stay";
    EXPECT_FALSE(log.bannerHeld);
    // The banner holds 1080 ms after the result was seen, and the 1000 ms fade starts from there,
    // so the scene changes on the last millisecond below.
    game.advance(1080);
    EXPECT_TRUE(log.bannerHeld);
    game.advance(999);
    EXPECT_EQ(game.scene(), "scriptedduel");
    game.advance(1);
    EXPECT_EQ(game.scene(), "mprankscr");
}

} // namespace
} // namespace tov::test
