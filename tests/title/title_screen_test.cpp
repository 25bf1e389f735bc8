#include "store/record_store.h"
#include "tests/store/raw_database.h"
#include "tests/store/temp_folder.h"
#include "tests/title/title_flow.h"

#include <gtest/gtest.h>

#include <regex>

namespace tov::test {
namespace {

using testing::RawDatabase;
using testing::TempFolder;

std::filesystem::path storeFile(TestGame& g) {
    return g.dataDir() / store::kStoreFileName;
}

// Index 1 of a row is the stamp and index 2 the client id; a cell is optional, because the column
// may hold NULL. The tests take the rows in the order they were inserted.
std::vector<RawDatabase::Row> keystampRows(const std::filesystem::path& file) {
    RawDatabase db(file);
    return db.query("SELECT id, timestamp, keyID FROM keystamp");
}

// ---------------------------------------------------------------------------------------------
// The record store on every build

TEST(TitleStore, FirstRunCreatesTheTablesAndStoresOneClientId) {
    TestGame g;
    g.skipLogo();
    ASSERT_EQ(g.scene(), "titlescreen");
    ASSERT_TRUE(std::filesystem::exists(storeFile(g)));

    RawDatabase db(storeFile(g));
    auto tables = db.query("SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('chronicles', 'achieve', 'keystamp') ORDER BY name");
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(*tables[0][0], "achieve");
    EXPECT_EQ(*tables[1][0], "chronicles");
    EXPECT_EQ(*tables[2][0], "keystamp");

    auto rows = keystampRows(storeFile(g));
    ASSERT_EQ(rows.size(), 1u);
    // The length is 17 when no token is "10" and 18 when one is. The pattern alone would also let
    // two of them through, at 19 characters.
    const std::string id = *rows[0][2];
    // 17 tokens of 1..9, "10", a..z, A..Z: a zero only ever follows the one of "10".
    EXPECT_TRUE(std::regex_match(id, std::regex("([1-9a-zA-Z]|10){17}")) &&
                (id.size() == 17 || id.size() == 18))
        << id;
    EXPECT_EQ(g.cache().getText("clientid"), id);
    // The fallback is true, so a field that was not set fails here just like one that is wrongly
    // true.
    EXPECT_FALSE(g.cache().getBool("wonthegame", true));
}

TEST(TitleStore, LaterBuildsKeepTheStoredIdAndWriteNothing) {
    TempFolder folder;
    const auto& data = folder.path();
    std::string firstId;
    {
        // The block ends this run before the second game opens the same data folder, as a real
        // restart would.
        TestGame first({.seed = 11, .dataDir = data.string()});
        first.skipLogo();
        firstId = first.cache().getText("clientid");
        // Two empty ids would compare equal below and prove nothing.
        ASSERT_FALSE(firstId.empty());
        // A return to the title in the same run reads the same row again.
        revisitTitle(first);
        EXPECT_EQ(first.cache().getText("clientid"), firstId);
    }
    {
        // Another seed draws another id, so a second insert would show.
        TestGame second({.seed = 12, .dataDir = data.string()});
        second.skipLogo();
        EXPECT_EQ(second.cache().getText("clientid"), firstId);
    }
    auto rows = keystampRows(data / store::kStoreFileName);
    // One row after three builds of the title: two in the first run and one in the second.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][2], firstId);
}

TEST(TitleStore, TheStoredIdIsTheOneDrawnAfterTheRoomCode) {
    TestGame g;
    // Five room-code letters (draws above 26 add nothing), then sixteen "1" and a "10".
    g.push({1, 27, 62, 2, 3, 4, 26});
    for (int i = 0; i < 16; ++i)
        g.push({1});
    g.push({10});
    g.skipLogo();
    EXPECT_EQ(g.inspect().value("roomCode", ""), "ABCDZ");
    // Seventeen tokens but eighteen characters, since the last token is "10".
    EXPECT_EQ(g.cache().getText("clientid"), "111111111111111110");
    auto rows = keystampRows(storeFile(g));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][2], "111111111111111110");
}

