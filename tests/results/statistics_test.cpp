#include "store/record_store.h"
#include "tests/results/results_fixture.h"
#include "tests/store/raw_database.h"

#include <fstream>

namespace tov::test {
namespace {

struct Duel {
    std::string timestamp;
    std::string gamemode;
    int difficulty;
    int playerchar;
    std::string outcome;
    std::int64_t total;
};

class Statistics : public ResultsScreenTest {
  protected:
    // The ASSERT checks return from keep alone, so a failed write fails the test but lets the rest
    // of its body run on. The RecordStore is local and is gone by the time a screen opens the same
    // file.
    void keep(const std::vector<Duel>& duels) {
        store::RecordStore records(game.dataDir());
        ASSERT_TRUE(records.createTables());
        // The fourth column takes what integer division leaves over, so the four add up to the
        // total exactly: 1001 gives 500, 250, 125 and 126.
        for (const Duel& d : duels) {
            // Uneven columns, so that the average is of the sum of all four.
            const store::ScoreSet scores{d.total / 2, d.total / 4, d.total / 8,
                                         d.total - d.total / 2 - d.total / 4 - d.total / 8};
            std::optional<store::ScoreSet> opponent;
            if (d.difficulty > 3)
                opponent = store::ScoreSet{1, 2, 3, 4};
            const store::DuelRecord row{d.timestamp, d.playerchar, 1,      d.gamemode, d.difficulty,
                                        1,           d.outcome,    scores, opponent};
            ASSERT_TRUE(records.recordDuel(row));
        }
    }

    // Opens the screen and waits for its first page.
    void openStats(const std::string& scene) {
        open(scene);
        advanceTo(500);
    }

    struct Page {
        int victories, defeats;
        std::optional<long long> total; // nullopt: no average shown
        std::string rank, medal, portrait;
    };
    void expectPage(const Page& p) {
        EXPECT_EQ(shown("victories"), p.victories);
        EXPECT_EQ(shown("defeats"), p.defeats);
        EXPECT_EQ(shown("totalscore"), p.total);
        EXPECT_EQ(sequenceOf("rankNum"), p.rank);
        EXPECT_EQ(sequenceOf("medal"), p.medal);
        EXPECT_EQ(sequenceOf("mostplayed"), p.portrait);
    }
    // Pages count from 1, so the default of 0 for a missing key cannot pass for a page.
    int page() { return game.inspect().value("recordNumber", 0); }
};

// Minutes of one day, as record timestamps ("%m%d%y%H%M").
std::string minute(int m) {
    // Ten characters and the terminator fit. The fixed 1 is the first digit of the hour and m
    // fills the other three digits, so minute(5) is 10:05 and minute(40) is 10:40. Zero padding
    // makes the texts sort in time order.
    char text[16];
    std::snprintf(text, sizeof text, "0615261%03d", m);
    return text;
}

TEST_F(Statistics, AFreshStoreShowsNothingButZerosOnEveryPage) {
    struct Screen {
        std::string scene;
        std::vector<std::pair<std::string, std::string>> labels; // mode label, caption
    };
    const std::vector<Screen> screens{
        {"statrankscr",
         {{"Story", "1"},
          {"Single Battle", "1"},
          {"Story", "2"},
          {"Single Battle", "2"},
          {"Story", "3"},
          {"Single Battle", "3"}}},
        {"mpstatrankscr",
         {{"Matchmaking", "1"}, {"Matchmaking", "2"}, {"Direct Link", "1"}, {"Direct Link", "2"}}},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.scene);
        openStats(s.scene);
        for (size_t i = 0; i < s.labels.size(); ++i) {
            SCOPED_TRACE(::testing::Message() << "page " << i + 1);
            EXPECT_EQ(page(), static_cast<int>(i) + 1);
            EXPECT_EQ(sequenceOf("modeLabel"), s.labels[i].first);
            EXPECT_EQ(sequenceOf("caption"), s.labels[i].second);
            expectPage({0, 0, std::nullopt, "", "", ""});
            ASSERT_TRUE(game.tapObject("nextButton"));
        }
        EXPECT_EQ(page(), 1) << "Next from the last page";
        ASSERT_TRUE(game.tapObject("prevButton"));
        EXPECT_EQ(page(), static_cast<int>(s.labels.size())) << "Prev from the first page";
        EXPECT_EQ(sequenceOf("modeLabel"), s.labels.back().first);
    }
}

TEST_F(Statistics, CaptionFramesOfBothScreens) {
    openStats("statrankscr");
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i) {
        frames.push_back(game.object("caption")["frame"]);
        game.tapObject("nextButton");
    }
    EXPECT_EQ(frames, (std::vector<int>{3, 3, 1, 1, 2, 2}));
    openStats("mpstatrankscr");
    frames.clear();
    for (int i = 0; i < 4; ++i) {
        frames.push_back(game.object("caption")["frame"]);
        game.tapObject("nextButton");
    }
    EXPECT_EQ(frames, (std::vector<int>{5, 4, 5, 4}));
}

