#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>

namespace tov {

using TimeMs = int64_t;
using ScopeId = uint32_t;
using TimerId = uint64_t;

// The one virtual clock and every pending completion on it. A step to time T fires, in
// (due time, creation) order, everything due at or before T, each seeing now() at its own
// due time. Nothing here reads the wall clock.
class Scheduler {
  public:
    TimeMs now() const { return now_; }

    // One-shot: fn runs once, delayMs from now.
    TimerId after(TimeMs delayMs, std::function<void()> fn, ScopeId scope = 0);
    // Repeating: fn(pass) every periodMs, `count` times (0 = endless). pass counts from 1.
    TimerId every(TimeMs periodMs, int count, std::function<void(int pass)> fn, ScopeId scope = 0);
    // At an absolute time (used by tweens and sequences for their completions).
    TimerId at(TimeMs due, std::function<void()> fn, ScopeId scope = 0);

    // Cancelling a timer that already fired or was cancelled does nothing.
    void cancel(TimerId id);
    void cancelScope(ScopeId scope);
    bool pending(TimerId id) const { return index_.count(id) != 0; }
    size_t size() const { return queue_.size(); }

    // Fires everything due at or before t and leaves now() at t. The hook runs after each
    // completion (the engine applies queued scene changes there).
    void advanceTo(TimeMs t, const std::function<void()>& afterEach = {});

    ScopeId newScope() { return ++lastScope_; }

  private:
    struct Key {
        TimeMs due;
        uint64_t order;
        bool operator<(const Key& o) const { return due != o.due ? due < o.due : order < o.order; }
    };
    struct Entry {
        TimerId id;
        ScopeId scope;
        TimeMs period; // 0 for one-shot
        int remaining; // repeats left, 0 endless (for repeating)
        int pass;
        std::function<void(int)> fn;
    };
    TimerId schedule(TimeMs due, Entry e);

    TimeMs now_ = 0;
    uint64_t order_ = 0;
    TimerId lastId_ = 0;
    ScopeId lastScope_ = 0;
    std::map<Key, Entry> queue_;
    std::unordered_map<TimerId, Key> index_;
};

} // namespace tov