TEST(TitleStore, AStoredRowWithoutAUsableIdIsReplacedByAFreshOne) {
    // A damaged or hand-edited store whose last keystamp row holds no id, or a text that is
    // not one (17 or 18 letters and digits): every network message would carry it, so the
    // title draws an id and keeps it, as on a first run.
    for (const char* storedId :
         {"NULL", "''", "'olderIdOf16Chars'", "'olderIdOf19Chars123'", "'olderId-f17Chars1'",
          "'olderId f17Chars1'", "CAST(x'ff6c646572496466313743686172733131' AS TEXT)",
          "substr(replace(hex(zeroblob(500000)), '0', 'a'), 1, 1000000)"}) {
        SCOPED_TRACE(storedId);
        TempFolder folder;
        const auto& data = folder.path();
        {
            store::RecordStore store(data);
            ASSERT_TRUE(store.createTables());
            ASSERT_TRUE(store.storeClientId("0101260000", "olderIdOf17Chars1"));
        }
        RawDatabase(data / store::kStoreFileName)
            .exec(std::string("INSERT INTO keystamp (timestamp, keyID) VALUES ('0102260000', ") +
                  storedId + ")");
        std::string drawn;
        {
            TestGame g({.dataDir = data.string()});
            g.skipLogo();
            drawn = g.cache().getText("clientid");
            EXPECT_GE(drawn.size(), 17u);
        }
        auto rows = keystampRows(data / store::kStoreFileName);
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(rows[2][2].value_or(""), drawn);
        // The next run reads the id it stored, and stores nothing more.
        TestGame next({.seed = 99, .dataDir = data.string()});
        next.skipLogo();
        EXPECT_EQ(next.cache().getText("clientid"), drawn);
        EXPECT_EQ(keystampRows(data / store::kStoreFileName).size(), 3u);
    }
}

TEST(TitleStore, TheIdIsStampedWithTheLocalTimeOfTheBuild) {
    struct Case {
        const char* clockStart;
        // Month, day, two-digit year, hour and minute, two digits each: 2026-01-05 09:07 gives 01
        // 05 26 09 07. Seconds are not part of it, and each expected stamp lies in the minute the
        // clock starts in.
        const char* stamp;
    };
    // The title is built 4 s after launch: the second case crosses into the next minute,
    // the third into the next year.
    for (const Case& c :
         {Case{"2026-06-15 12:00", "0615261200"}, Case{"2026-01-05 09:07", "0105260907"},
          Case{"2026-12-31 23:59", "1231262359"}}) {
        SCOPED_TRACE(c.clockStart);
        TestGame g({.clockStart = c.clockStart});
        g.skipLogo();
        auto rows = keystampRows(storeFile(g));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(*rows[0][1], c.stamp);
    }
}

TEST(TitleStore, WonTheGameFollowsTheAchievementTable) {
    for (int achievements : {0, 1, 2}) {
        SCOPED_TRACE(achievements);
        TempFolder folder;
        const auto& data = folder.path();
        {
            store::RecordStore store(data);
            ASSERT_TRUE(store.createTables());
            for (int i = 0; i < achievements; ++i)
                ASSERT_TRUE(store.recordAchievement("0101260000"));
        }
        TestGame g({.dataDir = data.string()});
        g.cache().set("wonthegame", achievements == 0); // the opposite of what the store says
        g.skipLogo();
        // The fallback is the wrong answer as well: with two achievements it is false while true
        // is expected, so a field that went missing cannot pass.
        EXPECT_EQ(g.cache().getBool("wonthegame", achievements == 0), achievements > 0);
    }
}

TEST(TitleStore, AnUnusableStoreStillGivesTheRunAnIdAndAMenu) {
    TestGame g;
    // A folder where the file should be: the store cannot open, the title carries on.
    std::filesystem::create_directories(storeFile(g));
    // The blocking folder has to be there before skipLogo, because the title is built, and the
    // store opened, during that call.
    standInForTargets(g);
    g.skipLogo();
    const std::string id = g.cache().getText("clientid");
    EXPECT_GE(id.size(), 17u);
    EXPECT_FALSE(g.cache().getBool("wonthegame", true));
    // The run goes on with the id it drew first.
    revisitTitle(g);
    // With no row to read back, the id can only come from the run itself; a fresh draw at the
    // second build would change it.
    EXPECT_EQ(g.cache().getText("clientid"), id);
    g.advance(kMainPageShown);
    // Reaching the character selection shows that the menu does not depend on the store.
    takeEntries(g, {"1player", "singlebattle", "normal"});
    EXPECT_EQ(g.scene(), "charselect");
}

// ---------------------------------------------------------------------------------------------
// The shared cache

