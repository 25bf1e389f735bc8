#include "results/tally/statistics_page.h"

#include "tests/store/older_build.h"
#include "tests/store/raw_database.h"
#include "tests/store/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace tov::results {
namespace {

using store::ChronicleRow;
using store::DuelRecord;
using store::ScoreSet;

// The last column takes what the integer divisions leave, so the four add up to the total exactly:
// 1001 becomes 500, 250, 125 and 126.
ChronicleRow rowWithTotal(std::int64_t total) {
    ChronicleRow row;
    // Spread over all four columns, so a column left out changes the total.
    row.scores = {total / 2, total / 4, total / 8, total - total / 2 - total / 4 - total / 8};
    return row;
}

struct AverageCase {
    std::vector<std::int64_t> totals;
    double average;
    std::int64_t shown;
    int rank;
};

TEST(PageValues, AverageTotalItsWholePartAndRank) {
    // The shown total and the rank both use the whole part of the average: 1499.5 shows 1499 and
    // stays at rank 2, and 12347 over ten rows gives 1234.7, shown as 1234. No rows at all must
    // give 0 and the lowest rank rather than a division by zero.
    const std::vector<AverageCase> cases{
        {{1000, 1001, 1002}, 1001.0, 1001, 7},
        {{1499, 1500}, 1499.5, 1499, 2},
        {{1500}, 1500.0, 1500, 1},
        {{12347, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 1234.7, 1234, 5},
        {{10, 9}, 9.5, 9, 8},
        {{}, 0.0, 0, 8},
    };
    for (const auto& c : cases) {
        std::vector<ChronicleRow> rows;
        for (auto total : c.totals)
            rows.push_back(rowWithTotal(total));
        const PageValues values = pageValues(sumScores(rows), {});
        EXPECT_EQ(values.records, static_cast<int>(c.totals.size()));
        EXPECT_DOUBLE_EQ(values.totalscore, c.average) << values.records << " rows";
        EXPECT_EQ(values.shownTotal, c.shown) << c.average;
        EXPECT_EQ(values.rankNum, c.rank) << c.average;
    }
}

TEST(PageValues, SumsEveryScoreOfEveryRow) {
    ChronicleRow first;
    first.scores = {1, 20, 300, 4000};
    ChronicleRow second;
    second.scores = {5, 60, 700, 8000};
    // The second argument holds victories, defeats and favourite character, in that order.
    const PageValues values = pageValues(sumScores({first, second}), {3, 2, 4});
    // Each column's digit stands apart, so a column left out shows.
    EXPECT_EQ(values.records, 2);
    // 4321 + 8765; halved for the two rows, this gives the average of 6543.
    EXPECT_EQ(values.scoreSum, 13086);
    EXPECT_DOUBLE_EQ(values.totalscore, 6543.0);
    EXPECT_EQ(values.mostplayed, 4);
    EXPECT_EQ(values.victories, 3);
    EXPECT_EQ(values.defeats, 2);
}

class StatisticsPageTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(store.createTables()); }

    void record(std::string timestamp, std::string gamemode, int difficulty, std::string outcome,
                int playerchar, std::int64_t total) {
        DuelRecord duel;
        duel.timestamp = std::move(timestamp);
        duel.playerchar = playerchar;
        // For characters 1 to 9 this is always a different one (4 meets 5, 9 meets 1), so a page
        // that counted the enemy's column would show another favourite.
        duel.enemychar = playerchar % 9 + 1;
        duel.gamemode = std::move(gamemode);
        duel.difficulty = difficulty;
        duel.stage = 1;
        duel.outcome = std::move(outcome);
        duel.scores = rowWithTotal(total).scores;
        // In these tests difficulties 4 and 5 mark online duels, which also carry the opponent's
        // scores; the others leave them unset.
        if (difficulty > 3)
            duel.opponentScores = ScoreSet{1, 2, 3, 4};
        ASSERT_TRUE(store.recordDuel(duel));
    }

