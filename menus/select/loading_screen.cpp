#include "menus/select/loading_screen.h"

#include "app/catalogue/catalogue.h"

namespace tov {

namespace {
constexpr TimeMs kSilenceFade = 2000;
constexpr TimeMs kShownFor = 3000;
const char* const kDuel = "spgamescreen";
} // namespace

void LoadingScreen::build() {
    discardOthers();
    engine().scenes.loadScene(kDuel);
    Image* picture = display().newImage(root(), assets::loadingPicture(cache().getInt("stage", 1)),
                                        kStageW / 2, kStageH / 2);
    picture->name = "loadingPicture";
    audio().fadeOut(0, kSilenceFade);
    after(kShownFor, [this] { goTo(kDuel); });
}

// The music of the single battle's set-up is released here, once: the field is cleared so
// that a later loading screen (a story stage) finds nothing to release.
void LoadingScreen::tearDown() {
    if (cache().getInt("BGM") != 0) {
        audio().release(static_cast<SoundId>(cache().getInt("BGM")));
        cache().set("BGM", nullptr);
    }
}

} // namespace tov
