#include "tests/select/select_fixture.h"

#include <set>

namespace tov::test {
namespace {

bool channelCarries(TestGame& game, int channel, const std::string& sound) {
    Audio& a = game.engine().audio;
    return a.isPlaying(channel) && a.name(a.soundOn(channel)) == sound;
}

// Journal entries that would cut the music of channel 1: stops, ends and fades of 1 or of all.
int musicCuts(const nlohmann::json& journal) {
    int cuts = 0;
    for (const auto& e : journal) {
        std::string what = e.value("event", "");
        int ch = e.value("channel", -1);
        if ((what == "stop" || what == "end" || what == "fadeout") && (ch == 0 || ch == 1))
            ++cuts;
    }
    return cuts;
}

// The single battle's music starts once on the character select, plays on unbroken through
// the stage select, is faded with everything by the loading screen and released when the
// loading screen gives way to the duel.
TEST_F(SelectTest, SetUpMusicPlaysOnFromCharacterSelectIntoTheLoadingScreen) {
    auto start = enter(
        game, "charselect",
        {{"gamemode", "Single Battle"}, {"difficulty", 2}, {"enemyai", 6}, {"wonthegame", false}},
        {8});
    int musicPlays = 0;
    for (const auto& e : start)
        if (e.value("event", "") == "play" && e.value("sound", "") == "tavernbookloop.wav") {
            ++musicPlays;
            EXPECT_EQ(e["channel"], 1);
            EXPECT_EQ(e["loops"], -1);
            EXPECT_DOUBLE_EQ(e["volume"].get<double>(), 0.35);
        }
    EXPECT_EQ(musicPlays, 1);
    auto bgm = static_cast<SoundId>(game.cache().getInt("BGM"));
    ASSERT_NE(bgm, 0u);

    tapZone(game, "okHitZone");
    EXPECT_EQ(game.cache().getInt("playerchoice"), 8);
    game.advance(1000);
    ASSERT_EQ(game.scene(), "stageselect");
    // The selects change scene without a fade.
    int firstStage = shownPage(game).number;
    EXPECT_DOUBLE_EQ(game.object("page" + std::to_string(firstStage)).value("alpha", 0.0), 1.0);
    tapZone(game, "SSforwardHitZone");
    int stage = shownPage(game).number;
    tapZone(game, "SSokHitZone");
    EXPECT_EQ(game.cache().getInt("stage"), stage);
    game.advance(1999);
    EXPECT_TRUE(channelCarries(game, 1, "tavernbookloop.wav"));
    auto beforeLoading = game.audio();
    EXPECT_EQ(musicCuts(beforeLoading), 0);
    EXPECT_EQ(TestGame::played(beforeLoading),
              (std::vector<std::string>{"ui-menusel.wav", "ui-menufwd.wav", "ui-menusel.wav"}));

    game.advance(1);
    ASSERT_EQ(game.scene(), "loadscr");
    EXPECT_EQ(game.object("loadingPicture").value("image", ""),
              "cooked/loadingscreens/" + std::to_string(stage) + ".png");
    EXPECT_DOUBLE_EQ(game.object("loadingPicture").value("alpha", 0.0), 1.0);
    Scene* duel = game.engine().scenes.find("spgamescreen");
    ASSERT_NE(duel, nullptr);
    EXPECT_FALSE(duel->created());
    auto loading = game.audio();
    ASSERT_EQ(musicCuts(loading), 1);
    EXPECT_EQ(loading.back()["event"], "fadeout");
    EXPECT_EQ(loading.back()["channel"], 0);
    EXPECT_EQ(loading.back()["ms"], 2000);
    EXPECT_TRUE(TestGame::played(loading).empty());

    game.advance(2000);
    EXPECT_FALSE(game.engine().audio.isPlaying(1));
    EXPECT_EQ(game.engine().audio.name(bgm), "tavernbookloop.wav"); // still held
    game.advance(999);
    EXPECT_EQ(game.scene(), "loadscr");
    game.advance(1);
    ASSERT_EQ(game.scene(), "spgamescreen");
    EXPECT_EQ(game.engine().audio.name(bgm), ""); // released
    EXPECT_TRUE(game.cache().get("BGM")->is_null());
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(1), 0.35);
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(2), 1.0);
}

TEST_F(SelectTest, MusicSwitchedOffStaysOffThroughTheSetUp) {
    enter(game, "charselect", {{"bgmvol", 0}, {"wonthegame", false}}, {1});
    tapZone(game, "okHitZone");
    game.advance(1000);
    ASSERT_EQ(game.scene(), "stageselect");
    EXPECT_TRUE(channelCarries(game, 1, "tavernbookloop.wav"));
    EXPECT_DOUBLE_EQ(game.engine().audio.volume(1), 0.0);
}

TEST_F(SelectTest, SetUpMusicLeftByAnEarlierVisitIsReleasedNotKeptTwice) {
    enter(game, "charselect", {{"wonthegame", false}});
    auto first = static_cast<SoundId>(game.cache().getInt("BGM"));
    enter(game, "charselect", {{"wonthegame", false}});
    auto second = static_cast<SoundId>(game.cache().getInt("BGM"));
    EXPECT_NE(first, second);
    EXPECT_EQ(game.engine().audio.name(first), "");
    EXPECT_EQ(game.engine().audio.name(second), "tavernbookloop.wav");
}

