#include "relay/input_scanner.h"

#include "framecodec/framecodec.h"

#include <algorithm>

namespace tov::relay {

const char* describe(Violation v) {
    switch (v) {
    case Violation::None:
        return "none";
    case Violation::ChannelNameTooLong:
        return "channel name too long";
    case Violation::ChannelNameNotPrintable:
        return "channel name has a character that is not printable";
    case Violation::FrameTooLarge:
        return "message frame too large";
    case Violation::TooMuchJunk:
        return "too many bytes outside frames";
    }
    return "unknown";
}

namespace {

bool printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c <= 0x7e; });
}

} // namespace

bool InputScanner::skipToMarker(std::string_view marker) {
    const std::string_view rest = std::string_view(pending_).substr(consumed_);
    const auto at = rest.find(marker);
    if (at != std::string_view::npos) {
        junk_ += at;
        consumed_ += at + marker.size();
        return true;
    }
    const auto keep = frame::markerPrefixAtEnd(rest, marker);
    junk_ += rest.size() - keep;
    consumed_ += rest.size() - keep;
    return false;
}

Violation InputScanner::scan(Events& events) {
    for (;;) {
        switch (phase_) {
        case Phase::AwaitSubscribe:
        case Phase::BetweenFrames: {
            const bool subscribing = phase_ == Phase::AwaitSubscribe;
            const bool found =
                skipToMarker(subscribing ? frame::subscribeStart : frame::messageStart);
            if (junk_ > limits_->maxJunkBytes) {
                return Violation::TooMuchJunk;
            }
            if (!found) {
                return Violation::None;
            }
            phase_ = subscribing ? Phase::InSubscribe : Phase::InFrame;
            searchedTo_ = consumed_;
            break;
        }
        case Phase::InSubscribe: {
            const std::string_view rest = std::string_view(pending_).substr(consumed_);
            const auto end = rest.find(frame::subscribeEnd);
            const auto name = rest.substr(0, end);
            // The end marker itself is printable, so a partial one cannot trip this.
            if (!printable(name)) {
                return Violation::ChannelNameNotPrintable;
            }
            if (end == std::string_view::npos) {
                if (rest.size() > limits_->maxChannelName + frame::subscribeEnd.size() - 1) {
                    return Violation::ChannelNameTooLong;
                }
                return Violation::None;
            }
            if (name.size() > limits_->maxChannelName) {
                return Violation::ChannelNameTooLong;
            }
            consumed_ += end + frame::subscribeEnd.size();
            phase_ = Phase::BetweenFrames;
            events.onSubscribe(name);
            break;
        }
        case Phase::InFrame: {
            const std::string_view text(pending_);
            const auto end = text.find(frame::messageEnd, searchedTo_);
            if (end == std::string_view::npos) {
                const auto payloadSoFar = text.size() - consumed_;
                if (payloadSoFar > limits_->maxFrameBytes + frame::messageEnd.size() - 1) {
                    return Violation::FrameTooLarge;
                }
                searchedTo_ = std::max(
                    consumed_, text.size() - std::min(text.size(), frame::messageEnd.size() - 1));
                return Violation::None;
            }
            const auto payload = text.substr(consumed_, end - consumed_);
            if (payload.size() > limits_->maxFrameBytes) {
                return Violation::FrameTooLarge;
            }
            consumed_ = end + frame::messageEnd.size();
            phase_ = Phase::BetweenFrames;
            events.onMessage(payload);
            break;
        }
        }
    }
}

Violation InputScanner::feed(std::string_view bytes, Events& events) {
    frame::appendWithoutLineBreaks(pending_, bytes);
    const auto violation = scan(events);
    pending_.erase(0, consumed_);
    searchedTo_ -= std::min(searchedTo_, consumed_);
    consumed_ = 0;
    if (pending_.capacity() > 4096 && pending_.size() < pending_.capacity() / 4) {
        pending_.shrink_to_fit();
    }
    return violation;
}

} // namespace tov::relay
