#include "menus/select/paged_select.h"

#include "app/catalogue/catalogue.h"

namespace tov {

namespace {
// The zones lie over the arrows and the confirm label painted into every page.
constexpr double kArrowY = 265, kArrowW = 190, kArrowH = 45;
constexpr double kForwardX = 350, kBackX = 130;
constexpr double kOkX = 345, kOkY = 30, kOkW = 80, kOkH = 60;
} // namespace

void PagedSelect::beginBuild() {
    discardOthers();
    turnState = true;
    menuFwd_ = loadSound(assets::sounds::uiMenuFwd());
    menuBack_ = loadSound(assets::sounds::uiMenuBack());
    menuSel_ = loadSound(assets::sounds::uiMenuSel());
}

void PagedSelect::buildPages(const std::vector<const Asset*>& pictures, int firstPage) {
    Group* pageLayer = display().newGroup(root());
    for (size_t i = 0; i < pictures.size(); ++i) {
        Image* page = display().newImage(*pageLayer, *pictures[i], kStageW / 2, kStageH / 2);
        page->name = "page" + std::to_string(i + 1);
        page->alpha = 0;
        pages_.emplace_back(page);
    }
    display()
        .newTapZone(root(), kForwardX, kArrowY, kArrowW, kArrowH,
                    [this] {
                        turnPage(+1, menuFwd_);
                        return true;
                    })
        ->name = zones_.forward;
    display()
        .newTapZone(root(), kBackX, kArrowY, kArrowW, kArrowH,
                    [this] {
                        turnPage(-1, menuBack_);
                        return true;
                    })
        ->name = zones_.back;
    display()
        .newTapZone(root(), kOkX, kOkY, kOkW, kOkH,
                    [this] {
                        if (turnState)
                            confirm();
                        return true;
                    })
        ->name = zones_.ok;
    bindKey("left", zones_.back);
    bindKey("right", zones_.forward);
    bindKey("enter", zones_.ok);
    show(firstPage);
}

void PagedSelect::turnPage(int step, SoundId sound) {
    if (!turnState)
        return;
    turnState = false;
    playSound(sound);
    if (Image* shown = pages_[currSelect_ - 1].get())
        shown->alpha = 0;
    int n = pageCount();
    // Adding n keeps the remainder from going negative: with 4 pages, back from page 1 gives (0 -
    // 1 + 4) % 4 + 1 = 4, and forward from page 4 gives 1.
    show((currSelect_ - 1 + step + n) % n + 1);
    turnState = true;
}

void PagedSelect::show(int page) {
    // Pages count from 1, the entries of pages_ from 0.
    currSelect_ = page;
    if (Image* img = pages_[page - 1].get()) {
        img->alpha = 1;
        img->toFront();
    }
}

nlohmann::json PagedSelect::inspect() const {
    return {{"currSelect", currSelect_}, {"turnState", turnStateShown()}};
}

} // namespace tov
