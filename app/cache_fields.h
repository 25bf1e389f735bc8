#pragma once

// Every field of the shared cache: its name, its kind, its valid values and its default. The
// game reads and writes the cache only through these.
//
// One rule for every read: a field never written, holding another kind or a value outside its
// valid values reads as its default. Where a reader can use only part of a field (a duel is
// fought on stages 1..6, not on 0 "none" or on 7 "the story is over"), a narrower field below
// says so, and outside that part the same default is read.
//
// Writes store what they are given, and the cache holds any value a script or a peer puts
// there; the automation's `set` answers an error when a read would not take the value.

#include "app/tovcache.h"
#include "duel/rules/roster.h"
#include "engine/audio/audio.h"

#include <array>
#include <climits>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace tov::field {

using Value = TovCache::Value;

// A whole number from lo to hi; a number with a fraction counts as its whole part.
struct WholeField {
    const char* name;
    int lo, hi;
    int fallback;

    bool accepts(const Value& v) const {
        const std::optional<int> n = TovCache::wholeNumber(v);
        return n && *n >= lo && *n <= hi;
    }
    int read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) ? *TovCache::wholeNumber(*v) : fallback;
    }
    void write(TovCache& c, int value) const { c.set(name, value); }

    // The same field for a reader that can use only from..to of it; that part must hold the
    // default, so that every reader falls back alike.
    constexpr WholeField within(int from, int to) const {
        if (from < lo || to > hi || fallback < from || fallback > to)
            throw std::logic_error(
                "a narrower field must lie inside the field and hold its default");
        return {name, from, to, fallback};
    }
};

// A number from lo to hi.
struct NumberField {
    const char* name;
    double lo, hi;
    double fallback;

    bool accepts(const Value& v) const {
        return v.is_number() && v.get<double>() >= lo && v.get<double>() <= hi;
    }
    double read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) ? v->get<double>() : fallback;
    }
    void write(TovCache& c, double value) const { c.set(name, value); }
};

// Any text.
struct TextField {
    const char* name;
    const char* fallback;

    bool accepts(const Value& v) const { return v.is_string(); }
    std::string read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) ? v->get<std::string>() : fallback;
    }
    void write(TovCache& c, const std::string& value) const { c.set(name, value); }
    bool written(const TovCache& c) const { return c.has(name); }
};

// True or false.
struct FlagField {
    const char* name;
    bool fallback;

    bool accepts(const Value& v) const { return v.is_boolean(); }
    bool read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) ? v->get<bool>() : fallback;
    }
    void write(TovCache& c, bool value) const { c.set(name, value); }
};

// One of a fixed set of texts, read as the choice it stands for.
template <class Choice, std::size_t N> struct ChoiceField {
    const char* name;
    std::array<std::pair<Choice, const char*>, N> choices;
    Choice fallback;

    bool accepts(const Value& v) const { return v.is_string() && find(v.get<std::string>()); }
    Choice read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) ? *find(v->get<std::string>()) : fallback;
    }
    void write(TovCache& c, Choice choice) const { c.set(name, text(choice)); }
    const char* text(Choice choice) const {
        for (const auto& [each, shown] : choices) {
            if (each == choice)
                return shown;
        }
        return text(fallback);
    }

  private:
    const Choice* find(std::string_view shown) const {
        for (const auto& [each, text] : choices) {
            if (shown == text)
                return &each;
        }
        return nullptr;
    }
};

// A loaded sound, or null once it has been released; it reads as 0, no sound, when none.
struct SoundField {
    const char* name;

    bool accepts(const Value& v) const {
        return v.is_null() || (v.is_number_integer() && v.get<long long>() >= 0 &&
                               v.get<long long>() <= UINT32_MAX);
    }
    SoundId read(const TovCache& c) const {
        const Value* v = c.get(name);
        return v && accepts(*v) && !v->is_null() ? v->get<SoundId>() : 0;
    }
    void write(TovCache& c, SoundId id) const { c.set(name, id); }
    void clear(TovCache& c) const { c.set(name, nullptr); }
};

// The game modes as `gamemode` holds them (and every game record stores them).
enum class GameMode { None, Story, SingleBattle, DirectLink, Matchmaking };
enum class Outcome { Victory, Defeat };

// The music volume: on, or off after the player switched the music off on the title.
inline constexpr double kMusicOn = 0.35;
inline constexpr double kMusicOff = 0;

// The stages a duel is fought on, which are also the story's stages.
inline constexpr int kStageCount = 6;

// The fields, in alphabetical order of their names.

