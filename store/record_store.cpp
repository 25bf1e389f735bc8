#include "store/record_store.h"

#include "engine/core/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace tov::store {

namespace {

constexpr int kBusyTimeoutMs = 250;

// Columns carry no declared type, so every value keeps the form it was written in: text.
constexpr const char* kCreateChronicles =
    "CREATE TABLE IF NOT EXISTS chronicles (id INTEGER PRIMARY KEY AUTOINCREMENT, timestamp, "
    "playerchar, enemychar, gamemode, difficulty, stage, outcome, combatscore, spellscore, "
    "comboscore, techniquescore, ecombatscore, espellscore, ecomboscore, etechniquescore)";
constexpr const char* kCreateAchieve = "CREATE TABLE IF NOT EXISTS achieve (id INTEGER PRIMARY "
                                       "KEY AUTOINCREMENT, timestamp, wonthegame)";
constexpr const char* kCreateKeystamp = "CREATE TABLE IF NOT EXISTS keystamp (id INTEGER PRIMARY "
                                        "KEY AUTOINCREMENT, timestamp, keyID)";

// The statistics pages filter on mode (and difficulty) and order by time stamp; without these
// every page reads the whole table. Files made before them work with the same statements, only
// slower.
constexpr const char* kIndexByModeAndTime =
    "CREATE INDEX IF NOT EXISTS chronicles_mode_time ON chronicles (gamemode, timestamp)";
constexpr const char* kIndexByModeDifficultyAndTime =
    "CREATE INDEX IF NOT EXISTS chronicles_mode_difficulty_time "
    "ON chronicles (gamemode, difficulty, timestamp)";

// The summaries: what the pages count and total over every row of a mode, kept per group of
// rows, so that a page reads a few summary rows however many duels the store holds. Triggers
// keep them in step with `chronicles` in the statement that changes it, whichever program or
// build writes; a file without them (made by an earlier build) has them built from its rows.
// Columns without a type keep each key as the rows hold it, so the pages' filters and groups
// compare exactly as they would over `chronicles`. Earlier builds never read them.
constexpr const char* kCountsTable = "chronicles_counts";
constexpr const char* kTotalsTable = "chronicles_totals";
const std::vector<std::string> kSummaryTriggers{
    "chronicles_summary_insert", "chronicles_summary_delete", "chronicles_summary_update"};

// One summary: its table, the `chronicles` columns that key its groups, and its figures, each
// with what one row adds to it.
struct Summary {
    const char* table;
    std::vector<std::string> keys;
    std::vector<std::pair<std::string, std::string>> figures; // name, SQL of one row's share
};

// What one row adds, its columns read as `row` + name ("new." in a trigger, "" over the table).
// Its total reads each score as sqlite3_column_int64() does (the leading digits of a text, 0
// without any, NULL as 0), added in column order as ScoreSet::total() adds them; a step that
// leaves 64 bits makes the sum a real, and such a row is not averaged. A total is kept split at
// bit 32, so that the halves' sums stay inside 64 bits for any number of rows a store holds.
std::vector<Summary> summaries(const std::string& row) {
    std::string total;
    for (const char* score : {"combatscore", "spellscore", "comboscore", "techniquescore"})
        total += std::string(total.empty() ? "" : " + ") + "CAST(IFNULL(" + row + score +
                 ", 0) AS INTEGER)";
    const auto ifTotal = [&](const std::string& then) {
        return "CASE WHEN typeof(" + total + ") = 'integer' THEN " + then + " ELSE 0 END";
    };
    const std::pair<std::string, std::string> duels{"duels", "1"};
    const std::pair<std::string, std::string> victories{
        "victories", "CASE WHEN " + row + "outcome = 'V' THEN 1 ELSE 0 END"};
    return {{kCountsTable, {"gamemode", "difficulty", "playerchar"}, {duels, victories}},
            {kTotalsTable,
             {"gamemode", "playerchar"},
             {duels,
              victories,
              {"averaged", ifTotal("1")},
              {"scorehigh", ifTotal("(" + total + ") >> 32")},
              {"scorelow", ifTotal("(" + total + ") & 4294967295")}}}};
}

std::string joined(const std::vector<std::string>& parts, const std::string& separator) {
    std::string text;
    for (const auto& part : parts)
        text += (text.empty() ? "" : separator) + part;
    return text;
}

// Drops what a file holds of the summaries, makes them again from every row and sets the
// triggers that keep them; run as one transaction.
std::vector<std::string> summaryRebuild() {
    std::vector<std::string> sql;
    for (const auto& trigger : kSummaryTriggers)
        sql.push_back("DROP TRIGGER IF EXISTS " + trigger);
    for (const Summary& summary : summaries("")) {
        std::vector<std::string> names = summary.keys;
        std::vector<std::string> sums = summary.keys;
        for (const auto& [name, share] : summary.figures) {
            names.push_back(name);
            sums.push_back("SUM(" + share + ")");
        }
        const std::string keys = joined(summary.keys, ", ");
        sql.push_back(std::string("DROP TABLE IF EXISTS ") + summary.table);
        sql.push_back(std::string("CREATE TABLE ") + summary.table + " (" + joined(names, ", ") +
                      ")");
        sql.push_back(std::string("CREATE INDEX ") + summary.table + "_key ON " + summary.table +
                      " (" + keys + ")");
        sql.push_back(std::string("INSERT INTO ") + summary.table + " SELECT " +
                      joined(sums, ", ") + " FROM chronicles GROUP BY " + keys);
    }
    // A row's figures leave the summaries when it is deleted and are added when it is
    // inserted; an update does both. A group left without rows goes.
    const auto change = [](const std::string& row, bool adds) {
        std::vector<std::string> steps;
        for (const Summary& summary : summaries(row + ".")) {
            std::vector<std::string> match;
            std::vector<std::string> sets;
            std::vector<std::string> zeros;
            for (const auto& key : summary.keys)
                match.push_back(key + " IS " + row + "." + key);
            for (const auto& [name, share] : summary.figures) {
                sets.push_back(name + " = " + name + (adds ? " + " : " - ") + "(" + share + ")");
                zeros.push_back("0");
            }
            const std::string where = " WHERE " + joined(match, " AND ");
            const std::string table = summary.table;
            if (adds) {
                std::vector<std::string> keys;
                for (const auto& key : summary.keys)
                    keys.push_back(row + "." + key);
                steps.push_back("INSERT INTO " + table + " SELECT " + joined(keys, ", ") + ", " +
                                joined(zeros, ", ") + " WHERE NOT EXISTS (SELECT 1 FROM " + table +
                                where + ")");
            }
            steps.push_back("UPDATE " + table + " SET " + joined(sets, ", ") + where);
            if (!adds)
                steps.push_back("DELETE FROM " + table + where + " AND duels = 0");
        }
        return joined(steps, "; ") + ";";
    };
    sql.push_back("CREATE TRIGGER " + kSummaryTriggers[0] + " AFTER INSERT ON chronicles BEGIN " +
                  change("new", true) + " END");
    sql.push_back("CREATE TRIGGER " + kSummaryTriggers[1] + " AFTER DELETE ON chronicles BEGIN " +
                  change("old", false) + " END");
    sql.push_back("CREATE TRIGGER " + kSummaryTriggers[2] + " AFTER UPDATE ON chronicles BEGIN " +
                  change("old", false) + " " + change("new", true) + " END");
    return sql;
}

// How many of the summaries' tables and triggers the file holds; all of them, or it needs a
// rebuild.
const std::string kSummaryParts =
    std::string("SELECT COUNT(*) FROM sqlite_master WHERE (type = 'table' AND name IN ('") +
    kCountsTable + "', '" + kTotalsTable + "')) OR (type = 'trigger' AND name IN ('" +
    joined(kSummaryTriggers, "', '") + "'))";
const std::int64_t kSummaryPartCount = 2 + static_cast<std::int64_t>(kSummaryTriggers.size());

constexpr const char* kInsertKeystamp = "INSERT INTO keystamp VALUES (NULL, ?, ?)";
constexpr const char* kInsertChronicle =
    "INSERT INTO chronicles VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
constexpr const char* kInsertAchieve = "INSERT INTO achieve VALUES (NULL, ?, ?)";

constexpr const char* kCountAchieve = "SELECT COUNT(*) FROM achieve";
constexpr const char* kSelectKeystamp = "SELECT keyID FROM keystamp";
constexpr const char* kSelectEveryDuel =
    "SELECT timestamp, playerchar, enemychar, gamemode, difficulty, stage, outcome, combatscore, "
    "spellscore, comboscore, techniquescore, ecombatscore, espellscore, ecomboscore, "
    "etechniquescore FROM chronicles ORDER BY id";

// Rows come back with the columns the game reads and no others.
constexpr const char* kSinglePlayerRecent =
    "SELECT timestamp, playerchar, difficulty, outcome, combatscore, spellscore, comboscore, "
    "techniquescore FROM chronicles WHERE difficulty = ? AND gamemode = ? "
    "ORDER BY timestamp DESC LIMIT 10";
constexpr const char* kOnlineRecentTimestamps =
    "SELECT timestamp FROM chronicles WHERE gamemode = ? ORDER BY timestamp DESC LIMIT 10";
constexpr const char* kOnlineRecent =
    "SELECT timestamp, playerchar, difficulty, outcome, combatscore, spellscore, comboscore, "
    "techniquescore FROM chronicles WHERE gamemode = ? ORDER BY timestamp DESC LIMIT 10";

// Counts come back one row per character, in the order of the `playerchar` values: the first
// of the largest groups is the favourite. The summaries hold one row per group already.
const std::string kSinglePlayerCounts =
    std::string("SELECT playerchar, duels, victories FROM ") + kCountsTable +
    " WHERE difficulty = ? AND gamemode = ? ORDER BY playerchar";
constexpr const char* kOnlineRecentCounts =
    "SELECT playerchar, COUNT(*) AS duels, SUM(outcome = 'V') AS victories FROM chronicles "
    "WHERE gamemode = ? AND timestamp >= ? GROUP BY playerchar ORDER BY playerchar";
const std::string kOnlineSummary =
    std::string("SELECT playerchar, duels, victories, averaged, scorehigh, scorelow FROM ") +
    kTotalsTable + " WHERE gamemode = ? ORDER BY playerchar";

// The bound of a mode without rows: every time stamp sorts at or after it.
constexpr const char* kNoBound = "0";

// A column missing from a foreign file's table (index -1) reads as empty text or 0.
std::string columnText(sqlite3_stmt* statement, int column) {
    if (column < 0)
        return {};
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// SQLite's own conversion: decimal text reads as its number, anything else as 0.
std::int64_t columnNumber(sqlite3_stmt* statement, int column) {
    return column < 0 ? 0 : sqlite3_column_int64(statement, column);
}

std::optional<std::string> decimal(std::int64_t number) {
    return std::to_string(number);
}

} // namespace

std::optional<std::int64_t> ScoreSet::total() const {
    std::int64_t sum = combat;
    for (std::int64_t score : {spell, combo, technique}) {
        if (__builtin_add_overflow(sum, score, &sum))
            return std::nullopt;
    }
    return sum;
}

void ScoreTotals::add(const ScoreSet& scores) {
    if (const auto total = scores.total()) {
        ++records;
        scoreSum += *total;
    }
}

// A prepared statement with its values bound; finalized when dropped.
class RecordStore::Statement {
  public:
    explicit Statement(sqlite3_stmt* statement) : statement_(statement) {}
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(Statement&& other) noexcept : statement_(std::exchange(other.statement_, nullptr)) {}
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return statement_; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return sqlite3_step(statement_); }

