#include "store/record_store.h"

#include "tests/store/older_build.h"
#include "tests/store/raw_database.h"
#include "tests/store/temp_folder.h"
#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace tov::store {
namespace {

using testing::OlderBuild;
using testing::RawDatabase;
using testing::TempFolder;

// opponentScores stays unset here, and the store writes an unset set as four NULLs. The defaults
// suit tests that care only about mode, outcome or time.
DuelRecord duel(std::string timestamp, std::string gamemode, int difficulty, std::string outcome,
                int playerchar = 1, ScoreSet scores = {100, 200, 300, 400}) {
    DuelRecord record;
    record.timestamp = std::move(timestamp);
    record.playerchar = playerchar;
    // The enemy always differs from the player, 9 wrapping to 1 and the rest adding one, so a
    // favourite counted from the wrong column would come out wrong.
    record.enemychar = playerchar == 9 ? 1 : playerchar + 1;
    record.gamemode = std::move(gamemode);
    record.difficulty = difficulty;
    record.stage = 3;
    record.outcome = std::move(outcome);
    record.scores = scores;
    return record;
}

DuelRecord onlineDuel(std::string timestamp, std::string outcome, int playerchar = 1) {
    DuelRecord record =
        duel(std::move(timestamp), "Matchmaking", 5, std::move(outcome), playerchar);
    record.opponentScores = ScoreSet{11, 22, 33, 44};
    return record;
}

std::vector<std::string> timestamps(const std::vector<ChronicleRow>& rows) {
    std::vector<std::string> stamps;
    for (const auto& row : rows)
        stamps.push_back(row.timestamp);
    return stamps;
}

class StoreTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on a store
    // without tables.
    void SetUp() override { ASSERT_TRUE(store.createTables()); }
    std::filesystem::path file() const { return folder.path() / kStoreFileName; }

    // Declared before store, because members are built in order: the folder must exist before the
    // store opens a file in it, and the store is destroyed first.
    TempFolder folder;
    RecordStore store{folder.path()};
};

TEST_F(StoreTest, TablesHaveTheirColumnsInOrderWithoutTypes) {
    // Only id has a declared type. SQLite converts nothing in a column without one, so text stays
    // text and an integer stays an integer, and the difficulty filter below depends on that.
    const std::vector<std::pair<std::string, std::vector<std::string>>> tables{
        {"chronicles",
         {"id", "timestamp", "playerchar", "enemychar", "gamemode", "difficulty", "stage",
          "outcome", "combatscore", "spellscore", "comboscore", "techniquescore", "ecombatscore",
          "espellscore", "ecomboscore", "etechniquescore"}},
        {"achieve", {"id", "timestamp", "wonthegame"}},
        {"keystamp", {"id", "timestamp", "keyID"}},
    };
    RawDatabase raw(file());
    for (const auto& [table, columns] : tables) {
        // cid, name, type, notnull, dflt_value, pk
        const auto info = raw.query("PRAGMA table_info(" + table + ")");
        ASSERT_EQ(info.size(), columns.size()) << table;
        for (std::size_t i = 0; i < info.size(); ++i) {
            EXPECT_EQ(info[i][1], columns[i]) << table;
            EXPECT_EQ(info[i][2], i == 0 ? "INTEGER" : "") << table << "." << columns[i];
            EXPECT_EQ(info[i][5], i == 0 ? "1" : "0") << table << "." << columns[i];
        }
    }
}

TEST_F(StoreTest, KeysAutoIncrementAndAreNeverReused) {
    ASSERT_TRUE(store.recordDuel(duel("0101261200", "Story", 1, "V")));
    ASSERT_TRUE(store.recordDuel(duel("0101261201", "Story", 1, "V")));
    ASSERT_TRUE(store.recordAchievement("0101261201"));
    ASSERT_TRUE(store.storeClientId("0101261200", "abc"));
    RawDatabase raw(file());
    // Removes the highest key. A plain INTEGER PRIMARY KEY would hand out 2 again, the highest
    // left plus one; AUTOINCREMENT remembers and gives 3.
    raw.exec("DELETE FROM chronicles WHERE id = 2");
    ASSERT_TRUE(store.recordDuel(duel("0101261202", "Story", 1, "V")));

    EXPECT_EQ(raw.query("SELECT id FROM chronicles ORDER BY id"),
              (std::vector<RawDatabase::Row>{{"1"}, {"3"}}));
    // sqlite_sequence gets a row for an AUTOINCREMENT table once something is inserted, which is
    // why each table was written to above.
    EXPECT_EQ(raw.query("SELECT name FROM sqlite_sequence ORDER BY name"),
              (std::vector<RawDatabase::Row>{{"achieve"}, {"chronicles"}, {"keystamp"}}));
}

