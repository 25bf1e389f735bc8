#include "app/record_keeper.h"

#include "tests/store/raw_database.h"
#include "tests/store/temp_folder.h"
#include "tests/support/captured_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace tov {
namespace {

using testing::RawDatabase;

store::DuelRecord storyDuel() {
    store::DuelRecord duel;
    duel.timestamp = "0615261200";
    duel.playerchar = 3;
    duel.enemychar = 5;
    duel.gamemode = "Story";
    duel.difficulty = 1;
    duel.stage = 6;
    duel.outcome = "V";
    duel.scores = {600, 275, 0, 331};
    return duel;
}

// Another program holds the store locked with a write of its own while the story's last duel
// ends: the two rows it refuses wait in the keeper, in order, and go in once the lock is gone,
// at a try on the clock or when a screen next opens the store; only when the last of those
// tries fails are they logged as lost.
TEST(RecordKeeper, RowsTheLockedStoreRefusedGoInOnceItIsFree) {
    constexpr TimeMs kNever = -1;
    struct Case {
        const char* name;
        TimeMs released; // on the clock, from the refused write
        TimeMs screenAt; // a screen opens the store (kNever: none does)
        int rows;        // of each table, at the end
        bool lost;
    };
    const TimeMs afterTheTries = RecordKeeper::kRetryDelaysMs[3] + 1000;
    const Case cases[] = {
        {"released between two tries", 10000, kNever, 1, false},
        {"released before a screen opens the store, between two tries", 10000, 12000, 1, false},
        {"released after the tries; the next screen writes them", afterTheTries,
         afterTheTries + 1000, 1, false},
        {"still locked at the next screen after the tries", kNever, afterTheTries, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder folder;
        const std::string documents = folder.path().string();
        const auto file = folder.path() / store::kStoreFileName;
        Scheduler clock;
        testkit::CapturedProcessLog log;
        auto keeper = std::make_unique<RecordKeeper>(clock, documents);
        store::RecordStore duelStore = keeper->open();
        ASSERT_TRUE(duelStore.createTables());

        auto lock = std::make_unique<RawDatabase>(file);
        lock->exec("BEGIN EXCLUSIVE");
        keeper->write(duelStore, {storyDuel(), AchievementRow{"0615261200"}});
        EXPECT_EQ(keeper->pending(), 2u);

        std::vector<std::pair<TimeMs, std::function<void()>>> events;
        if (c.released != kNever)
            events.emplace_back(c.released, [&] { lock.reset(); });
        if (c.screenAt != kNever)
            events.emplace_back(c.screenAt, [&] { keeper->open(); });
        std::sort(events.begin(), events.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [at, event] : events) {
            clock.advanceTo(at);
            event();
        }
        clock.advanceTo(afterTheTries + 60000);
        EXPECT_EQ(keeper->pending(), 0u);
        EXPECT_EQ(log.contains("rows lost"), c.lost) << log.text();

        // Nothing is left to write twice, whatever opens the store later.
        lock.reset();
        keeper->open();
        keeper.reset();
        RawDatabase raw(file);
        EXPECT_EQ(raw.query("SELECT timestamp, outcome FROM chronicles").size(),
                  static_cast<std::size_t>(c.rows));
        EXPECT_EQ(raw.query("SELECT timestamp FROM achieve").size(),
                  static_cast<std::size_t>(c.rows));
    }
}

} // namespace
} // namespace tov
