#include "game/scene_table.h"

// Each folder of screens registers the scenes it builds.
#include "duel/screens.h"
#include "menus/select/screens.h"
#include "menus/story/screens.h"
#include "menus/title/screens.h"
#include "online/screens.h"
#include "results/screens.h"

namespace tov {

void registerGameScenes(Game& game) {
    registerTitleScenes(game);
    registerSelectScenes(game);
    registerStoryScenes(game);
    registerDuelScenes(game);
    registerResultScenes(game);
    registerOnlineScenes(game);
}

} // namespace tov
