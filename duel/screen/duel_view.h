#pragma once

// Everything the duel screen shows: the stage and its layers, the figures and their effects,
// the head-up display, the player's card row and the floating numbers. It draws and animates;
// the screen decides when.

#include "duel/rules/cards.h"
#include "duel/rules/duel_state.h"
#include "duel/rules/resolution.h"
#include "duel/screen/duel_config.h"
#include "engine/display/display.h"

#include <array>
#include <functional>
#include <string>

namespace tov {
class Random;
}

namespace tov::duel {

class DuelView {
  public:
    struct Hooks {
        std::function<void(const Asset& sound, int channel)> playSound; // 0: any channel
        std::function<void(int position)> tapCard;                      // 1..5
        std::function<void()> tapPlay, tapSpell;
        // The side's figure ended a one-shot sequence: where it goes now.
        std::function<rules::Pose(rules::Side)> poseAfter;
    };

    DuelView(Display& display, ScopeId scope, Random& random, const DuelConfig& config,
             Hooks hooks);

    // Builds every object in the scene's view, in drawing order.
    void build(Group& root, const rules::DuelState& state);

    // --- opening and end ---
    void showFinalBattle();
    // `then` defaults to an empty function, so a fade that nothing waits for can leave it out;
    // code that runs it has to test it first, since calling an empty std::function throws.
    void fadeDim(double alpha, TimeMs ms, Easing easing, std::function<void()> then = {});
    void slideHudIn(std::function<void()> then);
    void slideHudOut();
    void playBegin(std::function<void()> then);
    void showBanner(bool victory);
    void fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then);
    void showDisconnected(std::function<void()> then);
    void flash();

    // --- the head-up display ---
    void refreshSide(rules::Side side, const rules::SideState& s);
    void refreshShieldLook(rules::Side side, const rules::SideState& s);
    void showCountdown(int seconds);
    void blankCountdown();
    void fadeCountdownIn();
    void fadeCountdownOut();
    void showThinking(bool on);

    // --- figures and effects ---
    void playFigure(rules::Side side, rules::FigureCue cue);
    void recoil(rules::Side side, TimeMs ms);
    void recoilReturn(rules::Side side, TimeMs ms);
    void slideBack(rules::Side side, TimeMs ms);
    void playEffect(rules::Side side, rules::EffectCue effect);
    void playCombo();
    void shakeStage();
    void throwNumber(const rules::FloatingNumber& number, rules::Side actor);

    // --- the player's hand and the controls ---
    void dealHand(const rules::Hand& hand, std::function<void()> dealt);
    void setPicked(int position, bool picked);
    void sweepHand(std::function<void()> swept);
    void flashBar(const char* sequence);

  private:
    // Objects that live and die with one group, reached only through it: once the group is
    // freed they read as gone, so no pointer into them can be used after it.
    template <class Objects> class Part {
      public:
        Part() = default;
        Part(Group& group, Objects objects) : group_(&group), objects_(std::move(objects)) {}
        Objects* get() { return group_ ? &objects_ : nullptr; }
        Group* group() const { return group_.get(); }

      private:
        Ref<Group> group_;
        Objects objects_{};
    };

    // A side's figure and the effects shown over it.
    struct Figure {
        Sprite* sprite = nullptr;
        std::array<Sprite*, 5> effects{}; // by rules::EffectCue
        double homeX = 0;
        int character = 1;
        Sprite*& effect(rules::EffectCue cue) { return effects[static_cast<size_t>(cue)]; }
    };
    // Everything under the head-up display; it lives as long as the scene.
    struct StageObjects {
        Image* shakeCopy = nullptr;
        Sprite* comboBanner = nullptr;
        Rect* dim = nullptr;
        Sprite* barFlash = nullptr;
        Rect* endLayer = nullptr;
        Rect* flash = nullptr;
        Sprite* victoryBanner = nullptr;
        Sprite* defeatBanner = nullptr;
        Figure player, enemy;
        Figure& of(rules::Side side) { return side == rules::Side::Player ? player : enemy; }
    };
    // A side's health frame, spell-point bar, heart and digits.
    struct SideHud {
        Sprite* frame = nullptr;
        Sprite* frameShielded = nullptr;
        Sprite* spellBar = nullptr;
        Sprite* heart = nullptr;
        std::array<Sprite*, 5> healthDigits{};
        std::array<Sprite*, 2> shieldDigits{}; // tens, units
    };
    // The head-up display; gone once it has slid out, or at a disconnection.
    struct HudObjects {
        SideHud player, enemy;
        std::array<Sprite*, 3> countdownDigits{};
        Sprite* think = nullptr;
        SideHud& of(rules::Side side) { return side == rules::Side::Player ? player : enemy; }
    };
    // The current hand's row; dealt afresh every player turn, let go when it is swept away.
    struct HandObjects {
        std::array<Sprite*, rules::kHandSize> cards{};
        std::array<Sprite*, rules::kHandSize> markers{};
        rules::Hand kinds{};
        std::function<void()> dealt;
    };

    void buildSide(Group& root, Figure& figure, rules::Side side, const rules::SideState& s);
    void buildSideHud(Group& hud, SideHud& objects, rules::Side side);
    Sprite* effectSprite(Group& root, const Asset& asset, double x, double y, bool mirrored,
                         const std::string& name);
    void buildHud(Group& root);
    void buildControls(Group& root);
    void dealCard(size_t index);
    void sound(const Asset& sound) { hooks_.playSound(sound, 0); }
    TweenId tween(Node* n, TweenTo to) { return display_.tweens().start(n, std::move(to), scope_); }
    TimerId after(TimeMs ms, std::function<void()> fn) {
        return display_.clock().after(ms, std::move(fn), scope_);
    }

    // The display and the random source are held by reference and must outlive the view; the
    // config is a copy, so later changes to the caller's object do not show here.
    Display& display_;
    ScopeId scope_;
    Random& random_;
    DuelConfig config_;
    Hooks hooks_;

    Part<StageObjects> stage_;
    Part<HudObjects> hud_;
    Part<HandObjects> hand_;
    // Shown once at the opening, then removed.
    Ref<Sprite> beginBanner_;
    Ref<Image> finalBattle_;
};

} // namespace tov::duel
