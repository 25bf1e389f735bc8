/*
 * Gathers the scene registrations of the screen groups chosen at build time into one call. Each
 * group's macro guards both its header and its call, so the two must be added or removed together;
 * a group that is switched off leaves no reference to link.
 */
#include "app/game.h"

// Each folder of screens registers the scenes it builds; the build says which folders exist.
#ifdef TOV_HAVE_TITLE_SCREENS
#include "menus/title/screens.h"
#endif
#ifdef TOV_HAVE_SELECT_SCREENS
#include "menus/select/screens.h"
#endif
#ifdef TOV_HAVE_STORY_SCREENS
#include "menus/story/screens.h"
#endif
#ifdef TOV_HAVE_DUEL_SCREENS
#include "duel/screens.h"
#endif
#ifdef TOV_HAVE_RESULTS_SCREENS
#include "results/screens.h"
#endif
#ifdef TOV_HAVE_ONLINE_SCREENS
#include "online/screens.h"
#endif

namespace tov {

// Call this before Game::start, as main does.
void registerGameScenes(Game& game) {
#ifdef TOV_HAVE_TITLE_SCREENS
    registerTitleScenes(game);
#endif
#ifdef TOV_HAVE_SELECT_SCREENS
    registerSelectScenes(game);
#endif
#ifdef TOV_HAVE_STORY_SCREENS
    registerStoryScenes(game);
#endif
#ifdef TOV_HAVE_DUEL_SCREENS
    registerDuelScenes(game);
#endif
#ifdef TOV_HAVE_RESULTS_SCREENS
    registerResultScenes(game);
#endif
#ifdef TOV_HAVE_ONLINE_SCREENS
    registerOnlineScenes(game);
#endif
}

} // namespace tov