    // Declared before the store, so the folder exists when the store is built on its path and
    // outlives it.
    testing::TempFolder folder;
    store::RecordStore store{folder.path()};
};

TEST_F(StatisticsPageTest, EachSinglePlayerPageReadsItsDifficultyAndMode) {
    // page, difficulty, mode, character recorded for it only, medal for its one duel of 1500
    const std::vector<std::tuple<int, int, std::string, int>> pages{
        {1, 1, "Story", 24},         {2, 1, "Single Battle", 24}, {3, 2, "Story", 16},
        {4, 2, "Single Battle", 16}, {5, 3, "Story", 8},          {6, 3, "Single Battle", 8},
    };
    // The character recorded is the page number, so a page that read another mode or difficulty
    // would show a different favourite. A total of 1500 is rank 1, which gives the top medal of
    // each difficulty.
    for (const auto& [page, difficulty, mode, medal] : pages)
        record("020326120" + std::to_string(page), mode, difficulty, "V", page, 1500);
    ASSERT_EQ(kSinglePlayerPages.size(), pages.size());
    for (const auto& [page, difficulty, mode, medal] : pages) {
        const PageValues values = singlePlayerPageValues(store, kSinglePlayerPages[page - 1]);
        EXPECT_EQ(values.records, 1) << "page " << page;
        EXPECT_EQ(values.mostplayed, page) << "page " << page;
        EXPECT_EQ(values.victories, 1) << "page " << page;
        EXPECT_EQ(values.medal, medal) << "page " << page;
    }
}

TEST_F(StatisticsPageTest, SinglePlayerAveragesTheTenNewestAndCountsThemAll) {
    // Twelve single battles at Normal: the two oldest would pull the average down and make
    // character 6 the favourite; among the ten newest character 2 leads.
    record("0401261000", "Single Battle", 2, "D", 6, 0);
    record("0401261001", "Single Battle", 2, "D", 6, 0);
    // From oldest to newest, with totals 1000 to 1009 and hence an average of 1004.5. That is rank
    // 7, and at difficulty 2 medal 25 - 7 - 8 = 10.
    const std::vector<int> newest{6, 2, 2, 1, 3, 4, 5, 7, 8, 9};
    for (std::size_t i = 0; i < newest.size(); ++i)
        record("04012611" + std::to_string(10 + i), "Single Battle", 2, i < 7 ? "V" : "D",
               newest[i], 1000 + static_cast<std::int64_t>(i));
    // A duel of another mode at the same difficulty has to stay out: it would add an eighth
    // victory and bring character 2 level with character 6.
    record("0401261200", "Story", 2, "V", 2, 1500);

    const PageValues values = singlePlayerPageValues(store, kSinglePlayerPages[3]);
    EXPECT_EQ(values.records, 10);
    EXPECT_DOUBLE_EQ(values.totalscore, 1004.5);
    EXPECT_EQ(values.shownTotal, 1004);
    EXPECT_EQ(values.rankNum, 7);
    EXPECT_EQ(values.medal, 10);
    // These figures cover all twelve battles: seven wins, three new and two old losses, and
    // character 6 with three duels against two for character 2.
    EXPECT_EQ(values.victories, 7);
    EXPECT_EQ(values.defeats, 5);
    EXPECT_EQ(values.mostplayed, 6);
}

