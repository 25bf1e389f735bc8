#include "duel/screens.h"

#include "app/cache_fields.h"
#include "app/game.h"
#include "app/scene_names.h"
#include "duel/screen/computer_opponent.h"
#include "duel/screen/duel_screen.h"

namespace tov {

void registerDuelScenes(Game& game) {
    game.registerScene(scenes::kSinglePlayerDuel, [](AppContext& app) -> std::unique_ptr<Scene> {
        return std::make_unique<duel::DuelScreen>(app, [&app] {
            app.replays.begin(replay::Kind::Single); // before the duel draws its opponent
            const duel::DuelConfig config = duel::singlePlayerConfig(app.cache, app.engine.random);
            const rules::AiSkill skill{rules::aiAccuracy(field::enemyAi.read(app.cache)),
                                       config.difficulty};
            return duel::DuelSetup{
                config, std::make_unique<duel::ComputerOpponent>(skill, config.stage, app.records)};
        });
    });
}

} // namespace tov
