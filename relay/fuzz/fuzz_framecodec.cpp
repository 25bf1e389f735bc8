// Frame extraction as the game's client does it, on arbitrary buffers.

#include "framecodec/framecodec.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tov::frame;
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string cleaned;
    appendWithoutLineBreaks(cleaned, input);
    check(cleaned.find_first_of("\r\n") == std::string::npos);
    std::string kept;
    for (const char c : input) {
        if (c != '\r' && c != '\n') {
            kept.push_back(c);
        }
    }
    check(cleaned == kept);

    // Every extraction removes exactly one frame's worth and keeps the text around it.
    std::string buffer = cleaned;
    while (true) {
        const std::string before = buffer;
        const auto payload = takeMessage(buffer);
        if (!payload) {
            check(buffer == before);
            break;
        }
        check(payload->find(messageEnd) == std::string::npos);
        check(buffer.size() + payload->size() + messageStart.size() + messageEnd.size() ==
              before.size());
        const auto s = before.find(messageStart);
        check(before.substr(0, s) == buffer.substr(0, s));
        check(before.substr(s + messageStart.size(), payload->size()) == *payload);
    }
    check(buffer.find(messageStart) == std::string::npos ||
          buffer.find(messageEnd, buffer.find(messageStart) + messageStart.size()) ==
              std::string::npos);

    // A frame built from a payload comes out whole behind junk without markers (junk that ends
    // in part of a start marker would join the frame's own marker, and so would a payload ending in
    // part of an end marker: the format allows that).
    const std::string joined = cleaned + std::string(messageStart);
    const std::string ended = cleaned + std::string(messageEnd);
    if (ended.find(messageEnd) == cleaned.size() && joined.find(messageStart) == cleaned.size()) {
        std::string wire = cleaned + messageFrame(cleaned);
        const auto back = takeMessage(wire);
        check(back && *back == cleaned && wire == cleaned);
    }

    const auto prefix = markerPrefixAtEnd(cleaned, messageStart);
    check(prefix < messageStart.size());
    check(cleaned.compare(cleaned.size() - prefix, prefix, messageStart.substr(0, prefix)) == 0);
    return 0;
}