    // The index of a result column by name, -1 when the result has none of that name.
    int column(const char* name) const {
        for (int i = 0; i < sqlite3_column_count(statement_); ++i) {
            if (sqlite3_stricmp(sqlite3_column_name(statement_, i), name) == 0)
                return i;
        }
        return -1;
    }

  private:
    sqlite3_stmt* statement_;
};

RecordStore::RecordStore(const std::filesystem::path& directory, BusyWait busyWait) {
    const std::string path = (directory / kStoreFileName).string();
    const int opened =
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (opened != SQLITE_OK) {
        log::error("store", "cannot open " + path + ": " +
                                (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(opened)));
        close();
        return;
    }
    sqlite3_busy_timeout(db_, busyWait == BusyWait::Timeout ? kBusyTimeoutMs : 0);
    // Sorting and grouping stay in memory, so nothing is written outside the directory; the
    // probe reads the file's header, so a file that is not a database is found here, untouched.
    if (sqlite3_exec(db_, "PRAGMA temp_store = MEMORY", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
        log::error("store", "cannot use " + path + ": " + sqlite3_errmsg(db_));
        close();
    }
}

RecordStore::~RecordStore() {
    close();
}

RecordStore::RecordStore(RecordStore&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), summariesChecked_(other.summariesChecked_) {}

RecordStore& RecordStore::operator=(RecordStore&& other) noexcept {
    if (this != &other) {
        close();
        db_ = std::exchange(other.db_, nullptr);
        summariesChecked_ = other.summariesChecked_;
    }
    return *this;
}

void RecordStore::close() {
    sqlite3_close(db_);
    db_ = nullptr;
}

void RecordStore::logFailure(const char* what) const {
    log::error("store", std::string(what) + " failed: " + sqlite3_errmsg(db_));
}

std::optional<RecordStore::Statement> RecordStore::prepare(const char* sql, const Values& values,
                                                           const char* what) {
    if (!db_)
        return std::nullopt;
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr) != SQLITE_OK) {
        logFailure(what);
        sqlite3_finalize(raw);
        return std::nullopt;
    }
    Statement statement(raw);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const int slot = static_cast<int>(i) + 1;
        const int bound =
            values[i] ? sqlite3_bind_text(raw, slot, values[i]->c_str(),
                                          static_cast<int>(values[i]->size()), SQLITE_TRANSIENT)
                      : sqlite3_bind_null(raw, slot);
        if (bound != SQLITE_OK) {
            logFailure(what);
            return std::nullopt;
        }
    }
    return statement;
}

