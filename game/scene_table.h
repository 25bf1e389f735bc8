#pragma once

#include "app/game.h"

namespace tov {

// Registers every screen the game has: the one place that knows all the folders of screens.
void registerGameScenes(Game& game);

} // namespace tov
