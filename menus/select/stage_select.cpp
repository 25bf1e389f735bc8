#include "menus/select/stage_select.h"

#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"

namespace tov {

namespace {
constexpr int kStages = 6;
constexpr TimeMs kConfirmDelay = 2000;
} // namespace

StageSelect::StageSelect(AppContext& app)
    : PagedSelect(app, {"SSforwardHitZone", "SSbackHitZone", "SSokHitZone"}) {
    // The music the character select started goes on into the loading screen.
    stopAudioOnDestroy = false;
}

void StageSelect::build() {
    beginBuild();
    std::vector<const Asset*> pictures;
    for (int stage = 1; stage <= kStages; ++stage)
        pictures.push_back(&assets::stageSelectPage(stage));
    buildPages(pictures, random().range(1, kStages));
}

void StageSelect::confirm() {
    turnState = false;
    cache().set("stage", currSelect());
    playConfirmSound();
    after(kConfirmDelay, [this] { goTo(scenes::kLoading, 0); });
}

} // namespace tov