bool RecordStore::execute(const char* sql, const Values& values, const char* what) {
    auto statement = prepare(sql, values, what);
    if (!statement)
        return false;
    if (statement->step() != SQLITE_DONE) {
        logFailure(what);
        return false;
    }
    return true;
}

bool RecordStore::createTables() {
    bool created = true;
    for (const char* sql : {kCreateChronicles, kCreateAchieve, kCreateKeystamp, kIndexByModeAndTime,
                            kIndexByModeDifficultyAndTime}) {
        created = execute(sql, {}, "creating the tables") && created;
    }
    return summariesReady() && created;
}

bool RecordStore::summariesReady() {
    if (summariesChecked_)
        return true;
    const char* what = "checking the summaries";
    auto statement = prepare(kSummaryParts.c_str(), {}, what);
    if (!statement)
        return false;
    if (statement->step() != SQLITE_ROW) {
        logFailure(what);
        return false;
    }
    if (columnNumber(statement->get(), 0) == kSummaryPartCount)
        return summariesChecked_ = true;
    statement.reset();
    // Taken for writing first, so no row is added between the count and the triggers.
    if (!execute("BEGIN IMMEDIATE", {}, "building the summaries"))
        return false;
    for (const auto& sql : summaryRebuild()) {
        if (!execute(sql.c_str(), {}, "building the summaries")) {
            execute("ROLLBACK", {}, "building the summaries");
            return false;
        }
    }
    summariesChecked_ = execute("COMMIT", {}, "building the summaries");
    if (!summariesChecked_)
        execute("ROLLBACK", {}, "building the summaries");
    return summariesChecked_;
}

