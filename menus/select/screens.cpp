/*
 * Registers the select and loading scenes, each as a name paired with a factory that builds its
 * screen. The three character selects share one screen class and differ in the setup passed to it,
 * above all in the characters on offer and in the leave callback that picks the next scene. What
 * the next scenes need to know travels through the app's cache, which the callbacks read and write
 * when they run, not at registration.
 */
#include "menus/select/screens.h"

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
            .leave = [](AppContext& app) { goNow(app, "stageselect"); }};
}

CharacterSelectSetup online() {
    return {.characters = kAllCharacters,
            .lockFinalFoe = true,
            .keepMusicForSetup = false,
            .preload = "mpgamescreen",
            .leave = [](AppContext& app) {
                // A Direct Link join has no room code yet: it is typed next.
                bool join = app.cache.getText("gamemode") == "Direct Link" &&
                            app.cache.getText("channel").empty();
                // Both conditions must hold for directconnect: a Direct Link with a channel
                // already cached goes to mprumble, as do the other modes.
                goNow(app, join ? "directconnect" : "mprumble");
            }};
}

CharacterSelectSetup story() {
    return {.characters = kStoryCharacters,
            .lockFinalFoe = false,
            .keepMusicForSetup = false,
            .preload = "",
            .leave = [](AppContext& app) {
                auto slots =
                    drawStoryOpponents(app.engine.random, app.cache.getInt("playerchoice"));
                // The array counts from 0 and the cache keys from 1, so slots[0] becomes "slot1"
                // and slots[5], the final foe, becomes "slot6".
                for (int i = 0; i < kStoryStages; ++i)
                    app.cache.set("slot" + std::to_string(i + 1), slots[i]);
                app.cache.set("enemyai", 1);
                // The difficulty number doubles as the number of continues, so difficulty 3 starts
                // the story with three for the continue screen to spend.
                app.cache.set("continues", app.cache.getInt("difficulty"));
                app.engine.audio.fadeOut(1, kStoryMusicFade);
                app.engine.scenes.gotoScene("stybegin", kSceneFade);
            }};
}

// The arguments are copied into the returned lambda, so a setup built once at registration
// outlives that call and serves each later build of its scene.
template <class S, class... A> Game::ScreenFactory factory(A... args) {
    return [=](AppContext& app) { return std::make_unique<S>(app, args...); };
}

} // namespace

void registerSelectScenes(Game& game) {
    game.registerScene("charselect", factory<CharacterSelect>(singleBattle()));
    game.registerScene("mpcharselect", factory<CharacterSelect>(online()));
    game.registerScene("smcharselect", factory<CharacterSelect>(story()));
    game.registerScene("stageselect", factory<StageSelect>());
    game.registerScene("loadscr", factory<LoadingScreen>());
}

} // namespace tov