TEST_F(StoreTest, CreatingTablesAgainKeepsEveryRow) {
    ASSERT_TRUE(store.recordDuel(duel("0101261200", "Story", 1, "V")));
    ASSERT_TRUE(store.recordAchievement("0101261200"));
    ASSERT_TRUE(store.storeClientId("0101261159", "k3yID"));

    // Opens the same file a second time while the fixture's store is still open; createTables()
    // must then accept tables that exist and leave their rows.
    RecordStore later(folder.path());
    ASSERT_TRUE(later.createTables());
    EXPECT_EQ(later.singlePlayerRecentRows("1", "Story").size(), 1u);
    EXPECT_EQ(later.countAchievements(), 1);
    EXPECT_EQ(later.readClientId().rows, 1);
    EXPECT_EQ(later.readClientId().keyId, "k3yID");
}

TEST_F(StoreTest, DuelRowsHoldTextAndSinglePlayerOpponentScoresAreNull) {
    DuelRecord single = duel("1231252359", "Single Battle", 2, "D", 4, {850, 0, 7, 1225});
    // Enemy 9 and stage 6 replace the 5 and 3 that duel() filled in, so a column written from the
    // wrong field is easier to tell.
    single.enemychar = 9;
    single.stage = 6;
    ASSERT_TRUE(store.recordDuel(single));
    DuelRecord online = duel("0101260000", "Direct Link", 4, "V", 9, {1, 2, 3, 4});
    // The zero matters: a score of 0 must be stored as "0", while NULL is kept for duels with no
    // opponent scores.
    online.opponentScores = ScoreSet{0, 10, 200, 3000};
    ASSERT_TRUE(store.recordDuel(online));

    RawDatabase raw(file());
    const std::string columns = "timestamp, playerchar, enemychar, gamemode, difficulty, stage, "
                                "outcome, combatscore, spellscore, comboscore, techniquescore, "
                                "ecombatscore, espellscore, ecomboscore, etechniquescore";
    const auto rows = raw.query("SELECT " + columns + " FROM chronicles ORDER BY id");
    using R = RawDatabase::Row;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (R{"1231252359", "4", "9", "Single Battle", "2", "6", "D", "850", "0", "7",
                          "1225", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[1], (R{"0101260000", "9", "1", "Direct Link", "4", "3", "V", "1", "2", "3", "4",
                          "0", "10", "200", "3000"}));

    // query() returns every value as text, so the row comparison above cannot tell '4' from 4.
    // This builds one expression, typeof(timestamp) || ',' || typeof(playerchar) and so on, to ask
    // SQLite for the storage types.
    std::string typeofs;
    for (const char* column :
         {"timestamp", "playerchar", "enemychar", "gamemode", "difficulty", "stage", "outcome",
          "combatscore", "spellscore", "comboscore", "techniquescore", "ecombatscore"}) {
        typeofs += (typeofs.empty() ? "" : " || ',' || ") + std::string("typeof(") + column + ")";
    }
    for (const auto& row : raw.query("SELECT " + typeofs + " FROM chronicles WHERE id = 2"))
        EXPECT_EQ(row[0], "text,text,text,text,text,text,text,text,text,text,text,text");
    EXPECT_EQ(raw.query("SELECT typeof(ecombatscore), typeof(etechniquescore) FROM chronicles "
                        "WHERE id = 1"),
              (std::vector<R>{{"null", "null"}}));
}

TEST_F(StoreTest, ReadsBackWhatWasRecorded) {
    ASSERT_TRUE(store.recordDuel(duel("0612251830", "Story", 3, "V", 7, {850, 120, 45, 300})));
    const auto rows = store.singlePlayerRecentRows("3", "Story");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timestamp, "0612251830");
    EXPECT_EQ(rows[0].playerchar, 7);
    EXPECT_EQ(rows[0].difficulty, "3");
    EXPECT_EQ(rows[0].outcome, "V");
    EXPECT_EQ(rows[0].scores.combat, 850);
    EXPECT_EQ(rows[0].scores.spell, 120);
    EXPECT_EQ(rows[0].scores.combo, 45);
    EXPECT_EQ(rows[0].scores.technique, 300);
}

