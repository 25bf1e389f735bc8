#pragma once

#include "app/game.h"

namespace tov {

// The story's own screens: the introduction, the continue screen, the ending and the credits.
void registerStoryScenes(Game& game);

} // namespace tov
