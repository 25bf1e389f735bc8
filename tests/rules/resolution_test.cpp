#include "duel/rules/resolution.h"
#include "duel/rules/scoring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov::rules {
namespace {

using K = StepKind;

// Runs a schedule as the screen would, through the defeat continuation when a landing is fatal;
// returns every step applied.
std::vector<Step> runAll(DuelState& state, const Schedule& schedule) {
    std::vector<Step> applied;
    for (const Step& step : schedule) {
        applied.push_back(step);
        const StepOutcome outcome = applyStep(state, step);
        // After a fatal landing the remaining steps, the turn end among them, must not run, so the
        // loop is left once the defeat steps have been applied.
        if (outcome.fatal) {
            for (const Step& defeat : outcome.defeat) {
                applied.push_back(defeat);
                applyStep(state, defeat);
            }
            break;
        }
    }
    return applied;
}

// Returns a reference into the schedule, so a caller that passes a temporary must copy the step in
// the same statement. A missing or repeated kind fails the test without stopping it; with none
// found the first step stands in, which needs a schedule that is not empty.
const Step& only(const Schedule& schedule, StepKind kind) {
    const Step* found = nullptr;
    for (const Step& step : schedule) {
        if (step.kind == kind) {
            EXPECT_EQ(found, nullptr) << "more than one step of kind " << static_cast<int>(kind);
            found = &step;
        }
    }
    if (found == nullptr) {
        ADD_FAILURE() << "no step of kind " << static_cast<int>(kind);
        return schedule.front();
    }
    return *found;
}

// The order is health, shield, spell points, damage, as in CardPlay.
CardPlay cards(int h, int s, int p, int d, bool combo = false) {
    return {h, s, p, d, combo};
}

// Every row of the card-play timeline: which steps come when, for characters with a short and
// a long dhtime. `plusDh` marks an offset counted from the attack by the attacker's dhtime.
TEST(CardPlayTimeline, EveryCombinationOfTotals) {
    struct Expect {
        StepKind kind;
        int at;
        bool plusDh = false;
    };
    struct Row {
        const char* totals;
        CardPlay play;
        std::vector<Expect> steps;
    };
    // The first card step comes at 500 and the next ones 2000 apart, in the order heal, shield,
    // spell point, attack. Without damage the turn ends 3200 after the last step: 500 gives 3700,
    // 2500 gives 5700. Three picked cards cannot fill all four totals, so there is no row for
    // that.
    const std::vector<Row> rows = {
        {"H", cards(5, 0, 0, 0), {{K::Heal, 500}, {K::TurnEnd, 3700}}},
        {"S", cards(0, 5, 0, 0), {{K::Shield, 500}, {K::TurnEnd, 3700}}},
        {"H S", cards(5, 5, 0, 0), {{K::Heal, 500}, {K::Shield, 2500}, {K::TurnEnd, 5700}}},
        {"H P", cards(5, 0, 1, 0), {{K::Heal, 500}, {K::SpellPoint, 2500}, {K::TurnEnd, 5700}}},
        {"S P", cards(0, 5, 1, 0), {{K::Shield, 500}, {K::SpellPoint, 2500}, {K::TurnEnd, 5700}}},
        {"H S P",
         cards(5, 5, 1, 0),
         {{K::Heal, 500}, {K::Shield, 2500}, {K::SpellPoint, 4500}, {K::TurnEnd, 7700}}},
        {"D", cards(0, 0, 0, 9), {{K::Attack, 500}, {K::DamageLands, 500, true}}},
        {"H D",
         cards(5, 0, 0, 7),
         {{K::Heal, 500}, {K::Attack, 2500}, {K::DamageLands, 2500, true}}},
        {"S D",
         cards(0, 5, 0, 7),
         {{K::Shield, 500}, {K::Attack, 2500}, {K::DamageLands, 2500, true}}},
        {"P D",
         cards(0, 0, 1, 7),
         {{K::SpellPoint, 500}, {K::Attack, 2500}, {K::DamageLands, 2500, true}}},
        {"H S D",
         cards(5, 5, 0, 3),
         {{K::Heal, 500}, {K::Shield, 2500}, {K::Attack, 4500}, {K::DamageLands, 4500, true}}},
        {"H P D",
         cards(5, 0, 1, 3),
         {{K::Heal, 500}, {K::SpellPoint, 2500}, {K::Attack, 4500}, {K::DamageLands, 4500, true}}},
        {"S P D",
         cards(0, 5, 1, 3),
         {{K::Shield, 500},
          {K::SpellPoint, 2500},
          {K::Attack, 4500},
          {K::DamageLands, 4500, true}}},
    };
    const K shown[] = {K::Heal, K::Shield, K::SpellPoint, K::Attack, K::DamageLands};
    // Two values make the offset visible: in the "H D" row the attack at 2500 lands at 2600 for
    // the first character and at 3200 for the second.
    for (int character : {2, 1}) { // dhtime 100 and 700
        const DuelState state = DuelState::start(character, 9);
        const int dhtime = state.player.row().dhtime;
        for (const Row& row : rows) {
            std::vector<std::pair<K, int>> got;
            // Steps such as Begin and the recoil are left out of the comparison, and the rest must
            // match in order as well as in time.
            for (const Step& step : scheduleCardPlay(state, Side::Player, row.play)) {
                const bool isCardStep =
                    std::find(std::begin(shown), std::end(shown), step.kind) != std::end(shown);
                // A play with damage ends after the hit; the table stops at the landing.
                const bool isNoDamageEnd = step.kind == K::TurnEnd && row.play.damage == 0;
                if (isCardStep || isNoDamageEnd) {
                    got.emplace_back(step.kind, step.at);
                }
            }
            std::vector<std::pair<K, int>> want;
            for (const Expect& e : row.steps) {
                want.emplace_back(e.kind, e.at + (e.plusDh ? dhtime : 0));
            }
            EXPECT_EQ(got, want) << "totals " << row.totals << ", character " << character;
        }
    }
}

TEST(CardPlay, StepsCarryTheirCuesAndNumbersOnEitherSide) {
    const DuelState state = DuelState::start(1, 4);
    const Schedule mine = scheduleCardPlay(state, Side::Player, cards(5, 10, 1, 0));
    const Schedule theirs = scheduleCardPlay(state, Side::Enemy, cards(5, 10, 1, 0));
    struct Case {
        K kind;
        FigureCue figure;
        SoundCue sound;
        EffectCue effect;
        std::optional<FloatingNumber> number;
    };
    const Case cases[] = {
        {K::Heal, FigureCue::Heal, SoundCue::Heal, EffectCue::Heal,
         FloatingNumber{5, NumberKind::Health}},
        {K::Shield, FigureCue::Shield, SoundCue::Shield, EffectCue::Shield,
         FloatingNumber{10, NumberKind::Shield}},
        {K::SpellPoint, FigureCue::SpellPoint, SoundCue::SpellPoint, EffectCue::SpellPoint,
         FloatingNumber{1, NumberKind::SpellPoint}},
    };
    for (const Case& c : cases) {
        for (const Schedule* schedule : {&mine, &theirs}) {
            const Step& step = only(*schedule, c.kind);
            EXPECT_EQ(step.actorFigure, c.figure);
            EXPECT_EQ(step.sound, c.sound);
            EXPECT_EQ(step.effect, c.effect);
            ASSERT_TRUE(step.number.has_value());
            EXPECT_EQ(step.number->value, c.number->value);
            EXPECT_EQ(step.number->kind, c.number->kind);
        }
    }
}

TEST(CardPlay, AttackPlaysTheCharactersSoundAndTheHitSoundFollowsTheDamage) {
    struct Case {
        int damage;
        SoundCue hit;
    };
    const Case cases[] = {{1, SoundCue::HitLow},    {5, SoundCue::HitLow},
                          {6, SoundCue::HitMedium}, {12, SoundCue::HitMedium},
                          {13, SoundCue::HitHigh},  {21, SoundCue::HitHigh}};
    const DuelState state = DuelState::start(3, 9);
    for (const Case& c : cases) {
        const Schedule schedule = scheduleCardPlay(state, Side::Player, cards(0, 0, 0, c.damage));
        EXPECT_EQ(only(schedule, K::Attack).sound, SoundCue::Attack);
        EXPECT_EQ(only(schedule, K::Attack).effect, EffectCue::Attack);
        EXPECT_EQ(only(schedule, K::Attack).actorFigure, FigureCue::Cast);
        EXPECT_EQ(only(schedule, K::HitRecoil).sound, c.hit) << c.damage;
        EXPECT_EQ(only(schedule, K::HitRecoil).targetFigure, FigureCue::Hit);
    }
}

TEST(CardPlay, AfterTheHitAndRecoilTheTurnEndsAtOnce) {
    DuelState state = DuelState::start(1, 9); // dhtime 700
    const Schedule schedule = scheduleCardPlay(state, Side::Player, cards(0, 0, 0, 8));
    // The attack at 500 lands after 700, at 1200. The recoil takes 400 and the return 500, which
    // leads to 1600 and 2100, and the turn ends there with no further wait.
    EXPECT_EQ(only(schedule, K::HitRecoil).at, 1200);
    EXPECT_EQ(only(schedule, K::HitRecoil).duration, 400);
    EXPECT_EQ(only(schedule, K::RecoilReturn).at, 1600);
    EXPECT_EQ(only(schedule, K::RecoilReturn).duration, 500);
    EXPECT_EQ(only(schedule, K::TurnEnd).at, 2100);
    EXPECT_EQ(schedule.back().kind, K::TurnEnd);

    runAll(state, schedule);
    EXPECT_EQ(state.enemy.currHp, 92);
    EXPECT_EQ(state.player.prevDmg, 8);
}

TEST(CardPlay, HitsOnThePlayerShakeTheStageAndCombosShowTheBannerByTurn) {
    const DuelState state = DuelState::start(1, 2);
    const Step mine =
        only(scheduleCardPlay(state, Side::Player, cards(0, 0, 0, 9, true)), K::DamageLands);
    const Step theirs =
        only(scheduleCardPlay(state, Side::Enemy, cards(0, 0, 0, 9, true)), K::DamageLands);
    const Step plain =
        only(scheduleCardPlay(state, Side::Enemy, cards(0, 0, 0, 9)), K::DamageLands);
    EXPECT_FALSE(mine.shakeStage);
    EXPECT_TRUE(theirs.shakeStage);
    EXPECT_EQ(mine.sound, SoundCue::Combo);
    EXPECT_EQ(theirs.sound, SoundCue::Combo);
    EXPECT_EQ(plain.sound, std::nullopt);
    EXPECT_TRUE(mine.number->combo);
    EXPECT_FALSE(plain.number->combo);
    EXPECT_EQ(mine.number->kind, NumberKind::Damage);
}

// The pose after animation each step leaves behind, with the pose set at the start first.
std::vector<std::pair<K, Pose>> posesOf(const Schedule& schedule) {
    std::vector<std::pair<K, Pose>> poses;
    // A step without a pose leaves the figure's pose as it was, so it adds no entry.
    for (const Step& step : schedule) {
        if (step.actorPose) {
            poses.emplace_back(step.kind, *step.actorPose);
        }
    }
    return poses;
}

TEST(CardPlayPoses, FiguresCastBetweenStepsAndStandIdleAfterTheLast) {
    const DuelState state = DuelState::start(1, 9);
    using P = std::vector<std::pair<K, Pose>>;
    // The heal is not the last step, so it sets no pose and the figure goes on casting. The
    // shield, as the last one, sets it to idle.
    EXPECT_EQ(posesOf(scheduleCardPlay(state, Side::Player, cards(5, 5, 0, 0))),
              (P{{K::Begin, Pose::Casting}, {K::Shield, Pose::Idle}}));
    EXPECT_EQ(posesOf(scheduleCardPlay(state, Side::Enemy, cards(5, 0, 0, 4))),
              (P{{K::Begin, Pose::Casting}, {K::Attack, Pose::Idle}}));
}

TEST(CardPlayPoses, CharacterFiveStandsIdleUntilTheStepBeforeItsAttack) {
    const DuelState state = DuelState::start(5, 5);
    using P = std::vector<std::pair<K, Pose>>;
    struct Case {
        Side side;
        CardPlay play;
        P poses;
        std::optional<FigureCue> castingAtOnce;
    };
    const Case cases[] = {
        {Side::Player,
         cards(0, 0, 0, 9),
         {{K::Begin, Pose::Casting}, {K::Attack, Pose::Idle}},
         FigureCue::Casting},
        {Side::Player,
         cards(5, 0, 0, 9),
         {{K::Begin, Pose::Idle}, {K::Heal, Pose::Casting}, {K::Attack, Pose::Idle}},
         FigureCue::Casting},
        {Side::Player,
         cards(0, 5, 0, 9),
         {{K::Begin, Pose::Idle}, {K::Shield, Pose::Casting}, {K::Attack, Pose::Idle}},
         std::nullopt},
        {Side::Player,
         cards(5, 5, 0, 0),
         {{K::Begin, Pose::Idle}, {K::Shield, Pose::Idle}},
         std::nullopt},
        // The opponent already shows the casting pose from the start of its turn.
        {Side::Enemy,
         cards(0, 0, 0, 9),
         {{K::Begin, Pose::Casting}, {K::Attack, Pose::Idle}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        const Schedule schedule = scheduleCardPlay(state, c.side, c.play);
        EXPECT_EQ(posesOf(schedule), c.poses);
        EXPECT_EQ(schedule.front().actorFigure, c.castingAtOnce);
    }
}

TEST(CardPlay, ComboDamageStacksTurnAfterTurn) {
    DuelState state = DuelState::start(9, 9);
    state.enemy.currSH = 99; // keep the target standing
    // The cards of each turn equal the damage dealt the turn before, so the combo grows: 6, then
    // 9, then 13.5 rounded to 14, then 21. The previous damage is read from the state, so it works
    // only if the schedule has stored it. The sum is 50, which leaves 49 of the shield.
    for (const auto& [dmgVal, dealt] : {std::pair{6, 6}, {6, 9}, {9, 14}, {14, 21}}) {
        PickState picks;
        picks.dmgVal = dmgVal;
        const CardPlay play = applyComboRule(picks, state.player.prevDmg);
        EXPECT_EQ(play.damage, dealt);
        runAll(state, scheduleCardPlay(state, Side::Player, play));
        EXPECT_EQ(state.player.prevDmg, dealt);
    }
    EXPECT_EQ(state.enemy.currSH, 99 - 6 - 9 - 14 - 21);
}

TEST(CardPlay, APlayWithoutDamageAfterOneWithoutDamageIsAComboForTheScoreOnly) {
    DuelState state = DuelState::start(1, 2);
    state.player.currHp = 50;
    PickState picks;
    picks.hpVal = 5;
    picks.shdVal = 5;
    picks.spVal = 1;
    const CardPlay play = applyComboRule(picks, state.player.prevDmg);
    ASSERT_TRUE(play.isCombo);
    ScoreCounters counters;
    counters.playPrepared(picks, play.isCombo, 12);
    EXPECT_EQ(counters.comboScr, 1);

    const Schedule schedule = scheduleCardPlay(state, Side::Player, play);
    for (const Step& step : schedule) {
        EXPECT_NE(step.kind, K::DamageLands);
        EXPECT_FALSE(step.combo);
        EXPECT_NE(step.sound, SoundCue::Combo);
    }
    runAll(state, schedule);
    EXPECT_EQ(state.player.currHp, 55);
    EXPECT_EQ(state.player.currSH, 5);
    EXPECT_EQ(state.player.currSP, 1);
    EXPECT_EQ(state.player.prevDmg, 0);
    EXPECT_EQ(state.enemy.currHp, 94);
}

TEST(CardPlay, APlayWithoutDamageClearsThePreviousDamageAtItsEnd) {
    DuelState state = DuelState::start(1, 2);
    state.player.prevDmg = 7;
    const Schedule schedule = scheduleCardPlay(state, Side::Player, cards(0, 5, 0, 0));
    ASSERT_EQ(schedule.back().kind, K::TurnEnd);
    // Runs the steps up to but not including the last. The old damage has to survive until then,
    // because it is the turn end that stores the new value.
    for (size_t i = 0; i + 1 < schedule.size(); ++i) {
        applyStep(state, schedule[i]);
    }
    EXPECT_EQ(state.player.prevDmg, 7);
    applyStep(state, schedule.back());
    EXPECT_EQ(state.player.prevDmg, 0);
}

TEST(CardPlay, ASpellCardAtThreePointsGivesNoPointButStillAnimates) {
    DuelState state = DuelState::start(2, 1);
    state.player.currSP = 3;
    const Schedule schedule = scheduleCardPlay(state, Side::Player, cards(0, 0, 1, 4));
    const Step& sp = only(schedule, K::SpellPoint);
    EXPECT_FALSE(sp.number.has_value());
    EXPECT_EQ(sp.actorFigure, FigureCue::SpellPoint);
    EXPECT_EQ(sp.sound, SoundCue::SpellPoint);
    EXPECT_EQ(sp.effect, EffectCue::SpellPoint);
    runAll(state, schedule);
    EXPECT_EQ(state.player.currSP, 3);
}

TEST(CardPlay, HealsStopAtTheMaximumAndShieldsAt99) {
    DuelState state = DuelState::start(2, 1);
    // 92 + 5 would be 97, but this character's maximum is 94. 95 + 5 would be 100 and stops at 99.
    state.player.currHp = 92;
    state.player.currSH = 95;
    runAll(state, scheduleCardPlay(state, Side::Player, cards(5, 5, 0, 0)));
    EXPECT_EQ(state.player.currHp, 94);
    EXPECT_EQ(state.player.currSH, 99);
}

TEST(FatalLanding, ReplacesTheTurnEndWithTheDefeatSlideAndFinishGame) {
    DuelState state = DuelState::start(3, 9);
    state.enemy.currSH = 4;
    state.enemy.currHp = 20;
    const Schedule schedule = scheduleCardPlay(state, Side::Player, cards(0, 0, 0, 30));
    const Step& lands = only(schedule, K::DamageLands);
    size_t i = 0;
    while (schedule[i].kind != K::DamageLands) {
        EXPECT_FALSE(applyStep(state, schedule[i++]).fatal);
    }
    const StepOutcome outcome = applyStep(state, lands);
    ASSERT_TRUE(outcome.fatal);
    EXPECT_EQ(state.enemy.currHp, 0);
    EXPECT_EQ(state.enemy.currSH, 0);

    ASSERT_EQ(outcome.defeat.size(), 2u);
    const Step& defeat = outcome.defeat[0];
    EXPECT_EQ(defeat.kind, K::Defeat);
    EXPECT_EQ(defeat.at, 0);
    EXPECT_EQ(defeat.duration, 2000);
    EXPECT_EQ(defeat.targetFigure, FigureCue::HitDefeat);
    EXPECT_EQ(defeat.sound, SoundCue::FinalHit);
    const Step& finish = outcome.defeat[1];
    EXPECT_EQ(finish.kind, K::FinishGame);
    EXPECT_EQ(finish.at, 2000);
    EXPECT_EQ(finish.actor, Side::Player);

    applyStep(state, defeat);
    EXPECT_EQ(state.enemy.shiftCast, Pose::Defeat);
    EXPECT_EQ(state.player.shiftCast, Pose::IdleSlowmo);
    applyStep(state, finish);
    EXPECT_EQ(state.player.shiftCast, Pose::Idle);
}

TEST(FatalLanding, TheFatalHitOnThePlayerStillShakesTheStage) {
    DuelState state = DuelState::start(3, 9);
    state.player.currHp = 3;
    const Schedule schedule = scheduleCardPlay(state, Side::Enemy, cards(0, 0, 0, 5));
    // 5 damage on 3 health is fatal, so runAll goes through the defeat steps and ends with the
    // finish, which names the opponent as the winner.
    const std::vector<Step> applied = runAll(state, schedule);
    EXPECT_TRUE(only(schedule, K::DamageLands).shakeStage);
    EXPECT_EQ(applied.back().kind, K::FinishGame);
    EXPECT_EQ(applied.back().actor, Side::Enemy);
}

TEST(Spell, StrengthFollowsThePointsHeldAndSpendsThemAll) {
    struct Case {
        int character, points, healthBefore, healthAfter, shieldAfter;
    };
    // One, two and three points heal 7, 16 and 26 for character 1, and give 6, 14 and 23 shield
    // for character 8. From 80 health, 26 more would be 106, so the result is the maximum of 94.
    const Case cases[] = {
        {1, 1, 50, 57, 0}, {1, 2, 50, 66, 0},  {1, 3, 50, 76, 0},
        {1, 3, 80, 94, 0}, // capped at the maximum
        {8, 1, 97, 97, 6}, {8, 2, 97, 97, 14}, {8, 3, 97, 97, 23},
    };
    for (const Case& c : cases) {
        DuelState state = DuelState::start(c.character, 3);
        state.player.currHp = c.healthBefore;
        state.player.currSP = c.points;
        runAll(state, scheduleSpell(state, Side::Player));
        EXPECT_EQ(state.player.currHp, c.healthAfter) << c.character << " at " << c.points;
        EXPECT_EQ(state.player.currSH, c.shieldAfter) << c.character << " at " << c.points;
        EXPECT_EQ(state.player.currSP, 0);
        // These spells act on the caster, so the other side keeps its full 85.
        EXPECT_EQ(state.enemy.currHp, 85);
    }
    // The target starts with 100 health and no shield, so what it loses is the damage of the
    // spell.
    for (const auto& [points, damage] : {std::pair{1, 10}, {2, 22}, {3, 35}}) {
        DuelState state = DuelState::start(3, 9);
        state.player.currSP = points;
        runAll(state, scheduleSpell(state, Side::Player));
        EXPECT_EQ(state.enemy.currHp, 100 - damage);
        EXPECT_EQ(state.player.currSP, 0);
    }
}

TEST(Spell, NoPointsNoSpell) {
    const DuelState state = DuelState::start(3, 9);
    EXPECT_TRUE(scheduleSpell(state, Side::Player).empty());
}

TEST(Spell, HealAndShieldDimInCastHoldAndDimOut) {
    struct Case {
        int character;
        NumberKind kind;
    };
    const Case cases[] = {
        {1, NumberKind::Health}, {7, NumberKind::Health}, {4, NumberKind::Shield}};
    for (const Case& c : cases) {
        DuelState state = DuelState::start(c.character, 3);
        state.player.currSP = 2;
        const Schedule schedule = scheduleSpell(state, Side::Player);
        const int sptime = state.player.row().sptime;
        std::vector<std::pair<K, int>> timeline;
        for (const Step& step : schedule) {
            timeline.emplace_back(step.kind, step.at);
        }
        EXPECT_EQ(timeline, (std::vector<std::pair<K, int>>{{K::Begin, 0},
                                                            {K::DimIn, 0},
                                                            {K::SpellCast, 500},
                                                            {K::DimOut, 500 + sptime},
                                                            {K::TurnEnd, 1000 + sptime}}));
        const Step& cast = only(schedule, K::SpellCast);
        EXPECT_EQ(cast.actorFigure, FigureCue::SpellCast);
        EXPECT_EQ(cast.sound, SoundCue::Spell);
        EXPECT_EQ(cast.effect, EffectCue::Spell);
        EXPECT_EQ(cast.actorPose, Pose::Idle);
        EXPECT_EQ(cast.number->kind, c.kind);
        EXPECT_EQ(cast.number->value, state.player.row().lv2);
        EXPECT_EQ(only(schedule, K::DimIn).duration, 500);
        EXPECT_EQ(only(schedule, K::DimOut).duration, 500);
    }
}

TEST(Spell, DamageSpellLandsAfterItsHoldAndEndsBySide) {
    DuelState state = DuelState::start(3, 6); // sptime 300 both
    state.player.currSP = 3;
    state.enemy.currSP = 2;
    using T = std::vector<std::pair<K, int>>;
    auto timeline = [](const Schedule& schedule) {
        T t;
        for (const Step& step : schedule) {
            t.emplace_back(step.kind, step.at);
        }
        return t;
    };
    const Schedule mine = scheduleSpell(state, Side::Player);
    EXPECT_EQ(timeline(mine), (T{{K::Begin, 0},
                                 {K::DimIn, 1000},
                                 {K::SpellCast, 1500},
                                 {K::DamageLands, 2000},
                                 {K::HitRecoil, 2000},
                                 {K::RecoilReturn, 2400},
                                 {K::DimOut, 2900},
                                 {K::TurnEnd, 3650}}));
    EXPECT_EQ(only(mine, K::DimOut).duration, 750);
    EXPECT_EQ(only(mine, K::DimOut).targetPose, Pose::Idle);
    EXPECT_EQ(only(mine, K::HitRecoil).sound, SoundCue::HitLow);
    EXPECT_FALSE(only(mine, K::DamageLands).combo);
    EXPECT_EQ(only(mine, K::DamageLands).amount, 35);

    const Schedule theirs = scheduleSpell(state, Side::Enemy);
    EXPECT_EQ(timeline(theirs), (T{{K::Begin, 0},
                                   {K::DimIn, 1000},
                                   {K::SpellCast, 1500},
                                   {K::DamageLands, 2000},
                                   {K::HitRecoil, 2000},
                                   {K::RecoilReturn, 2400},
                                   {K::Settle, 2900},
                                   {K::DimOut, 3200},
                                   {K::TurnEnd, 3400}}));
    EXPECT_EQ(only(theirs, K::Settle).targetFigure, FigureCue::Idle);
    EXPECT_EQ(only(theirs, K::DimOut).duration, 200);
    EXPECT_TRUE(only(theirs, K::DamageLands).shakeStage);
}

TEST(Spell, NoComboCanFollowASpell) {
    for (int character : {3, 1}) { // a damage spell and a heal spell
        DuelState state = DuelState::start(character, 9);
        state.player.prevDmg = 7;
        state.player.currSP = 1;
        runAll(state, scheduleSpell(state, Side::Player));
        // Zero for the damage spell too, although it has just dealt 10: spell damage is not stored
        // as previous damage. The 7 that follows therefore stays 7, where a combo would have made
        // it 11.
        EXPECT_EQ(state.player.prevDmg, 0);
        PickState picks;
        picks.dmgVal = 7;
        const CardPlay next = applyComboRule(picks, state.player.prevDmg);
        EXPECT_FALSE(next.isCombo);
        EXPECT_EQ(next.damage, 7);
    }
}

} // namespace
} // namespace tov::rules
