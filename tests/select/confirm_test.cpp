#include "tests/select/select_fixture.h"

#include "store/record_store.h"

namespace tov::test {
namespace {

struct LockCase {
    std::string scene;
    nlohmann::json fields;
    std::string next;
};
const LockCase kLockCases[] = {
    {"charselect", {{"gamemode", "Single Battle"}, {"playerchoice", 0}}, "stageselect"},
    {"mpcharselect", {{"gamemode", "Matchmaking"}, {"playerchoice", 0}}, "mprumble"},
};

// Enters the select on page 4 and pages on to 5; gives the picture shown there.
std::string pageFive(TestGame& game, const LockCase& c, bool won) {
    nlohmann::json fields = c.fields;
    fields["wonthegame"] = won;
    enter(game, c.scene, fields, {4});
    tapZone(game, "forwardHitZone");
    EXPECT_EQ(shownPage(game).number, 5);
    soundsSince(game);
    return shownPage(game).image;
}

TEST_F(SelectTest, LockedFiveIsRefusedAndTheScreenStaysUsable) {
    for (const auto& c : kLockCases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(pageFive(game, c, false), "cooked/characterselect/10.png");

        tapZone(game, "okHitZone");
        tapZone(game, "okHitZone");
        EXPECT_EQ(soundsSince(game), (std::vector<std::string>{"ui-error.wav", "ui-error.wav"}));
        game.advance(3000);
        EXPECT_EQ(game.scene(), c.scene);
        EXPECT_EQ(game.cache().getInt("playerchoice", -1), 0);
        EXPECT_EQ(game.inspect()["turnState"], "on");

        tapZone(game, "forwardHitZone");
        tapZone(game, "okHitZone");
        EXPECT_EQ(soundsSince(game),
                  (std::vector<std::string>{"ui-menufwd.wav", "ui-menusel.wav"}));
        EXPECT_EQ(game.cache().getInt("playerchoice"), 6);
        game.advance(1000);
        EXPECT_EQ(game.scene(), c.next);
    }
}

TEST_F(SelectTest, FiveCanBeChosenOnceTheStoryIsWon) {
    for (const auto& c : kLockCases) {
        SCOPED_TRACE(c.scene);
        EXPECT_EQ(pageFive(game, c, true), "cooked/characterselect/5.png");
        tapZone(game, "okHitZone");
        EXPECT_EQ(soundsSince(game), std::vector<std::string>{"ui-menusel.wav"});
        EXPECT_EQ(game.cache().getInt("playerchoice"), 5);
        game.advance(1000);
        EXPECT_EQ(game.scene(), c.next);
    }
}

// After a confirm the gate stays shut: more taps neither page, nor sound the confirm again,
// nor change what was written, and the scene changes once at its moment.
TEST_F(SelectTest, AConfirmActsOnceAndShutsTheGate) {
    struct Case {
        std::string scene;
        std::string zonePrefix;
        std::string field;
        int written; // the page's character or stage
        TimeMs delay;
        std::string next;
    };
    const Case cases[] = {
        {"charselect", "", "playerchoice", 3, 1000, "stageselect"},
        {"mpcharselect", "", "playerchoice", 3, 1000, "mprumble"},
        {"smcharselect", "", "playerchoice", 3, 1000, "stybegin"},
        {"smcharselect", "", "playerchoice", 7, 1000, "stybegin"}, // page 6 is character 7
        {"stageselect", "SS", "stage", 3, 2000, "loadscr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene + " " + std::to_string(c.written));
        int page = c.scene == "smcharselect" && c.written > 5 ? c.written - 1 : c.written;
        enter(game, c.scene,
              {{"gamemode", c.scene == "mpcharselect" ? "Matchmaking" : "Single Battle"},
               {"difficulty", 2}},
              {page});
        tapZone(game, c.zonePrefix + "okHitZone");
        EXPECT_EQ(game.cache().getInt(c.field), c.written);
        tapZone(game, c.zonePrefix + "forwardHitZone");
        tapZone(game, c.zonePrefix + "okHitZone");
        game.advance(c.delay / 2);
        tapZone(game, c.zonePrefix + "backHitZone");
        tapZone(game, c.zonePrefix + "okHitZone");
        EXPECT_EQ(soundsSince(game), std::vector<std::string>{"ui-menusel.wav"});
        EXPECT_EQ(shownPage(game).number, page);
        EXPECT_EQ(game.cache().getInt(c.field), c.written);
        EXPECT_EQ(game.inspect()["turnState"], "off");

        game.advance(c.delay / 2 - 1);
        EXPECT_EQ(game.scene(), c.scene);
        game.advance(1);
        EXPECT_EQ(game.scene(), c.next);
    }
}

TEST_F(SelectTest, OnlineSelectLeadsByModeAndRoomCode) {
    struct Case {
        std::string gamemode, channel, next;
    };
    const Case cases[] = {
        {"Matchmaking", "", "mprumble"},
        {"Direct Link", "", "directconnect"}, // joining: the code is typed next
        {"Direct Link", "QWERT", "mprumble"}, // hosting: the code is already drawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gamemode + " '" + c.channel + "'");
        enter(game, "mpcharselect",
              {{"gamemode", c.gamemode}, {"channel", c.channel}, {"difficulty", 5}}, {2});
        // The networked duel is made ahead of time but not built.
        Scene* duel = game.engine().scenes.find("mpgamescreen");
        ASSERT_NE(duel, nullptr);
        EXPECT_FALSE(duel->created());

        tapZone(game, "okHitZone");
        EXPECT_EQ(game.cache().getInt("playerchoice"), 2);
        game.advance(1000);
        ASSERT_EQ(game.scene(), c.next);
        // No fade: the next screen is fully in view at once.
        EXPECT_DOUBLE_EQ(game.object("standin").value("alpha", 0.0), 1.0);
    }
}

// The lock follows the record store: a story won at Guardian leaves an achievement row, the
// title reads it into `wonthegame`, and both character selects then offer 5.
TEST(FinalFoeUnlock, AnAchievementInTheStoreUnlocksFiveOnBothSelects) {
    for (const auto& c : kLockCases) {
        SCOPED_TRACE(c.scene);
        TestGame game;
        {
            store::RecordStore store(game.dataDir());
            ASSERT_TRUE(store.createTables());
            ASSERT_TRUE(store.recordAchievement("0615261200"));
        }
        addStandIns(game);
        game.skipLogo();
        ASSERT_EQ(game.scene(), "titlescreen");
        ASSERT_TRUE(game.cache().getBool("wonthegame"));
        enter(game, c.scene, {{"gamemode", c.fields["gamemode"]}}, {4});
        tapZone(game, "forwardHitZone");
        EXPECT_EQ(shownPage(game).image, "cooked/characterselect/5.png");
        tapZone(game, "okHitZone");
        EXPECT_EQ(game.cache().getInt("playerchoice"), 5);
        game.advance(1000);
        EXPECT_EQ(game.scene(), c.next);
    }
}

} // namespace
} // namespace tov::test
