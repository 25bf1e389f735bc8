#include "app/catalogue/catalogue.h"
#include "app/game.h"
#include "engine/backend/headless/headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tov {
namespace {

using PhaseLog = std::vector<std::pair<std::string, TimeMs>>;

// A stand-in for any screen: it notes its phases, and can play music and change volumes the
// way real screens do, so the conventions every screen inherits can be checked.
class ProbeScreen : public Screen {
  public:
    ProbeScreen(AppContext& app, PhaseLog& log, bool quitAlert = true) : Screen(app), log_(log) {
        quitAlertOnBack = quitAlert;
    }
    void enter() override { log_.emplace_back(view() ? name() + ".enter" : "?", now()); }
    void playTuneAndLowerEverything() {
        playMusic(loadSound(assets::sounds::titleTrack()));
        audio().setVolume(0, 0.2);
    }

  protected:
    void build() override { log_.emplace_back(name() + ".create", now()); }

  private:
    PhaseLog& log_;
};

class StartUp : public ::testing::Test {
  protected:
    StartUp() {
        GameSettings settings;
        settings.resources = TOV_RESOURCE_DIR;
        game = std::make_unique<Game>(settings, Game::Options{.seed = 7});
        useHeadlessGraphics(game->engine());
        // The stand-in for the networked duel has no quit alert, as the real one.
        for (const char* name : {"titlescreen", "spgamescreen", "mpgamescreen"})
            game->registerScene(
                name, [this, quitAlert = name != std::string("mpgamescreen")](AppContext& app) {
                    return std::make_unique<ProbeScreen>(app, log, quitAlert);
                });
        game->start();
    }
    Engine& engine() { return game->engine(); }
    void backKey() {
        engine().key({"back", KeyPhase::Down});
        engine().key({"back", KeyPhase::Up});
    }
    void goTo(const std::string& scene) {
        engine().scenes.gotoScene(scene, 0);
        engine().afterEvent();
    }
    bool logoShown() {
        for (const auto& n : engine().display.stage().children())
            if (n->name == "logoSprite")
                return true;
        return false;
    }

