/*
 * Plays one duel to its end by alternating turns: the AI decides, the decision becomes a schedule
 * of steps, and run applies them to the shared DuelState. Score counters follow the player side
 * alone and are turned into final scores when a step proves fatal.
 */
#include "duel/sim/sim_duel.h"

#include "duel/rules/resolution.h"

namespace tov::sim {

using namespace tov::rules;

namespace {
// Applies every step in order, as the screen would over time; the winner if a landing was fatal.
std::optional<Side> run(DuelState& state, const Schedule& schedule) {
    for (const Step& step : schedule) {
        const StepOutcome outcome = applyStep(state, step);
        if (outcome.fatal) {
            // The defeat steps are applied as well, so the state is complete when the scores are
            // taken. The last one's actor is returned as the winner, so a fatal outcome must carry
            // at least one defeat step.
            for (const Step& defeatStep : outcome.defeat) {
                applyStep(state, defeatStep);
            }
            return outcome.defeat.back().actor;
        }
    }
    return std::nullopt;
}
} // namespace

DuelResult simulateDuel(const DuelSetup& setup, Random& random) {
    DuelState state = DuelState::start(setup.playerCharacter, setup.enemyCharacter);
    const AiSkill skill{aiAccuracy(setup.enemyai), setup.difficulty};
    // A computer player acts at once, so a spell is cast with the whole countdown left.
    const int countdown = fullCountdown(setup.difficulty);
    ScoreCounters counters;
    // The coin is drawn before any AI decision; moving it would change the duels a given seed
    // produces.
    Side turn = random.range(0, 1) == 0 ? Side::Player : Side::Enemy;

    DuelResult result;
    while (result.turns < kMaxTurns) {
        ++result.turns;
        const SideState& self = state.side(turn);
        const AiTurn decision = decideAiTurn(self, skill, random);
        const bool scored = turn == Side::Player;
        Schedule schedule;
        if (decision.castsSpell) {
            if (scored) {
                // self refers into state, so currSP must be read here, before run applies the
                // schedule.
                counters.spellAccepted(self.currSP, countdown);
            }
            schedule = scheduleSpell(state, turn);
        } else {
            if (scored) {
                counters.playAccepted();
                counters.playPrepared(decision.picks, decision.play.isCombo, countdown);
            }
            schedule = scheduleCardPlay(state, turn, decision.play);
        }
        if (const std::optional<Side> winner = run(state, schedule)) {
            result.winner = winner;
            // A win on turn 1000 still counts; the loop ends in a draw only if that turn was not
            // fatal.
            result.playerScores = counters.finish(*winner == Side::Player, setup.difficulty,
                                                  state.player.currSP, ScoringPolicy::SinglePlayer);
            return result;
        }
        turn = opponentOf(turn);
    }
    return result;
}

} // namespace tov::sim
