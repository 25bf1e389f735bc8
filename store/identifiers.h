#pragma once

#include "engine/core/random.h"

#include <string>
#include <string_view>

namespace tov::store {

// Draws range over 1..62 for every identifier below.
inline constexpr int kTokenDraws = 62;

// The text a draw of 1..62 stands for: 1..9 the digit, 10 the two characters "10" (there is
// no lone "0"), 11..36 "a".."z", 37..62 "A".."Z". Draws outside 1..62 give "".
std::string idToken(int draw);

// The per-install client id: 17 characters, or 18 when the last token drawn was "10".
std::string generateClientId(Random& random);

// Whether a stored text can be the client id: 17 or 18 letters and digits (ASCII).
bool isClientId(std::string_view text);

// The lobby host's private duel channel: 9 or 10 characters.
std::string drawPrivateChannel(Random& random);

// The title screen's Direct Link room code: five capital letters. Each draw of 1..62 that
// falls in 1..26 appends a letter and any other draw appends nothing, so every letter is
// equally likely.
std::string drawRoomCode(Random& random);

} // namespace tov::store
