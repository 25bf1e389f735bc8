#pragma once

#include "app/screen.h"

#include <memory>

namespace tov {

// `styend`: the player's character faces the final foe under an eclipse, a white flash
// changes their poses, then the dialogue and the button on to the credits.
std::unique_ptr<Scene> makeStoryEnding(AppContext& app);

} // namespace tov
