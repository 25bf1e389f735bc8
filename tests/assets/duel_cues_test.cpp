// The duel's rules speak in cues; the catalogue turns each into the file or sequence the screen
// shows. Every cue the rules can give must land on something the game can load and play.

#include "app/catalogue/catalogue.h"
#include "duel/rules/resolution.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace tov::assets {
namespace {

using rules::EffectCue;
using rules::FigureCue;
using rules::Side;
using rules::SoundCue;

// A cue as a side playing a character gives it.
template <class Cue> struct Given {
    Cue cue;
    Side side;
    int character;
    bool operator<(const Given& o) const {
        return std::tie(cue, side, character) < std::tie(o.cue, o.side, o.character);
    }
};

struct Emitted {
    std::set<Given<FigureCue>> figures;
    std::set<Given<SoundCue>> sounds;
    std::set<Given<EffectCue>> effects;

    void collect(const rules::DuelState& state, const rules::Step& step) {
        const Side actor = step.actor, target = step.target();
        const int mine = state.side(actor).character, theirs = state.side(target).character;
        if (step.actorFigure)
            figures.insert({*step.actorFigure, actor, mine});
        if (step.targetFigure)
            figures.insert({*step.targetFigure, target, theirs});
        if (step.sound)
            sounds.insert({*step.sound, actor, mine});
        if (step.effect)
            effects.insert({*step.effect, actor, mine});
    }
    void collect(Side side, int character, const rules::PoseCues& pose) {
        if (pose.figure)
            figures.insert({*pose.figure, side, character});
        if (pose.sound)
            sounds.insert({*pose.sound, side, character});
    }
};

// Runs a schedule as the screen does, the defeat continuation included, collecting its cues.
void runCollecting(rules::DuelState state, const rules::Schedule& schedule, Emitted& out) {
    for (const rules::Step& step : schedule) {
        out.collect(state, step);
        const rules::StepOutcome outcome = rules::applyStep(state, step);
        if (outcome.fatal) {
            for (const rules::Step& defeat : outcome.defeat) {
                out.collect(state, defeat);
                rules::applyStep(state, defeat);
            }
            return;
        }
    }
}

// Every card play and spell of every character on either side, against a foe that survives the
// hit or falls to it, and every pose a figure returns to.
Emitted everyCueOfTheRules() {
    Emitted out;
    const rules::CardPlay plays[] = {
        {5, 0, 0, 0, false}, {0, 5, 0, 0, false}, {0, 0, 1, 0, false},
        {5, 5, 1, 0, false}, {0, 0, 0, 3, false}, {0, 0, 0, 7, false},
        {0, 0, 0, 13, true}, {5, 5, 0, 9, true},  {0, 5, 1, 4, false},
    };
    for (int me = 1; me <= rules::kCharacterCount; ++me) {
        const int foe = me % rules::kCharacterCount + 1;
        for (const Side side : {Side::Player, Side::Enemy}) {
            for (const int foeHealth : {100, 1}) {
                rules::DuelState state = rules::DuelState::start(me, foe);
                state.side(rules::opponentOf(side)).currHp = foeHealth;
                for (const rules::CardPlay& play : plays)
                    runCollecting(state, rules::scheduleCardPlay(state, side, play), out);
                for (int points = 1; points <= rules::kMaxSpellPoints; ++points) {
                    state.side(side).currSP = points;
                    runCollecting(state, rules::scheduleSpell(state, side), out);
                }
            }
            for (const rules::Pose pose : {rules::Pose::Casting, rules::Pose::Idle,
                                           rules::Pose::Defeat, rules::Pose::IdleSlowmo})
                out.collect(side, me, rules::poseCues(pose));
        }
    }
    return out;
}

// A file the game may load: the gate refuses anything the catalogue's registry does not know.
bool isCatalogueFile(const Asset& a, AssetKind kind) {
    return registry().find(a.path) != nullptr && a.kind == kind;
}

TEST(DuelCues, EveryCueTheRulesGiveResolvesToSomethingTheScreenCanPlay) {
    const Emitted emitted = everyCueOfTheRules();
    // Each kind of cue shows up at all, so an empty collection cannot pass.
    EXPECT_GE(emitted.figures.size(), 9u * 2 * 9);
    EXPECT_GE(emitted.sounds.size(), 9u * 2 * 10);
    EXPECT_EQ(emitted.effects.size(), 9u * 2 * 5);

    for (const auto& [cue, side, character] : emitted.figures) {
        const std::string name = figureSequence(cue, character);
        SCOPED_TRACE("figure of " + std::to_string(character) + ": " + name);
        // The networked duel shows the opponent on its own sheet; both carry every sequence.
        for (const Asset* sheet : {&figure(character), &opponentFigure(character)}) {
            EXPECT_TRUE(isCatalogueFile(*sheet, AssetKind::Sheet));
            EXPECT_NE(sheet->sequence(name), nullptr) << sheet->path;
        }
    }
    for (const auto& [cue, side, character] : emitted.sounds) {
        const Asset& sound = sounds::cue(cue, side, character);
        SCOPED_TRACE(sound.path);
        EXPECT_TRUE(isCatalogueFile(sound, AssetKind::Sound));
    }
    for (const auto& [cue, side, character] : emitted.effects) {
        const Asset& sheet = effect(cue, character);
        SCOPED_TRACE(sheet.path);
        EXPECT_TRUE(isCatalogueFile(sheet, AssetKind::Sheet));
        // An effect hides when its sequence ends, so the sequence must end.
        const Sequence* played = sheet.sequence("effect");
        ASSERT_NE(played, nullptr);
        EXPECT_GT(played->loops, 0);
        EXPECT_GT(played->timeMs, 0);
    }
}

TEST(DuelCues, SoundsAreTheActingSidesOwn) {
    struct Case {
        SoundCue cue;
        Side side;
        int character;
        const char* file;
    };
    const Case cases[] = {
        {SoundCue::Heal, Side::Player, 1, "effect-heal.wav"},
        {SoundCue::Heal, Side::Enemy, 1, "effect-heal-e.wav"},
        {SoundCue::Shield, Side::Player, 4, "effect-shield.wav"},
        {SoundCue::Shield, Side::Enemy, 4, "effect-shield-e.wav"},
        {SoundCue::SpellPoint, Side::Player, 2, "effect-sp.wav"},
        {SoundCue::SpellPoint, Side::Enemy, 2, "effect-sp-e.wav"},
        {SoundCue::Combo, Side::Player, 1, "effect-combo.wav"},
        {SoundCue::Combo, Side::Enemy, 1, "effect-combo-e.wav"},
        {SoundCue::Attack, Side::Player, 3, "effect-fire-captdarian.wav"},
        {SoundCue::Attack, Side::Enemy, 3, "effect-fire-captdarian.wav"},
        {SoundCue::Attack, Side::Enemy, 8, "effect-earth-moonclaw.wav"},
        {SoundCue::Spell, Side::Player, 1, "effect-admiralfrolan.wav"},
        {SoundCue::Spell, Side::Enemy, 7, "effect-hezrii.wav"},
        {SoundCue::Spell, Side::Player, 4, "effect-cicily.wav"},
        {SoundCue::HitLow, Side::Enemy, 9, "effect-hitlow.wav"},
        {SoundCue::HitMedium, Side::Player, 9, "effect-hitmed.wav"},
        {SoundCue::HitHigh, Side::Player, 9, "effect-hithigh.wav"},
        {SoundCue::FinalHit, Side::Enemy, 2, "ui-finalhit.wav"},
        {SoundCue::Dying, Side::Player, 2, "effect-die.wav"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sounds::cue(c.cue, c.side, c.character).path, c.file)
            << static_cast<int>(c.cue) << " of " << c.character;
    }
}

TEST(DuelCues, FiguresPlayTheirNamedSequencesAndCharacterSevenCastsItsOwn) {
    struct Case {
        FigureCue cue;
        int character;
        const char* sequence;
    };
    const Case cases[] = {
        {FigureCue::Idle, 1, "idle"},
        {FigureCue::Casting, 5, "casting"},
        {FigureCue::Cast, 3, "cast"},
        {FigureCue::SpellCast, 1, "spcast"},
        {FigureCue::SpellCast, 4, "spcast"},
        {FigureCue::SpellCast, 7, "hezrii"},
        {FigureCue::Heal, 1, "hp"},
        {FigureCue::Shield, 1, "shld"},
        {FigureCue::SpellPoint, 1, "sp"},
        {FigureCue::Hit, 2, "hit"},
        {FigureCue::HitDefeat, 2, "hitdefeat"},
        {FigureCue::Defeat, 9, "defeat"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(figureSequence(c.cue, c.character), c.sequence) << c.character;
    }
}

TEST(DuelCues, EffectsAreTheSharedSheetsOrTheCharactersOwn) {
    EXPECT_EQ(&effect(EffectCue::Heal, 3), &healEffect());
    EXPECT_EQ(&effect(EffectCue::Shield, 3), &shieldEffect());
    EXPECT_EQ(&effect(EffectCue::SpellPoint, 3), &spellPointEffect());
    EXPECT_EQ(&effect(EffectCue::Spell, 3), &spellEffect(3));
    EXPECT_EQ(&effect(EffectCue::Attack, 6), &attackEffect(6));
}

// Heal and shield spells show over their caster, damage spells over the target; character 3's
// spell fills the middle of the stage.
TEST(CharacterArt, SpellEffectsStandOverTheCasterOrTheTarget) {
    constexpr int kMiddle = 240;
    for (int n = 1; n <= rules::kCharacterCount; ++n) {
        SCOPED_TRACE(n);
        const EffectPlacement& at = spellPlacement(n);
        if (n == 3) {
            EXPECT_EQ(at.playerX, kMiddle);
            EXPECT_EQ(at.enemyX, kMiddle);
        } else if (rules::character(n).t == rules::SpellType::Damage) {
            EXPECT_GT(at.playerX, kMiddle);
            EXPECT_LT(at.enemyX, kMiddle);
        } else {
            EXPECT_LT(at.playerX, kMiddle);
            EXPECT_GT(at.enemyX, kMiddle);
        }
    }
}

} // namespace
} // namespace tov::assets
