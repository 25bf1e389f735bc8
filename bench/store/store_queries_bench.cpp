// The statistics queries on a store of 100,000 duels (`--rows N` for another size): each query
// alone, and all the queries one statistics page runs, on a file as createTables() leaves it.
// Beside them, the one-off cost of the first title screen on files of earlier builds, which
// createTables() gives the summaries (and the indexes) they lack.
#include "results/tally/statistics_page.h"
#include "store/record_store.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>

namespace {

using tov::results::kOnlinePages;
using tov::results::kSinglePlayerPages;
using tov::store::RecordStore;

constexpr int kDefaultRows = 100000;

// Owns one temporary directory for as long as the object lives. A copy would share the path and
// the first destructor to run would delete it for both, so folders stay in place in an array or
// behind a unique_ptr.
struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tov-bench-store-XXXXXX").string();
        // mkdtemp replaces the six X characters inside the buffer it is given, so the string has
        // to be writable and path can be set only afterwards.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a temporary folder");
        path = pattern;
    }
    ~Folder() {
        // The error_code overload keeps a failed removal from throwing out of a destructor; the
        // folder is then simply left behind.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// SQLITE_DONE counts as success because a finished INSERT step returns it instead of SQLITE_OK.
// The message text is the connection's latest error, so check a result before making another call
// on the same connection.
void check(sqlite3* db, int result, const char* what) {
    if (result != SQLITE_OK && result != SQLITE_DONE)
        throw std::runtime_error(std::string(what) + ": " + sqlite3_errmsg(db));
}

// Pads 7 to "07" and leaves 12 alone. Values must be 0..99 for the stamp built from these pieces
// to keep its fixed ten characters.
std::string twoDigits(int value) {
    return std::string(value < 10 ? "0" : "") + std::to_string(value);
}

// Writes `rows` duels spread over every mode and difficulty, stamped over three years, in one
// transaction (the game writes them one at a time, but that is not what is measured here).
void fill(const std::filesystem::path& file, int rows) {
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
    for (int i = 0; i < rows; ++i) {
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

// Drops the statistics summaries and, with `indexes`, every index of `chronicles`, as a file
// written by an earlier build would lack them.
void makeOlder(const std::filesystem::path& file, bool indexes) {
    sqlite3* db = nullptr;
    check(db, sqlite3_open(file.string().c_str(), &db), "open");
    sqlite3_stmt* list = nullptr;
    check(db,
          sqlite3_prepare_v2(db,
                             "SELECT type, name FROM sqlite_master WHERE name LIKE 'chronicles_%' "
                             "AND sql IS NOT NULL AND type != 'index'",
                             -1, &list, nullptr),
          "list summaries");
    std::vector<std::string> drops;
    while (sqlite3_step(list) == SQLITE_ROW)
        drops.push_back(
            std::string("DROP ") + reinterpret_cast<const char*>(sqlite3_column_text(list, 0)) +
            " IF EXISTS \"" + reinterpret_cast<const char*>(sqlite3_column_text(list, 1)) + "\"");
    sqlite3_finalize(list);
    if (indexes) {
        check(db,
              sqlite3_prepare_v2(db,
                                 "SELECT name FROM sqlite_master WHERE type = 'index' AND "
                                 "tbl_name = 'chronicles' AND sql IS NOT NULL",
                                 -1, &list, nullptr),
              "list indexes");
        while (sqlite3_step(list) == SQLITE_ROW)
            drops.push_back(std::string("DROP INDEX \"") +
                            reinterpret_cast<const char*>(sqlite3_column_text(list, 0)) + "\"");
        sqlite3_finalize(list);
    }
    for (const auto& drop : drops)
        check(db, sqlite3_exec(db, drop.c_str(), nullptr, nullptr, nullptr), "drop");
    check(db, sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr), "vacuum");
    sqlite3_close(db);
}

using Query = std::function<void(RecordStore&)>;

// Only registers the benchmarks; they run later from main(). Each keeps a reference to the store,
// which must therefore outlive the run, and its own copy of the query.
void registerQueries(const std::string& variant, RecordStore& store) {
    const std::string mm = "Matchmaking";
    // Found once, outside any timing, so the queries that take a bound are measured without the
    // cost of finding it.
    const std::string bound = store.onlineRecentBound(mm);
    const auto& spPage = kSinglePlayerPages[3]; // Normal, Single Battle
    const std::string difficulty = std::to_string(spPage.difficulty);
    const std::string spMode = spPage.gameMode;

    // The lambdas capture by value because they are called long after this function's locals are
    // gone.
    const std::vector<std::pair<std::string, Query>> queries{
        {"SinglePlayer/RecentRows",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.singlePlayerRecentRows(difficulty, spMode));
         }},
        {"SinglePlayer/Counts",
         [=](RecordStore& s) {
             benchmark::DoNotOptimize(s.singlePlayerCounts(difficulty, spMode));
         }},
        {"Online/RecentBound",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentBound(mm)); }},
        {"Online/RecentRows",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentRows(mm)); }},
        {"Online/RecentCounts",
         [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineRecentCounts(mm, bound)); }},
        {"Online/Summary", [=](RecordStore& s) { benchmark::DoNotOptimize(s.onlineSummary(mm)); }},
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
             // This bound is computed for its cost alone; the next one is also passed to the page.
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