// The average covers ten duels and the other figures cover twelve, and the data is built so that
// mixing them up shows. Over twelve the average would be 10045 / 12 = 837; over ten the favourite
// would be character 6, with four duels against three.
TEST_F(Statistics, TwelveNormalBattlesAverageTheNewestTenAndCountThemAll) {
    std::vector<Duel> duels;
    // The two oldest: wins with character 4, totals that would pull the average down.
    duels.push_back({minute(0), "Single Battle", 2, 4, "V", 0});
    duels.push_back({minute(1), "Single Battle", 2, 4, "V", 0});
    // The ten newest average 1000 + 9 / 2; among them character 6 is the most played.
    const std::array<int, 10> characters{6, 6, 6, 6, 4, 4, 4, 1, 2, 3};
    // The first six are wins, which with the two old ones makes 8 wins and 4 defeats. Character 4
    // has three duels here and two older ones, so its five beat the four of character 6.
    for (int i = 0; i < 10; ++i)
        duels.push_back({minute(10 + i), "Single Battle", 2, characters[static_cast<size_t>(i)],
                         i < 6 ? "V" : "D", 1000 + i});
    // Other difficulties and modes stay apart.
    duels.push_back({minute(30), "Story", 2, 9, "V", 1600});
    duels.push_back({minute(31), "Single Battle", 1, 9, "D", 1600});
    keep(duels);

    openStats("statrankscr");
    expectPage({0, 0, std::nullopt, "", "", ""}); // page 1: Guardian story
    game.tapObject("nextButton");
    // On this screen the medal depends on difficulty as well as rank: it is 25, 17 or 9 for
    // difficulty 1, 2 or 3, less the rank. Here that is 25 - 1 = 24, and on the next page 17 - 1 =
    // 16.
    expectPage({0, 1, 1600, "1", "24", "9"}); // Guardian single battle
    game.tapObject("nextButton");
    expectPage({1, 0, 1600, "1", "16", "9"}); // Normal story
    game.tapObject("nextButton");
    // Normal single battle: 10045 / 10 = 1004.5 shows 1004, rank 7, medal 17 - 7; counts and
    // favourite of all twelve.
    expectPage({8, 4, 1004, "7", "10", "4"});
    EXPECT_DOUBLE_EQ(game.inspect()["totalscore"].get<double>(), 1004.5);
    EXPECT_TRUE(game.object("mostplayed")["playing"].get<bool>());
    EXPECT_EQ(game.object("mostplayed")["xScale"], -1.0);
}

// Three of the four averages end in a half, so rounding up would show. For example 1499 and 1500
// average 1499.5, which must show 1499 and take rank 2.
TEST_F(Statistics, AverageShowsItsWholePartAndTakesThatRank) {
    struct Case {
        std::vector<std::int64_t> totals;
        long long shownTotal;
        std::string rank, medal;
    };
    const std::vector<Case> cases{
        {{1000, 1001, 1002}, 1001, "7", "2"},
        {{1499, 1500}, 1499, "2", "7"},
        {{1419, 1420}, 1419, "3", "6"},
        {{5, 4}, 4, "8", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shownTotal);
        // The case before has left the statistics screen open. Going to another scene makes it let
        // go of the store, so that the file can be removed and the next case starts without the
        // earlier duels.
        game.engine().scenes.gotoScene("titlescreen", 0);
        std::filesystem::remove(game.dataDir() / store::kStoreFileName);
        std::vector<Duel> duels;
        for (size_t i = 0; i < c.totals.size(); ++i)
            duels.push_back({minute(static_cast<int>(i)), "Story", 3, 2, "V", c.totals[i]});
        keep(duels);
        openStats("statrankscr");
        for (int i = 0; i < 4; ++i) // to Initiate's story page
            game.tapObject("nextButton");
        expectPage({static_cast<int>(c.totals.size()), 0, c.shownTotal, c.rank, c.medal, "2"});
    }
}