TEST_F(StatisticsPageTest, OnlineRecentPageTakesInTheTenthNewestDuelsMinute) {
    // Two old duels, four in the minute of the tenth newest, eight newer ones.
    record("0501260900", "Matchmaking", 5, "V", 1, 100);
    record("0501260901", "Matchmaking", 5, "V", 1, 100);
    for (int i = 0; i < 4; ++i)
        record("0501261000", "Matchmaking", 5, "D", 3, 1400);
    for (int i = 0; i < 8; ++i)
        record("050126110" + std::to_string(i), "Matchmaking", 5, i < 6 ? "V" : "D", 4 + i % 4,
               1500);
    record("0501261200", "Direct Link", 4, "V", 9, 0);

    // Eight duels are newer, so the tenth newest is one of the four at 10:00 and its stamp becomes
    // the bound.
    const std::string bound = store.onlineRecentBound("Matchmaking");
    ASSERT_EQ(bound, "0501261000");

    const PageValues recent = onlinePageValues(store, kOnlinePages[0], bound);
    EXPECT_EQ(recent.records, 10);
    EXPECT_DOUBLE_EQ(recent.totalscore, 1480.0); // eight of 1500, two of 1400
    EXPECT_EQ(recent.rankNum, 2);
    EXPECT_EQ(recent.medal, 2);
    // On the online pages tested here the medal number equals the rank.
    EXPECT_EQ(recent.victories, 6);
    // Wins, losses and favourite take in every duel from the bound on, twelve in all: the 10:00
    // minute brings four losses to the two newer ones, and four duels for character 3 against two
    // each for 4 to 7. The average still takes just ten.
    EXPECT_EQ(recent.defeats, 6);
    EXPECT_EQ(recent.mostplayed, 3);

    const PageValues all = onlinePageValues(store, kOnlinePages[1], bound);
    EXPECT_EQ(all.records, 14);
    // The lifetime page averages all fourteen duels: 17800 / 14, cut to 1271.
    EXPECT_EQ(all.shownTotal, (2 * 100 + 4 * 1400 + 8 * 1500) / 14);
    EXPECT_EQ(all.victories, 8);
    EXPECT_EQ(all.defeats, 6);
    EXPECT_EQ(all.mostplayed, 3);

    // As text, "0" sorts before the stamps used here, so it cuts nothing off.
    const PageValues directLink = onlinePageValues(store, kOnlinePages[3], "0");
    EXPECT_EQ(directLink.records, 1);
    EXPECT_EQ(directLink.mostplayed, 9);
    EXPECT_EQ(directLink.rankNum, 8);
    EXPECT_EQ(directLink.medal, 8);
}

TEST_F(StatisticsPageTest, OnlinePagesInOrder) {
    ASSERT_EQ(kOnlinePages.size(), 4u);
    record("0601261000", "Matchmaking", 5, "V", 2, 0);
    record("0601261000", "Direct Link", 4, "V", 7, 0);
    // Characters 2 and 7 tell the two modes apart; within each mode the recent page comes before
    // the lifetime one.
    const std::vector<std::pair<int, bool>> expected{{2, false}, {2, true}, {7, false}, {7, true}};
    for (std::size_t page = 0; page < expected.size(); ++page) {
        const std::string bound = store.onlineRecentBound(kOnlinePages[page].gameMode);
        const PageValues values = onlinePageValues(store, kOnlinePages[page], bound);
        EXPECT_EQ(values.mostplayed, expected[page].first) << "page " << page + 1;
        EXPECT_EQ(kOnlinePages[page].lifetimeAvg, expected[page].second) << "page " << page + 1;
    }
}

TEST_F(StatisticsPageTest, PagesOfAFreshStoreHaveNoDuels) {
    for (const auto& page : kSinglePlayerPages) {
        const PageValues values = singlePlayerPageValues(store, page);
        EXPECT_EQ(values.records, 0);
        EXPECT_EQ(values.victories + values.defeats, 0);
        EXPECT_EQ(values.mostplayed, 0);
        EXPECT_EQ(values.shownTotal, 0);
    }
    for (const auto& page : kOnlinePages) {
        const PageValues values =
            onlinePageValues(store, page, store.onlineRecentBound(page.gameMode));
        EXPECT_EQ(values.records, 0);
        EXPECT_EQ(values.victories + values.defeats, 0);
        EXPECT_EQ(values.mostplayed, 0);
    }
}