TEST(TitleCache, EveryBuildResetsThePerGameFieldsAndKeepsTheRest) {
    TestGame g;
    TovCache& c = g.cache();
    // Starting from 7 makes a later 0 proof that the title wrote the field, not that it was empty
    // all along.
    for (const char* f : {"stage", "difficulty", "playerchoice", "enemyai", "combatScore",
                          "spellScore", "comboScore", "techniqueScore", "smcombatScore",
                          "smspellScore", "smcomboScore", "smtechniqueScore", "enemychoice"})
        c.set(f, 7);
    c.set("gamemode", "Story");
    c.set("channel", "QWERT");
    c.set("enemyid", "someone");
    c.set("continues", 2);
    c.set("slot3", 4);
    c.set("mpoutcome", "V");
    c.set("ecombatScore", 321);
    g.skipLogo();

    // A reset has to go field by field: combatScore is cleared while ecombatScore keeps its 321,
    // and continues, slot3 and mpoutcome stay too. enemychoice goes to 8 instead of 0, and bgmvol
    // is expected although this test never sets it.
    struct Expect {
        const char* field;
        TovCache::Value value;
    };
    for (const Expect& e : std::vector<Expect>{
             {"gamemode", ""},        {"stage", 0},          {"difficulty", 0},
             {"playerchoice", 0},     {"enemyai", 0},        {"combatScore", 0},
             {"spellScore", 0},       {"comboScore", 0},     {"techniqueScore", 0},
             {"smcombatScore", 0},    {"smspellScore", 0},   {"smcomboScore", 0},
             {"smtechniqueScore", 0}, {"enemychoice", 8},    {"channel", ""},
             {"enemyid", ""},         {"continues", 2},      {"slot3", 4},
             {"mpoutcome", "V"},      {"ecombatScore", 321}, {"bgmvol", 0.35},
         }) {
        ASSERT_NE(c.get(e.field), nullptr) << e.field;
        EXPECT_EQ(*c.get(e.field), e.value) << e.field;
    }
}

TEST(TitleCache, ARoomCodeIsDrawnOnEveryVisit) {
    TestGame g;
    g.push({1, 1, 1, 1, 1});
    g.skipLogo();
    EXPECT_EQ(g.inspect().value("roomCode", ""), "AAAAA");
    // Queued only now, because the first build also draws a client id after its room code and
    // would have used these up.
    g.push({2, 2, 2, 2, 2});
    revisitTitle(g);
    EXPECT_EQ(g.inspect().value("roomCode", ""), "BBBBB");
}

// ---------------------------------------------------------------------------------------------
// The title animation

TEST(TitleAnimation, FollowsItsTimeline) {
    TestGame g;
    g.skipLogo();
    struct Moment {
        long long sinceBuilt;
        double logoAlpha, logoY, cornerAlpha;
        const char* background;
    };
    // From the end of building: logo in over 1000..2000, up over 3000..5000, the corner
    // buttons at 5000, the background's cycle from 10000.
    const std::vector<Moment> moments{
        {250, 0, 160, 0, "start"},  {999, 0, 160, 0, "start"},  {1500, 0.5, 160, 0, "start"},
        {2000, 1, 160, 0, "start"}, {3000, 1, 160, 0, "start"}, {4999, 1, 70, 0, "start"},
        {5000, 1, 70, 1, "start"},  {9999, 1, 70, 1, "start"},  {10000, 1, 70, 1, "play"},
    };
    // The first moment is 250 as well, so the first step of the loop is 0 ms.
    long long at = kBuiltBeforeSkip;
    for (const Moment& m : moments) {
        // The table holds times since the build while advance takes a step, so going from 250 to
        // 999 moves the clock by 749.
        g.advance(m.sinceBuilt - at);
        at = m.sinceBuilt;
        SCOPED_TRACE(m.sinceBuilt);
        auto logo = g.object("titleLogo");
        ASSERT_FALSE(logo.is_null());
        EXPECT_NEAR(logo["alpha"].get<double>(), m.logoAlpha, 0.02);
        // One millisecond before the end of the rise the position is close to 70 but not there, so
        // this moment checks the direction and not the value.
        if (m.sinceBuilt != 4999)
            EXPECT_NEAR(logo["y"].get<double>(), m.logoY, 0.01);
        else
            EXPECT_GT(logo["y"].get<double>(), m.logoY); // still on its way up
        // The corner buttons appear in one step with no fade: 0 at 4999 and 1 at 5000.
        EXPECT_DOUBLE_EQ(alphaOf(g, "socialButton"), m.cornerAlpha);
        EXPECT_DOUBLE_EQ(alphaOf(g, "musicToggle"), m.cornerAlpha);
        EXPECT_EQ(sequenceOf(g, "background"), m.background);
    }
    EXPECT_TRUE(g.object("titleLogo").value("playing", false));
    EXPECT_TRUE(g.object("socialButton").value("playing", false));
    // The back button exists from the start and is merely transparent on the main page, so its
    // alpha tells whether it shows, not its presence.
    EXPECT_EQ(sequenceOf(g, "dbuttonObject"), "PrevStart");
    EXPECT_DOUBLE_EQ(alphaOf(g, "dbuttonObject"), 0);
    EXPECT_DOUBLE_EQ(alphaOf(g, "fsBlackTop"), 0);
}

