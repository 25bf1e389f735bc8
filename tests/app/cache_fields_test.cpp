#include "app/cache_fields.h"

#include <gtest/gtest.h>

namespace tov {
namespace {

using nlohmann::json;

// What a read gives for what the cache holds: the value itself inside the field's valid values,
// the field's default for anything else, and nothing stored is the same as a stored oddity.
TEST(CacheFields, EveryKindReadsItsDefaultForAnythingOutsideItsValidValues) {
    struct Case {
        const char* what;
        json stored; // null: never written
        int playerChoice, stage;
    };
    const Case cases[] = {
        {"never written", nullptr, 1, 1},
        {"in range", 3, 3, 3},
        {"the lowest valid value", 0, 0, 0},
        {"above the range", 10, 1, 1},
        {"below the range", -1, 1, 1},
        {"far beyond any int", 1e300, 1, 1},
        {"a fraction counts as its whole part", 4.7, 4, 4},
        {"text where a number belongs", "3", 1, 1},
        {"a flag where a number belongs", true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TovCache cache;
        if (!c.stored.is_null()) {
            cache.set("playerchoice", c.stored);
            cache.set("stage", c.stored);
        }
        EXPECT_EQ(field::playerChoice.read(cache), c.playerChoice);
        EXPECT_EQ(field::stage.read(cache), c.stage);
    }

    TovCache cache;
    cache.set("gamemode", "Duel of Fates");
    cache.set("mpoutcome", "V");
    cache.set("bgmvol", 0.9);
    cache.set("wonthegame", "yes");
    cache.set("channel", 42);
    EXPECT_EQ(field::gameMode.read(cache), field::GameMode::None);
    EXPECT_EQ(field::onlineOutcome.read(cache), field::Outcome::Victory);
    EXPECT_DOUBLE_EQ(field::musicVolume.read(cache), field::kMusicOn);
    EXPECT_FALSE(field::wonTheGame.read(cache));
    EXPECT_EQ(field::channel.read(cache), "");
}

// A reader that can use only part of a field reads the same default outside that part.
TEST(CacheFields, NarrowerReadersFallBackToTheSameDefault) {
    struct Case {
        int stored;
        int duelStage, resultsStage;
    };
    for (const Case& c : {Case{0, 1, 0}, Case{6, 6, 6}, Case{7, 1, 7}, Case{8, 1, 1}}) {
        SCOPED_TRACE(c.stored);
        TovCache cache;
        field::stage.write(cache, c.stored);
        EXPECT_EQ(field::duelStage.read(cache), c.duelStage);
        EXPECT_EQ(field::stage.read(cache), c.resultsStage);
    }
    TovCache cache;
    field::playerChoice.write(cache, 0); // none chosen
    EXPECT_EQ(field::playerCharacter.read(cache), field::playerChoice.fallback);
    field::difficulty.write(cache, 5); // a Matchmaking game
    EXPECT_EQ(field::difficulty.read(cache), 5);
    EXPECT_EQ(field::singlePlayerDifficulty.read(cache), 3);
}

TEST(CacheFields, WritesStoreTheKindTheOtherScreensAndPeersExpect) {
    TovCache cache;
    field::gameMode.write(cache, field::GameMode::SingleBattle);
    field::onlineOutcome.write(cache, field::Outcome::Defeat);
    field::setUpMusic.write(cache, 7);
    EXPECT_EQ(*cache.get("gamemode"), "Single Battle");
    EXPECT_EQ(*cache.get("mpoutcome"), "D");
    EXPECT_EQ(field::setUpMusic.read(cache), 7u);
    field::setUpMusic.clear(cache);
    EXPECT_TRUE(cache.get("BGM")->is_null());
    EXPECT_EQ(field::setUpMusic.read(cache), 0u);
}

// The automation finds every field by name, with the valid values it names in its errors.
TEST(CacheFields, TheAutomationFindsEachFieldWithWhatItTakes) {
    struct Case {
        const char* name;
        json good, bad;
        const char* takes;
        json fallback;
    };
    const Case cases[] = {
        {"playerchoice", 9, 10, "a whole number 0..9", 1},
        {"combatScore", 0, -1, "a whole number >= 0", 0},
        {"slot6", 5, 0, "a whole number 1..9", 5},
        {"gamemode", "Story", "story",
         R"(one of "", "Story", "Single Battle", "Direct Link", "Matchmaking")", ""},
        {"bgmvol", 0, 1, "a number 0..0.35", 0.35},
        {"playerstart", false, 0, "true or false", false},
        {"BGM", nullptr, -1, "a loaded sound's number, or null", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const field::FieldRule* rule = field::findField(c.name);
        ASSERT_NE(rule, nullptr);
        EXPECT_TRUE(rule->accepts(c.good));
        EXPECT_FALSE(rule->accepts(c.bad));
        EXPECT_EQ(rule->takes, c.takes);
        EXPECT_EQ(rule->fallback, c.fallback);
    }
    EXPECT_EQ(field::findField("playerChoice"), nullptr);
    EXPECT_EQ(field::findField("slot7"), nullptr);
}

} // namespace
} // namespace tov