// Scores of a hostile file, near and past the 64-bit limit, as decimal text. A row whose four
// scores, added in column order, leave 64 bits is left out of the average (its duel is still
// counted); the sum of the rows that stay never overflows.
TEST_F(StatisticsPageTest, AveragesOfScoresNearThe64BitLimitAreExact) {
    using Scores = std::array<const char*, 4>;
    struct Case {
        const char* name;
        std::vector<Scores> rows;
        int records;
        std::int64_t shown;
        int rank;
    };
    const std::vector<Case> cases{
        {"two totals whose sum leaves 64 bits",
         {{"2300000000000000000", "2300000000000000000", "2300000000000000000",
           "2300000000000000000"},
          {"2300000000000000000", "2300000000000000000", "2300000000000000000",
           "2300000000000000000"}},
         2,
         9200000000000000000,
         1},
        {"a row whose own total leaves 64 bits",
         {{"9223372036854775807", "1", "0", "0"}, {"500", "500", "100", "0"}},
         1,
         1100,
         6},
        {"a negative total past the limit",
         {{"-9223372036854775808", "-1", "0", "0"}, {"1000", "500", "0", "0"}},
         1,
         1500,
         1},
        {"digits past the limit read as the largest number",
         {{"99999999999999999999", "0", "0", "0"}, {"99999999999999999999", "0", "0", "0"}},
         2,
         INT64_MAX,
         1},
        {"negative totals at the limit",
         {{"-9223372036854775808", "0", "0", "0"}, {"-9223372036854775808", "0", "0", "0"}},
         2,
         INT64_MIN,
         8},
        {"no row that can be summed",
         {{"9223372036854775807", "9223372036854775807", "0", "0"}},
         0,
         0,
         8},
    };
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::RawDatabase raw(folder.path() / store::kStoreFileName);
        raw.exec("DELETE FROM chronicles");
        for (const Scores& scores : c.rows) {
            for (const char* kind : {"'Single Battle', '2'", "'Matchmaking', '5'"}) {
                raw.exec("INSERT INTO chronicles VALUES (NULL, '06152612" +
                         std::to_string(10 + minute++ % 50) + "', '4', '1', " + kind +
                         ", '1', 'V', '" + scores[0] + "', '" + scores[1] + "', '" + scores[2] +
                         "', '" + scores[3] + "', NULL, NULL, NULL, NULL)");
            }
        }
        const std::string bound = store.onlineRecentBound("Matchmaking");
        const std::vector<std::pair<const char*, PageValues>> pages{
            {"single-player page", singlePlayerPageValues(store, kSinglePlayerPages[3])},
            {"online recent page", onlinePageValues(store, kOnlinePages[0], bound)},
            {"online all page", onlinePageValues(store, kOnlinePages[1], bound)},
        };
        for (const auto& [page, values] : pages) {
            EXPECT_EQ(values.records, c.records) << page;
            EXPECT_EQ(values.shownTotal, c.shown) << page;
            EXPECT_EQ(values.rankNum, c.rank) << page;
            EXPECT_EQ(values.victories, static_cast<int>(c.rows.size())) << page;
            EXPECT_EQ(values.mostplayed, 4) << page;
        }
    }
}

// The pages worked out the slow, plain way from every stored duel: sorted by time stamp as
// text, counted one by one, the favourite the first of the largest groups in text order.
class PlainPages {
  public:
    // Fields other than the total are text, as they are written to the store, so that sorting and
    // grouping here follow text order.
    struct Duel {
        std::string timestamp;
        std::string playerchar;
        std::string gamemode;
        std::string difficulty;
        std::string outcome;
        std::int64_t total;
    };

    void add(Duel duel) { duels_.push_back(std::move(duel)); }

    PageValues singlePlayer(const SinglePlayerPage& page) const {
        // The same rows go in twice: values() averages the ten newest of them but counts them all.
        const auto rows = newestFirst([&](const Duel& d) {
            return d.gamemode == page.gameMode && d.difficulty == std::to_string(page.difficulty);
        });
        return values(rows, rows);
    }