TEST_F(StoreTest, EveryDuelReadsBackWholeOldestFirst) {
    const DuelRecord single = duel("1231252359", "Single Battle", 2, "D", 4, {850, 0, 7, 1225});
    const DuelRecord online = onlineDuel("0101260000", "V", 9);
    ASSERT_TRUE(store.recordDuel(single));
    ASSERT_TRUE(store.recordDuel(online));
    // A row another program wrote: text where numbers belong, one opponent score alone.
    RawDatabase raw(file());
    raw.exec("INSERT INTO chronicles VALUES (NULL, '0202261200', 'nine', '2', 'Story', '1', '6', "
             "'V', 'lots', NULL, 250, '', NULL, '5', NULL, NULL)");
    DuelRecord foreign = duel("0202261200", "Story", 1, "V", 0, {0, 0, 250, 0});
    foreign.enemychar = 2;
    foreign.stage = 6;
    foreign.opponentScores = ScoreSet{0, 5, 0, 0};

    EXPECT_EQ(store.allDuels(), (std::vector<DuelRecord>{single, online, foreign}));
}

TEST_F(StoreTest, ValuesWithQuotesAreStoredAsTheyAre) {
    // Pasted into a statement, these values would end the string early and run as SQL; bound as
    // parameters they come back unchanged. The mode also goes through the read queries, which must
    // treat it the same way.
    const std::string mode = "Story'); DROP TABLE chronicles; --";
    const std::string stamp = "0101\"26 OR 1=1";
    ASSERT_TRUE(store.recordDuel(duel(stamp, mode, 1, "V")));
    ASSERT_TRUE(store.storeClientId(stamp, "x'); DELETE FROM keystamp; --"));

    const auto rows = store.singlePlayerRecentRows("1", mode);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timestamp, stamp);
    EXPECT_EQ(store.onlineRecentBound(mode), stamp);
    EXPECT_TRUE(store.singlePlayerRecentRows("1", "Story").empty());
    EXPECT_EQ(store.readClientId().keyId, "x'); DELETE FROM keystamp; --");
}

TEST_F(StoreTest, DifficultyFilterMatchesTheStoredTextNotAnInteger) {
    ASSERT_TRUE(store.recordDuel(duel("0301261200", "Story", 1, "V", 2, {1, 1, 1, 1})));
    RawDatabase raw(file());
    // A row whose difficulty was written as the integer 1.
    raw.exec("INSERT INTO chronicles VALUES (NULL, '0301261300', '6', '2', 'Story', 1, '6', 'D', "
             "'9', '9', '9', '9', NULL, NULL, NULL, NULL)");

    // Text '1' does not equal integer 1 when the column has no type, so the planted row stays out.
    // It is newer and a defeat, so letting it in would change both the rows and the counts.
    const auto rows = store.singlePlayerRecentRows("1", "Story");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].timestamp, "0301261200");
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").mostplayed, 2);
    const PageCounts counts = store.singlePlayerCounts("1", "Story");
    EXPECT_EQ(counts.victories, 1);
    EXPECT_EQ(counts.defeats, 0);
}

TEST_F(StoreTest, SinglePlayerQueriesKeepToTheirDifficultyAndMode) {
    // The other three duels each differ from the first in mode or difficulty, and each has its own
    // character, so the favourite tells which row a query picked up.
    ASSERT_TRUE(store.recordDuel(duel("0301261200", "Story", 2, "V", 3)));
    ASSERT_TRUE(store.recordDuel(duel("0301261201", "Single Battle", 2, "D", 4)));
    ASSERT_TRUE(store.recordDuel(duel("0301261202", "Story", 3, "D", 5)));
    ASSERT_TRUE(store.recordDuel(duel("0301261203", "Direct Link", 2, "D", 6)));

    EXPECT_EQ(timestamps(store.singlePlayerRecentRows("2", "Story")),
              std::vector<std::string>{"0301261200"});
    EXPECT_EQ(store.singlePlayerCounts("2", "Story").mostplayed, 3);
    EXPECT_EQ(store.singlePlayerCounts("2", "Story").victories, 1);
    EXPECT_EQ(store.singlePlayerCounts("2", "Story").defeats, 0);
    EXPECT_EQ(store.singlePlayerCounts("2", "Single Battle").mostplayed, 4);
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").mostplayed, std::nullopt);
}

