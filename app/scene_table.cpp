#include "app/game.h"
#include "app/placeholder_title.h"

namespace tov {

// Every screen of the game, by scene name. Each folder registers the scenes it builds.
void registerGameScenes(Game& game) {
    registerPlaceholderTitle(game);
}

} // namespace tov
