#include "relay/event_loop.h"

#include <array>
#include <cerrno>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace tov::relay {

namespace {

// Ready descriptors taken per wake-up; more wait for the next round. The owner writes once all of
// them have been read, so a frame read first waits for the whole batch: 32 ready connections
// take a few hundred microseconds, 256 took milliseconds under load.
constexpr int eventsPerWakeUp = 32;

} // namespace

EventLoop::EventLoop() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) {
        throw std::system_error(errno, std::generic_category(), "epoll_create1");
    }
    wakeupFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeupFd_ < 0 || !watch(wakeupFd_, EPOLLIN, wakeup_)) {
        const int error = errno;
        ::close(epoll_);
        if (wakeupFd_ >= 0) {
            ::close(wakeupFd_);
        }
        throw std::system_error(error, std::generic_category(), "eventfd");
    }
}

EventLoop::~EventLoop() {
    ::close(wakeupFd_);
    ::close(epoll_);
}

bool EventLoop::watch(int fd, std::uint32_t events, Watcher& watcher) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = &watcher;
    return ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev) == 0;
}

bool EventLoop::change(int fd, std::uint32_t events, Watcher& watcher) {
    epoll_event ev{};
    ev.events = events;
    ev.data.ptr = &watcher;
    return ::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &ev) == 0;
}

void EventLoop::unwatch(int fd) {
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
}

void EventLoop::at(Clock::time_point when, Task task) {
    deadlines_.push({when, nextOrder_++, std::move(task)});
}

void EventLoop::post(Task task) {
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
        wake = !std::exchange(wakeupPending_, true);
    }
    // One write until the loop has taken what is waiting: a burst of tasks costs one wake-up.
    if (wake) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeupFd_, &one, sizeof one);
    }
}

void EventLoop::stop() {
    stopped_ = true;
    post([] {});
}

void EventLoop::Wakeup::onReady(std::uint32_t) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(loop.wakeupFd_, &count, sizeof count);
    {
        std::lock_guard lock(loop.mutex_);
        loop.running_.swap(loop.posted_);
        loop.wakeupPending_ = false;
    }
    for (auto& task : loop.running_) {
        task();
    }
    loop.running_.clear();
}

int EventLoop::waitMilliseconds() const {
    if (deadlines_.empty()) {
        return -1;
    }
    const auto left = deadlines_.top().when - Clock::now();
    if (left <= Clock::duration::zero()) {
        return 0;
    }
    // Rounded up, so a deadline is never woken for too early.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

void EventLoop::runDeadlines() {
    const auto now = Clock::now();
    while (!deadlines_.empty() && deadlines_.top().when <= now) {
        // The task may set new deadlines, so it leaves the queue before it runs.
        auto task = std::move(const_cast<Deadline&>(deadlines_.top()).task);
        deadlines_.pop();
        task();
    }
}

void EventLoop::run() {
    std::array<epoll_event, eventsPerWakeUp> events;
    while (!stopped_) {
        const int ready = ::epoll_wait(epoll_, events.data(), eventsPerWakeUp, waitMilliseconds());
        for (int i = 0; i < ready; ++i) {
            static_cast<Watcher*>(events[i].data.ptr)->onReady(events[i].events);
        }
        runDeadlines();
        if (afterWakeUp_) {
            afterWakeUp_();
        }
    }
}

void EventLoop::runPosted() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (posted_.empty()) {
                break;
            }
        }
        wakeup_.onReady(EPOLLIN);
        if (afterWakeUp_) {
            afterWakeUp_();
        }
    }
}

} // namespace tov::relay
