#pragma once

// One thread's event loop on epoll: the descriptors it watches, tasks that other threads hand
// it and deadlines. A wake-up runs every ready watcher, then the handed-over tasks, then the due
// deadlines, then the after-wake-up hook, so the owner can do once per wake-up what its watchers
// asked for (one write per connection). Level-triggered: a watcher that leaves input unread is
// woken again on the next round, after the others.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <queue>
#include <vector>

namespace tov::relay {

class EventLoop {
  public:
    using Clock = std::chrono::steady_clock;
    using Task = std::function<void()>;

    struct Watcher {
        // `events` as epoll reports them (EPOLLIN, EPOLLOUT, EPOLLHUP, EPOLLERR).
        virtual void onReady(std::uint32_t events) = 0;

      protected:
        ~Watcher() = default;
    };

    // Throws std::system_error when the kernel refuses an epoll instance or an eventfd.
    EventLoop();
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // On the loop's thread (or before it runs). False when the kernel refuses (errno tells).
    bool watch(int fd, std::uint32_t events, Watcher& watcher);
    bool change(int fd, std::uint32_t events, Watcher& watcher);
    void unwatch(int fd);
    void at(Clock::time_point when, Task task);
    void setAfterWakeUp(Task hook) { afterWakeUp_ = std::move(hook); }

    // From any thread.
    void post(Task task);
    // Ends run() after the wake-up in progress; tasks posted later wait for runPosted().
    void stop();

    void run();
    // Runs what was posted and not yet run, then the after-wake-up hook; for the owner once the
    // loop's thread has ended.
    void runPosted();

  private:
    struct Deadline {
        Clock::time_point when;
        std::uint64_t order; // equal times keep the order they were set in
        Task task;
        bool operator>(const Deadline& other) const {
            return when != other.when ? when > other.when : order > other.order;
        }
    };
    struct Wakeup final : Watcher {
        explicit Wakeup(EventLoop& loop) : loop(loop) {}
        void onReady(std::uint32_t) override;
        EventLoop& loop;
    };

    int waitMilliseconds() const;
    void runDeadlines();

    int epoll_ = -1;
    int wakeupFd_ = -1;
    Wakeup wakeup_{*this};
    std::atomic<bool> stopped_{false};
    std::mutex mutex_;
    std::vector<Task> posted_;   // under mutex_
    std::vector<Task> running_;  // the loop's own copy while it runs them
    bool wakeupPending_ = false; // under mutex_: the eventfd has been written since the last run
    std::priority_queue<Deadline, std::vector<Deadline>, std::greater<>> deadlines_;
    std::uint64_t nextOrder_ = 0;
    Task afterWakeUp_;
};

} // namespace tov::relay
