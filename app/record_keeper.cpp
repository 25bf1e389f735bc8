#include "app/record_keeper.h"

#include "engine/core/log.h"

#include <iterator>
#include <utility>

namespace tov {

namespace {

bool writeRow(store::RecordStore& store, const RecordKeeper::Row& row) {
    if (const auto* duel = std::get_if<store::DuelRecord>(&row))
        return store.recordDuel(*duel);
    return store.recordAchievement(std::get<AchievementRow>(row).timestamp);
}

} // namespace

RecordKeeper::RecordKeeper(Scheduler& clock, const std::string& documents)
    : clock_(clock), documents_(documents) {}

RecordKeeper::~RecordKeeper() {
    clock_.cancel(retryTimer_);
    if (!rows_.empty())
        logLost();
}

store::RecordStore RecordKeeper::open() {
    store::RecordStore store(documents_);
    if (rows_.empty())
        return store;
    store.createTables();
    if (!writePending(store) && lastTryAtNextOpen_)
        logLost();
    return store;
}

void RecordKeeper::write(store::RecordStore& store, std::vector<Row> rows) {
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    if (!writePending(store))
        startRetries();
}

bool RecordKeeper::writePending(store::RecordStore& store) {
    while (!rows_.empty() && writeRow(store, rows_.front()))
        rows_.pop_front();
    if (rows_.empty()) {
        clock_.cancel(retryTimer_);
        lastTryAtNextOpen_ = false;
    }
    return rows_.empty();
}

void RecordKeeper::startRetries() {
    clock_.cancel(retryTimer_);
    lastTryAtNextOpen_ = false;
    retry(0);
}

// Schedules try `attempt`; a try that fails schedules the next, and after the last the next
// screen that opens the store has one more.
void RecordKeeper::retry(std::size_t attempt) {
    if (attempt == std::size(kRetryDelaysMs)) {
        lastTryAtNextOpen_ = true;
        return;
    }
    const TimeMs wait = kRetryDelaysMs[attempt] - (attempt ? kRetryDelaysMs[attempt - 1] : 0);
    retryTimer_ = clock_.after(wait, [this, attempt] {
        retryTimer_ = 0;
        // No waiting on a busy file here: the game goes on while the store is locked.
        store::RecordStore store(documents_, store::RecordStore::BusyWait::None);
        store.createTables();
        if (!writePending(store))
            retry(attempt + 1);
    });
}

void RecordKeeper::logLost() {
    log::error("store",
               std::to_string(rows_.size()) + " rows lost: the store refused them at every try");
    rows_.clear();
    lastTryAtNextOpen_ = false;
}

} // namespace tov
