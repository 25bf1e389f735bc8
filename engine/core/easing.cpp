/*
 * Maps progress from 0 to 1 onto eased progress, and looks up curves by name.
 */
#include "engine/core/easing.h"

#include <cmath>

namespace tov {

// Progress outside 0..1 is clamped first. This also makes the exponential curves end exactly:
// InExpo near 0 would otherwise give about 0.001.
double ease(Easing e, double t) {
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    switch (e) {
    case Easing::Linear:
        return t;
    case Easing::InQuad:
        return t * t;
    case Easing::OutQuad:
        return t * (2 - t);
    case Easing::InOutQuad:
        // Two mirrored halves meet at 0.5: 0.25 gives 0.125 and 0.75 gives 0.875.
        return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Easing::InExpo:
        return std::pow(2.0, 10 * (t - 1));
    case Easing::OutExpo:
        return 1 - std::pow(2.0, -10 * t);
    case Easing::InOutExpo:
        return t < 0.5 ? std::pow(2.0, 20 * t - 10) / 2 : (2 - std::pow(2.0, -20 * t + 10)) / 2;
    }
    return t;
}

// The match is exact, including case. An unknown name returns false and leaves out untouched, so a
// caller's default survives.
bool easingFromName(std::string_view name, Easing& out) {
    struct N {
        std::string_view n;
        Easing e;
    };
    static constexpr N names[] = {{"linear", Easing::Linear},      {"inQuad", Easing::InQuad},
                                  {"outQuad", Easing::OutQuad},    {"inOutQuad", Easing::InOutQuad},
                                  {"inExpo", Easing::InExpo},      {"outExpo", Easing::OutExpo},
                                  {"inOutExpo", Easing::InOutExpo}};
    for (const auto& n : names)
        if (n.n == name) {
            out = n.e;
            return true;
        }
    return false;
}

} // namespace tov
