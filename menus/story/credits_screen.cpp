#include "menus/story/credits_screen.h"

#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "menus/story/cutscene.h"

namespace tov {

namespace {

// The credits travel 1640 units in 60 seconds, so the scroll ends 66 seconds after the screen is
// built.
constexpr double kScrollFrom = 820, kScrollTo = -820;
constexpr TimeMs kScrollStart = 6000, kScrollTime = 60000;
constexpr TimeMs kBackgroundStart = 3000;
constexpr TimeMs kButtonFrom = 10000;

class CreditsScreen : public Cutscene {
  public:
    using Cutscene::Cutscene;

  protected:
    void build() override {
        discardOthers();
        const SoundId music = loadSound(assets::sounds::titleTrack());
        ok_ = loadSound(assets::sounds::uiOk());
        playMusic(music);

        Sprite* background =
            display().newSprite(root(), assets::titleBackground(), kStageW / 2, kStageH / 2);
        background->name = "background";
        background->setSequence("start");
        Image* credits = display().newImage(root(), assets::credits(), kStageW / 2, kScrollFrom);
        credits->name = "credits";
        button_ = makeArrowButton(assets::longButtonsEnding(), "off", [this] { onNext(); });
        // Made last so that it lies above the button too when it darkens.
        cover_ = fullScreenCover(display(), root(), Color{0, 0, 0}, "cover");

        Ref<Sprite> cycling(background);
        after(kBackgroundStart, [cycling] {
            cycling->setSequence("play");
            cycling->play();
        });
        tween(credits, TweenTo{.y = kScrollTo, .delay = kScrollStart, .time = kScrollTime});
        after(kButtonFrom, [this] {
            // The gate opens before the fade begins, so a tap acts as soon as the button starts to
            // show.
            turnState = true;
            tween(button_.group.get(), TweenTo{.alpha = 1, .time = 500});
        });
    }

  private:
    void onNext() {
        playSound(ok_);
        if (!turnState)
            return;
        turnState = false;
        leaveThroughBlack(button_, 1, cover_.get(), scenes::kTitle);
    }

    SoundId ok_ = 0;
    ArrowButton button_;
    Ref<Rect> cover_;
};

} // namespace

std::unique_ptr<Scene> makeCreditsScreen(AppContext& app) {
    return std::make_unique<CreditsScreen>(app);
}

} // namespace tov