bool RecordStore::storeClientId(const std::string& timestamp, const std::string& clientId) {
    return execute(kInsertKeystamp, {timestamp, clientId}, "storing the client id");
}

bool RecordStore::recordDuel(const DuelRecord& duel) {
    Values values{duel.timestamp,
                  decimal(duel.playerchar),
                  decimal(duel.enemychar),
                  duel.gamemode,
                  decimal(duel.difficulty),
                  decimal(duel.stage),
                  duel.outcome,
                  decimal(duel.scores.combat),
                  decimal(duel.scores.spell),
                  decimal(duel.scores.combo),
                  decimal(duel.scores.technique)};
    const auto& opponent = duel.opponentScores;
    for (auto score :
         {&ScoreSet::combat, &ScoreSet::spell, &ScoreSet::combo, &ScoreSet::technique}) {
        values.push_back(opponent ? decimal((*opponent).*score) : std::nullopt);
    }
    return execute(kInsertChronicle, values, "recording a duel");
}

bool RecordStore::recordAchievement(const std::string& timestamp) {
    return execute(kInsertAchieve, {timestamp, "true"}, "recording an achievement");
}

int RecordStore::countAchievements() {
    const char* what = "counting achievements";
    auto statement = prepare(kCountAchieve, {}, what);
    if (!statement)
        return 0;
    if (statement->step() != SQLITE_ROW) {
        logFailure(what);
        return 0;
    }
    return static_cast<int>(columnNumber(statement->get(), 0));
}

