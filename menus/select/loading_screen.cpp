#include "menus/select/loading_screen.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"

namespace tov {

namespace {
constexpr TimeMs kSilenceFade = 2000;
constexpr TimeMs kShownFor = 3000;
} // namespace

void LoadingScreen::build() {
    discardOthers();
    engine().scenes.loadScene(scenes::kSinglePlayerDuel);
    Image* picture = display().newImage(
        root(), assets::loadingPicture(field::duelStage.read(cache())), kStageW / 2, kStageH / 2);
    picture->name = "loadingPicture";
    audio().fadeOut(0, kSilenceFade);
    after(kShownFor, [this] { goTo(scenes::kSinglePlayerDuel); });
}

// A later loading screen (a story stage) finds nothing left to release.
void LoadingScreen::tearDown() {
    releaseSetupMusic(app());
}

void releaseSetupMusic(AppContext& app) {
    const SoundId music = field::setUpMusic.read(app.cache);
    if (music == 0)
        return;
    app.engine.audio.release(music);
    field::setUpMusic.clear(app.cache);
}

} // namespace tov
