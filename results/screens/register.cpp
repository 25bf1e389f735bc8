/*
 * Binds scene names to the factories that build them; the two statistics scenes share one factory,
 * and a lambda for each fixes its `online` flag.
 */
#include "results/screens.h"
#include "results/screens/factories.h"

namespace tov {

void registerResultScenes(Game& game) {
    game.registerScene("sprankscr", results::makeSingleResultsScreen);
    game.registerScene("mprankscr", results::makeOnlineResultsScreen);
    game.registerScene("statrankscr",
                       [](AppContext& app) { return results::makeStatisticsScreen(app, false); });
    game.registerScene("mpstatrankscr",
                       [](AppContext& app) { return results::makeStatisticsScreen(app, true); });
}

} // namespace tov