// The recent page uses two limits at once: the average takes ten duels, while wins, defeats and
// favourite take the duels from the tenth newest's minute on. Nine wins leave one place, and three
// duels share the minute that fills it, so the average covers ten duels and the counts twelve.
TEST_F(Statistics, OnlineRecentPageCountsEveryDuelOfTheTenthNewestsMinute) {
    std::vector<Duel> duels;
    // Three defeats in the same minute, older than nine wins.
    for (int i = 0; i < 3; ++i)
        duels.push_back({minute(5), "Matchmaking", 5, 7, "D", 300});
    const std::array<int, 9> characters{8, 8, 8, 8, 1, 2, 3, 4, 6};
    for (int i = 0; i < 9; ++i)
        duels.push_back(
            {minute(10 + i), "Matchmaking", 5, characters[static_cast<size_t>(i)], "V", 1400});
    // Older than the bound: only the all page counts it.
    duels.push_back({minute(1), "Matchmaking", 5, 2, "X", 1400});
    // The newest duel of the test, but in the other mode: the bounds are kept per mode, so it must
    // not move the one for Matchmaking.
    duels.push_back({minute(40), "Direct Link", 4, 5, "D", 1500});
    keep(duels);

    openStats("mpstatrankscr");
    EXPECT_EQ(game.inspect()["timeCapMM"], minute(5));
    EXPECT_EQ(game.inspect()["timeCapDL"], minute(40));
    // Recent: ten rows (9 x 1400 + 300) / 10 = 1290, rank 4 (sequence 4, frame 5); counts
    // over the twelve rows at or after the bound; character 7 thrice, 8 four times.
    expectPage({9, 3, 1290, "4", "4", "8"});
    EXPECT_EQ(game.object("medal")["sheet"], "cooked/ui/pvpstatmedals.png");
    // Here the medal's sequence equals the rank and its frame is 9 less the rank: 9 - 4 = 5 on
    // this page, and 9 - 1 = 8 for Direct Link.
    EXPECT_EQ(game.object("medal")["frame"], 5);
    game.tapObject("nextButton");
    // All: 13 rows, (10 x 1400 + 900) / 13 = 1146.1, rank 5; "X" counts as a defeat.
    expectPage({9, 4, 1146, "5", "5", "8"});
    game.tapObject("nextButton");
    expectPage({0, 1, 1500, "1", "1", "5"});
    EXPECT_EQ(game.object("medal")["frame"], 8);
    game.tapObject("nextButton");
    expectPage({0, 1, 1500, "1", "1", "5"});
}

TEST_F(Statistics, AFavouriteThatIsNoCharacterShowsNoPortrait) {
    // A hostile or damaged file: the favourite's `playerchar` is no character of the roster.
    // The page shows its counts and average; only the portrait stays hidden.
    struct Case {
        const char* playerchar; // as stored
        const char* portrait;
    };
    for (const Case& c : std::vector<Case>{{"'12'", ""},
                                           {"'zz'", ""},
                                           {"'0'", ""},
                                           {"'-3'", ""},
                                           {"'4294967297'", ""},
                                           {"NULL", ""},
                                           {"'7'", "7"}}) {
        SCOPED_TRACE(c.playerchar);
        game.engine().scenes.gotoScene("titlescreen", 0);
        std::filesystem::remove(game.dataDir() / store::kStoreFileName);
        keep({});
        tov::testing::RawDatabase(game.dataDir() / store::kStoreFileName)
            .exec(std::string("INSERT INTO chronicles VALUES (NULL, '0615261200', ") +
                  c.playerchar +
                  ", '1', 'Story', '1', '6', 'V', '1500', '0', '0', '0', NULL, NULL, NULL, NULL)");
        openStats("statrankscr");
        expectPage({1, 0, 1500, "1", "24", c.portrait});
    }
}

// open is called directly, since openStats would run past the moment tested. At 499 ms the labels
// are in place but the figures are still empty. A total of 1200 is rank 5, so the medal is 25 - 5
// = 20.
TEST_F(Statistics, TheFirstPageShowsHalfASecondIn) {
    keep({{minute(0), "Story", 1, 3, "V", 1200}});
    open("statrankscr");
    advanceTo(499);
    EXPECT_EQ(sequenceOf("modeLabel"), "Story");
    EXPECT_EQ(sequenceOf("caption"), "1");
    expectPage({0, 0, std::nullopt, "", "", ""});
    advanceTo(500);
    expectPage({1, 0, 1200, "5", "20", "3"});
}

