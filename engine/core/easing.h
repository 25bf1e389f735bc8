#pragma once

#include <string_view>

namespace tov {

enum class Easing { Linear, InQuad, OutQuad, InOutQuad, InExpo, OutExpo, InOutExpo };

// Maps progress 0..1 to eased progress; 0 and 1 are exact end points for every curve.
double ease(Easing e, double t);
bool easingFromName(std::string_view name, Easing& out);

} // namespace tov