StoredClientId RecordStore::readClientId() {
    const char* what = "reading the client id";
    auto statement = prepare(kSelectKeystamp, {}, what);
    if (!statement)
        return {};
    StoredClientId found;
    int stepped;
    while ((stepped = statement->step()) == SQLITE_ROW) {
        ++found.rows;
        found.keyId = columnText(statement->get(), 0);
    }
    if (stepped != SQLITE_DONE) {
        logFailure(what);
        return {};
    }
    return found;
}

std::vector<DuelRecord> RecordStore::allDuels() {
    const char* what = "reading every duel";
    auto statement = prepare(kSelectEveryDuel, {}, what);
    if (!statement)
        return {};
    sqlite3_stmt* raw = statement->get();
    const auto number = [raw](int column) { return static_cast<int>(columnNumber(raw, column)); };
    const auto scores = [raw](int first) {
        return ScoreSet{columnNumber(raw, first), columnNumber(raw, first + 1),
                        columnNumber(raw, first + 2), columnNumber(raw, first + 3)};
    };
    std::vector<DuelRecord> duels;
    int stepped;
    while ((stepped = statement->step()) == SQLITE_ROW) {
        DuelRecord& duel = duels.emplace_back();
        duel.timestamp = columnText(raw, 0);
        duel.playerchar = number(1);
        duel.enemychar = number(2);
        duel.gamemode = columnText(raw, 3);
        duel.difficulty = number(4);
        duel.stage = number(5);
        duel.outcome = columnText(raw, 6);
        duel.scores = scores(7);
        for (int column = 11; column <= 14; ++column) {
            if (sqlite3_column_type(raw, column) != SQLITE_NULL)
                duel.opponentScores = scores(11);
        }
    }
    if (stepped != SQLITE_DONE) {
        logFailure(what);
        return {};
    }
    return duels;
}

std::vector<ChronicleRow> RecordStore::chronicleRows(const char* sql, const Values& values,
                                                     const char* what) {
    auto statement = prepare(sql, values, what);
    if (!statement)
        return {};
    sqlite3_stmt* raw = statement->get();
    const int timestamp = statement->column("timestamp");
    const int playerchar = statement->column("playerchar");
    const int difficulty = statement->column("difficulty");
    const int outcome = statement->column("outcome");
    const int combat = statement->column("combatscore");
    const int spell = statement->column("spellscore");
    const int combo = statement->column("comboscore");
    const int technique = statement->column("techniquescore");

    std::vector<ChronicleRow> rows;
    int stepped;
    while ((stepped = statement->step()) == SQLITE_ROW) {
        ChronicleRow& row = rows.emplace_back();
        row.timestamp = columnText(raw, timestamp);
        row.playerchar = columnNumber(raw, playerchar);
        row.difficulty = columnText(raw, difficulty);
        row.outcome = columnText(raw, outcome);
        row.scores = {columnNumber(raw, combat), columnNumber(raw, spell), columnNumber(raw, combo),
                      columnNumber(raw, technique)};
    }
    if (stepped != SQLITE_DONE) {
        logFailure(what);
        return {};
    }
    return rows;
}

