// The statistics queries on a store of 100,000 duels: each query alone, and all the queries
// one statistics page runs. The same store is measured with the indexes createTables() adds
// and, as a file written before them would be, without.
#include "menus/store/record_store.h"
#include "results/tally/statistics_page.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using tov::results::kOnlinePages;
using tov::results::kSinglePlayerPages;
using tov::store::RecordStore;

constexpr int kRows = 100000;

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tov-bench-store-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

void check(sqlite3* db, int result, const char* what) {
    if (result != SQLITE_OK && result != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

std::string twoDigits(int value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// Writes kRows duels spread over every mode and difficulty, stamped over three years, in one
// transaction (the game writes them one at a time, but that is not what is measured here).
void fill(const std::filesystem::path& file) {
    struct Kind {
        const char* gamemode;
        const char* difficulty;
    };
    const std::array<Kind, 8> kinds{{{"Story", "1"},
                                     {"Story", "2"},
                                     {"Story", "3"},
                                     {"Single Battle", "1"},
                                     {"Single Battle", "2"},
                                     {"Single Battle", "3"},
                                     {"Matchmaking", "5"},
                                     {"Direct Link", "4"}}};
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.string().c_str(), &db), "open");
    check(db, sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), "begin");
    sqlite3_stmt* insert = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "INSERT INTO chronicles VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                             "?, ?, ?, ?, ?)",
                             -1, &insert, nullptr),
          "prepare");
    std::mt19937 random(20261223);
    auto draw = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    for (int i = 0; i < kRows; ++i) {
        const Kind& kind = kinds[draw(0, kinds.size() - 1)];
        const bool online = kind.difficulty[0] > '3';
        const std::array<std::string, 15> values{
            twoDigits(draw(1, 12)) + twoDigits(draw(1, 28)) + twoDigits(draw(24, 26)) +
                twoDigits(draw(0, 23)) + twoDigits(draw(0, 59)),
            std::to_string(draw(1, 9)),
            std::to_string(draw(1, 9)),
            kind.gamemode,
            kind.difficulty,
            std::to_string(draw(1, 6)),
            draw(0, 1) ? "V" : "D",
            std::to_string(draw(0, 600)),
            std::to_string(draw(0, 400)),
            std::to_string(draw(0, 300)),
            std::to_string(draw(0, 500)),
            std::to_string(draw(0, 600)),
            std::to_string(draw(0, 400)),
            std::to_string(draw(0, 300)),
            std::to_string(draw(0, 500)),
        };
        for (int column = 0; column < 15; ++column) {
            if (!online && column >= 11)
                sqlite3_bind_null(insert, column + 1);
            else
                sqlite3_bind_text(insert, column + 1, values[column].c_str(), -1, SQLITE_TRANSIENT);
        }
        check(db, sqlite3_step(insert), "insert");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), "commit");
    sqlite3_close(db);
}

void dropIndexes(const std::filesystem::path& file) {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.string().c_str(), &db), "open");
    sqlite3_stmt* list = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                             "tbl_name = 'chronicles' AND sql IS NOT NULL",
                             -1, &list, nullptr),
          "list indexes");
    std::vector<std::string> names;
    while (sqlite3_step(list) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list, 0)));
    sqlite3_finalize(list);
    for (const auto& name : names)
        check(db,
              sqlite3_exec(db, ("DROP INDEX \"" + name + "\"").c_str(), nullptr, nullptr, nullptr),
              "drop index");
    sqlite3_close(db);
}

using Query = std::function<void(RecordStore&)>;

void registerQueries(const std::string& variant, RecordStore& store) {
    const std::string mm = "Matchmaking";
    const std::string bound = store.onlineRecentBound(mm);
    const auto& spPage = kSinglePlayerPages[3]; // Normal, Single Battle
    const std::string difficulty = std::to_string(spPage.difficulty);
    const std::string spMode = spPage.gameMode;

    const std::vector<std::pair<std::string, Query>> queries{
        {"SinglePlayer/RecentRows",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.singlePlayerRecentRows(difficulty, spMode));
         }},
        {"SinglePlayer/Favourite",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.singlePlayerFavourite(difficulty, spMode));
         }},
        {"SinglePlayer/Outcomes",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.singlePlayerOutcomes(difficulty, spMode));
         }},
        {"Online/RecentBound",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentBound(mm)); }},
        {"Online/RecentRows",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentRows(mm)); }},
        {"Online/RecentFavourite",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentFavourite(mm, bound)); }},
        {"Online/RecentOutcomes",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentOutcomes(mm, bound)); }},
        {"Online/AllRows", [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineAllRows(mm)); }},
        {"Online/Favourite",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineFavourite(mm)); }},
        {"Online/Outcomes",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineOutcomes(mm)); }},
        {"Page/SinglePlayer",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(tov::results::singlePlayerPageValues(s, spPage));
         }},
        {"Page/OnlineRecent",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(tov::results::onlinePageValues(s, kOnlinePages[0], bound));
         }},
        {"Page/OnlineAll",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(tov::results::onlinePageValues(s, kOnlinePages[1], bound));
         }},
        // What the online screen runs when it is built: both bounds, then its first page.
        {"Page/OnlineScreenOpening",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.onlineRecentBound("Direct Link"));
             const std::string mmBound = s.onlineRecentBound(mm);
             benchmark::DoNotOptimize(tov::results::onlinePageValues(s, kOnlinePages[0], mmBound));
         }},
    };
    for (const auto& [name, query] : queries) {
        benchmark::RegisterBenchmark((variant + "/" + name).c_str(), [&store, query](
                                                                         benchmark::State& state) {
            for (auto _ : state)
                query(store);
        })->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    Folder indexed;
    Folder unindexed;
    {
        RecordStore creator(indexed.path);
        if (!creator.createTables())
            return 1;
    }
    const auto indexedFile = indexed.path / tov::store::kStoreFileName;
    fill(indexedFile);
    const auto unindexedFile = unindexed.path / tov::store::kStoreFileName;
    std::filesystem::copy_file(indexedFile, unindexedFile);
    dropIndexes(unindexedFile);
    std::printf("store of %d chronicles rows\n", kRows);

    RecordStore withIndexes(indexed.path);
    RecordStore withoutIndexes(unindexed.path);
    registerQueries("Indexed", withIndexes);
    registerQueries("Unindexed", withoutIndexes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
