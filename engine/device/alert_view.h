#pragma once

#include "engine/display/display.h"

#include <functional>
#include <string>
#include <vector>

namespace tov {

// The alert as the engine draws it on the display's overlay layer: the stage dimmed, a panel
// with the title, the message and a row of buttons. Tapping a button calls onButton with its
// label. What the layer showed before goes.
void drawAlert(Display& display, const std::string& title, const std::string& message,
               const std::vector<std::string>& buttons,
               const std::function<void(const std::string& label)>& onButton);
// Empties the overlay layer.
void clearAlert(Display& display);

} // namespace tov
