#pragma once

#include <cstdint>

namespace tov::rules {

enum class Side : std::uint8_t { Player, Enemy };

inline constexpr Side opponentOf(Side side) {
    return side == Side::Player ? Side::Enemy : Side::Player;
}

} // namespace tov::rules
