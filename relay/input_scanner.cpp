#include "relay/input_scanner.h"

#include "framecodec/framecodec.h"

#include <algorithm>

namespace tov::relay {

const char* describe(Violation v) {
    switch (v) {
    case Violation::none:
        return "none";
    case Violation::channelNameTooLong:
        return "channel name too long";
    case Violation::channelNameNotPrintable:
        return "channel name has a character that is not printable";
    case Violation::frameTooLarge:
        return "message frame too large";
    case Violation::tooMuchJunk:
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
    const std::string_view rest = std::string_view(pending).substr(consumed);
    const auto at = rest.find(marker);
    if (at != std::string_view::npos) {
        junk += at;
        consumed += at + marker.size();
        return true;
    }
    const auto keep = frame::markerPrefixAtEnd(rest, marker);
    junk += rest.size() - keep;
    consumed += rest.size() - keep;
    return false;
}

Violation InputScanner::scan(Events& events) {
    for (;;) {
        switch (phase) {
        case Phase::awaitSubscribe:
        case Phase::betweenFrames: {
            const bool subscribing = phase == Phase::awaitSubscribe;
            const bool found =
                skipToMarker(subscribing ? frame::subscribeStart : frame::messageStart);
            if (junk > limits->maxJunkBytes) {
                return Violation::tooMuchJunk;
            }
            if (!found) {
                return Violation::none;
            }
            phase = subscribing ? Phase::inSubscribe : Phase::inFrame;
            searchedTo = consumed;
            break;
        }
        case Phase::inSubscribe: {
            const std::string_view rest = std::string_view(pending).substr(consumed);
            const auto end = rest.find(frame::subscribeEnd);
            const auto name = rest.substr(0, end);
            // The end marker itself is printable, so a partial one cannot trip this.
            if (!printable(name)) {
                return Violation::channelNameNotPrintable;
            }
            if (end == std::string_view::npos) {
                if (rest.size() > limits->maxChannelName + frame::subscribeEnd.size() - 1) {
                    return Violation::channelNameTooLong;
                }
                return Violation::none;
            }
            if (name.size() > limits->maxChannelName) {
                return Violation::channelNameTooLong;
            }
            consumed += end + frame::subscribeEnd.size();
            phase = Phase::betweenFrames;
            events.onSubscribe(name);
            break;
        }
        case Phase::inFrame: {
            const std::string_view text(pending);
            const auto end = text.find(frame::messageEnd, searchedTo);
            if (end == std::string_view::npos) {
                const auto payloadSoFar = text.size() - consumed;
                if (payloadSoFar > limits->maxFrameBytes + frame::messageEnd.size() - 1) {
                    return Violation::frameTooLarge;
                }
                searchedTo = std::max(
                    consumed, text.size() - std::min(text.size(), frame::messageEnd.size() - 1));
                return Violation::none;
            }
            const auto payload = text.substr(consumed, end - consumed);
            if (payload.size() > limits->maxFrameBytes) {
                return Violation::frameTooLarge;
            }
            consumed = end + frame::messageEnd.size();
            phase = Phase::betweenFrames;
            events.onMessage(payload);
            break;
        }
        }
    }
}

Violation InputScanner::feed(std::string_view bytes, Events& events) {
    frame::appendWithoutLineBreaks(pending, bytes);
    const auto violation = scan(events);
    pending.erase(0, consumed);
    searchedTo -= std::min(searchedTo, consumed);
    consumed = 0;
    if (pending.capacity() > 4096 && pending.size() < pending.capacity() / 4) {
        pending.shrink_to_fit();
    }
    return violation;
}

} // namespace tov::relay
