#pragma once

// The relay's wire format: subscription and message frames with text markers and no length
// prefixes. Shared by the game's relay client and the relay server; nothing else is.

#include <optional>
#include <string>
#include <string_view>

namespace tov::frame {

inline constexpr std::string_view subscribeStart = "__SUBSCRIBE__";
inline constexpr std::string_view subscribeEnd = "__ENDSUBSCRIBE__";
inline constexpr std::string_view messageStart = "__JSON__START__";
inline constexpr std::string_view messageEnd = "__JSON__END__";

std::string subscriptionFrame(std::string_view channel);
std::string messageFrame(std::string_view json);

// Takes the first complete message frame out of `buffer`: the first start marker and the first
// end marker after it. The markers and the payload between them are removed; the text before and
// after them stays. Nothing when the buffer holds no complete frame (it is then left untouched).
std::optional<std::string> takeMessage(std::string& buffer);

// Removes every carriage return and line feed: line breaks carry no meaning on the wire.
void appendWithoutLineBreaks(std::string& to, std::string_view from);

// Length of the longest tail of `text` that is a start of `marker` (but not all of it): the part
// that may still become the marker when more text arrives.
std::size_t markerPrefixAtEnd(std::string_view text, std::string_view marker);

} // namespace tov::frame
