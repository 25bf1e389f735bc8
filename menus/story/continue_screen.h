#pragma once

#include "app/screen.h"

#include <memory>

namespace tov {

// `contscr`: after a lost story duel, one beating heart per continue left; yes fights the
// stage again, no (or no continue left) ends the story on the game-over picture.
std::unique_ptr<Scene> makeContinueScreen(AppContext& app);

} // namespace tov