TEST_F(StoreTest, RecentRowsAreTheTenNewestNewestFirst) {
    // Written out of order: the store orders by time stamp, not by insertion.
    for (int minute : {5, 11, 0, 3, 8, 1, 10, 7, 2, 9, 4, 6})
        ASSERT_TRUE(store.recordDuel(
            duel("04052610" + std::string(minute < 10 ? "0" : "") + std::to_string(minute),
                 "Single Battle", 2, "V")));
    // Of the twelve duels, minutes 0 to 11, the ten newest are 11 down to 2. The padding zero
    // keeps text order equal to time order, since "5" would sort after "11".
    std::vector<std::string> newest;
    for (int minute = 11; minute >= 2; --minute)
        newest.push_back("04052610" + std::string(minute < 10 ? "0" : "") + std::to_string(minute));
    EXPECT_EQ(timestamps(store.singlePlayerRecentRows("2", "Single Battle")), newest);
    EXPECT_EQ(store.singlePlayerCounts("2", "Single Battle").victories, 12);
}

TEST_F(StoreTest, DecemberSortsAfterTheFollowingJanuary) {
    // The stamps begin with the month, so "1231252355" sorts after "0101260005" on its first
    // character, although its year is the earlier one.
    const std::string december = "1231252355";
    const std::string january = "0101260005";
    for (const auto& stamp : {january, december}) {
        ASSERT_TRUE(store.recordDuel(duel(stamp, "Story", 1, "V")));
        ASSERT_TRUE(store.recordDuel(onlineDuel(stamp, "V")));
    }
    EXPECT_EQ(timestamps(store.singlePlayerRecentRows("1", "Story")),
              (std::vector<std::string>{december, january}));
    EXPECT_EQ(timestamps(store.onlineRecentRows("Matchmaking")),
              (std::vector<std::string>{december, january}));
    EXPECT_EQ(store.onlineRecentBound("Matchmaking"), january);
}

TEST_F(StoreTest, ARecentBoundTakenInJanuaryCanLeaveOutJanuary) {
    // Ten December duels fill all ten recent places, because every stamp starting with "12" sorts
    // above one starting with "01". The bound is then the lowest of them, "1210252000", and the
    // two January wins fall below it.
    for (int day = 10; day < 20; ++day)
        ASSERT_TRUE(store.recordDuel(onlineDuel("12" + std::to_string(day) + "252000", "D", 2)));
    ASSERT_TRUE(store.recordDuel(onlineDuel("0102260930", "V", 8)));
    ASSERT_TRUE(store.recordDuel(onlineDuel("0102260931", "V", 8)));

    const std::string bound = store.onlineRecentBound("Matchmaking");
    EXPECT_EQ(bound, "1210252000");
    const PageCounts recent = store.onlineRecentCounts("Matchmaking", bound);
    EXPECT_EQ(recent.victories, 0);
    EXPECT_EQ(recent.defeats, 10);
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", bound).mostplayed, 2);
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.victories, 2);
}

TEST_F(StoreTest, TwelveOnlineDuelsInOneMinuteAreAllRecent) {
    // Three older duels, then twelve in one minute: seven won, five lost; character 5 the most
    // played among the twelve, character 9 among all fifteen.
    for (int minute = 0; minute < 3; ++minute)
        ASSERT_TRUE(
            store.recordDuel(onlineDuel("0707261" + std::to_string(minute) + "00", "V", 9)));
    for (int i = 0; i < 12; ++i) {
        // Character 5 is used for i from 0 to 3 and again at i = 11 (11 - 6), five times; 9 is
        // used three times. With the three older duels 9 reaches six, so the recent and overall
        // favourites differ.
        const int playerchar = i < 4 ? 5 : (i < 7 ? 9 : i - 6);
        ASSERT_TRUE(store.recordDuel(onlineDuel("0707262000", i < 7 ? "V" : "D", playerchar)));
    }
    // The newest duel of all, but in another mode, so it must not move the Matchmaking bound.
    ASSERT_TRUE(store.recordDuel(duel("0707262100", "Direct Link", 4, "V", 1)));

    const std::string bound = store.onlineRecentBound("Matchmaking");
    EXPECT_EQ(bound, "0707262000");
    // The list stops at ten rows, yet counting from the bound takes every duel of that minute: 7 +
    // 5 = 12.
    EXPECT_EQ(store.onlineRecentRows("Matchmaking").size(), 10u);
    const PageCounts recent = store.onlineRecentCounts("Matchmaking", bound);
    EXPECT_EQ(recent.victories, 7);
    EXPECT_EQ(recent.defeats, 5);
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", bound).mostplayed, 5);

    EXPECT_EQ(store.onlineSummary("Matchmaking").totals.records, 15);
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.mostplayed, 9);
    const PageCounts overall = store.onlineSummary("Matchmaking").counts;
    EXPECT_EQ(overall.victories, 10);
    EXPECT_EQ(overall.defeats, 5);
}