TEST_F(Statistics, NextAndPrevPressTheirButtonsWithTheirSounds) {
    openStats("statrankscr");
    // Throws away the sounds of opening the screen, so that the next call returns those of the tap
    // alone.
    sounds();
    game.tapObject("nextButton");
    EXPECT_EQ(sequenceOf("nextButton"), "NextPress");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-cardsel.wav"});
    game.tapObject("prevButton");
    EXPECT_EQ(sequenceOf("prevButton"), "PrevPress");
    EXPECT_EQ(sounds(), std::vector<std::string>{"ui-carddesel.wav"});
    EXPECT_EQ(page(), 1);
    EXPECT_EQ(turnState(), "on");
}

// OK during a share works on the offline screen and is ignored on the online one. Once accepted,
// it leaves for the title screen 1000 ms later: from 600 to 1600 in the first case, from 1800 to
// 2800 in the second.
TEST_F(Statistics, OkIsGatedOnlyOnTheOnlineScreen) {
    struct Case {
        std::string scene;
        bool okDuringShare;
    };
    for (const Case& c : std::vector<Case>{{"statrankscr", true}, {"mpstatrankscr", false}}) {
        SCOPED_TRACE(c.scene);
        network->loginAnswer.clear();
        openStats(c.scene);
        ASSERT_TRUE(game.tapObject("shareButton"));
        advanceTo(600);
        sounds();
        game.tapObject("okHitZone");
        if (c.okDuringShare) {
            EXPECT_EQ(sounds(), std::vector<std::string>{"ui-menusel.wav"});
            advanceTo(1599);
            EXPECT_EQ(game.scene(), c.scene);
            advanceTo(1600);
            EXPECT_EQ(game.scene(), "titlescreen");
            continue;
        }
        EXPECT_TRUE(sounds().empty());
        advanceTo(1800); // the share gives the screen back at 500 + 1300
        game.audio();
        game.tapObject("okHitZone");
        const auto journal = game.audio();
        EXPECT_EQ(TestGame::played(journal), std::vector<std::string>{"ui-menusel.wav"});
        bool musicFaded = false;
        // The defaults match none of the wanted values, so an event that lacks a field cannot
        // count as the fade.
        for (const auto& e : journal)
            musicFaded = musicFaded || (e.value("event", "") == "fadeout" &&
                                        e.value("channel", 0) == 1 && e.value("ms", 0.0) == 500);
        EXPECT_TRUE(musicFaded) << journal.dump();
        EXPECT_EQ(turnState(), "off");
        // OK has switched the turn state off, so this tap must leave the page as it is.
        game.tapObject("nextButton");
        EXPECT_EQ(page(), 1);
        advanceTo(2800);
        EXPECT_EQ(game.scene(), "titlescreen");
    }
}

TEST_F(Statistics, TheStoreIsClosedWhenTheScreenIsLeft) {
    keep({{minute(0), "Story", 1, 3, "V", 1200}});
    openStats("statrankscr");
    game.tapObject("okHitZone");
    advanceTo(1500);
    ASSERT_EQ(game.scene(), "titlescreen");
    // Nothing holds the file any more: it can be replaced and read afresh.
    std::filesystem::remove(game.dataDir() / store::kStoreFileName);
    keep({{minute(1), "Story", 1, 4, "D", 10}});
    openStats("statrankscr");
    expectPage({0, 1, 10, "8", "17", "4"});
}

TEST_F(Statistics, AFileThatIsNoStoreReadsAsNoDuelsAndIsLeftAlone) {
    const auto file = game.dataDir() / store::kStoreFileName;
    {
        // The inner block closes the stream, so the text is on disk before its size is taken.
        std::ofstream out(file, std::ios::binary);
        out << "not a database, but the player's file all the same";
    }
    const auto size = std::filesystem::file_size(file);
    for (const char* scene : {"statrankscr", "mpstatrankscr"}) {
        SCOPED_TRACE(scene);
        openStats(scene);
        expectPage({0, 0, std::nullopt, "", "", ""});
        ASSERT_TRUE(game.tapObject("nextButton"));
        expectPage({0, 0, std::nullopt, "", "", ""});
    }
    EXPECT_EQ(std::filesystem::file_size(file), size);
}

} // namespace
} // namespace tov::test
