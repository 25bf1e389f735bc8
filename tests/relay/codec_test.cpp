// The wire format shared by the client and the relay, and the channel-to-subject naming of the
// NATS scale-out.

#include "framecodec/framecodec.h"
#include "relay/nats_bridge.h"

#include <gtest/gtest.h>

namespace tov::frame {
namespace {

TEST(FrameCodec, FramesAreTheMarkersAroundTheText) {
    EXPECT_EQ(subscriptionFrame("tdrt-mm"), "__SUBSCRIBE__tdrt-mm__ENDSUBSCRIBE__");
    EXPECT_EQ(messageFrame(R"({"action":"kA"})"), R"(__JSON__START__{"action":"kA"}__JSON__END__)");
}

TEST(FrameCodec, TakeMessageRemovesTheFirstFrameAndKeepsTheTextAroundIt) {
    struct Case {
        std::string buffer;
        std::optional<std::string> payload;
        std::string rest;
    };
    const Case cases[] = {
        {"__JSON__START__{}__JSON__END__", "{}", ""},
        {"ab__JSON__START__{\"n\":1}__JSON__END__cd", "{\"n\":1}", "abcd"},
        // The first end marker after the first start marker closes the frame.
        {"__JSON__START__x__JSON__START__y__JSON__END__z__JSON__END__", "x__JSON__START__y",
         "z__JSON__END__"},
        // An end marker ahead of every start marker is plain text.
        {"__JSON__END____JSON__START__1__JSON__END__", "1", "__JSON__END__"},
        {"__JSON__START____JSON__END__", "", ""},
        // Incomplete: nothing taken, nothing changed.
        {"__JSON__START__{\"n\":1}__JSON__EN", std::nullopt, "__JSON__START__{\"n\":1}__JSON__EN"},
        {"junk__JSON__END__", std::nullopt, "junk__JSON__END__"},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        std::string buffer = c.buffer;
        EXPECT_EQ(takeMessage(buffer), c.payload) << c.buffer;
        EXPECT_EQ(buffer, c.rest) << c.buffer;
    }
}

TEST(FrameCodec, LineBreaksAreDroppedWherever) {
    std::string to = "a";
    appendWithoutLineBreaks(to, "\r\nb\rc\n\nd\r");
    EXPECT_EQ(to, "abcd");
    appendWithoutLineBreaks(to, "");
    appendWithoutLineBreaks(to, "\n");
    EXPECT_EQ(to, "abcd");
}

TEST(FrameCodec, MarkerPrefixAtEndFindsTheLongestStartOfAMarker) {
    struct Case {
        std::string text;
        std::size_t kept;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 0},
        {"abc_", 1},
        {"x__JSON", 6},
        {"__JSON__START_", 14},
        // A whole marker is not itself kept, only its tail that starts one again.
        {"__JSON__START__", 2},
        {"__JSON__S__JSON__STA", 11},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(markerPrefixAtEnd(c.text, messageStart), c.kept) << c.text;
    }
}

TEST(NatsSubjects, EveryChannelNameBecomesAValidSubjectAndBack) {
    const std::string names[] = {
        "tdrt-mm", "ABCDE", "a room with spaces",      "dots.in.it", "star*",
        "gt>",     "",      std::string("\x7e\x20", 2)};
    for (const auto& name : names) {
        const auto subject = relay::subjectFor(name);
        EXPECT_EQ(subject.find_first_of(" *>\t\r\n", 0), std::string::npos) << subject;
        // One token after the fixed prefix: no dots of the name's own.
        EXPECT_EQ(subject.find('.', subject.find('.') + 1), std::string::npos) << subject;
        EXPECT_EQ(relay::channelFor(subject), name) << subject;
    }
    EXPECT_NE(relay::subjectFor("ab"), relay::subjectFor("ba"));
}

TEST(NatsSubjects, ForeignSubjectsAreNotChannels) {
    for (const std::string subject : {"other.c6162", "tovrelay.c616", "tovrelay.c6g", "tovrelay"}) {
        EXPECT_EQ(relay::channelFor(subject), std::nullopt) << subject;
    }
}

} // namespace
} // namespace tov::frame
