/*
 * Keeps timers in a map sorted by due time and creation order, with an index from timer id to map
 * key so that one can be cancelled by id. Both containers change together. Advancing the clock
 * pulls out the first entry, sets now_ to its due time, runs it and looks again, so timers added
 * by a callback fire in the same step if they are due.
 */
#include "engine/core/scheduler.h"

#include <vector>

namespace tov {

TimerId Scheduler::schedule(TimeMs due, Entry e) {
    Key key{due < now_ ? now_ : due, ++order_};
    TimerId id = e.id;
    index_[id] = key;
    queue_.emplace(key, std::move(e));
    return id;
}

TimerId Scheduler::after(TimeMs delayMs, std::function<void()> fn, ScopeId scope) {
    return at(now_ + (delayMs < 0 ? 0 : delayMs), std::move(fn), scope);
}

TimerId Scheduler::at(TimeMs due, std::function<void()> fn, ScopeId scope) {
    Entry e{++lastId_, scope, 0, 0, 0, [f = std::move(fn)](int) { f(); }};
    return schedule(due, std::move(e));
}

TimerId Scheduler::every(TimeMs periodMs, int count, std::function<void(int)> fn, ScopeId scope) {
    if (periodMs < 1)
        periodMs = 1;
    Entry e{++lastId_, scope, periodMs, count, 0, std::move(fn)};
    return schedule(now_ + periodMs, std::move(e));
}

void Scheduler::cancel(TimerId id) {
    auto it = index_.find(id);
    if (it == index_.end())
        return;
    queue_.erase(it->second);
    index_.erase(it);
}

void Scheduler::cancelScope(ScopeId scope) {
    // Ids are collected first because cancel() erases from the map this loop walks.
    std::vector<TimerId> doomed;
    for (const auto& [key, e] : queue_)
        if (e.scope == scope)
            doomed.push_back(e.id);
    for (TimerId id : doomed)
        cancel(id);
}

void Scheduler::advanceTo(TimeMs t, const std::function<void()>& afterEach) {
    while (!queue_.empty() && queue_.begin()->first.due <= t) {
        auto node = queue_.extract(queue_.begin());
        Key key = node.key();
        Entry e = std::move(node.mapped());
        index_.erase(e.id);
        now_ = key.due;
        e.pass += 1;
        // With a count of 3, passes 1 and 2 go back in the queue and pass 3 does not; remaining
        // itself stays unchanged.
        bool again = e.period > 0 && (e.remaining == 0 || e.pass < e.remaining);
        // A repeating entry is rescheduled before the call, so it keeps its own copy.
        auto fn = again ? e.fn : std::move(e.fn);
        int pass = e.pass;
        if (again) {
            // Rescheduled before the call, under the same id, so the callback can cancel it.
            TimerId id = e.id;
            // Counting from the due time avoids drift: a period of 100 stepped to 350 fires at
            // 100, 200 and 300.
            Key next{key.due + e.period, ++order_};
            index_[id] = next;
            queue_.emplace(next, std::move(e));
        }
        fn(pass);
        if (afterEach)
            afterEach();
    }
    if (t > now_)
        now_ = t;
}

} // namespace tov
