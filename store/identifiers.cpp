#include "store/identifiers.h"

#include <algorithm>
#include <cstddef>

namespace tov::store {

namespace {
constexpr std::size_t kClientIdMaxBeforeDraw = 16;
constexpr std::size_t kPrivateChannelMaxBeforeDraw = 8;
constexpr std::size_t kRoomCodeLength = 5;
constexpr int kLetters = 26;

// Appends drawn tokens while the text is at most `maxLengthBeforeDraw` characters long, so the
// result is one or two characters longer than that bound.
std::string drawTokenText(Random& random, std::size_t maxLengthBeforeDraw) {
    std::string text;
    while (text.size() <= maxLengthBeforeDraw)
        text += idToken(random.range(1, kTokenDraws));
    return text;
}
} // namespace

std::string idToken(int draw) {
    if (draw >= 1 && draw <= 9)
        return std::string(1, static_cast<char>('0' + draw));
    if (draw == 10)
        return "10";
    if (draw >= 11 && draw <= 10 + kLetters)
        return std::string(1, static_cast<char>('a' + (draw - 11)));
    if (draw >= 11 + kLetters && draw <= kTokenDraws)
        return std::string(1, static_cast<char>('A' + (draw - 11 - kLetters)));
    return "";
}

std::string generateClientId(Random& random) {
    return drawTokenText(random, kClientIdMaxBeforeDraw);
}

bool isClientId(std::string_view text) {
    const bool letterOrDigit = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
    return letterOrDigit &&
           (text.size() == kClientIdMaxBeforeDraw + 1 || text.size() == kClientIdMaxBeforeDraw + 2);
}

std::string drawPrivateChannel(Random& random) {
    return drawTokenText(random, kPrivateChannelMaxBeforeDraw);
}

std::string drawRoomCode(Random& random) {
    std::string code;
    while (code.size() < kRoomCodeLength) {
        const int draw = random.range(1, kTokenDraws);
        if (draw <= kLetters)
            code += static_cast<char>('A' + (draw - 1));
    }
    return code;
}

} // namespace tov::store