// `--rows N` (after the benchmark library took its own flags): N > 0, or nullopt.
std::optional<int> rowsOption(int argc, char** argv) {
    int rows = kDefaultRows;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg != "--rows" || i + 1 == argc)
            return std::nullopt;
        char* end = nullptr;
        const long value = std::strtol(argv[++i], &end, 10);
        if (*end != '\0' || value <= 0 || value > 100000000)
            return std::nullopt;
        rows = static_cast<int>(value);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::optional<int> rows = rowsOption(argc, argv);
    if (!rows) {
        std::fprintf(stderr, "usage: %s [benchmark flags] [--rows N]  (N > 0, default %d)\n",
                     argv[0], kDefaultRows);
        return 2;
    }
    // The file as createTables() leaves it; one without the summaries, as the build before
    // them leaves it; one without summaries or indexes, as files from before any index.
    struct Older {
        const char* name;
        bool indexes; // dropped too
    };
    const std::array<Older, 2> olders{{{"WithoutSummaries", false}, {"Unindexed", true}}};
    std::array<Folder, olders.size() + 1> folders;
    {
        RecordStore creator(folders[0].path);
        if (!creator.createTables())
            return 1;
    }
    const auto filled = folders[0].path / tov::store::kStoreFileName;
    fill(filled, *rows);
    std::printf("store of %d chronicles rows\n", *rows);
    std::printf("Indexed file: %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(filled)) / 1e6);
    RecordStore store(folders[0].path);
    registerQueries("Indexed", store);
    for (std::size_t i = 0; i < olders.size(); ++i) {
        const auto file = folders[i + 1].path / tov::store::kStoreFileName;
        std::filesystem::copy_file(filled, file);
        makeOlder(file, olders[i].indexes);
        std::printf("%s file: %.1f MB\n", olders[i].name,
                    static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    }
    // What SQLite itself takes to count one mode's rows over the index, for scale.
    sqlite3* bare = nullptr;
    check(bare, sqlite3_open(filled.string().c_str(), &bare), "open");
    benchmark::RegisterBenchmark("Indexed/Bare/CountOfAMode", [bare](benchmark::State& state) {
        sqlite3_stmt* count = nullptr;
        check(bare,
              sqlite3_prepare_v2(bare,
                                 "SELECT COUNT(*) FROM chronicles WHERE gamemode = 'Matchmaking'",
                                 -1, &count, nullptr),
              "prepare");
        for (auto _ : state) {
            sqlite3_step(count);
            benchmark::DoNotOptimize(sqlite3_column_int64(count, 0));
            sqlite3_reset(count);
        }
        sqlite3_finalize(count);
    })->Unit(benchmark::kMicrosecond);
    // The one-off cost of the first title screen on a file of an earlier build: createTables()
    // builds what the file lacks.
    for (std::size_t i = 0; i < olders.size(); ++i) {
        const auto older = folders[i + 1].path / tov::store::kStoreFileName;
        benchmark::RegisterBenchmark(
            (std::string(olders[i].name) + "/CreateTablesBuildsWhatIsMissing").c_str(),
            [older](benchmark::State& state) {
                for (auto _ : state) {
                    state.PauseTiming();
                    auto copy = std::make_unique<Folder>();
                    std::filesystem::copy_file(older, copy->path / tov::store::kStoreFileName);
                    auto store = std::make_unique<RecordStore>(copy->path);
                    state.ResumeTiming();
                    benchmark::DoNotOptimize(store->createTables());
                    state.PauseTiming();
                    store.reset();
                    copy.reset();
                    state.ResumeTiming();
                }
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    sqlite3_close(bare);
    return 0;
}