TEST_F(StoreTest, OnlineQueriesFilterOnTheModeAlone) {
    ASSERT_TRUE(store.recordDuel(duel("0808261200", "Direct Link", 4, "V", 3)));
    ASSERT_TRUE(store.recordDuel(duel("0808261201", "Direct Link", 5, "D", 3)));
    ASSERT_TRUE(store.recordDuel(duel("0808261202", "Matchmaking", 4, "V", 6)));

    EXPECT_EQ(store.onlineRecentRows("Direct Link").size(), 2u);
    EXPECT_EQ(store.onlineSummary("Direct Link").totals.records, 2);
    EXPECT_EQ(store.onlineRecentBound("Direct Link"), "0808261200");
    EXPECT_EQ(store.onlineSummary("Direct Link").counts.mostplayed, 3);
    EXPECT_EQ(store.onlineSummary("Direct Link").counts.defeats, 1);
    // "0" sorts before any longer text that begins with 0, such as these stamps, so this bound
    // leaves nothing out.
    EXPECT_EQ(store.onlineRecentCounts("Direct Link", "0").victories, 1);
}

TEST_F(StoreTest, FavouriteIsTheLargestGroupAndTiesGoToTheLowestIndex) {
    // In the first case 7 appears three times against two for 4. In the second 8 and 3 appear
    // twice each, and 3 wins though 8 was played first.
    const std::vector<std::pair<std::vector<int>, int>> cases{
        {{4, 7, 7, 2, 7, 4}, 7},
        {{8, 3, 8, 3}, 3},
        {{6}, 6},
    };
    int minute = 10;
    for (std::size_t c = 0; c < cases.size(); ++c) {
        const std::string mode = "mode " + std::to_string(c);
        for (int playerchar : cases[c].first)
            ASSERT_TRUE(store.recordDuel(
                duel("0909261" + std::to_string(minute++), mode, 2, "V", playerchar)));
        EXPECT_EQ(store.singlePlayerCounts("2", mode).mostplayed, cases[c].second) << mode;
        EXPECT_EQ(store.onlineSummary(mode).counts.mostplayed, cases[c].second) << mode;
        EXPECT_EQ(store.onlineRecentCounts(mode, "0").mostplayed, cases[c].second) << mode;
    }
}

TEST_F(StoreTest, AnythingButVCountsAsADefeat) {
    for (const char* outcome : {"V", "D", "", "v", "VV", "V "})
        ASSERT_TRUE(store.recordDuel(duel("1010261200", "Story", 3, outcome)));
    RawDatabase raw(file());
    raw.exec("INSERT INTO chronicles (timestamp, gamemode, difficulty, outcome) "
             "VALUES ('1010261201', 'Story', '3', NULL)");
    const PageCounts counts = store.singlePlayerCounts("3", "Story");
    EXPECT_EQ(counts.victories, 1);
    // Five of the six outcomes are not exactly "V", and the NULL row makes six. In SQL, NULL
    // compared with 'V' is neither true nor false, so a bare inequality would miss it.
    EXPECT_EQ(counts.defeats, 6);
}

TEST_F(StoreTest, ForeignValuesThatAreNotNumbersReadAsZero) {
    RawDatabase raw(file());
    raw.exec("INSERT INTO chronicles VALUES (NULL, '1111261200', 'nine', '2', 'Story', '1', '6', "
             "'V', 'lots', NULL, 250, '', NULL, NULL, NULL, NULL)");
    // Of the planted player and score values only the integer 250 is a number; words, NULL and the
    // empty string must read as 0 and not make the row disappear.
    const auto rows = store.singlePlayerRecentRows("1", "Story");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].playerchar, 0);
    EXPECT_EQ(rows[0].scores.combat, 0);
    EXPECT_EQ(rows[0].scores.spell, 0);
    EXPECT_EQ(rows[0].scores.combo, 250);
    EXPECT_EQ(rows[0].scores.technique, 0);
}

