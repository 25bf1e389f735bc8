#pragma once

// The WebSocket side of one relay connection (RFC 6455, through websocketpp): the opening
// handshake, then binary messages that carry the same byte stream a TCP connection does. It
// owns no socket: the event loop feeds it what it read and it hands back what to write, so a
// WebSocket connection lives in the loop like any other and keeps every limit the same way.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tov::relay {

class WebSocketSide {
  public:
    struct Events {
        // Bytes of a binary message, in order.
        virtual void onPayload(std::string_view bytes) = 0;
        // Bytes to write to the socket (the handshake's answer, frames, pongs, close frames).
        virtual void onWire(std::string_view bytes) = 0;

      protected:
        ~Events() = default;
    };

    // Close codes the relay sends.
    static constexpr std::uint16_t kGoingAway = 1001;
    static constexpr std::uint16_t kPolicyViolation = 1008;

    // A message larger than `maxMessageBytes` is refused (close code 1009).
    explicit WebSocketSide(std::size_t maxMessageBytes);
    ~WebSocketSide();
    WebSocketSide(const WebSocketSide&) = delete;
    WebSocketSide& operator=(const WebSocketSide&) = delete;

    void feed(std::string_view bytes, Events& events);
    // One binary message; only once open.
    void send(std::string_view bytes, Events& events);
    // A close frame with `code`, when open; the socket may be closed once it is written.
    void close(std::uint16_t code, Events& events);

    bool open() const;
    // Done with: a refused handshake (answered with an HTTP error), a protocol error (answered
    // with a close frame), or the peer's close. What onWire got is its last word.
    bool ended() const;
    bool peerClosed() const;
    // Bytes read since the last whole frame, at most a message and its header: a message, or
    // the handshake, still coming in.
    std::size_t pending() const { return pending_; }

    // The most the header of a frame the relay sends adds to what it carries.
    static constexpr std::size_t kMaxFrameOverhead = 10;
    // And of one a client sends (masked).
    static constexpr std::size_t kMaxClientFrameOverhead = 14;

  private:
    struct Library;
    std::unique_ptr<Library> library_;
    Events* events_ = nullptr; // during a call that may report
    std::size_t pending_ = 0;
    std::size_t maxPending_;
    bool frameEnded_ = false; // in the bytes being fed
};

} // namespace tov::relay
