#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace tov::store {

// The store's file inside the documents directory.
inline constexpr const char* kStoreFileName = "data.db";

// A duel's four scores, in column order.
struct ScoreSet {
    std::int64_t combat = 0;
    std::int64_t spell = 0;
    std::int64_t combo = 0;
    std::int64_t technique = 0;

    // The four added in column order, as SQLite adds them; none when a step leaves 64 bits
    // (only a hostile file holds such scores).
    std::optional<std::int64_t> total() const;
    bool operator==(const ScoreSet&) const = default;
};

// A sum of 64-bit totals: no number of rows a store can hold overflows it.
__extension__ using ScoreSum = __int128;

// The fifteen values of one `chronicles` row, `id` aside.
struct DuelRecord {
    std::string timestamp; // recordTimestamp() of the moment the duel screen was created
    int playerchar = 0;
    int enemychar = 0;
    std::string gamemode; // "Single Battle", "Story", "Matchmaking" or "Direct Link"
    int difficulty = 0;   // 1..3 single player, 4 Direct Link, 5 Matchmaking
    int stage = 0;
    std::string outcome; // "V" or "D"
    ScoreSet scores;
    std::optional<ScoreSet> opponentScores; // online only; single-player rows store NULL

    bool operator==(const DuelRecord&) const = default;
};

// The columns the game reads back from a `chronicles` row. Scores and the character read as
// numbers; a value that is not a number reads as its leading digits, or 0 without any.
struct ChronicleRow {
    std::string timestamp;
    std::int64_t playerchar = 0;
    std::string difficulty;
    std::string outcome;
    ScoreSet scores;
};

// The number of rows behind an average and the sum of their totals (all four scores). A row
// whose scores have no total is left out.
struct ScoreTotals {
    int records = 0;
    ScoreSum scoreSum = 0;

    void add(const ScoreSet& scores);
};

// What a page counts over its rows: wins (outcome "V"), losses (any other outcome) and the
// most played `playerchar`, read as a number. Of equally frequent values the lowest, in the
// store's order of its values, is the favourite; with no rows there is none.
struct PageCounts {
    int victories = 0;
    int defeats = 0;
    std::optional<std::int64_t> mostplayed;
};

// Every duel of an online mode: counted, and totalled for the average over them all.
struct ModeSummary {
    PageCounts counts;
    ScoreTotals totals;
};

// What reading `keystamp` found: how many rows, and the id of the last one.
struct StoredClientId {
    int rows = 0;
    std::string keyId;
};

// One connection to the game record store. Screens open one when they are built and drop it
// when they are left. Nothing here throws: a store that could not be opened (or whose file is
// not a database) stays closed, its reads come back empty and its writes return false, and
// the file found in its place is left as it was. Failures are logged (engine/core/log.h) as one
// line with SQLite's message; stored values never appear in the log.
class RecordStore {
  public:
    // How long a statement waits for a file another connection holds locked: a short while
    // (the busy timeout), or not at all.
    enum class BusyWait { Timeout, None };

    // Opens, creating it when missing, `kStoreFileName` in `directory`. The directory itself
    // is never created.
    explicit RecordStore(const std::filesystem::path& directory,
                         BusyWait busyWait = BusyWait::Timeout);
    ~RecordStore();
    RecordStore(RecordStore&& other) noexcept;
    RecordStore& operator=(RecordStore&& other) noexcept;
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;

    bool isOpen() const { return db_ != nullptr; }

    // Writing. Each returns whether the statement ran. createTables() also builds the
    // statistics summaries of a file that lacks them (one made by an earlier build).
    bool createTables();
    bool storeClientId(const std::string& timestamp, const std::string& clientId);
    bool recordDuel(const DuelRecord& duel);
    bool recordAchievement(const std::string& timestamp);

    // Title screen reads.
    int countAchievements();
    StoredClientId readClientId();

    // Every `chronicles` row, oldest first, read as the ChronicleRow columns are (the
    // automation shows them). Opponent scores are there unless all four are NULL.
    std::vector<DuelRecord> allDuels();

    // A single-player statistics page: the rows of one difficulty ("1".."3") and mode. Its
    // average takes the ten newest, newest first; its counts take them all.
    std::vector<ChronicleRow> singlePlayerRecentRows(const std::string& difficulty,
                                                     const std::string& gamemode);
    PageCounts singlePlayerCounts(const std::string& difficulty, const std::string& gamemode);

    // Online statistics: the rows of one mode, whatever their difficulty. The recent bound is
    // the time stamp of the tenth newest row (or the oldest, with fewer), "0" with none; the
    // recent counts take every row stamped at or after it.
    std::string onlineRecentBound(const std::string& gamemode);
    std::vector<ChronicleRow> onlineRecentRows(const std::string& gamemode);
    PageCounts onlineRecentCounts(const std::string& gamemode, const std::string& bound);
    ModeSummary onlineSummary(const std::string& gamemode);

  private:
    class Statement;
    using Values = std::vector<std::optional<std::string>>; // nullopt binds NULL

    std::optional<Statement> prepare(const char* sql, const Values& values, const char* what);
    bool execute(const char* sql, const Values& values, const char* what);
    std::vector<ChronicleRow> chronicleRows(const char* sql, const Values& values,
                                            const char* what);
    ModeSummary characterGroups(const std::string& sql, const Values& values, const char* what);
    // The summaries the counting pages read: present, or built from every row now; checked
    // once per connection.
    bool summariesReady();
    void logFailure(const char* what) const;
    void close();

    sqlite3* db_ = nullptr;
    bool summariesChecked_ = false;
};

} // namespace tov::store
