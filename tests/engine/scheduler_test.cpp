/*
 * Checks when and in what order Scheduler timers fire as time is moved forward in large steps.
 * During a step the clock stands at each timer's own due time while its callback runs, so work
 * scheduled from a callback counts from there and may still fire in the same step. Timers can be
 * cancelled one by one or by scope, also from inside callbacks.
 */
#include "engine/core/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tov {
namespace {

using Fired = std::vector<std::pair<std::string, TimeMs>>;

TEST(Scheduler, OneStepFiresByDueTimeThenCreationWithNowAtEachDueTime) {
    Scheduler clock;
    Fired fired;
    // Builds a callback that records its name and the clock's time; the name is copied because the
    // callback runs after note has returned.
    auto note = [&](std::string name) {
        return [&fired, &clock, name] { fired.emplace_back(name, clock.now()); };
    };
    clock.after(30, note("c30"));
    clock.after(10, note("a10"));
    clock.after(10, note("b10"));
    clock.at(20, note("d20"));
    // One step covers all four timers. The 30 ms one was created first but fires last, and the two
    // due at 10 keep their order of creation.
    clock.advanceTo(50);
    EXPECT_EQ(fired, (Fired{{"a10", 10}, {"b10", 10}, {"d20", 20}, {"c30", 30}}));
    EXPECT_EQ(clock.now(), 50);
}

TEST(Scheduler, CompletionScheduledInsideAStepFiresInThatStepAtItsOwnTime) {
    Scheduler clock;
    Fired fired;
    // Fires at 10, so the inner timer is due at 15, still within the step to 16. The one with no
    // delay is due at 10 and goes before the one waiting for 12.
    clock.after(10, [&] {
        fired.emplace_back("outer", clock.now());
        clock.after(5, [&] { fired.emplace_back("inner", clock.now()); });
        clock.after(0, [&] { fired.emplace_back("zero", clock.now()); });
    });
    clock.after(12, [&] { fired.emplace_back("later", clock.now()); });
    clock.advanceTo(16);
    EXPECT_EQ(fired, (Fired{{"outer", 10}, {"zero", 10}, {"later", 12}, {"inner", 15}}));
}

TEST(Scheduler, NothingFiresBeforeItsDueTime) {
    Scheduler clock;
    int fired = 0;
    clock.after(4000, [&] { ++fired; });
    clock.advanceTo(3999);
    EXPECT_EQ(fired, 0);
    clock.advanceTo(4000);
    EXPECT_EQ(fired, 1);
}

TEST(Scheduler, RepeatingTimersCountTheirPassesAndStopWhenDone) {
    Scheduler clock;
    std::vector<std::pair<int, TimeMs>> passes;
    // The arguments are the interval, the number of passes and a callback given the pass number,
    // which starts at 1.
    clock.every(100, 3, [&](int pass) { passes.emplace_back(pass, clock.now()); });
    clock.advanceTo(1000);
    EXPECT_EQ(passes, (std::vector<std::pair<int, TimeMs>>{{1, 100}, {2, 200}, {3, 300}}));
    EXPECT_EQ(clock.size(), 0u);
}

TEST(Scheduler, EndlessTimerRunsUntilCancelledFromItsOwnCallback) {
    Scheduler clock;
    int passes = 0;
    // Captured by reference, as the id is known only once every has returned. The seventh pass, at
    // 350 ms, cancels the timer from inside its own callback.
    TimerId id = 0;
    id = clock.every(50, 0, [&](int pass) {
        passes = pass;
        if (pass == 7)
            clock.cancel(id);
    });
    clock.advanceTo(10000);
    EXPECT_EQ(passes, 7);
    EXPECT_FALSE(clock.pending(id));
}

TEST(Scheduler, CancelAndCancelScope) {
    Scheduler clock;
    const ScopeId scene = clock.newScope();
    const ScopeId other = clock.newScope();
    std::vector<std::string> fired;
    // Belongs to no scope, so it has to be cancelled through its id.
    TimerId plain = clock.after(10, [&] { fired.push_back("plain"); });
    clock.after(
        10, [&] { fired.push_back("scene"); }, scene);
    clock.every(
        5, 0, [&](int) { fired.push_back("scene-repeat"); }, scene);
    clock.after(
        10, [&] { fired.push_back("other"); }, other);
    clock.cancel(plain);
    // Takes both the single and the repeating timer of this scope, and leaves the one in the other
    // scope alone.
    clock.cancelScope(scene);
    clock.cancel(plain); // a second cancel is harmless
    clock.advanceTo(100);
    EXPECT_EQ(fired, std::vector<std::string>{"other"});
}

TEST(Scheduler, CancellingALaterTimerFromAnEarlierOneInTheSameStep) {
    Scheduler clock;
    bool lateFired = false;
    TimerId late = clock.after(20, [&] { lateFired = true; });
    clock.after(10, [&] { clock.cancel(late); });
    // Both timers are due within this step, so the due ones must not be collected up front: the
    // cancel at 10 has to stop the timer at 20.
    clock.advanceTo(30);
    EXPECT_FALSE(lateFired);
}

} // namespace
} // namespace tov