    // Declared before game so that it is destroyed after it: the screens keep references to this
    // vector.
    PhaseLog log;
    std::unique_ptr<Game> game;
};

TEST_F(StartUp, PreparesTheProcessBeforeTheLogo) {
    EXPECT_FALSE(engine().device.idleTimerOn());
    EXPECT_EQ(engine().audio.reserved(), 2);
    // The fallback of -1 tells a missing value apart from a stored one.
    EXPECT_DOUBLE_EQ(game->cache().getNumber("bgmvol", -1), 0.35);
    EXPECT_TRUE(logoShown());
}

// Each boundary is tested from both sides: nothing at 3999, create at 4000, still one entry at
// 4249, enter at 4250.
TEST_F(StartUp, TitleIsEnteredAfterTheWholeLogoSequenceAndTheFade) {
    engine().advance(3999);
    EXPECT_TRUE(logoShown());
    EXPECT_TRUE(log.empty());
    engine().advance(1);
    EXPECT_FALSE(logoShown());
    EXPECT_EQ(log, (PhaseLog{{"titlescreen.create", 4000}}));
    engine().advance(249);
    EXPECT_EQ(log.size(), 1u);
    engine().advance(1);
    EXPECT_EQ(log.back(), (std::pair<std::string, TimeMs>{"titlescreen.enter", 4250}));
}

// All cases share one running game, so each alert is cancelled before the next scene is tried. The
// result of the release tells whether the game took the key; in the duel it is false and no alert
// appears.
TEST_F(StartUp, BackKeyAsksBeforeQuittingEverywhereButTheNetworkedDuel) {
    struct Case {
        const char* scene; // "" for the logo
        bool asks;
    };
    for (Case c : {Case{"", true}, Case{"titlescreen", true}, Case{"spgamescreen", true},
                   Case{"mpgamescreen", false}}) {
        SCOPED_TRACE(c.scene);
        // During the logo the current scene name is empty too, so the last check of the loop also
        // works for the case that skips goTo().
        if (*c.scene)
            goTo(c.scene);
        EXPECT_TRUE(engine().key({"back", KeyPhase::Down})); // the press is always taken
        EXPECT_EQ(engine().key({"back", KeyPhase::Up}), c.asks);
        const auto& alerts = engine().device.alerts();
        ASSERT_EQ(alerts.size(), c.asks ? 1u : 0u);
        if (!c.asks)
            continue;
        EXPECT_EQ(alerts[0].title, "Tides of Valor");
        EXPECT_EQ(alerts[0].message, "Deny your Valor?");
        EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Quit"}));
        ASSERT_TRUE(engine().device.chooseAlertButton("Cancel"));
        EXPECT_TRUE(engine().device.alerts().empty());
        EXPECT_FALSE(engine().device.exitRequested());
        EXPECT_EQ(engine().scenes.currentName(), c.scene);
    }
}

TEST_F(StartUp, CancelLeavesTheLogoRunningAndQuitExits) {
    engine().advance(1000);
    backKey();
    engine().advance(1000);
    ASSERT_TRUE(engine().device.chooseAlertButton("Cancel"));
    engine().advance(2000); // the alert did not stop the clock: the logo still ends at 4000
    EXPECT_FALSE(logoShown());
    // The first entry is the title's creation, at 1000 + 1000 + 2000.
    EXPECT_EQ(log.front().second, 4000);
    backKey();
    ASSERT_TRUE(engine().device.chooseAlertButton("Quit"));
    EXPECT_TRUE(engine().device.exitRequested());
}

TEST_F(StartUp, BackKeyWhileTheAlertIsUpClosesItInsteadOfAskingTwice) {
    goTo("titlescreen");
    backKey();
    ASSERT_EQ(engine().device.alerts().size(), 1u);
    backKey();
    EXPECT_TRUE(engine().device.alerts().empty());
    EXPECT_FALSE(engine().device.exitRequested());
    backKey(); // and asks again afterwards
    EXPECT_EQ(engine().device.alerts().size(), 1u);
}

TEST_F(StartUp, OtherKeysAreLeftToThePlatform) {
    EXPECT_FALSE(engine().key({"menu", KeyPhase::Down}));
    EXPECT_FALSE(engine().key({"menu", KeyPhase::Up}));
    // A release with no press before it asks nothing.
    EXPECT_FALSE(engine().key({"back", KeyPhase::Up}));
    EXPECT_TRUE(engine().device.alerts().empty());
}

TEST_F(StartUp, LeavingAScreenSilencesItAndRestoresEveryVolume) {
    goTo("titlescreen");
    auto* title = static_cast<ProbeScreen*>(engine().scenes.current());
    // Set after start-up, so the volume expected on channel 1 can only come from the cache: 0,
    // neither the 0.35 of start-up nor the 0.2 set by the probe.
    game->cache().set("bgmvol", 0); // music switched off during the run
    title->playTuneAndLowerEverything();
    EXPECT_TRUE(engine().audio.isPlaying(1));
    goTo("spgamescreen");
    engine().advance(1);
    EXPECT_FALSE(engine().audio.isPlaying(1));
    EXPECT_DOUBLE_EQ(engine().audio.volume(1), 0);
    // Channels count from 1. Channel 1 follows the music setting, while the others go back to full
    // volume.
    for (int ch = 2; ch <= Audio::kChannels; ++ch)
        EXPECT_DOUBLE_EQ(engine().audio.volume(ch), 1) << ch;
}

TEST_F(StartUp, TwoGamesLiveSideBySide) {
    GameSettings settings;
    settings.resources = TOV_RESOURCE_DIR;
    Game other(settings, Game::Options{.seed = 7});
    useHeadlessGraphics(other.engine());
    other.registerScene(
        "titlescreen", [this](AppContext& app) { return std::make_unique<ProbeScreen>(app, log); });
    other.start();
    other.engine().advance(4000);
    EXPECT_EQ(other.engine().scenes.currentName(), "titlescreen");
    EXPECT_EQ(engine().scenes.currentName(), "");
    EXPECT_TRUE(logoShown());
    // Same seed, same draws: nothing is shared between the two.
    EXPECT_EQ(other.engine().random.range(1, 1000000), engine().random.range(1, 1000000));
}

// Captures go to a folder of the game's own: no other user can read them or plant a picture
// in their place, and nothing is left behind.
TEST(TemporaryFolder, IsPrivateToOneGameInsideTheTemporaryDirectoryAndGoesWithIt) {
    const auto parent = std::filesystem::path(::testing::TempDir()) /
                        ("tov-startup-tmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(parent);
    GameSettings settings;
    settings.resources = TOV_RESOURCE_DIR;
    settings.tempDir = parent.string();
    std::filesystem::path first, second;
    {
        Game a(settings, Game::Options{}), b(settings, Game::Options{});
        first = a.engine().device.temporaryDir;
        second = b.engine().device.temporaryDir;
        EXPECT_NE(first, second);
        for (const auto& folder : {first, second}) {
            EXPECT_EQ(folder.parent_path(), parent);
            ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
            EXPECT_EQ(std::filesystem::status(folder).permissions(),
                      std::filesystem::perms::owner_all)
                << folder;
        }
        std::ofstream(first / "tovss.png") << "a capture";
    }
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(second));
    std::filesystem::remove_all(parent);
}

} // namespace
} // namespace tov
