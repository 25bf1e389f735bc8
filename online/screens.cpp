#include "online/screens.h"

#include "app/cache_fields.h"
#include "app/game.h"
#include "app/scene_names.h"
#include "duel/screen/duel_screen.h"
#include "online/lobby/lobby_screen.h"
#include "online/netduel/peer_opponent.h"
#include "online/roomcode/room_code_screen.h"

namespace tov {

void registerOnlineScenes(Game& game) {
    game.registerScene(scenes::kLobby,
                       [](AppContext& app) { return std::make_unique<online::LobbyScreen>(app); });
    game.registerScene(scenes::kRoomCode, [](AppContext& app) {
        return std::make_unique<online::RoomCodeScreen>(app);
    });
    game.registerScene(scenes::kKeypad, [](AppContext& app) {
        return std::make_unique<online::KeypadOverlay>(app);
    });
    game.registerScene(scenes::kNetworkedDuel, [](AppContext& app) -> std::unique_ptr<Scene> {
        return std::make_unique<duel::DuelScreen>(app, [&app] {
            app.replays.begin(replay::Kind::Networked);
            online::PeerLink peer{field::clientId.read(app.cache), field::enemyId.read(app.cache),
                                  field::channel.read(app.cache),
                                  field::playerStart.read(app.cache)};
            return duel::DuelSetup{
                online::networkedConfig(app.cache),
                std::make_unique<online::PeerOpponent>(app.settings, app.engine.display,
                                                       std::move(peer), app.records, app.replays)};
        });
    });
}

} // namespace tov