// A story stage comes to the loading screen with no set-up music to release.
TEST_F(SelectTest, LoadingScreenOfAStoryStageShowsItsStageAndSilencesAll) {
    for (int stage : {1, 6}) {
        SCOPED_TRACE(stage);
        auto j = enter(game, "loadscr", {{"gamemode", "Story"}, {"stage", stage}});
        EXPECT_FALSE(game.cache().has("BGM"));
        EXPECT_EQ(game.object("loadingPicture").value("image", ""),
                  "cooked/loadingscreens/" + std::to_string(stage) + ".png");
        ASSERT_FALSE(j.empty());
        EXPECT_EQ(j.back()["event"], "fadeout");
        EXPECT_EQ(j.back()["ms"], 2000);
        game.advance(2999);
        EXPECT_EQ(game.scene(), "loadscr");
        game.advance(1);
        EXPECT_EQ(game.scene(), "spgamescreen");
        game.advance(250);
        EXPECT_DOUBLE_EQ(game.object("standin").value("alpha", 0.0), 1.0);
    }
}

// Leaving a character select: the single battle's music plays on, the story's and the online
// one's is stopped and released with the screen.
TEST_F(SelectTest, WhatACharacterSelectLeavesPlaying) {
    struct Case {
        std::string scene;
        bool musicGoesOn;
    };
    for (const Case& c :
         {Case{"charselect", true}, Case{"mpcharselect", false}, Case{"smcharselect", false}}) {
        SCOPED_TRACE(c.scene);
        enter(game, c.scene, {{"gamemode", "Matchmaking"}, {"difficulty", 1}}, {1});
        ASSERT_TRUE(channelCarries(game, 1, "tavernbookloop.wav"));
        SoundId music = game.engine().audio.soundOn(1);
        tapZone(game, "okHitZone");
        game.advance(1000);
        ASSERT_NE(game.scene(), c.scene);
        EXPECT_EQ(channelCarries(game, 1, "tavernbookloop.wav"), c.musicGoesOn);
        EXPECT_EQ(game.engine().audio.name(music).empty(), !c.musicGoesOn);
        EXPECT_DOUBLE_EQ(game.engine().audio.volume(1), 0.35);
    }
}

TEST_F(SelectTest, StoryConfirmDrawsTheFoesAndSetsContinuesByDifficulty) {
    for (int difficulty : {1, 2, 3}) {
        SCOPED_TRACE(difficulty);
        // Page 5 stands for character 6; then the five first draws, one of them redrawn.
        enter(game, "smcharselect",
              {{"gamemode", "Story"}, {"difficulty", difficulty}, {"enemyai", 0}},
              {5, 6, 1, 2, 3, 4, 7});
        for (int s = 1; s <= 6; ++s)
            game.cache().set("slot" + std::to_string(s), 0);
        tapZone(game, "okHitZone");
        EXPECT_EQ(game.cache().getInt("playerchoice"), 6);
        EXPECT_EQ(soundsSince(game), std::vector<std::string>{"ui-menusel.wav"});
        game.advance(999);
        EXPECT_EQ(game.cache().getInt("slot1"), 0);
        EXPECT_EQ(game.cache().getInt("enemyai"), 0);
        game.advance(1);
        std::vector<int> slots;
        for (int s = 1; s <= 6; ++s)
            slots.push_back(game.cache().getInt("slot" + std::to_string(s)));
        EXPECT_EQ(slots, (std::vector<int>{7, 1, 2, 3, 4, 5}));
        EXPECT_EQ(game.cache().getInt("enemyai"), 1);
        EXPECT_EQ(game.cache().getInt("continues"), difficulty);
        EXPECT_EQ(game.engine().random.queued(), 0u);

        auto j = game.audio();
        bool musicFaded = false;
        for (const auto& e : j)
            musicFaded |= e.value("event", "") == "fadeout" && e.value("channel", -1) == 1 &&
                          e.value("ms", 0) == 500;
        EXPECT_TRUE(musicFaded);
        ASSERT_EQ(game.scene(), "stybegin");
        EXPECT_LT(game.object("standin").value("alpha", 1.0), 1.0); // the 250 ms fade
    }
}

TEST(StorySelectDraws, FoesDifferFromEachOtherThePlayerAndFiveOverManySeeds) {
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        TestGame::Options opt;
        opt.seed = seed;
        TestGame game(opt);
        addStandIns(game);
        game.skipLogo();
        enter(game, "smcharselect", {{"gamemode", "Story"}, {"difficulty", 2}});
        for (int i = 0; i < static_cast<int>(seed % 8); ++i)
            tapZone(game, "forwardHitZone");
        tapZone(game, "okHitZone");
        game.advance(1000);
        ASSERT_EQ(game.scene(), "stybegin");
        int player = game.cache().getInt("playerchoice");
        EXPECT_NE(player, 5);
        std::set<int> foes;
        for (int s = 1; s <= 5; ++s) {
            int foe = game.cache().getInt("slot" + std::to_string(s));
            EXPECT_GE(foe, 1);
            EXPECT_LE(foe, 9);
            EXPECT_NE(foe, player);
            EXPECT_NE(foe, 5);
            foes.insert(foe);
        }
        EXPECT_EQ(foes.size(), 5u);
        EXPECT_EQ(game.cache().getInt("slot6"), 5);
    }
}

} // namespace
} // namespace tov::test
