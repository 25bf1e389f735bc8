// The relay's input path: the same bytes fed in arbitrary pieces must give the same frames as
// fed at once, within the limits.

#include "framecodec/framecodec.h"
#include "relay/input_scanner.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

struct Recorder : tov::relay::InputScanner::Events {
    explicit Recorder(const tov::relay::InputLimits& limits) : limits(limits) {}
    void onSubscribe(std::string_view channel) override {
        check(channel.size() <= limits.maxChannelName);
        for (const char c : channel) {
            check(c >= 0x20 && c <= 0x7e);
        }
        events.push_back("S" + std::string(channel));
    }
    void onMessage(std::string_view payload) override {
        check(payload.size() <= limits.maxFrameBytes);
        check(payload.find(tov::frame::messageEnd) == std::string_view::npos);
        events.push_back("M" + std::string(payload));
    }
    const tov::relay::InputLimits& limits;
    std::vector<std::string> events;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tov::relay;
    if (size < 2) {
        return 0;
    }
    InputLimits limits;
    limits.maxChannelName = 8;
    limits.maxFrameBytes = 64;
    limits.maxJunkBytes = 32;
    // The first byte picks the piece sizes; the rest is the stream.
    const unsigned pieceSeed = data[0];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    Recorder whole(limits);
    InputScanner atOnce(limits);
    const auto wholeResult = atOnce.feed(stream, whole);

    Recorder pieces(limits);
    InputScanner inPieces(limits);
    Violation piecesResult = Violation::None;
    std::size_t at = 0;
    unsigned step = pieceSeed;
    while (at < stream.size() && piecesResult == Violation::None) {
        step = step * 1103515245u + 12345u;
        const std::size_t len = 1 + (step >> 16) % 23;
        const auto piece = stream.substr(at, len);
        at += piece.size();
        piecesResult = inPieces.feed(piece, pieces);
        // Bounded memory: at most one frame plus a piece is ever held.
        check(inPieces.pendingBytes() <= limits.maxFrameBytes + limits.maxChannelName +
                                             tov::frame::messageEnd.size() +
                                             tov::frame::subscribeEnd.size() + len);
        check(inPieces.junkBytes() <= limits.maxJunkBytes || piecesResult != Violation::None);
    }
    // A name that is both too long and not printable may be caught by either rule first,
    // depending on where the pieces end; every other outcome must match.
    const auto nameRule = [](Violation v) {
        return v == Violation::ChannelNameTooLong || v == Violation::ChannelNameNotPrintable;
    };
    check(piecesResult == wholeResult || (nameRule(piecesResult) && nameRule(wholeResult)));
    check(pieces.events == whole.events);
    return 0;
}
