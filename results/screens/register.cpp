#include "app/scene_names.h"
#include "results/screens.h"
#include "results/screens/factories.h"

namespace tov {

void registerResultScenes(Game& game) {
    game.registerScene(scenes::kSinglePlayerResults, results::makeSingleResultsScreen);
    game.registerScene(scenes::kOnlineResults, results::makeOnlineResultsScreen);
    game.registerScene(scenes::kSinglePlayerStatistics,
                       [](AppContext& app) { return results::makeStatisticsScreen(app, false); });
    game.registerScene(scenes::kOnlineStatistics,
                       [](AppContext& app) { return results::makeStatisticsScreen(app, true); });
}

} // namespace tov