// Folds one row per character (its duels, victories and, from the totals, its averaged rows
// and the halves of their totals) into the page's counts and totals. Counts are clamped to
// what an int holds, so a damaged summary reads as large figures, never as an overflow.
ModeSummary RecordStore::characterGroups(const std::string& sql, const Values& values,
                                         const char* what) {
    auto statement = prepare(sql.c_str(), values, what);
    if (!statement)
        return {};
    sqlite3_stmt* raw = statement->get();
    const int playerchar = statement->column("playerchar");
    const int duels = statement->column("duels");
    const int victories = statement->column("victories");
    const int averaged = statement->column("averaged");
    const int scoreHigh = statement->column("scorehigh");
    const int scoreLow = statement->column("scorelow");
    const auto count = [raw](int column) {
        return std::clamp<std::int64_t>(columnNumber(raw, column), 0, INT_MAX);
    };
    const auto add = [](int& to, std::int64_t by) {
        to = static_cast<int>(std::min<std::int64_t>(INT_MAX, to + by));
    };

    ModeSummary summary;
    PageCounts& counts = summary.counts;
    std::int64_t mostplayedDuels = 0;
    int stepped;
    while ((stepped = statement->step()) == SQLITE_ROW) {
        const std::int64_t groupDuels = count(duels);
        const std::int64_t groupVictories = std::min(count(victories), groupDuels);
        add(counts.victories, groupVictories);
        add(counts.defeats, groupDuels - groupVictories);
        if (groupDuels > mostplayedDuels) {
            mostplayedDuels = groupDuels;
            counts.mostplayed = columnNumber(raw, playerchar);
        }
        add(summary.totals.records, count(averaged));
        summary.totals.scoreSum += ScoreSum(columnNumber(raw, scoreHigh)) * (ScoreSum(1) << 32) +
                                   columnNumber(raw, scoreLow);
    }
    if (stepped != SQLITE_DONE) {
        logFailure(what);
        return {};
    }
    return summary;
}

std::vector<ChronicleRow> RecordStore::singlePlayerRecentRows(const std::string& difficulty,
                                                              const std::string& gamemode) {
    return chronicleRows(kSinglePlayerRecent, {difficulty, gamemode},
                         "reading a page's recent duels");
}

PageCounts RecordStore::singlePlayerCounts(const std::string& difficulty,
                                           const std::string& gamemode) {
    if (!summariesReady())
        return {};
    return characterGroups(kSinglePlayerCounts, {difficulty, gamemode}, "counting a page's duels")
        .counts;
}

std::string RecordStore::onlineRecentBound(const std::string& gamemode) {
    const char* what = "reading a mode's recent bound";
    auto statement = prepare(kOnlineRecentTimestamps, {gamemode}, what);
    if (!statement)
        return kNoBound;
    std::string bound = kNoBound;
    int stepped;
    while ((stepped = statement->step()) == SQLITE_ROW)
        bound = columnText(statement->get(), 0);
    if (stepped != SQLITE_DONE) {
        logFailure(what);
        return kNoBound;
    }
    return bound;
}

std::vector<ChronicleRow> RecordStore::onlineRecentRows(const std::string& gamemode) {
    return chronicleRows(kOnlineRecent, {gamemode}, "reading a mode's recent duels");
}

PageCounts RecordStore::onlineRecentCounts(const std::string& gamemode, const std::string& bound) {
    return characterGroups(kOnlineRecentCounts, {gamemode, bound}, "counting a mode's recent duels")
        .counts;
}

ModeSummary RecordStore::onlineSummary(const std::string& gamemode) {
    if (!summariesReady())
        return {};
    return characterGroups(kOnlineSummary, {gamemode}, "summing a mode's duels");
}

} // namespace tov::store