TEST_F(StoreTest, AModeSummarySumsScoresAsTheyReadOneByOne) {
    // Scores in every form a foreign file might hold, and the whole number each reads as.
    struct ForeignScores {
        const char* values; // combatscore, spellscore, comboscore, techniquescore
        std::int64_t total;
    };
    const std::vector<ForeignScores> cases{
        {"'850', '120', '45', '300'", 1315},  {"' 7', '1e3', '12.7', '-5'", 15},
        {"'lots', '12abc', NULL, ''", 12},    {"250, 3.9, x'3432', '+8'", 303},
        {"'0x10', '7 ', '1.5e3', '007'", 15},
    };
    RawDatabase raw(file());
    std::int64_t expected = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        raw.exec("INSERT INTO chronicles VALUES (NULL, '030326120" + std::to_string(i) +
                 "', '4', '2', 'Matchmaking', '5', '1', 'V', " + cases[i].values +
                 ", '1', '1', '1', '1')");
        expected += cases[i].total;
    }
    std::int64_t readOneByOne = 0;
    for (const auto& row : store.onlineRecentRows("Matchmaking"))
        readOneByOne += row.scores.total().value();
    EXPECT_EQ(readOneByOne, expected);

    const ModeSummary summary = store.onlineSummary("Matchmaking");
    EXPECT_EQ(summary.totals.records, static_cast<int>(cases.size()));
    EXPECT_EQ(summary.totals.scoreSum, expected);
    // A file whose summary went missing has it built again from the rows.
    raw.exec("DROP TABLE chronicles_totals");
    EXPECT_EQ(RecordStore(folder.path()).onlineSummary("Matchmaking").totals.scoreSum, expected);
}

// What the build before the summaries reads from its rows, one row per `playerchar` (the score
// sum last, when it sums), folded as this build folds its summaries.
ModeSummary foldedOlder(const std::vector<RawDatabase::Row>& groups) {
    ModeSummary folded;
    std::int64_t largest = 0;
    for (const auto& group : groups) {
        const std::int64_t duels = std::stoll(group[1].value());
        const std::int64_t victories = std::stoll(group[2].value_or("0"));
        folded.counts.victories += static_cast<int>(victories);
        folded.counts.defeats += static_cast<int>(duels - victories);
        if (duels > largest) {
            largest = duels;
            folded.counts.mostplayed = std::stoll(group[0].value_or("0"));
        }
        if (group.size() > 3) {
            folded.totals.records += static_cast<int>(duels);
            folded.totals.scoreSum += std::stoll(group[3].value());
        }
    }
    return folded;
}

void expectSameSummary(const ModeSummary& actual, const ModeSummary& expected, bool totals,
                       const std::string& what) {
    EXPECT_EQ(actual.counts.victories, expected.counts.victories) << what;
    EXPECT_EQ(actual.counts.defeats, expected.counts.defeats) << what;
    EXPECT_EQ(actual.counts.mostplayed, expected.counts.mostplayed) << what;
    if (totals) {
        EXPECT_EQ(actual.totals.records, expected.totals.records) << what;
        EXPECT_EQ(actual.totals.scoreSum, expected.totals.scoreSum) << what;
    }
}

// A file made and first written by the build before the summaries, then used by both builds in
// turn: this build builds the summaries from the rows it finds, they follow the rows either
// build writes, and the older build still makes its tables, writes its rows and counts them,
// with the same figures as this build's pages.
TEST(OlderBuildFiles, StayReadableAndWritableByBothBuilds) {
    TempFolder folder;
    const auto file = folder.path() / kStoreFileName;
    std::ofstream{file}; // an empty file is an empty database
    OlderBuild older(file);
    older.createTables();
    const auto olderDuel = [&](const std::string& stamp, const std::string& playerchar,
                               const std::string& mode, const std::string& difficulty,
                               const std::string& outcome, const std::string& combat) {
        older.recordDuel("'" + stamp + "', '" + playerchar + "', '2', '" + mode + "', '" +
                         difficulty + "', '1', '" + outcome + "', '" + combat +
                         "', '20', '30', '40', '1', '2', '3', '4'");
    };
    olderDuel("0101261200", "3", "Matchmaking", "5", "V", "100");
    olderDuel("0101261201", "3", "Matchmaking", "5", "D", "900");
    olderDuel("0101261202", "2", "Story", "1", "V", "500");

    RecordStore store(folder.path());
    ASSERT_TRUE(store.createTables());
    const auto expectBothAgree = [&](const std::string& when) {
        for (const char* mode : {"Matchmaking", "Direct Link"})
            expectSameSummary(store.onlineSummary(mode), foldedOlder(older.onlineSummary(mode)),
                              true, std::string(mode) + ", " + when);
        for (const char* difficulty : {"1", "2"}) {
            ModeSummary counted;
            counted.counts = store.singlePlayerCounts(difficulty, "Story");
            expectSameSummary(counted, foldedOlder(older.singlePlayerCounts(difficulty, "Story")),
                              false, std::string("Story ") + difficulty + ", " + when);
        }
    };
    expectBothAgree("as the older build left the file");
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.victories, 1);

    ASSERT_TRUE(store.recordDuel(onlineDuel("0101261203", "V", 4)));
    ASSERT_TRUE(store.recordDuel(onlineDuel("0101261204", "V", 4)));
    ASSERT_TRUE(store.recordDuel(duel("0101261205", "Story", 1, "D", 2)));
    expectBothAgree("after this build wrote");

    older.createTables();
    olderDuel("0101261206", "4", "Matchmaking", "5", "D", "7");
    olderDuel("0101261207", "9", "Direct Link", "4", "V", "70");
    olderDuel("0101261208", "2", "Story", "2", "V", "5");
    expectBothAgree("after the older build wrote again");
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.mostplayed, 4);
    EXPECT_EQ(store.onlineSummary("Matchmaking").totals.records, 5);
    EXPECT_EQ(RecordStore(folder.path()).allDuels().size(), 9u);
}

