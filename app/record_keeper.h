#pragma once

#include "engine/core/scheduler.h"
#include "store/record_store.h"

#include <deque>
#include <string>
#include <variant>
#include <vector>

namespace tov {

// The story's achievement row: its time stamp (`wonthegame` is always "true").
struct AchievementRow {
    std::string timestamp;
};

// The rows of finished duels on their way into the record store. A row the store refuses
// (another program holding the file locked past the busy timeout, say) is kept here, in order,
// and tried again on the clock a few times over about a minute, and by the next screen that
// opens the store; only when all of those failed is it logged as lost. The keeper lives as long
// as the game, so a row outlives the duel screen that made it. A row leaves the keeper once it
// is written, so none is written twice.
class RecordKeeper {
  public:
    using Row = std::variant<store::DuelRecord, AchievementRow>;

    // The tries after a refusal, counted from it (5 s, 15 s, 30 s and 60 s).
    static constexpr TimeMs kRetryDelaysMs[] = {5000, 15000, 30000, 60000};

    // `documents`: the folder of the store, read at each use.
    RecordKeeper(Scheduler& clock, const std::string& documents);
    ~RecordKeeper();
    RecordKeeper(const RecordKeeper&) = delete;
    RecordKeeper& operator=(const RecordKeeper&) = delete;

    // Opens the store for a screen; with rows pending, makes its tables and writes them first.
    store::RecordStore open();

    // Writes `rows` through `store` (the screen's connection, open or not), after the rows
    // still pending.
    void write(store::RecordStore& store, std::vector<Row> rows);

    std::size_t pending() const { return rows_.size(); }

  private:
    // Writes the pending rows in order up to the first the store refuses; whether none is left.
    bool writePending(store::RecordStore& store);
    void startRetries();
    void retry(std::size_t attempt);
    void logLost();

    Scheduler& clock_;
    const std::string& documents_;
    std::deque<Row> rows_;
    TimerId retryTimer_ = 0;
    // Every timed try failed: the next screen that opens the store has the last one.
    bool lastTryAtNextOpen_ = false;
};

} // namespace tov