TEST(TitleAnimation, TheTitleMusicLoopsOnChannelOne) {
    TestGame g;
    g.skipLogo();
    // Guards against a journal with no play event for the track, where the checks in the loop
    // would never run.
    bool found = false;
    for (const auto& e : g.audio())
        if (e.value("event", "") == "play" && e.value("sound", "") == "titletrack.wav") {
            EXPECT_EQ(e.value("channel", 0), 1);
            EXPECT_EQ(e.value("loops", 0), -1);
            EXPECT_DOUBLE_EQ(e.value("volume", 0.0), 0.35);
            found = true;
        }
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------------------------------------
// The menu pages

struct PageLook {
    int page;
    // The name without its highlight prefix; expectPage puts the h in front.
    const char* header;
    std::array<const char*, 3> entries;
};

// Expects a page at rest, so the caller must first wait until the header has fully faded in;
// before that turnState is still off and the header's alpha below 1.
void expectPage(TestGame& g, const PageLook& p) {
    SCOPED_TRACE("page " + std::to_string(p.page));
    auto state = g.inspect();
    EXPECT_EQ(state.value("menuState", 0), p.page);
    EXPECT_EQ(state.value("turnState", ""), "on");
    // Header and entries use the h form in opposite ways. The header wears it while the page waits
    // for a tap and drops it once an entry is taken; an entry has the plain name until it is
    // taken.
    EXPECT_EQ(sequenceOf(g, "menuHeader"), std::string("h") + p.header);
    EXPECT_DOUBLE_EQ(alphaOf(g, "menuHeader"), 1);
    for (int i = 0; i < 3; ++i) {
        const std::string name = "menuEntry" + std::to_string(i + 1);
        EXPECT_EQ(sequenceOf(g, name), p.entries[static_cast<size_t>(i)]);
        EXPECT_DOUBLE_EQ(alphaOf(g, name), 1);
    }
    // The back button shows on every page but the first.
    EXPECT_DOUBLE_EQ(alphaOf(g, "dbuttonObject"), p.page == 1 ? 0 : 1);
}

const PageLook kMain{1, "select", {"1player", "2players", "howtoplay"}};
const PageLook kOnePlayer{2, "1playermenu", {"story", "singlebattle", "1pstat"}};
const PageLook kDifficulty{3, "difficultymenu", {"initiate", "normal", "guardian"}};
const PageLook kTwoPlayers{4, "2playermenu", {"directlink", "matchmaking", "2pstats"}};
// `blank` keeps the page at three entries. Its object has full alpha like the others but takes no
// taps.
const PageLook kDirectLink{5, "directlinkmenu", {"join", "host", "blank"}};

// A game on the title's main page, ready for its first tap, the journal read.
void toMainPage(TestGame& g) {
    standInForTargets(g);
    g.skipLogo();
    g.advance(kMainPageShown);
    // Without this the sounds of the start would be counted by the first test step that reads the
    // journal.
    g.audio();
}

class TitleMenu : public ::testing::Test {
  protected:
    void SetUp() override { toMainPage(g); }
    // Counts the confirmations since the journal was last read and empties it, so a second call
    // straight after gives 0.
    int okSounds() {
        int n = 0;
        for (const auto& s : TestGame::played(g.audio()))
            n += s == "ui-ok.wav";
        return n;
    }
    TestGame g;
};

TEST_F(TitleMenu, TheMainPageAppearsAfterTheAnimation) {
    expectPage(g, kMain);
}

TEST(TitleMenuRoutes, EveryEntrySetsItsFieldsAndLeadsOn) {
    struct Route {
        std::vector<std::string> taps;
        // One shorter than `taps`: entry i is the page seen after tap i, and the last tap leads to
        // `scene` instead.
        std::vector<PageLook> pagesOnTheWay; // after each tap but the last
        const char* scene;
        const char* gamemode;
        // The easier the battle, the higher the number: initiate 3, normal 2, guardian 1. The
        // two-player routes use the same field for 4 (direct link) and 5 (matchmaking).
        int difficulty;
        int enemyai;
        // Filled on the routes through the difficulty page, where the same three entries lead to
        // different scenes depending on the earlier choice. The other routes leave it empty.
        const char* sceneJump;
        // Tells the two direct link routes apart: the host's channel is the title's room code,
        // while joining leaves the channel empty.
        bool hosting;
    };
    const std::vector<Route> routes{
        {{"1player", "story", "initiate"},
         {kOnePlayer, kDifficulty},
         "smcharselect",
         "Story",
         3,
         0,
         "smcharselect",
         false},
        {{"1player", "story", "guardian"},
         {kOnePlayer, kDifficulty},
         "smcharselect",
         "Story",
         1,
         0,
         "smcharselect",
         false},
        {{"1player", "singlebattle", "normal"},
         {kOnePlayer, kDifficulty},
         "charselect",
         "Single Battle",
         2,
         6,
         "charselect",
         false},
        {{"1player", "1pstat"}, {kOnePlayer}, "statrankscr", "", 0, 0, "", false},
        {{"2players", "matchmaking"},
         {kTwoPlayers},
         "mpcharselect",
         "Matchmaking",
         5,
         0,
         "",
         false},
        {{"2players", "2pstats"}, {kTwoPlayers}, "mpstatrankscr", "", 0, 0, "", false},
        {{"2players", "directlink", "join"},
         {kTwoPlayers, kDirectLink},
         "mpcharselect",
         "Direct Link",
         4,
         0,
         "",
         false},
        {{"2players", "directlink", "host"},
         {kTwoPlayers, kDirectLink},
         "mpcharselect",
         "Direct Link",
         4,
         0,
         "",
         true},
    };
    for (const Route& r : routes) {
        SCOPED_TRACE(r.taps.back());
        // A new game for each route, so that no field set by the route before can satisfy the
        // checks at the end.
        TestGame t;
        toMainPage(t);
        const std::string roomCode = t.inspect().value("roomCode", "");
        // An empty code would make the host's channel look the same as the joining player's.
        ASSERT_EQ(roomCode.size(), 5u);
        for (size_t i = 0; i + 1 < r.taps.size(); ++i) {
            ASSERT_TRUE(t.tapObject(r.taps[i]));
            t.advance(kNextPageShown);
            expectPage(t, r.pagesOnTheWay[i]);
        }
        t.audio();
        ASSERT_TRUE(t.tapObject(r.taps.back()));
        EXPECT_EQ(TestGame::played(t.audio()), std::vector<std::string>{"ui-ok.wav"});
        EXPECT_EQ(t.inspect().value("sceneJump", "?"), r.sceneJump);
        // The page clears, then the music fades and the cover comes in before the change.
        t.advance(kLeft - 1);
        // kLeft is 1800 + 750 = 2550, so this is 2549 ms after the tap: the cover is almost
        // opaque, and the single millisecond below brings the new scene.
        EXPECT_EQ(t.scene(), "titlescreen");
        EXPECT_GT(alphaOf(t, "fsBlackTop"), 0.9);
        bool musicFades = false;
        for (const auto& e : t.audio())
            musicFades |= e.value("event", "") == "fadeout" && e.value("channel", 0) == 1 &&
                          e.value("ms", 0.0) == 1000;
        EXPECT_TRUE(musicFades);
        t.advance(1);
        EXPECT_EQ(t.scene(), r.scene);

        const TovCache& c = t.cache();
        EXPECT_EQ(c.getText("gamemode", "?"), r.gamemode);
        EXPECT_EQ(c.getInt("difficulty", -1), r.difficulty);
        EXPECT_EQ(c.getInt("enemyai", -1), r.enemyai);
        EXPECT_EQ(c.getText("channel", "?"), r.hosting ? roomCode : "");
    }
}

TEST_F(TitleMenu, HowToPlayOpensTheTutorialAndShowsTheMainPageAgain) {
    ASSERT_TRUE(g.tapObject("howtoplay"));
    EXPECT_EQ(okSounds(), 1);
    // The link must wait for the whole clearing: nothing is opened at 1799 ms and exactly one link
    // at 1800.
    g.advance(kClearing - 1);
    EXPECT_TRUE(g.engine().device.openedUrls().empty());
    g.advance(1);
    ASSERT_EQ(g.engine().device.openedUrls(),
              std::vector<std::string>{g.game().settings().tutorialLink});
    // The 1800 ms already spent are taken off, which leaves 1 + 1000 for the main page's header to
    // come back.
    g.advance(kNextPageShown - kClearing);
    expectPage(g, kMain);
    EXPECT_EQ(g.scene(), "titlescreen");
}

TEST_F(TitleMenu, TheTakenEntryHighlightsAndThePageClearsInOrder) {
    takeEntries(g, {"1player"});
    ASSERT_TRUE(g.tapObject("singlebattle"));
    EXPECT_EQ(sequenceOf(g, "menuEntry2"), "hsinglebattle");
    EXPECT_EQ(sequenceOf(g, "menuHeader"), "1playermenu");
    EXPECT_EQ(sequenceOf(g, "dbuttonObject"), "PrevStart");
    struct Step {
        long long at;
        std::array<bool, 4> gone; // header, entries 1..3
    };
    // Entry 3 first, then entry 1, then the header, each 200 ms, then the taken entry 1200 ms.
    long long now = 0;
    // The times sit on both sides of an edge: 199 and 200 pin the end of the first fade, 1799 and
    // 1800 that of the taken entry. An object still fading only has to be above 0.
    for (const Step& s :
         {Step{199, {false, false, false, false}}, Step{200, {false, false, false, true}},
          Step{400, {false, true, false, true}}, Step{600, {true, true, false, true}},
          Step{1799, {true, true, false, true}}, Step{1800, {true, true, true, true}}}) {
        g.advance(s.at - now);
        now = s.at;
        SCOPED_TRACE(s.at);
        const char* names[] = {"menuHeader", "menuEntry1", "menuEntry2", "menuEntry3"};
        for (int i = 0; i < 4; ++i) {
            if (s.gone[static_cast<size_t>(i)])
                EXPECT_DOUBLE_EQ(alphaOf(g, names[i]), 0) << names[i];
            else
                EXPECT_GT(alphaOf(g, names[i]), 0) << names[i];
        }
    }
    // Cleared objects slid 30 to the right.
    EXPECT_NEAR(g.object("menuEntry1")["x"].get<double>(), 280, 0.01);
}

TEST(TitleMenuRoutes, TheBackButtonReturnsToTheMainPageFromEveryPage) {
    struct Case {
        std::vector<std::string> taps;
        PageLook page;
        const char* gamemode; // what an entry on the way set stays
    };
    for (const Case& c :
         {Case{{"1player"}, kOnePlayer, ""}, Case{{"1player", "story"}, kDifficulty, "Story"},
          Case{{"1player", "singlebattle"}, kDifficulty, "Single Battle"},
          Case{{"2players"}, kTwoPlayers, ""}, Case{{"2players", "directlink"}, kDirectLink, ""}}) {
        SCOPED_TRACE(c.taps.back());
        TestGame t;
        toMainPage(t);
        takeEntries(t, c.taps);
        expectPage(t, c.page);
        // Kept to show that going back leaves the chosen scene alone, just as it leaves gamemode;
        // the next choice overwrites them.
        const std::string jump = t.inspect().value("sceneJump", "");
        t.audio();
        ASSERT_TRUE(t.tapObject("dbuttonObject"));
        EXPECT_EQ(TestGame::played(t.audio()), std::vector<std::string>{"ui-ok.wav"});
        EXPECT_EQ(t.inspect().value("turnState", ""), "off");
        // The state moves to page 1 at the tap itself, while the old page is still on screen.
        // turnState is what keeps taps out until the main page has appeared.
        EXPECT_EQ(t.inspect().value("menuState", 0), 1);
        EXPECT_EQ(sequenceOf(t, "dbuttonObject"), "PrevPress");
        // The page shrinks into (270, 230): the header at once, the entries 100 ms apart.
        t.advance(350);
        // The scale ends at 0.001, not at 0.
        EXPECT_NEAR(t.object("menuHeader")["xScale"].get<double>(), 0.001, 1e-9);
        EXPECT_NEAR(t.object("menuHeader")["x"].get<double>(), 270, 0.01);
        EXPECT_NEAR(t.object("menuHeader")["y"].get<double>(), 230, 0.01);
        // At 350 ms the header is done but the last entry, which starts later, is still more than
        // half its size; 300 ms further on it has caught up.
        EXPECT_GT(t.object("menuEntry3")["xScale"].get<double>(), 0.5);
        t.advance(300);
        EXPECT_NEAR(t.object("menuEntry3")["yScale"].get<double>(), 0.001, 1e-9);
        // 350 + 300 ms have passed since the tap, so this brings the total to the 2000 the return
        // takes.
        t.advance(kBackToMainShown - 650);
        expectPage(t, kMain);
        EXPECT_EQ(t.cache().getText("gamemode", "?"), c.gamemode);
        EXPECT_EQ(t.inspect().value("sceneJump", "?"), jump);
        EXPECT_EQ(t.scene(), "titlescreen");
    }
}

TEST_F(TitleMenu, TheBackButtonDoesNothingOnTheMainPage) {
    // The result is ignored on purpose: whether the transparent button can be found does not
    // matter, only that nothing follows.
    g.tapObject("dbuttonObject");
    g.advance(3000);
    EXPECT_EQ(okSounds(), 0);
    expectPage(g, kMain);
}

TEST_F(TitleMenu, TheBlankPlaceOfTheDirectLinkPageIgnoresTaps) {
    takeEntries(g, {"2players", "directlink"});
    expectPage(g, kDirectLink);
    g.audio();
    // The entries stand 45 apart, at 185, 230 and 275, so this point is the middle of the third
    // place. tapObject would need a name; coordinates test the spot itself.
    g.tap(250, 275);
    g.advance(3000);
    EXPECT_EQ(okSounds(), 0);
    expectPage(g, kDirectLink);
}

TEST(TitleMenuRoutes, ASecondQuickTapDoesNothing) {
    struct Second {
        const char* what;
        double x, y;
        // Measured from the first tap: 900 falls inside the 1800 ms of clearing, and 2300 between
        // 1801 and 2801, when the next header is fading in.
        long long after;
    };
    // The same entry again, another entry, the back button: at once, mid-clearing, and while
    // the next page's header is still fading in.
    for (const Second& s :
         {Second{"same entry at once", 250, 185, 0}, Second{"other entry at once", 250, 230, 0},
          Second{"other entry mid-clearing", 250, 230, 900},
          Second{"back mid-clearing", 56, 294, 900},
          Second{"entry while the header fades in", 250, 185, 2300}}) {
        SCOPED_TRACE(s.what);
        TestGame t;
        toMainPage(t);
        ASSERT_TRUE(t.tapObject("1player"));
        // Drops the sound of the first tap, so that the count below must be 0.
        t.audio();
        t.advance(s.after);
        t.tap(s.x, s.y);
        // Whatever the delay before the second tap, the page is checked 2801 ms after the first
        // one. An accepted second tap would have delayed or replaced it.
        t.advance(kNextPageShown - s.after);
        int ok = 0;
        for (const auto& sound : TestGame::played(t.audio()))
            ok += sound == "ui-ok.wav";
        EXPECT_EQ(ok, 0);
        expectPage(t, kOnePlayer);
    }
}

TEST(TitleMenuGate, TapsBeforeTheFirstPageHasAppearedDoNothing) {
    TestGame g;
    standInForTargets(g);
    g.skipLogo();
    // The first page is building: its header fades in from 5500 to 6000 after the build.
    g.advance(5700 - kBuiltBeforeSkip);
    // The gate is turnState and not what is visible: at 5700 the header is already partly there
    // and taps are still refused.
    EXPECT_EQ(g.inspect().value("turnState", ""), "off");
    g.audio();
    g.tap(250, 185);
    // 5700 + 300 = 6000, the moment the header is complete, so the early tap must not have held
    // the page up either.
    g.advance(300);
    EXPECT_TRUE(TestGame::played(g.audio()).empty());
    expectPage(g, kMain);
}

// ---------------------------------------------------------------------------------------------
// Music, the social page and the back key

TEST(TitleMusic, TheToggleLastsForTheRunAndIsGoneAfterARestart) {
    {
        TestGame g;
        g.skipLogo();
        g.advance(kMainPageShown);
        EXPECT_EQ(sequenceOf(g, "musicToggle"), "on");
        g.audio();
        ASSERT_TRUE(g.tapObject("musicToggle"));
        EXPECT_EQ(sequenceOf(g, "musicToggle"), "off");
        EXPECT_DOUBLE_EQ(g.cache().getNumber("bgmvol", -1), 0);
        EXPECT_DOUBLE_EQ(g.engine().audio.volume(1), 0);
        EXPECT_TRUE(g.engine().audio.isPlaying(1)); // silenced, not stopped

        // Back on the title: still off, the music playing at volume 0.
        revisitTitle(g);
        // The cache outlives the rebuilt title, so the toggle has to take its look from bgmvol and
        // not start as on.
        EXPECT_EQ(sequenceOf(g, "musicToggle"), "off");
        EXPECT_DOUBLE_EQ(g.engine().audio.volume(1), 0);
        EXPECT_TRUE(g.engine().audio.isPlaying(1));
        g.advance(kMainPageShown);
        ASSERT_TRUE(g.tapObject("musicToggle"));
        EXPECT_EQ(sequenceOf(g, "musicToggle"), "on");
        EXPECT_DOUBLE_EQ(g.cache().getNumber("bgmvol", -1), 0.35);
        EXPECT_DOUBLE_EQ(g.engine().audio.volume(1), 0.35);
        // Ends the run muted; otherwise the restart below would find the volume at 0.35 in any
        // case.
        ASSERT_TRUE(g.tapObject("musicToggle"));
        EXPECT_DOUBLE_EQ(g.engine().audio.volume(1), 0);
    }
    TestGame restarted;
    restarted.skipLogo();
    EXPECT_EQ(sequenceOf(restarted, "musicToggle"), "on");
    EXPECT_DOUBLE_EQ(restarted.engine().audio.volume(1), 0.35);
}

TEST(TitleMusic, TheToggleTakesNoTapBeforeItHasAppeared) {
    TestGame g;
    g.skipLogo();
    // With the 250 ms of skipLogo this is 4250 ms after the build, before the corner buttons come
    // in at 5000. The tap goes to the place where the toggle will stand.
    g.advance(4000);
    g.tap(446, 218);
    EXPECT_DOUBLE_EQ(g.cache().getNumber("bgmvol", -1), 0.35);
    EXPECT_EQ(sequenceOf(g, "musicToggle"), "on");
}

TEST(TitleSocialPage, OpensTheAppLinkOrElseTheWebAddress) {
    for (bool appOpens : {true, false}) {
        SCOPED_TRACE(appOpens);
        TestGame g;
        const GameSettings& s = g.game().settings();
        // The device records every link it is asked to open; this one refuses the app link.
        int asked = 0;
        g.engine().device.setUrlOpener([&](const std::string&) { return ++asked > 1 || appOpens; });
        g.skipLogo();
        g.tap(446, 286); // not there yet
        EXPECT_TRUE(g.engine().device.openedUrls().empty());
        g.advance(kMainPageShown);
        ASSERT_TRUE(g.tapObject("socialButton"));
        std::vector<std::string> expected{s.makerPageApp};
        if (!appOpens)
            expected.push_back(s.makerWebsite);
        EXPECT_EQ(g.engine().device.openedUrls(), expected);
        expectPage(g, kMain); // the menu is untouched
    }
}

TEST(TitleBackKey, AsksBeforeQuittingAndCancelLeavesTheMenuAsItWas) {
    TestGame g;
    standInForTargets(g);
    g.skipLogo();
    g.advance(kMainPageShown);
    takeEntries(g, {"1player"});
    g.driver().key("back", true);
    g.driver().key("back", false);
    const auto& alerts = g.engine().device.alerts();
    // A press and a release together must raise one question, not two.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Deny your Valor?");
    ASSERT_TRUE(g.engine().device.chooseAlertButton("Cancel"));
    EXPECT_FALSE(g.engine().device.exitRequested());
    expectPage(g, kOnePlayer);
    // The wait after the last tap is 2801 ms, longer than the 2550 it takes to leave, so the new
    // scene is already there. Two more choices working shows that the cancelled question did not
    // lock the menu.
    takeEntries(g, {"story", "normal"});
    EXPECT_EQ(g.scene(), "smcharselect");
}

} // namespace
} // namespace tov::test
