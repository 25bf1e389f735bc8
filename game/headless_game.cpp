#include "game/headless_game.h"

#include "engine/backend/headless/headless.h"
#include "game/scene_table.h"

#include <ctime>

namespace tov {

std::unique_ptr<Game> makeHeadlessGame(const HeadlessOptions& opt) {
    Game::Options go;
    go.seed = opt.seed;
    go.clockStart = opt.clockStart ? opt.clockStart : static_cast<long long>(std::time(nullptr));
    auto game = std::make_unique<Game>(opt.settings, go);
    Engine& e = game->engine();
    e.device.setUrlOpener([](const std::string&) { return true; });
    useHeadlessGraphics(e, opt.settings.renderScale);
    registerGameScenes(*game);
    if (opt.logo)
        game->start();
    else
        game->startWithoutLogo();
    return game;
}

} // namespace tov
