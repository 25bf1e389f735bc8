#pragma once

#include "app/game.h"

namespace tov {

// The results family: `sprankscr`, `mprankscr`, `statrankscr` and `mpstatrankscr`.
void registerResultScenes(Game& game);

} // namespace tov