TEST_F(StoreTest, AnEmptyStoreReadsAsNoDuels) {
    EXPECT_EQ(store.onlineRecentBound("Matchmaking"), "0");
    EXPECT_EQ(store.onlineRecentBound("Direct Link"), "0");
    EXPECT_TRUE(store.onlineRecentRows("Matchmaking").empty());
    EXPECT_EQ(store.onlineSummary("Matchmaking").totals.records, 0);
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", "0").mostplayed, std::nullopt);
    EXPECT_EQ(store.onlineSummary("Direct Link").counts.mostplayed, std::nullopt);
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", "0").victories, 0);
    EXPECT_EQ(store.onlineSummary("Direct Link").counts.defeats, 0);
    EXPECT_TRUE(store.singlePlayerRecentRows("1", "Story").empty());
    EXPECT_TRUE(store.allDuels().empty());
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").mostplayed, std::nullopt);
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").defeats, 0);
    EXPECT_EQ(store.countAchievements(), 0);
    EXPECT_EQ(store.readClientId().rows, 0);
    EXPECT_EQ(store.readClientId().keyId, "");
}

TEST_F(StoreTest, AchievementsAreCountedAndStoredAsTrue) {
    ASSERT_TRUE(store.recordAchievement("0505261200"));
    ASSERT_TRUE(store.recordAchievement("0606261200"));
    EXPECT_EQ(store.countAchievements(), 2);
    RawDatabase raw(file());
    EXPECT_EQ(raw.query("SELECT timestamp, wonthegame FROM achieve ORDER BY id"),
              (std::vector<RawDatabase::Row>{{"0505261200", "true"}, {"0606261200", "true"}}));
}

TEST_F(StoreTest, ClientIdIsTheLastKeystampRow) {
    ASSERT_TRUE(store.storeClientId("0101261200", "a1B2c3D4e5F6g7H8i"));
    StoredClientId found = store.readClientId();
    EXPECT_EQ(found.rows, 1);
    EXPECT_EQ(found.keyId, "a1B2c3D4e5F6g7H8i");
    EXPECT_EQ(RawDatabase(file()).query("SELECT timestamp, keyID FROM keystamp"),
              (std::vector<RawDatabase::Row>{{"0101261200", "a1B2c3D4e5F6g7H8i"}}));

    ASSERT_TRUE(store.storeClientId("0101261300", "second"));
    found = store.readClientId();
    EXPECT_EQ(found.rows, 2);
    EXPECT_EQ(found.keyId, "second");
}

TEST_F(StoreTest, WritesNothingButTheStoreFileIntoTheFolder) {
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(
            store.recordDuel(onlineDuel("1212261" + std::to_string(100 + i), "V", i % 9 + 1)));
    ASSERT_TRUE(store.recordAchievement("1212261200"));
    EXPECT_EQ(store.onlineSummary("Matchmaking").totals.records, 30);
    std::vector<std::string> names;
    // The store is still open here, so side files kept for the life of a connection, such as
    // SQLite's write-ahead log, would be listed too.
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"data.db"});
}

