#pragma once

// Reading values out of a peer's message. A peer is outside input: any key may be missing, of
// another JSON type or out of range, and none of that may reach the screens unchecked.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace tov::online {

// The message's `action` and `clientid` when both are text; nothing otherwise.
struct Envelope {
    std::string action;
    std::string clientId;
};
std::optional<Envelope> readEnvelope(const nlohmann::json& message);

// A whole number from a JSON number (rounded, halves up) or a text of decimal digits, as the
// peer's own number conversion would read it. Nothing for any other value or a missing key.
std::optional<long long> readWholeNumber(const nlohmann::json& message, const char* key);

// A whole number that must lie in lo..hi; nothing when it does not.
std::optional<int> readInRange(const nlohmann::json& message, const char* key, int lo, int hi);

// A whole number taken into lo..hi; nothing when the key holds no number at all.
std::optional<int> readClamped(const nlohmann::json& message, const char* key, int lo, int hi);

std::optional<bool> readBool(const nlohmann::json& message, const char* key);
std::optional<std::string> readText(const nlohmann::json& message, const char* key);

// A channel or client id a peer may name: 1 to 32 letters and digits, the shape of every id and
// channel the game draws. Anything else never reaches the cache or the relay.
bool isPlainName(const std::string& name);

} // namespace tov::online
