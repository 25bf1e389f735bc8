#pragma once

#include "app/screen.h"

#include <memory>

namespace tov {

// `tovcredits`: the credits scroll up over the title's animated background until the player
// taps the button back to the title.
std::unique_ptr<Scene> makeCreditsScreen(AppContext& app);

} // namespace tov