TEST_F(StoreTest, AFailedWriteReturnsFalseAndLogsNoValues) {
    RawDatabase(file()).exec("DROP TABLE chronicles");
    testkit::CapturedProcessLog captured;
    const bool written = store.recordDuel(duel("0202269999", "Secret Mode", 1, "V"));
    const std::string log = captured.text();
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("[error] store: recording a duel failed"), std::string::npos) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_EQ(log.find("Secret Mode"), std::string::npos) << log;
    EXPECT_EQ(log.find("0202269999"), std::string::npos) << log;
    // The store stays usable for the tables that are there.
    EXPECT_TRUE(store.recordAchievement("0202261200"));
}

std::string contents(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every write fails and every read is empty, on a store that could not be opened.
void expectClosed(RecordStore& store) {
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(store.createTables());
    EXPECT_FALSE(store.storeClientId("0101261200", "id"));
    EXPECT_FALSE(store.recordDuel(duel("0101261200", "Story", 1, "V")));
    EXPECT_FALSE(store.recordAchievement("0101261200"));
    EXPECT_EQ(store.countAchievements(), 0);
    EXPECT_EQ(store.readClientId().rows, 0);
    EXPECT_TRUE(store.singlePlayerRecentRows("1", "Story").empty());
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").mostplayed, std::nullopt);
    EXPECT_EQ(store.singlePlayerCounts("1", "Story").victories, 0);
    EXPECT_EQ(store.onlineRecentBound("Matchmaking"), "0");
    EXPECT_TRUE(store.onlineRecentRows("Matchmaking").empty());
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", "0").mostplayed, std::nullopt);
    EXPECT_EQ(store.onlineRecentCounts("Matchmaking", "0").defeats, 0);
    EXPECT_EQ(store.onlineSummary("Matchmaking").totals.records, 0);
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.mostplayed, std::nullopt);
    EXPECT_EQ(store.onlineSummary("Matchmaking").counts.victories, 0);
    EXPECT_TRUE(store.allDuels().empty());
}

// Opens a store on `folder`, expecting one log line about it.
RecordStore openLogged(const std::filesystem::path& folder) {
    testkit::CapturedProcessLog captured;
    RecordStore store(folder);
    const std::string log = captured.text();
    EXPECT_EQ(log.rfind("[error] store: ", 0), 0u) << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    return store;
}

TEST(StoreFailure, AFileThatIsNotADatabaseIsLeftAsItWas) {
    TempFolder folder;
    const auto file = folder.path() / kStoreFileName;
    // SQLite takes an empty file for a new database, so the file needs text that cannot pass for a
    // database header.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + " of a file that only shares the name\n";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the store opens the file.
    std::ofstream(file, std::ios::binary) << text;

    RecordStore store = openLogged(folder.path());
    expectClosed(store);
    EXPECT_EQ(contents(file), text);
    // One entry means no side file or copy was left next to the original.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
}

TEST(StoreFailure, ADirectoryInThePlaceOfTheFileIsLeftAlone) {
    TempFolder folder;
    const auto inPlace = folder.path() / kStoreFileName;
    std::filesystem::create_directory(inPlace);
    // A file inside shows that the directory was neither emptied nor replaced by a new one.
    std::ofstream(inPlace / "keep.txt") << "kept";

    RecordStore store = openLogged(folder.path());
    expectClosed(store);
    EXPECT_TRUE(std::filesystem::is_directory(inPlace));
    EXPECT_EQ(contents(inPlace / "keep.txt"), "kept");
}

TEST(StoreFailure, AMissingFolderIsNotCreated) {
    TempFolder folder;
    const auto missing = folder.path() / "not-there";

    // SQLite may create a missing file but not the folders above it, so opening fails.
    RecordStore store = openLogged(missing);
    expectClosed(store);
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST(StoreFailure, AMovedFromStoreIsClosedAndItsConnectionLivesOn) {
    TempFolder folder;
    RecordStore first(folder.path());
    ASSERT_TRUE(first.createTables());
    // The connection passes to second; first keeps none, so its calls must fail just as those of a
    // store that never opened.
    RecordStore second = std::move(first);
    EXPECT_FALSE(
        first.isOpen()); // NOLINT(bugprone-use-after-move): the moved-from state is defined
    EXPECT_FALSE(first.recordAchievement("0101261200"));
    EXPECT_TRUE(second.recordAchievement("0101261200"));
    // One achievement, from second: the refused call on first wrote nothing.
    EXPECT_EQ(second.countAchievements(), 1);
}

} // namespace
} // namespace tov::store
