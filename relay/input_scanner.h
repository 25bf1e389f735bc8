#pragma once

// Reads one connection's byte stream as the relay sees it: first a subscription frame, then
// message frames. Line breaks are dropped wherever they are; other bytes outside frames are
// junk. Memory is bounded by the limits: a connection that breaks one is to be closed.

#include <cstddef>
#include <string>
#include <string_view>

namespace tov::relay {

struct InputLimits {
    std::size_t maxChannelName = 64;
    std::size_t maxFrameBytes = 64 * 1024; // JSON text of one message frame
    std::size_t maxJunkBytes = 4 * 1024;   // bytes outside frames over the connection's life

    bool operator==(const InputLimits&) const = default;
};

enum class Violation {
    None,
    ChannelNameTooLong,
    ChannelNameNotPrintable,
    FrameTooLarge,
    TooMuchJunk,
};

const char* describe(Violation v);

class InputScanner {
  public:
    struct Events {
        virtual void onSubscribe(std::string_view channel) = 0;
        // The JSON text between the markers, unchanged.
        virtual void onMessage(std::string_view payload) = 0;

      protected:
        ~Events() = default;
    };

    explicit InputScanner(const InputLimits& limits) : limits_(&limits) {}

    // Scans `bytes`, reporting complete frames in order. Stops at the first broken limit.
    Violation feed(std::string_view bytes, Events& events);

    bool subscribed() const { return phase_ != Phase::AwaitSubscribe; }
    std::size_t junkBytes() const { return junk_; }
    std::size_t pendingBytes() const { return pending_.size(); }
    // Between a message frame's start marker and its end.
    bool inFrame() const { return phase_ == Phase::InFrame; }

  private:
    enum class Phase { AwaitSubscribe, InSubscribe, BetweenFrames, InFrame };

    // Looks for `marker` from `consumed_` on; what lies before it is junk.
    bool skipToMarker(std::string_view marker);
    Violation scan(Events& events);

    const InputLimits* limits_;
    Phase phase_ = Phase::AwaitSubscribe;
    std::string pending_;
    std::size_t consumed_ = 0;   // bytes of `pending_` already dealt with
    std::size_t searchedTo_ = 0; // inside a frame: no end marker starts before this
    std::size_t junk_ = 0;
};

} // namespace tov::relay
