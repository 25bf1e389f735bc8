/*
 * Turns loosely typed JSON into checked C++ values, with an empty optional standing for every kind
 * of failure. Each reader finds its value through member(), which also covers a message that is no
 * JSON object. The ranged readers build on readWholeNumber() and narrow to int only after
 * comparing as long long. No state is kept, so calls may come in any order.
 */
#include "online/protocol/peer_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace tov::online {

namespace {

// The pointer leads into `message` itself, so it holds only while that object lives unchanged.
const nlohmann::json* member(const nlohmann::json& message, const char* key) {
    if (!message.is_object())
        return nullptr;
    auto it = message.find(key);
    return it == message.end() ? nullptr : &*it;
}

// Far beyond every value the game sends, and safe to round and compare as long long.
constexpr double kNumberLimit = 1e12;

} // namespace

std::optional<Envelope> readEnvelope(const nlohmann::json& message) {
    auto action = readText(message, "action");
    auto clientId = readText(message, "clientid");
    if (!action || !clientId)
        return std::nullopt;
    return Envelope{*action, *clientId};
}

std::optional<long long> readWholeNumber(const nlohmann::json& message, const char* key) {
    const nlohmann::json* v = member(message, key);
    if (!v)
        return std::nullopt;
    if (v->is_number_integer())
        return v->get<long long>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > kNumberLimit)
            return std::nullopt;
        // 2.5 becomes 3 and -2.5 becomes -2: halves go up, not away from zero. The limit above
        // keeps the cast within long long.
        return static_cast<long long>(std::floor(d + 0.5));
    }
    if (v->is_string()) {
        const std::string& s = v->get_ref<const std::string&>();
        // Twelve digits at most keep std::stoll from overflowing. A sign, space or decimal point
        // fails the digit test, so "-5" gives nothing while "007" gives 7.
        if (s.empty() || s.size() > 12 ||
            !std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        return std::stoll(s);
    }
    return std::nullopt;
}

std::optional<int> readInRange(const nlohmann::json& message, const char* key, int lo, int hi) {
    auto n = readWholeNumber(message, key);
    if (!n || *n < lo || *n > hi)
        return std::nullopt;
    return static_cast<int>(*n);
}

std::optional<int> readClamped(const nlohmann::json& message, const char* key, int lo, int hi) {
    auto n = readWholeNumber(message, key);
    if (!n)
        return std::nullopt;
    // With 0..10, a value of 250 gives 10 and -3 gives 0. `lo` must not be above `hi`.
    return static_cast<int>(std::clamp<long long>(*n, lo, hi));
}

std::optional<bool> readBool(const nlohmann::json& message, const char* key) {
    const nlohmann::json* v = member(message, key);
    if (!v || !v->is_boolean())
        return std::nullopt;
    return v->get<bool>();
}

std::optional<std::string> readText(const nlohmann::json& message, const char* key) {
    const nlohmann::json* v = member(message, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return v->get<std::string>();
}

bool isPlainName(const std::string& name) {
    return !name.empty() && name.size() <= 32 &&
           std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return std::isalnum(c) != 0; });
}

} // namespace tov::online
