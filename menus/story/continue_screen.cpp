#include "menus/story/continue_screen.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "menus/story/cutscene.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tov {

namespace {

constexpr double kHeartY = 160;
constexpr TimeMs kGameOverHold = 3000;
constexpr TimeMs kHeartStops = 3000;

struct HeartPlace {
    const char* name;
    double x;
    const char* sequence;
};

// One row per number of continues left; neighbouring hearts beat out of phase.
const std::vector<HeartPlace>& heartRow(int continues) {
    static const std::vector<HeartPlace> rows[3] = {
        {{"heartObj32", 240, "normal2"}},
        {{"heartObj21", 203, "normal1"}, {"heartObj22", 277, "normal2"}},
        {{"heartObj31", 166, "normal1"},
         {"heartObj32", 240, "normal2"},
         {"heartObj33", 314, "normal3"}},
    };
    // The count is clamped and then shifted to a 0-based row: 2 picks rows[1], and 5 still shows
    // three hearts.
    return rows[std::clamp(continues, 1, 3) - 1];
}

class ContinueScreen : public Cutscene {
  public:
    using Cutscene::Cutscene;

  protected:
    void build() override {
        discardOthers();
        finalHit_ = loadSound(assets::sounds::uiFinalHit());
        error_ = loadSound(assets::sounds::uiError());

        continuePicture_ = fullScreen(display(), root(), assets::continuePicture(), true);
        continuePicture_->name = "continue";
        gameOverPicture_ = fullScreen(display(), root(), assets::gameOverPicture(), true);
        gameOverPicture_->name = "gameover";
        gameOverPicture_->visible = false;

        continues_ = field::continues.read(cache());
        if (continues_ >= 1) {
            for (const HeartPlace& place : heartRow(continues_)) {
                Sprite* heart = display().newSprite(root(), assets::heart(), place.x, kHeartY);
                heart->name = place.name;
                heart->setSequence(place.sequence);
                heart->play();
                hearts_.push_back(heart);
            }
        }

        Rect* yes = display().newTapZone(root(), 120, 250, 150, 100, [this] { return onYes(); });
        yes->name = "yesHitZone";
        Rect* no = display().newTapZone(root(), 375, 245, 75, 50, [this] { return onNo(); });
        no->name = "noHitZone";
        cover_ = fullScreenCover(display(), root(), Color{0, 0, 0}, "fsTransOut");

        turnState = continues_ >= 1;
        if (!turnState)
            gameOver();
    }

  private:
    bool onYes() {
        playSound(finalHit_);
        if (!turnState)
            return true;
        turnState = false;
        if (Sprite* rightmost = hearts_.back().get()) {
            rightmost->setSequence("continue");
            rightmost->play();
        }
        after(kHeartStops, [this] {
            tween(cover_.get(), TweenTo{.alpha = 1, .time = 500, .onComplete = [this] {
                                            field::continues.write(cache(), continues_ - 1);
                                            goTo(scenes::kLoading);
                                        }});
        });
        return true;
    }

    bool onNo() {
        playSound(error_);
        if (!turnState)
            return true;
        turnState = false;
        for (const Ref<Sprite>& heart : hearts_)
            if (heart)
                heart->visible = false;
        showGameOverPicture();
        // gameOver() starts a hold of its own, so after No the picture stays for 3000 + 3000 ms
        // before the title screen, against 3000 ms when build() calls it directly.
        after(kGameOverHold, [this] { gameOver(); });
        return true;
    }

    void showGameOverPicture() {
        continuePicture_->visible = false;
        gameOverPicture_->visible = true;
    }

    void gameOver() {
        showGameOverPicture();
        after(kGameOverHold, [this] { goTo(scenes::kTitle); });
    }

    int continues_ = 0; // left when the screen was built
    SoundId finalHit_ = 0, error_ = 0;
    Ref<Image> continuePicture_, gameOverPicture_;
    Ref<Rect> cover_;
    std::vector<Ref<Sprite>> hearts_;
};

} // namespace

std::unique_ptr<Scene> makeContinueScreen(AppContext& app) {
    return std::make_unique<ContinueScreen>(app);
}

} // namespace tov
