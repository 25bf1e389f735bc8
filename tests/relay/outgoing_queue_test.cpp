// What a relay connection has yet to send: whole frames in order, whatever the socket takes at a
// time, and never more unsent bytes than its limit.

#include "relay/outgoing_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tov::relay {
namespace {

std::string numberedFrame(int n) {
    return "<" + std::to_string(n) + std::string(static_cast<std::size_t>(n % 37), '.') + ">";
}

// A socket that takes at most `take` bytes per write, with frames queued between the writes.
class OutgoingQueueWrites : public ::testing::TestWithParam<std::size_t> {};

TEST_P(OutgoingQueueWrites, EveryFrameGoesOutWholeAndInOrder) {
    const std::size_t take = GetParam();
    OutgoingQueue queue(1 << 20);
    std::string expected;
    std::string wire;
    for (int n = 0; n < 2000; ++n) {
        const auto frame = numberedFrame(n);
        ASSERT_TRUE(queue.push(frame));
        expected += frame;
        if (n % 5 == 4) {
            const auto bytes = queue.unsent().substr(0, take);
            wire += bytes;
            queue.sent(bytes.size());
        }
    }
    while (!queue.empty()) {
        const auto bytes = queue.unsent().substr(0, take);
        wire += bytes;
        queue.sent(bytes.size());
    }
    EXPECT_EQ(wire, expected);
    EXPECT_TRUE(queue.unsent().empty());
}

INSTANTIATE_TEST_SUITE_P(BytesPerWrite, OutgoingQueueWrites,
                         ::testing::Values(std::size_t{1}, std::size_t{7}, std::size_t{100},
                                           std::size_t{5000}, std::size_t{1} << 20));

TEST(OutgoingQueue, TheLimitCountsOnlyUnsentBytesAndARefusedFrameLeavesNoTrace) {
    OutgoingQueue queue(100);
    EXPECT_TRUE(queue.push(std::string(60, 'a')));
    EXPECT_TRUE(queue.push(std::string(40, 'b'))) << "exactly at the limit";
    EXPECT_FALSE(queue.push("c")) << "one byte over it";
    EXPECT_EQ(queue.unsent(), std::string(60, 'a') + std::string(40, 'b'));

    queue.sent(30); // the socket took part of the first frame: that much room again
    EXPECT_FALSE(queue.push(std::string(31, 'd')));
    EXPECT_TRUE(queue.push(std::string(30, 'e')));
    EXPECT_EQ(queue.unsent(), std::string(30, 'a') + std::string(40, 'b') + std::string(30, 'e'));

    queue.clear();
    EXPECT_TRUE(queue.empty());
    EXPECT_TRUE(queue.push(std::string(100, 'f')));
}

} // namespace
} // namespace tov::relay
