#pragma once

#include "app/game.h"

namespace tov {

// Stands in for the title screen until it exists: says what it is.
void registerPlaceholderTitle(Game& game);

} // namespace tov