    std::string bound(const std::string& gamemode) const {
        const auto rows = newestFirst([&](const Duel& d) { return d.gamemode == gamemode; });
        // The stamp of the tenth newest duel, or of the oldest when there are fewer: four rows
        // give index 3. A mode with no duels gives "0".
        return rows.empty() ? "0" : rows[std::min<std::size_t>(rows.size(), 10) - 1].timestamp;
    }

    PageValues online(const OnlinePage& page) const {
        const auto rows = newestFirst([&](const Duel& d) { return d.gamemode == page.gameMode; });
        // A lifetime page averages every row, not just ten.
        if (page.lifetimeAvg)
            return values(rows, rows, rows.size());
        const std::string from = bound(page.gameMode);
        // May hold more than ten duels, since all those sharing the bound's minute are let in.
        std::vector<Duel> counted;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(counted),
                     [&](const Duel& d) { return d.timestamp >= from; });
        return values(rows, counted);
    }

  private:
    template <typename Filter> std::vector<Duel> newestFirst(Filter filter) const {
        std::vector<Duel> rows;
        std::copy_if(duels_.begin(), duels_.end(), std::back_inserter(rows), filter);
        // The stamps begin with the month, so as text a December duel counts as newer than one of
        // the January after it. The store is held to the same order.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const Duel& a, const Duel& b) { return a.timestamp > b.timestamp; });
        return rows;
    }

    // `newest` feeds the average and `counted` the wins, losses and favourite. Rank, medal and the
    // average itself are not filled in, and expectSameCounts() does not compare them.
    static PageValues values(const std::vector<Duel>& newest, const std::vector<Duel>& counted,
                             std::size_t averaged = 10) {
        PageValues values;
        for (std::size_t i = 0; i < std::min(averaged, newest.size()); ++i) {
            ++values.records;
            values.scoreSum += newest[i].total;
        }
        std::map<std::string, int> groups;
        for (const auto& duel : counted) {
            // Anything but "V" counts as a defeat, an empty outcome included.
            ++(duel.outcome == "V" ? values.victories : values.defeats);
            ++groups[duel.playerchar];
        }
        int largest = 0;
        for (const auto& [playerchar, size] : groups) {
            // The map runs in text order and only a strictly larger group takes over, so in a tie
            // the first character stays: with five duels each, "2" wins over "3".
            if (size > largest) {
                largest = size;
                values.mostplayed = std::stoi(playerchar);
            }
        }
        return values;
    }

    std::vector<Duel> duels_;
};

void expectSameCounts(const PageValues& actual, const PageValues& expected,
                      const std::string& page) {
    EXPECT_EQ(actual.records, expected.records) << page;
    EXPECT_EQ(actual.scoreSum, expected.scoreSum) << page;
    EXPECT_EQ(actual.victories, expected.victories) << page;
    EXPECT_EQ(actual.defeats, expected.defeats) << page;
    EXPECT_EQ(actual.mostplayed, expected.mostplayed) << page;
}

