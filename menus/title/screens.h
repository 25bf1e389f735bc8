#pragma once

#include "app/game.h"

namespace tov {

// The title screen and its menu tree: scene `titlescreen`.
void registerTitleScenes(Game& game);

} // namespace tov
