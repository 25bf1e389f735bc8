#pragma once

#include "app/game.h"

namespace tov {

// The selects before a duel and the loading screen: charselect, stageselect, loadscr,
// smcharselect (story) and mpcharselect (online).
void registerSelectScenes(Game& game);

} // namespace tov