// Every page of stores of a few hundred duels, made by this build or by the one before the
// summaries, against the plain count. Duels share minutes (the scores of one minute are
// alike, so which of them are the ten newest does not change an average), few characters
// make ties for the favourite common, and the stamps run over two years, so December sorts
// after the January that follows it. One store leaves most modes empty.
TEST(StatisticsPages, AgreeWithAPlainCountOfEveryDuel) {
    struct Kind {
        const char* gamemode;
        int difficulty;
    };
    const std::vector<Kind> kinds{{"Story", 1},         {"Story", 2},         {"Story", 3},
                                  {"Single Battle", 1}, {"Single Battle", 2}, {"Single Battle", 3},
                                  {"Matchmaking", 5},   {"Direct Link", 4},   {"Matchmaking", 4}};
    struct Store {
        unsigned seed;
        std::size_t kindsUsed; // the first of `kinds`
    };
    for (const auto& [seed, kindsUsed] : std::vector<Store>{
             {1, kinds.size()}, {2, kinds.size()}, {3, 2}, {20261223, kinds.size()}}) {
        std::mt19937 random(seed);
        auto draw = [&](int lo, int hi) {
            return std::uniform_int_distribution<int>(lo, hi)(random);
        };
        auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
        std::vector<std::string> minutes;
        for (int i = 0; i < 60; ++i)
            minutes.push_back(twoDigits(draw(0, 1) ? 12 : 1) + twoDigits(draw(1, 31)) +
                              twoDigits(draw(25, 26)) + twoDigits(draw(0, 23)) +
                              twoDigits(draw(0, 59)));
        // Written in two transactions, in the form recordDuel() writes: the store's own
        // inserts wait for the disk one by one.
        PlainPages plain;
        std::array<std::string, 2> inserts{"INSERT INTO chronicles VALUES ",
                                           "INSERT INTO chronicles VALUES "};
        for (int i = 0; i < 240; ++i) {
            std::string& insert = inserts[i % 2];
            const Kind& kind = kinds[static_cast<std::size_t>(draw(0, kindsUsed - 1))];
            const std::string& minute = minutes[static_cast<std::size_t>(draw(0, 59))];
            const std::int64_t seedOfMinute = std::stoll(minute.substr(4));
            const ScoreSet scores{seedOfMinute % 600, seedOfMinute % 401, seedOfMinute % 307,
                                  seedOfMinute % 503};
            const PlainPages::Duel duel{minute,
                                        std::to_string(draw(1, 4)),
                                        kind.gamemode,
                                        std::to_string(kind.difficulty),
                                        draw(0, 9) == 0 ? "" : (draw(0, 1) ? "V" : "D"),
                                        *scores.total()};
            const bool online = kind.difficulty > 3;
            insert += std::string(i < 2 ? "" : ", ") + "(NULL, '" + duel.timestamp + "', '" +
                      duel.playerchar + "', '3', '" + duel.gamemode + "', '" + duel.difficulty +
                      "', '2', '" + duel.outcome + "', '" + std::to_string(scores.combat) + "', '" +
                      std::to_string(scores.spell) + "', '" + std::to_string(scores.combo) +
                      "', '" + std::to_string(scores.technique) +
                      (online ? "', '1', '2', '3', '4')" : "', NULL, NULL, NULL, NULL)");
            plain.add(duel);
        }
        // The rows go into a store this build made, or half of them into a file the build
        // before the summaries made and wrote, before this build opens it.
        for (const bool olderFile : {false, true}) {
            testing::TempFolder folder;
            const auto file = folder.path() / store::kStoreFileName;
            std::optional<store::RecordStore> opened;
            const auto open = [&] {
                opened.emplace(folder.path());
                ASSERT_TRUE(opened->createTables());
            };
            if (olderFile) {
                std::ofstream{file};
                testing::OlderBuild(file).createTables();
            } else {
                open();
            }
            testing::RawDatabase(file).exec("BEGIN; " + inserts[0] + "; COMMIT");
            if (olderFile)
                open();
            testing::RawDatabase(file).exec("BEGIN; " + inserts[1] + "; COMMIT");
            store::RecordStore& store = *opened;
            const std::string context =
                "seed " + std::to_string(seed) + (olderFile ? ", a file of an older build" : "");
            for (std::size_t page = 0; page < kSinglePlayerPages.size(); ++page)
                expectSameCounts(singlePlayerPageValues(store, kSinglePlayerPages[page]),
                                 plain.singlePlayer(kSinglePlayerPages[page]),
                                 "single-player page " + std::to_string(page + 1) + ", " + context);
            for (std::size_t page = 0; page < kOnlinePages.size(); ++page) {
                const std::string gameMode = kOnlinePages[page].gameMode;
                const std::string bound = store.onlineRecentBound(gameMode);
                EXPECT_EQ(bound, plain.bound(gameMode)) << context;
                expectSameCounts(onlinePageValues(store, kOnlinePages[page], bound),
                                 plain.online(kOnlinePages[page]),
                                 "online page " + std::to_string(page + 1) + ", " + context);
            }
        }
    }
}

} // namespace
} // namespace tov::results
