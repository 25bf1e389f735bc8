/*
 * Turns plain numbers into the frames, sequence names and digit glyphs that display them, keeping
 * no state between calls. Shares of health are compared by integer multiplication, so band edges
 * are exact, and the digit functions clamp their input first, so a slot never receives more than
 * one digit.
 */
#include "duel/screen/hud_bands.h"

#include <algorithm>

namespace tov::duel {

int healthFrame(int hp, int maxHp) {
    if (hp <= 0 || maxHp <= 0) {
        return 25;
    }
    // Band n (1..25) holds (n-1)·b < h <= n·b with b = max / 25; frame 25 - n, full above 23·b.
    const long long band = (25LL * hp + maxHp - 1) / maxHp;
    // The division rounds up, so any health left shows at least band 1. With a maximum of 100, hp
    // 1 gives band 1 and frame 24, hp 50 gives 1349 / 100 = 13 and frame 12, and hp 93 gives band
    // 24 and frame 1.
    return band >= 24 ? 1 : static_cast<int>(25 - band);
}

const char* heartSequence(int hp, int maxHp, rules::Side side) {
    if (hp <= 0 || maxHp <= 0) {
        return "dead";
    }
    // Tested from the top down, so the order matters. Of 100, 75 is still the top band, 51 to 74
    // "middle", 26 to 50 "critical" and 25 "arrest".
    if (4LL * hp >= 3LL * maxHp) {
        return side == rules::Side::Player ? "normal" : "normalestart";
    }
    if (2LL * hp > maxHp) {
        return "middle";
    }
    if (4LL * hp > maxHp) {
        return "critical";
    }
    return "arrest";
}

bool lowHealthWarning(int hp, int maxHp) {
    // Same bound as "arrest" above, so the two begin together.
    return hp > 0 && 4LL * hp <= maxHp;
}

std::array<std::string, kHealthSlots> healthGlyphs(int hp) {
    std::array<std::string, kHealthSlots> out;
    out.fill("b");
    hp = std::clamp(hp, 0, 999);
    if (hp > 99) {
        out[0] = std::to_string(hp / 100);
        out[2] = std::to_string(hp / 10 % 10);
        out[4] = std::to_string(hp % 10);
    } else if (hp >= 10) {
        out[1] = std::to_string(hp / 10);
        out[3] = std::to_string(hp % 10);
    } else {
        out[2] = std::to_string(hp);
    }
    return out;
}

std::array<std::string, 2> shieldGlyphs(int shield) {
    shield = std::clamp(shield, 0, 99);
    return {shield > 9 ? std::to_string(shield / 10) : "b", std::to_string(shield % 10)};
}

std::array<std::string, 3> countdownGlyphs(int seconds) {
    seconds = std::clamp(seconds, 0, 99);
    if (seconds >= 10) {
        return {std::to_string(seconds / 10), "b", std::to_string(seconds % 10)};
    }
    return {"b", std::to_string(seconds), "b"};
}

NumberLayout numberLayout(int value, rules::Side over) {
    const bool overEnemy = over == rules::Side::Enemy;
    // Negative values become 0 and still show a sign and a digit.
    value = std::clamp(value, 0, 99);
    NumberLayout out;
    if (value >= 10) {
        out.glyphs = {"s", std::to_string(value / 10), std::to_string(value % 10)};
        out.x =
            overEnemy ? std::array<double, 3>{350, 375, 400} : std::array<double, 3>{80, 105, 130};
        out.count = 3;
    } else {
        out.glyphs = {"s", std::to_string(value), ""};
        out.x = overEnemy ? std::array<double, 3>{360, 386, 0} : std::array<double, 3>{110, 136, 0};
        out.count = 2;
    }
    return out;
}

} // namespace tov::duel
