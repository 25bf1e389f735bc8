#include "menus/select/stage_select.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"

namespace tov {

namespace {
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
    for (int stage = 1; stage <= field::kStageCount; ++stage)
        pictures.push_back(&assets::stageSelectPage(stage));
    buildPages(pictures, random().range(1, field::kStageCount));
}

void StageSelect::confirm() {
    turnState = false;
    field::stage.write(cache(), currSelect());
    playConfirmSound();
    after(kConfirmDelay, [this] { goTo(scenes::kLoading, 0); });
}

} // namespace tov
