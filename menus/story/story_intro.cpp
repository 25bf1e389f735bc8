#include "menus/story/story_intro.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"
#include "menus/story/cutscene.h"

#include <array>

namespace tov {

namespace {

constexpr TimeMs kPanelFade = 250;
constexpr TimeMs kDialogueDelay = 1000;
constexpr int kPanels = 3;
constexpr TimeMs kMusicFadeOut = 2000, kScreenFadeOut = 1000;
constexpr int kFirstStage = 1;

class StoryIntro : public Cutscene {
  public:
    using Cutscene::Cutscene;

  protected:
    void build() override {
        discardOthers();
        const SoundId music = loadSound(assets::sounds::storyBegin());
        menuSel_ = loadSound(assets::sounds::uiMenuSel());
        playMusic(music);

        // Bottom to top; the final foe lies above the three backgrounds and stays in view.
        backgrounds_[2] = picture(assets::introSpirit(), "spirit");
        backgrounds_[1] = picture(assets::introVoid(), "void");
        backgrounds_[0] = picture(assets::introTavern(), "tavern");
        custos_ = picture(assets::introCustos(), "custosport");
        dialogues_[2] = picture(assets::dialogue(3), "dialogc");
        dialogues_[1] = picture(assets::dialogue(2), "dialogb");
        dialogues_[0] = picture(assets::dialogue(1), "dialoga");
        button_ = makeArrowButton(assets::longButtonsIntro(), "PrevStart", [this] { onNext(); });

        showPanel();
    }

    void describe(nlohmann::json& out) const override { out["smstate"] = smstate_; }

  private:
    Image* picture(const Asset& asset, const char* name) {
        Image* image = fullScreen(display(), root(), asset, false);
        image->name = name;
        return image;
    }

    // Fades the next panel in; the first panel also brings in the final foe.
    void showPanel() {
        const int panel = smstate_;
        // The first panel takes a nominal 2000 ms, four fades of 250 and the wait of 1000; the
        // later ones take 1750, as the foe is already there.
        std::vector<Step> steps;
        if (panel == 0)
            steps.push_back(fade(custos_.get(), 1, kPanelFade, Easing::InExpo));
        steps.push_back(fade(backgrounds_[panel].get(), 1, kPanelFade, Easing::InExpo));
        steps.push_back(wait(kDialogueDelay));
        steps.push_back(fade(dialogues_[panel].get(), 1, kPanelFade, Easing::InExpo));
        steps.push_back(fade(button_.group.get(), 1, kPanelFade, Easing::InExpo));
        steps.push_back(run([this, panel] {
            smstate_ = panel + 1;
            turnState = true;
        }));
        runChain(std::move(steps));
    }

    void onNext() {
        if (!turnState)
            return;
        turnState = false;
        playSound(menuSel_);
        button_.arrow->setSequence("PrevPress");
        button_.arrow->play();
        // With panel 0 on screen the count is 1, so a tap clears panel 0; with panel 2 it is 3,
        // and the introduction ends.
        if (smstate_ < kPanels)
            passPanel(smstate_ - 1);
        else
            leaveForFirstStage();
    }

    void passPanel(int panel) {
        // Runs beside the chain and lasts as long as the dialogue's fade, so the arrow goes back
        // to its first look when the button has faded.
        tween(button_.group.get(), TweenTo{.alpha = 0, .time = kPanelFade});
        runChain({fade(dialogues_[panel].get(), 0, kPanelFade),
                  run([this] { button_.arrow->setSequence("PrevStart"); }),
                  fade(backgrounds_[panel].get(), 0, kPanelFade), run([this] { showPanel(); })});
    }

    void leaveForFirstStage() {
        audio().fadeOut(1, kMusicFadeOut);
        tween(&root(), TweenTo{.alpha = 0, .time = kScreenFadeOut, .onComplete = [this] {
                                   field::stage.write(cache(), kFirstStage);
                                   goTo(scenes::kLoading);
                               }});
    }

    SoundId menuSel_ = 0;
    std::array<Ref<Image>, kPanels> backgrounds_;
    std::array<Ref<Image>, kPanels> dialogues_;
    Ref<Image> custos_;
    ArrowButton button_;
    // Panels shown in full so far: 0 while the first comes in, 3 once the last waits for its tap.
    // It is also the index of the next panel and, less one, of the panel on screen.
    int smstate_ = 0;
};

} // namespace

std::unique_ptr<Scene> makeStoryIntro(AppContext& app) {
    return std::make_unique<StoryIntro>(app);
}

} // namespace tov
