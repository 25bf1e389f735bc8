#include "menus/select/character_select.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "menus/select/loading_screen.h"
#include "menus/select/story_opponents.h"

namespace tov {

namespace {
constexpr int kLockedPicture = 10;
constexpr TimeMs kConfirmDelay = 1000;
} // namespace

CharacterSelect::CharacterSelect(AppContext& app, CharacterSelectSetup setup)
    : PagedSelect(app, {"forwardHitZone", "backHitZone", "okHitZone"}), setup_(std::move(setup)) {
    // The single battle's music plays on through the stage select into the loading screen.
    stopAudioOnDestroy = !setup_.keepMusicForSetup;
}

void CharacterSelect::build() {
    beginBuild();
    errorSound_ = loadSound(assets::sounds::uiError());
    const Asset& music = assets::sounds::tavernBookLoop();
    SoundId bgm = 0;
    if (setup_.keepMusicForSetup) {
        // A set-up music no loading screen has released yet is not kept twice.
        releaseSetupMusic(app());
        bgm = audio().load(music);
        field::setUpMusic.write(cache(), bgm);
    } else {
        bgm = loadSound(music);
    }
    playMusic(bgm);
    if (!setup_.preload.empty())
        engine().scenes.loadScene(setup_.preload);

    remcustos = setup_.lockFinalFoe && !field::wonTheGame.read(cache());
    std::vector<const Asset*> pictures;
    for (int character : setup_.characters) {
        bool locked = remcustos && character == kFinalFoe;
        pictures.push_back(&assets::characterSelectPage(locked ? kLockedPicture : character));
    }
    buildPages(pictures, drawFirstPage());
}

// Character 5 is never the first page, locked or not.
int CharacterSelect::drawFirstPage() {
    // Pages count from 1: with characters 3, 5, 7, page 2 is drawn again. The list needs a
    // character other than kFinalFoe, or the loop never ends.
    int n = static_cast<int>(setup_.characters.size());
    int page = random().range(1, n);
    while (setup_.characters[page - 1] == kFinalFoe)
        page = random().range(1, n);
    return page;
}

void CharacterSelect::confirm() {
    turnState = false;
    if (remcustos && shownCharacter() == kFinalFoe) {
        playSound(errorSound_);
        turnState = true;
        return;
    }
    field::playerChoice.write(cache(), shownCharacter());
    playConfirmSound();
    after(kConfirmDelay, [this] { setup_.leave(app()); });
}

nlohmann::json CharacterSelect::inspect() const {
    nlohmann::json out = PagedSelect::inspect();
    out["remcustos"] = remcustos;
    out["character"] = shownCharacter();
    return out;
}

} // namespace tov
