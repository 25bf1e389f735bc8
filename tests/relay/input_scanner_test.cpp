// How the relay reads one connection: a subscription, then message frames, within the limits.

#include "framecodec/framecodec.h"
#include "relay/input_scanner.h"

#include <gtest/gtest.h>

namespace tov::relay {
namespace {

// Writes both kinds of event into one list as text, so a single comparison checks kind, content
// and order. The views are copied because a string_view does not own its bytes.
struct Recorder : InputScanner::Events {
    void onSubscribe(std::string_view channel) override {
        events.push_back("sub:" + std::string(channel));
    }
    void onMessage(std::string_view payload) override {
        events.push_back("msg:" + std::string(payload));
    }
    std::vector<std::string> events;
};

// Small enough that short strings reach each edge. A test that is not about junk raises
// maxJunkBytes itself.
InputLimits smallLimits() {
    InputLimits l;
    l.maxChannelName = 8;
    l.maxFrameBytes = 16;
    l.maxJunkBytes = 10;
    return l;
}

struct Outcome {
    Violation violation;
    std::vector<std::string> events;
};

Outcome scan(const std::vector<std::string>& pieces, const InputLimits& limits = smallLimits()) {
    InputScanner scanner(limits);
    Recorder r;
    Violation v = Violation::None;
    for (const auto& p : pieces) {
        v = scanner.feed(p, r);
        if (v != Violation::None) {
            break;
        }
    }
    return {v, r.events};
}

TEST(InputScanner, FramesComeOutWholeHoweverTheBytesAreCut) {
    const std::string stream = "__SUBSCRIBE__room__ENDSUBSCRIBE__\r\n__JSON__START__{\"a\":1}"
                               "__JSON__END__\n__JSON__START__{}__JSON__END__";
    const std::vector<std::string> expected = {"sub:room", "msg:{\"a\":1}", "msg:{}"};
    for (std::size_t cut = 1; cut <= stream.size(); ++cut) {
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < stream.size(); at += cut) {
            pieces.push_back(stream.substr(at, cut));
        }
        const auto out = scan(pieces);
        EXPECT_EQ(out.violation, Violation::None) << "pieces of " << cut;
        EXPECT_EQ(out.events, expected) << "pieces of " << cut;
    }
}

TEST(InputScanner, LimitsHoldAtTheirEdges) {
    struct Case {
        const char* what;
        std::string stream;
        Violation violation;
        std::size_t events;
    };
    const std::string sub = frame::subscriptionFrame("r");
    const Case cases[] = {
        {"name at the limit", frame::subscriptionFrame("12345678"), Violation::None, 1},
        {"name over it", frame::subscriptionFrame("123456789"), Violation::ChannelNameTooLong, 0},
        {"name over it, end not yet sent", "__SUBSCRIBE__" + std::string(40, 'a'),
         Violation::ChannelNameTooLong, 0},
        {"tab in the name", frame::subscriptionFrame("a\tb"), Violation::ChannelNameNotPrintable,
         0},
        {"byte over 0x7e in the name", frame::subscriptionFrame("a\xc3\xa9"),
         Violation::ChannelNameNotPrintable, 0},
        {"payload at the limit", sub + frame::messageFrame(std::string(16, 'p')), Violation::None,
         2},
        {"payload over it", sub + frame::messageFrame(std::string(17, 'p')),
         Violation::FrameTooLarge, 1},
        {"payload over it, end not yet sent", sub + "__JSON__START__" + std::string(40, 'p'),
         Violation::FrameTooLarge, 1},
        {"junk at the limit", std::string(10, 'j') + sub, Violation::None, 1},
        {"junk over it before subscribing", std::string(11, 'j') + sub, Violation::TooMuchJunk, 0},
        {"junk over it between frames", sub + "12345" + frame::messageFrame("{}") + "678901",
         Violation::TooMuchJunk, 2},
        // Line breaks are not junk.
        {"line breaks", sub + std::string(40, '\n') + std::string(40, '\r'), Violation::None, 1},
    };
    for (const auto& c : cases) {
        const auto out = scan({c.stream});
        EXPECT_EQ(out.violation, c.violation) << c.what;
        EXPECT_EQ(out.events.size(), c.events) << c.what;
    }
}

TEST(InputScanner, MessageFramesBeforeTheSubscriptionAreJunk) {
    InputLimits roomy = smallLimits();
    roomy.maxJunkBytes = 1000;
    const auto out = scan({frame::messageFrame("{}") + frame::subscriptionFrame("r")}, roomy);
    EXPECT_EQ(out.violation, Violation::None);
    EXPECT_EQ(out.events, std::vector<std::string>{"sub:r"});
}

TEST(InputScanner, ASecondSubscriptionFrameIsJunkNotAChannelChange) {
    InputLimits roomy = smallLimits();
    // The second subscription frame is 30 bytes of junk, so the small limit would stop the scan
    // before the message.
    roomy.maxJunkBytes = 1000;
    const auto out = scan(
        {frame::subscriptionFrame("a") + frame::subscriptionFrame("b") + frame::messageFrame("{}")},
        roomy);
    EXPECT_EQ(out.events, (std::vector<std::string>{"sub:a", "msg:{}"}));
}

TEST(InputScanner, HeldBytesStayBoundedWhileAFrameIsAwaited) {
    InputLimits limits = smallLimits();
    limits.maxJunkBytes = 1 << 20;
    InputScanner scanner(limits);
    Recorder r;
    scanner.feed(frame::subscriptionFrame("r"), r);
    // Junk that keeps ending in part of a start marker holds no more than that part.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(scanner.feed("xxxxxxxx__JSON__STA", r), Violation::None);
        ASSERT_LE(scanner.pendingBytes(), frame::messageStart.size());
    }
    EXPECT_EQ(r.events.size(), 1u);
}

} // namespace
} // namespace tov::relay
