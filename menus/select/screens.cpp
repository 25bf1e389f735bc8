#include "menus/select/screens.h"

#include "app/cache_fields.h"
#include "app/scene_names.h"
#include "menus/select/character_select.h"
#include "menus/select/loading_screen.h"
#include "menus/select/stage_select.h"
#include "menus/select/story_opponents.h"

namespace tov {

namespace {

const std::vector<int> kAllCharacters = {1, 2, 3, 4, 5, 6, 7, 8, 9};
// The story's last foe is character 5, so the player cannot take it.
const std::vector<int> kStoryCharacters = {1, 2, 3, 4, 6, 7, 8, 9};

constexpr TimeMs kStoryMusicFade = 500;

void goNow(AppContext& app, const std::string& scene) {
    app.engine.scenes.gotoScene(scene, 0);
}

CharacterSelectSetup singleBattle() {
    return {.characters = kAllCharacters,
            .lockFinalFoe = true,
            .keepMusicForSetup = true,
            .preload = "",
            .leave = [](AppContext& app) { goNow(app, scenes::kStageSelect); }};
}

CharacterSelectSetup online() {
    return {.characters = kAllCharacters,
            .lockFinalFoe = true,
            .keepMusicForSetup = false,
            .preload = scenes::kNetworkedDuel,
            .leave = [](AppContext& app) {
                // A Direct Link join has no room code yet: it is typed next.
                bool join = field::gameMode.read(app.cache) == field::GameMode::DirectLink &&
                            field::channel.read(app.cache).empty();
                goNow(app, join ? scenes::kRoomCode : scenes::kLobby);
            }};
}

CharacterSelectSetup story() {
    return {.characters = kStoryCharacters,
            .lockFinalFoe = false,
            .keepMusicForSetup = false,
            .preload = "",
            .leave = [](AppContext& app) {
                auto slots =
                    drawStoryOpponents(app.engine.random, field::playerCharacter.read(app.cache));
                for (int i = 0; i < kStoryStages; ++i)
                    field::storySlots[i].write(app.cache, slots[i]);
                field::enemyAi.write(app.cache, 1);
                field::continues.write(app.cache, field::singlePlayerDifficulty.read(app.cache));
                app.engine.audio.fadeOut(1, kStoryMusicFade);
                app.engine.scenes.gotoScene(scenes::kStoryIntro, kSceneFade);
            }};
}

// The arguments are copied into the returned lambda, so a setup built once at registration
// outlives that call and serves each later build of its scene.
template <class S, class... A> Game::ScreenFactory factory(A... args) {
    return [=](AppContext& app) { return std::make_unique<S>(app, args...); };
}

} // namespace

void registerSelectScenes(Game& game) {
    game.registerScene(scenes::kCharSelect, factory<CharacterSelect>(singleBattle()));
    game.registerScene(scenes::kOnlineCharSelect, factory<CharacterSelect>(online()));
    game.registerScene(scenes::kStoryCharSelect, factory<CharacterSelect>(story()));
    game.registerScene(scenes::kStageSelect, factory<StageSelect>());
    game.registerScene(scenes::kLoading, factory<LoadingScreen>());
}

} // namespace tov
