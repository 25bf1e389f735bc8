// The relay's event loop: tasks from other threads, deadlines, descriptors and the
// after-wake-up hook, each run on the loop's thread, in order.

#include "relay/event_loop.h"

#include <gtest/gtest.h>

#include <sys/epoll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tov::relay {
namespace {

using namespace std::chrono_literals;

TEST(EventLoop, TasksFromAnotherThreadRunInTheirOrderOnTheLoopsThread) {
    EventLoop loop;
    std::vector<int> ran;
    std::thread::id ranOn;
    std::thread runner([&] { loop.run(); });
    const auto loopThread = runner.get_id();
    for (int n = 0; n < 1000; ++n) {
        loop.post([&, n] {
            ran.push_back(n);
            ranOn = std::this_thread::get_id();
        });
    }
    loop.post([&] { loop.stop(); });
    runner.join();
    ASSERT_EQ(ran.size(), 1000u);
    for (int n = 0; n < 1000; ++n) {
        EXPECT_EQ(ran[static_cast<std::size_t>(n)], n);
    }
    EXPECT_EQ(ranOn, loopThread);
}

TEST(EventLoop, DeadlinesRunInTimeOrderNeverEarlyAndEqualOnesInTheOrderSet) {
    EventLoop loop;
    std::vector<std::string> ran;
    const auto start = EventLoop::Clock::now();
    EventLoop::Clock::duration firstAfter{};
    loop.at(start + 60ms, [&] {
        ran.push_back("late");
        loop.stop();
    });
    loop.at(start + 20ms, [&] {
        ran.push_back("early-1");
        firstAfter = EventLoop::Clock::now() - start;
    });
    loop.at(start + 20ms, [&] { ran.push_back("early-2"); });
    loop.run();
    EXPECT_EQ(ran, (std::vector<std::string>{"early-1", "early-2", "late"}));
    EXPECT_GE(firstAfter, 20ms);
}

TEST(EventLoop, AReadyDescriptorIsReportedUntilReadAndTheHookFollowsEachWakeUp) {
    struct Reader final : EventLoop::Watcher {
        void onReady(std::uint32_t events) override {
            ++wakeUps;
            EXPECT_NE(events & EPOLLIN, 0u);
            char byte = 0;
            // One byte per wake-up: the rest is reported again on the next round.
            if (::read(fd, &byte, 1) == 1) {
                got += byte;
            }
        }
        int fd = -1;
        int wakeUps = 0;
        std::string got;
    };
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    EventLoop loop;
    Reader reader;
    reader.fd = pair[0];
    ASSERT_TRUE(loop.watch(pair[0], EPOLLIN, reader));
    std::vector<int> hookAfter; // wake-ups of the reader each time the hook ran
    loop.setAfterWakeUp([&] {
        hookAfter.push_back(reader.wakeUps);
        if (reader.got.size() == 3) {
            loop.stop();
        }
    });
    ASSERT_EQ(::write(pair[1], "abc", 3), 3);
    loop.run();
    EXPECT_EQ(reader.got, "abc");
    EXPECT_EQ(reader.wakeUps, 3);
    EXPECT_EQ(hookAfter, (std::vector<int>{1, 2, 3}));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(EventLoop, WhatArrivesAfterTheStopRunsInRunPosted) {
    EventLoop loop;
    int ran = 0;
    int hooks = 0;
    loop.setAfterWakeUp([&] { ++hooks; });
    loop.post([&] { loop.stop(); });
    loop.run();
    EXPECT_EQ(hooks, 1);
    loop.post([&] { ++ran; });
    loop.post([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    loop.runPosted();
    EXPECT_EQ(ran, 2);
    EXPECT_EQ(hooks, 2) << "the hook follows the late tasks too";
}

} // namespace
} // namespace tov::relay
