/*
 * Prepares a duel through the cache, feeds it scripted random numbers and plays its turns on the
 * test clock. The numbers wait in one queue, so helpers must add them in the order in which the
 * duel will ask: opponent and coin first, then hands, computer turns and throws. A number too many
 * or too few shifts every later draw.
 */
#include "tests/duel/duel_fixture.h"

#include <cstdlib>
#include <filesystem>

namespace tov::test {

int drawFor(int kind) {
    // Index 0 only fills the place before kind 1, so kind 5 gives 61. A kind above 8 makes at()
    // throw.
    static constexpr std::array<int, 9> kDraws{0, 1, 7, 19, 37, 61, 79, 84, 89};
    return kDraws.at(static_cast<size_t>(kind));
}

namespace {
// Its build adds nothing of its own, which is enough for tests that ask for the scene's name.
class NextScene : public Screen {
  public:
    using Screen::Screen;

  protected:
    void build() override { discardOthers(); }
};
} // namespace

DuelTest::DuelTest() {
    standIn("sprankscr");
    standIn("contscr");
}

void DuelTest::standIn(const std::string& scene) {
    game.game().registerScene(scene, [](AppContext& app) -> std::unique_ptr<Scene> {
        return std::make_unique<NextScene>(app);
    });
}

void DuelTest::startDuel(const DuelSetup& setup) {
    game.skipLogo();
    TovCache& c = game.cache();
    c.set("playerchoice", setup.player);
    c.set("stage", setup.stage);
    c.set("difficulty", setup.difficulty);
    c.set("enemyai", setup.enemyai);
    c.set("gamemode", setup.story ? "Story" : "Single Battle");
    // The running totals start from zero so that a test can compare them with the scores of this
    // one duel.
    for (const char* f : {"smcombatScore", "smspellScore", "smcomboScore", "smtechniqueScore"}) {
        c.set(f, 0);
    }
    if (setup.story) {
        // The story reads its opponent from the slot without a draw. A number queued here would be
        // taken for the coin.
        c.set("slot" + std::to_string(setup.stage), setup.enemy);
    } else {
        game.push({setup.enemy});
    }
    game.push({setup.playerStarts ? 1 : 2});
    game.audio(); // what the title played is not the duel's
    ASSERT_EQ(game.command("goto spgamescreen").value("scene", ""), "spgamescreen");
    game.advance(0);
    ASSERT_EQ(game.scene(), "spgamescreen");
}

void DuelTest::skipOpening() {
    game.advance(5000);
}

void DuelTest::queueHand(const std::array<int, 5>& kinds) {
    // 50 answers the lucky draw that comes before the five cards, so a hand uses six numbers.
    game.push({50});
    for (int k : kinds) {
        game.push({drawFor(k)});
    }
}

void DuelTest::queueAiTurn(const std::array<int, 5>& kinds, int t, int l, int a, int w) {
    // L is asked before T, although the parameters come the other way round. With the five cards,
    // A and W, a turn uses nine numbers.
    game.push({l, t});
    for (int k : kinds) {
        game.push({drawFor(k)});
    }
    game.push({a, w});
}

void DuelTest::pick(const std::vector<int>& positions) {
    // The last of the five cards lands 2000 ms after the deal begins, and earlier taps select
    // nothing.
    game.advance(2000);
    game.audio(); // the deal's sounds are not the picks'
    for (int p : positions) {
        ASSERT_TRUE(game.tapObject("card" + std::to_string(p))) << "card " << p;
    }
}

nlohmann::json DuelTest::field(const std::string& object, const std::string& key) {
    nlohmann::json o = game.object(object);
    return o.is_null() ? o : o.value(key, nlohmann::json());
}

std::string DuelTest::waitLeave(long long maxMs) {
    // The scene is looked at every 100 ms, so the clock can stand up to 100 ms past the change.
    for (long long waited = 0; waited < maxMs && game.scene() == "spgamescreen"; waited += 100) {
        game.advance(100);
    }
    return game.scene();
}

bool DuelTest::waitPhase(const std::string& phase, long long maxMs) {
    // The phase is tested before each step and once more after maxMs, so a phase already reached
    // costs no time.
    for (long long waited = 0; waited <= maxMs; waited += 10) {
        if (state().value("phase", "") == phase) {
            return true;
        }
        game.advance(10);
    }
    return false;
}

void DuelTest::playTurn(const std::vector<int>& positions) {
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(waitPhase("playerTurn", 60000));
    pick(positions);
    tapPlay();
}

void DuelTest::screenshot(const std::string& name) {
    const char* folder = std::getenv("TOV_SCREENSHOTS");
    if (!folder) {
        return;
    }
    std::filesystem::create_directories(folder);
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    // An error answer has no file field, so the comparison fails.
    EXPECT_EQ(game.command("screenshot " + file).value("file", ""), file);
}

} // namespace tov::test
