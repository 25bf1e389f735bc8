#include "menus/story/cutscene.h"

#include <memory>

namespace tov {

namespace {
constexpr double kArrowX = 400, kArrowY = 290;
} // namespace

nlohmann::json Cutscene::inspect() const {
    nlohmann::json out = {{"turnState", turnStateShown()}};
    describe(out);
    return out;
}

// The function holds only a weak pointer to itself, since a strong one would form a cycle that is
// never freed. The local runFrom keeps it alive for the first step, and after that the pending
// continuation does. Past the last step, or with an empty list, it simply returns.
void Cutscene::runChain(std::vector<Step> steps) {
    auto chain = std::make_shared<std::vector<Step>>(std::move(steps));
    auto runFrom = std::make_shared<std::function<void(size_t)>>();
    // The chain keeps itself alive through the continuation each step holds.
    *runFrom = [chain, weak = std::weak_ptr<std::function<void(size_t)>>(runFrom)](size_t i) {
        auto self = weak.lock();
        if (!self || i >= chain->size())
            return;
        (*chain)[i]([self, i] { (*self)(i + 1); });
    };
    (*runFrom)(0);
}

// The node is looked up when the step starts, not when the chain is built; if it has gone by then,
// the chain goes on at once instead of stalling.
Cutscene::Step Cutscene::fade(Node* node, double alpha, TimeMs ms, Easing easing) {
    Ref<Node> target(node);
    return [this, target, alpha, ms, easing](std::function<void()> next) {
        if (!target) {
            next();
            return;
        }
        tween(target.get(),
              TweenTo{.alpha = alpha, .time = ms, .easing = easing, .onComplete = std::move(next)});
    };
}

Cutscene::Step Cutscene::wait(TimeMs ms) {
    return [this, ms](std::function<void()> next) { after(ms, std::move(next)); };
}

Cutscene::Step Cutscene::run(std::function<void()> fn) {
    return [fn = std::move(fn)](std::function<void()> next) {
        fn();
        next();
    };
}

Cutscene::ArrowButton Cutscene::makeArrowButton(const Asset& sheet,
                                                const std::string& firstSequence,
                                                std::function<void()> onTap) {
    Group* group = display().newGroup(root());
    group->name = "nextButtonGroup";
    group->alpha = 0;
    Sprite* arrow = display().newSprite(*group, sheet, kArrowX, kArrowY);
    arrow->name = "nextArrow";
    arrow->xScale = -1;
    arrow->setSequence(firstSequence);
    Rect* zone = display().newTapZone(*group, kArrowX, kArrowY, arrow->width(), arrow->height(),
                                      [onTap = std::move(onTap)] {
                                          onTap();
                                          return true;
                                      });
    zone->name = "nextButton";
    bindKey("enter", zone->name);
    return {group, arrow};
}

// The scene change waits for the cover's tween, so it comes after 3500 ms, half a second after the
// music's fade. turnState is not touched here: the caller clears it first, or a second tap would
// start the exit again.
void Cutscene::leaveThroughBlack(const ArrowButton& button, int channel, Node* cover,
                                 const std::string& nextScene) {
    if (button.arrow) {
        button.arrow->setSequence("on");
        button.arrow->setFrame(1);
    }
    audio().fadeOut(channel, 3000);
    tween(cover, TweenTo{.alpha = 1,
                         .delay = 500,
                         .time = 3000,
                         .easing = Easing::InExpo,
                         .onComplete = [this, nextScene] { goTo(nextScene); }});
}

Image* fullScreen(Display& display, Group& parent, const Asset& asset, bool shown) {
    Image* image = display.newImage(parent, asset, kStageW / 2, kStageH / 2);
    image->alpha = shown ? 1 : 0;
    return image;
}

Rect* fullScreenCover(Display& display, Group& parent, Color colour, const std::string& name) {
    Rect* cover = display.newRect(parent, kStageW / 2, kStageH / 2, kStageW, kStageH, colour, 0);
    cover->name = name;
    return cover;
}

} // namespace tov
