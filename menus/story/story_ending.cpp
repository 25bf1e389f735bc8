#include "menus/story/story_ending.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "menus/story/cutscene.h"

#include <string>

namespace tov {

namespace {

constexpr int kFinalFoe = 5;
constexpr int kEndingMusicChannel = 2;

// Names a sequence of the figure sheet: character 5 with 'b' gives "5b".
std::string pose(int character, char which) {
    return std::to_string(character) + which;
}

class StoryEnding : public Cutscene {
  public:
    using Cutscene::Cutscene;

  protected:
    void build() override {
        // Channel 2 keeps the volume its fade-out left; the credits set every channel back.
        resetVolumesOnDestroy = false;
        discardOthers();
        const SoundId firstPart = loadSound(assets::sounds::storyEndA());
        secondPart_ = loadSound(assets::sounds::storyEndB());
        ok_ = loadSound(assets::sounds::uiOk());

        fullScreen(display(), root(), assets::endingBack(), true)->name = "voidendb";
        front_ = fullScreen(display(), root(), assets::endingFront(), true);
        front_->name = "voidenda";
        dialogue_ = fullScreen(display(), root(), assets::dialogue(4), false);
        dialogue_->name = "dialogd";
        button_ = makeArrowButton(assets::longButtonsEnding(), "off", [this] { onNext(); });
        Sprite* eclipse = display().newSprite(root(), assets::eclipse(), 240, 42);
        eclipse->name = "eclipse";
        player_ = display().newSprite(root(), assets::endingFigures(), 180, 230);
        player_->name = "playerFigure";
        player_->xScale = -1;
        foe_ = display().newSprite(root(), assets::endingFigures(), 300, 230);
        foe_->name = "enemyFigure";
        Rect* dark = fullScreenCover(display(), root(), Color{0, 0, 0}, "darkCover");
        Rect* flash = fullScreenCover(display(), root(), Color{255, 255, 255}, "flash");
        dark_ = dark;

        character_ = field::playerCharacter.read(cache());
        strike('a');
        eclipse->setSequence("event");
        eclipse->play();
        playSound(firstPart);

        runChain({wait(5500), fade(flash, 1, 500, Easing::OutExpo), run([this] { afterFlash(); }),
                  wait(100), fade(flash, 0, 1000, Easing::InExpo), wait(2000),
                  fade(dialogue_.get(), 1, 1000, Easing::InExpo), wait(1000),
                  fade(button_.group.get(), 1, 500, Easing::InExpo),
                  run([this] { turnState = true; })});
    }

    void describe(nlohmann::json& out) const override { out["loadplyr"] = loadplyr_; }

  private:
    // Both figures take their first ('a') or second ('b') pose.
    void strike(char which) {
        loadplyr_ = pose(character_, which);
        player_->setSequence(loadplyr_);
        player_->play();
        foe_->setSequence(pose(kFinalFoe, which));
        foe_->play();
    }

    // Runs while the flash is opaque, so the jump between poses and the loss of the front picture
    // are not seen.
    void afterFlash() {
        strike('b');
        // Music switched off on the title stays off here too, though this music is not on 1.
        if (musicVolume() == 0)
            audio().setVolume(kEndingMusicChannel, 0);
        audio().play(
            secondPart_,
            Audio::PlayOptions{.channel = kEndingMusicChannel, .loops = -1, .fadeIn = 30000});
        front_->visible = false;
    }

    void onNext() {
        playSound(ok_);
        if (!turnState)
            return;
        turnState = false;
        leaveThroughBlack(button_, kEndingMusicChannel, dark_.get(), scenes::kCredits);
    }

    SoundId secondPart_ = 0, ok_ = 0;
    Ref<Image> front_, dialogue_;
    Ref<Sprite> player_, foe_;
    Ref<Rect> dark_;
    ArrowButton button_;
    int character_ = 1;
    std::string loadplyr_;
};

} // namespace

std::unique_ptr<Scene> makeStoryEnding(AppContext& app) {
    return std::make_unique<StoryEnding>(app);
}

} // namespace tov
