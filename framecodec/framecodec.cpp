#include "framecodec/framecodec.h"

#include <algorithm>

namespace tov::frame {

std::string subscriptionFrame(std::string_view channel) {
    std::string frame;
    frame.reserve(subscribeStart.size() + channel.size() + subscribeEnd.size());
    frame.append(subscribeStart).append(channel).append(subscribeEnd);
    return frame;
}

std::string messageFrame(std::string_view json) {
    std::string frame;
    frame.reserve(messageStart.size() + json.size() + messageEnd.size());
    frame.append(messageStart).append(json).append(messageEnd);
    return frame;
}

std::optional<std::string> takeMessage(std::string& buffer) {
    const auto s = buffer.find(messageStart);
    if (s == std::string::npos) {
        return std::nullopt;
    }
    const auto payloadAt = s + messageStart.size();
    const auto e = buffer.find(messageEnd, payloadAt);
    if (e == std::string::npos) {
        return std::nullopt;
    }
    std::string payload = buffer.substr(payloadAt, e - payloadAt);
    buffer.erase(s, e + messageEnd.size() - s);
    return payload;
}

void appendWithoutLineBreaks(std::string& to, std::string_view from) {
    std::size_t start = 0;
    while (start < from.size()) {
        const auto brk = from.find_first_of("\r\n", start);
        const auto end = brk == std::string_view::npos ? from.size() : brk;
        to.append(from.substr(start, end - start));
        start = end + 1;
    }
}

std::size_t markerPrefixAtEnd(std::string_view text, std::string_view marker) {
    for (std::size_t n = std::min(text.size(), marker.size() - 1); n > 0; --n) {
        if (text.substr(text.size() - n) == marker.substr(0, n)) {
            return n;
        }
    }
    return 0;
}

} // namespace tov::frame