// The music of single-battle set-up, playing on from character select into the loading screen.
inline constexpr SoundField setUpMusic{"BGM"};
inline constexpr NumberField musicVolume{"bgmvol", kMusicOff, kMusicOn, kMusicOn};
// The relay channel of the coming online game: "" none yet, the room code, then the private
// channel the lobby's host chose.
inline constexpr TextField channel{"channel", ""};
inline constexpr TextField clientId{"clientid", ""};
inline constexpr WholeField combatScore{"combatScore", 0, INT_MAX, 0};
inline constexpr WholeField comboScore{"comboScore", 0, INT_MAX, 0};
// Story continues left.
inline constexpr WholeField continues{"continues", 0, 3, 0};
// 0 none, 3 Initiate, 2 Normal, 1 Guardian, 4 a Direct Link game, 5 a Matchmaking game.
inline constexpr WholeField difficulty{"difficulty", 0, 5, 3};
// The online opponent's scores, as the peer sent them.
inline constexpr WholeField eCombatScore{"ecombatScore", INT_MIN, INT_MAX, 0};
inline constexpr WholeField eComboScore{"ecomboScore", INT_MIN, INT_MAX, 0};
// The computer opponent's skill step: 0 none, 6 a single battle, 1..6 the story's stages, 7
// once the story is won.
inline constexpr WholeField enemyAi{"enemyai", 0, 7, 6};
inline constexpr WholeField enemyChoice{"enemychoice", 1, rules::kCharacterCount, 8};
inline constexpr TextField enemyId{"enemyid", ""};
inline constexpr WholeField eSpellScore{"espellScore", INT_MIN, INT_MAX, 0};
inline constexpr WholeField eTechniqueScore{"etechniqueScore", INT_MIN, INT_MAX, 0};
inline constexpr ChoiceField<GameMode, 5> gameMode{"gamemode",
                                                   {{{GameMode::None, ""},
                                                     {GameMode::Story, "Story"},
                                                     {GameMode::SingleBattle, "Single Battle"},
                                                     {GameMode::DirectLink, "Direct Link"},
                                                     {GameMode::Matchmaking, "Matchmaking"}}},
                                                   GameMode::None};
inline constexpr ChoiceField<Outcome, 2> onlineOutcome{
    "mpoutcome", {{{Outcome::Victory, "V"}, {Outcome::Defeat, "D"}}}, Outcome::Defeat};
// The player's character; 0 when none is chosen.
inline constexpr WholeField playerChoice{"playerchoice", 0, rules::kCharacterCount, 1};
// Whether this side takes the first turn of the online duel.
inline constexpr FlagField playerStart{"playerstart", false};
// The story's opponents for stages 1 to 6.
inline constexpr std::array<WholeField, kStageCount> storySlots{
    {{"slot1", 1, rules::kCharacterCount, 5},
     {"slot2", 1, rules::kCharacterCount, 5},
     {"slot3", 1, rules::kCharacterCount, 5},
     {"slot4", 1, rules::kCharacterCount, 5},
     {"slot5", 1, rules::kCharacterCount, 5},
     {"slot6", 1, rules::kCharacterCount, 5}}};
// The four scores summed over the single-player duels won since the title was last entered.
inline constexpr WholeField smCombatScore{"smcombatScore", 0, INT_MAX, 0};
inline constexpr WholeField smComboScore{"smcomboScore", 0, INT_MAX, 0};
inline constexpr WholeField smSpellScore{"smspellScore", 0, INT_MAX, 0};
inline constexpr WholeField smTechniqueScore{"smtechniqueScore", 0, INT_MAX, 0};
inline constexpr WholeField spellScore{"spellScore", 0, INT_MAX, 0};
// 0 none, 1..6 the stage of the coming duel (in a story also the position in it), 7 once the
// story's sixth duel is won.
inline constexpr WholeField stage{"stage", 0, kStageCount + 1, 1};
inline constexpr WholeField techniqueScore{"techniqueScore", 0, INT_MAX, 0};
// Whether the story has ever been won at Guardian.
inline constexpr FlagField wonTheGame{"wonthegame", false};

// The parts of fields that some readers can use.

// The character that plays, in a duel, a lobby, the ending or the results: "none" cannot.
inline constexpr WholeField playerCharacter = playerChoice.within(1, rules::kCharacterCount);
// The stage a duel is fought on and the loading screen shows.
inline constexpr WholeField duelStage = stage.within(1, kStageCount);
// A single-player difficulty, from Guardian 1 to Initiate 3.
inline constexpr WholeField singlePlayerDifficulty = difficulty.within(1, 3);

// A duel's four scores in the order they are counted up: combat, spell, combo, technique.
using ScoreFields = std::array<WholeField, 4>;
inline constexpr ScoreFields kScores{combatScore, spellScore, comboScore, techniqueScore};
inline constexpr ScoreFields kStoryTotals{smCombatScore, smSpellScore, smComboScore,
                                          smTechniqueScore};
inline constexpr ScoreFields kOpponentScores{eCombatScore, eSpellScore, eComboScore,
                                             eTechniqueScore};

// The text a mode is held as.
inline const char* text(GameMode mode) {
    return gameMode.text(mode);
}

// For the automation, which is handed fields by name: what a field takes and what a read of
// anything else gives.
struct FieldRule {
    std::string name;
    std::string takes; // e.g. "a whole number 0..9"
    Value fallback;
    std::function<bool(const Value&)> accepts;
};
// The rule of the field of that name; null for a name that is no field.
const FieldRule* findField(std::string_view name);

} // namespace tov::field
