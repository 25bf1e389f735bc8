// A WebSocket connection's side in the relay, past a good opening handshake: whatever a client
// sends, fed in arbitrary pieces, gives the same stream and the same end as fed at once, never
// carries on after its end, and holds no more than one message.

#include "relay/websocket.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

constexpr std::size_t kMaxMessage = 256;

const std::string kHandshake =
    "GET / HTTP/1.1\r\nHost: relay\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
    "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
    "Sec-WebSocket-Protocol: binary\r\n\r\n";

struct Side : tov::relay::WebSocketSide::Events {
    Side() : side(kMaxMessage) {
        side.feed(kHandshake, *this);
        check(side.open());
        wire.clear();
    }
    void onPayload(std::string_view bytes) override {
        check(!ended);
        check(bytes.size() <= kMaxMessage);
        stream.append(bytes);
    }
    void onWire(std::string_view bytes) override { wire.append(bytes); }
    void feed(std::string_view bytes) {
        side.feed(bytes, *this);
        ended = side.ended();
    }
    tov::relay::WebSocketSide side;
    std::string stream, wire;
    bool ended = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    // The first byte picks the piece sizes; the rest is what the client sends.
    const unsigned pieceSeed = data[0];
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);

    Side whole;
    whole.feed(input);

    Side pieces;
    std::size_t at = 0;
    unsigned step = pieceSeed;
    while (at < input.size() && !pieces.ended) {
        step = step * 1103515245u + 12345u;
        const std::size_t len = 1 + (step >> 16) % 31;
        pieces.feed(input.substr(at, len));
        at += len;
        check(pieces.side.pending() <=
              kMaxMessage + tov::relay::WebSocketSide::kMaxClientFrameOverhead);
    }
    check(pieces.stream == whole.stream);
    check(pieces.ended == whole.ended);
    // Once open, the relay may always write a message and a close.
    if (!whole.ended) {
        whole.side.send("x", whole);
        whole.side.close(tov::relay::WebSocketSide::kGoingAway, whole);
        check(whole.side.ended());
    }
    return 0;
}
