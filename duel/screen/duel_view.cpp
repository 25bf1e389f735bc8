#include "duel/screen/duel_view.h"

#include "app/catalogue/catalogue.h"
#include "duel/screen/hud_bands.h"
#include "engine/core/random.h"

namespace tov::duel {

using rules::Side;

namespace {
constexpr double kHudDrop = 100;
constexpr TimeMs kHudSlideInMs = 1000, kHudSlideOutMs = 700;
constexpr double kBannerScale = 1.5;
constexpr std::array<double, 5> kCardX{75, 160, 245, 330, 415};
constexpr double kCardStartY = 370, kCardRestY = 215, kCardPickedY = 200, kMarkerY = 200;
constexpr TimeMs kCardFlightMs = 400;
constexpr int kMarkerFrame = 12;
constexpr double kSweepX = 270, kSweepY = 230;
constexpr TimeMs kSweepMs = 350, kSweepStaggerMs = 100;
constexpr double kBarX = 240, kBarY = 293;
constexpr TimeMs kBarFadeMs = 1000, kCountdownFadeMs = 100;
constexpr std::array<double, 3> kCountdownX{228, 240, 252};
constexpr double kCountdownY = 32;
// Gravity 6 in the physics world's units, at 30 stage units to the metre.
constexpr double kNumberGravity = 6 * 30;
constexpr TimeMs kNumberFlightMs = 1000, kNumberFadeMs = 250;
constexpr double kNumberY = 148;
constexpr std::array<double, 6> kShakeSteps{-6, 10, -7, 8, -6, 7};
constexpr TimeMs kShakeStepMs = 30;
constexpr int kDefeatSoundChannel = 3;

const char* sideName(Side side) {
    return side == Side::Player ? "player" : "enemy";
}

// Effect sprites hide themselves when they end; every play shows one afresh.
void replayEffect(Sprite& s) {
    s.visible = true;
    s.alpha = 1;
    s.setSequence("effect");
    s.play();
}

const Asset& numberSheet(rules::NumberKind kind) {
    using assets::CombatText;
    switch (kind) {
    case rules::NumberKind::Health:
        return assets::combatText(CombatText::Health);
    case rules::NumberKind::Shield:
        return assets::combatText(CombatText::Shield);
    case rules::NumberKind::Damage:
        return assets::combatText(CombatText::Damage);
    case rules::NumberKind::SpellPoint:
        break;
    }
    return assets::combatText(CombatText::SpellPoints);
}
} // namespace

DuelView::DuelView(Display& display, ScopeId scope, Random& random, const DuelConfig& config,
                   Hooks hooks)
    : display_(display), scope_(scope), random_(random), config_(config), hooks_(std::move(hooks)) {
}

Sprite* DuelView::effectSprite(Group& root, const Asset& asset, double x, double y, bool mirrored,
                               const std::string& name) {
    Sprite* s = display_.newSprite(root, asset, x, y);
    s->name = name;
    s->visible = false;
    if (mirrored) {
        s->xScale = -1;
    }
    s->onEnded([s](const std::string&) { s->visible = false; });
    return s;
}

void DuelView::build(Group& root, const rules::DuelState& state) {
    root_ = &root;
    // 1. The stage picture and the copy the shake moves.
    Image* stagePicture = display_.newImage(root, assets::stagePicture(config_.stage), 240, 160);
    stagePicture->name = "stage";
    shakeCopy_ = display_.newImage(root, assets::stagePicture(config_.stage), 240, 160);
    shakeCopy_->name = "stageShake";
    shakeCopy_->visible = false;
    // 2. The combo banner.
    comboBanner_ = effectSprite(root, assets::comboBanner(), 240, 100, false, "comboBanner");
    // 3. The dim layer, fully shown at the start.
    dim_ = display_.newRect(root, 240, 160, kStageW, kStageH, Color{0, 0, 0}, 0.4);
    dim_->name = "dimLayer";
    // 4. The figures and their spell and attack effects.
    buildSide(root, Side::Player, state.player);
    buildSide(root, Side::Enemy, state.enemy);
    // 5. The control bar.
    Sprite* bar = display_.newSprite(root, assets::controlBar(), kBarX, kBarY);
    bar->name = "controlBar";
    bar->setSequence("normal");
    barFlash_ = display_.newSprite(root, assets::controlBar(), kBarX, kBarY);
    barFlash_->name = "controlBarFlash";
    barFlash_->visible = false;
    // 6. The end layer and the white flash.
    endLayer_ = display_.newRect(root, 240, 160, kStageW, kStageH, Color{0, 0, 0}, 0.5);
    endLayer_->name = "endLayer";
    endLayer_->visible = false;
    flash_ = display_.newRect(root, 240, 160, kStageW, kStageH, Color{255, 255, 255}, 1);
    flash_->name = "flash";
    flash_->visible = false;
    // 7. The banners.
    beginBanner_ = display_.newSprite(root, assets::beginBanner(), 240, 160);
    victoryBanner_ = display_.newSprite(root, assets::victoryBanner(), 240, 130);
    defeatBanner_ = display_.newSprite(root, assets::defeatBanner(), 240, 130);
    beginBanner_->name = "beginBanner";
    victoryBanner_->name = "victoryBanner";
    defeatBanner_->name = "defeatBanner";
    for (Sprite* b : {beginBanner_, victoryBanner_, defeatBanner_}) {
        b->xScale = b->yScale = kBannerScale;
        b->visible = false;
    }
    // 8. The heal, shield and spell-point animations of both sides.
    player_.heal = effectSprite(root, assets::healEffect(), 180, 148, false, "playerHealEffect");
    player_.shield =
        effectSprite(root, assets::shieldEffect(), 110, 140, true, "playerShieldEffect");
    player_.spellPoint =
        effectSprite(root, assets::spellPointEffect(), 175, 148, true, "playerSpellPointEffect");
    enemy_.heal = effectSprite(root, assets::healEffect(), 300, 148, true, "enemyHealEffect");
    enemy_.shield =
        effectSprite(root, assets::shieldEffect(), 370, 140, false, "enemyShieldEffect");
    enemy_.spellPoint =
        effectSprite(root, assets::spellPointEffect(), 305, 148, false, "enemySpellPointEffect");
    // 9. The story's final-battle picture.
    finalBattle_ = display_.newImage(root, assets::finalBattle(), 240, 160);
    finalBattle_->name = "finalBattle";
    finalBattle_->visible = false;
    // 10. The controls' touch areas.
    buildControls(root);
    // Above the scene: the head-up display, starting above its place.
    buildHud(root);
    refreshSide(Side::Player, state.player);
    refreshSide(Side::Enemy, state.enemy);
}

void DuelView::buildSide(Group& root, Side side, const rules::SideState& s) {
    const bool enemy = side == Side::Enemy;
    SideObjects& o = of(side);
    o.character = s.character;
    const Asset& sheet = enemy && config_.opponentUsesPvpSheet ? assets::opponentFigure(s.character)
                                                               : assets::figure(s.character);
    o.homeX = enemy ? assets::kEnemyFigureX : assets::kPlayerFigureX;
    o.figure = display_.newSprite(root, sheet, o.homeX, assets::kFigureY);
    o.figure->name = std::string(sideName(side)) + "Figure";
    // The sheets face left; the player's figure is turned to face the opponent.
    if (!enemy) {
        o.figure->xScale = -1;
    }
    playFigure(side, rules::FigureCue::Idle); // both stand until their first turn
    // Only one-shot sequences end: the looping poses play until replaced.
    o.figure->onEnded([this, side](const std::string&) {
        const rules::PoseCues pose = rules::poseCues(hooks_.poseAfter(side));
        if (pose.figure) {
            playFigure(side, *pose.figure);
        }
        if (pose.sound) {
            hooks_.playSound(assets::sounds::cue(*pose.sound, side, of(side).character),
                             kDefeatSoundChannel);
        }
    });
    const assets::EffectPlacement& spell = assets::spellPlacement(s.character);
    o.spell =
        effectSprite(root, assets::spellEffect(s.character), enemy ? spell.enemyX : spell.playerX,
                     spell.y, enemy, std::string(sideName(side)) + "SpellEffect");
    const assets::EffectPlacement& attack = assets::attackPlacement(s.character);
    o.attack = effectSprite(root, assets::attackEffect(s.character),
                            enemy ? attack.enemyX : attack.playerX, attack.y, enemy,
                            std::string(sideName(side)) + "AttackEffect");
}

void DuelView::buildControls(Group& root) {
    Rect* done = display_.newTapZone(root, 138, 296, 190, 45, [this] {
        hooks_.tapPlay();
        return true;
    });
    done->name = "doneHitZone";
    Rect* spell = display_.newTapZone(root, 345, 296, 190, 45, [this] {
        hooks_.tapSpell();
        return true;
    });
    spell->name = "spellHitZone";
}

void DuelView::buildSideHud(Group& hud, Side side) {
    const bool enemy = side == Side::Enemy;
    const std::string who = sideName(side);
    SideObjects& o = of(side);
    const double mirror = enemy ? -1 : 1;
    o.frame = display_.newSprite(hud, assets::healthFrame(), enemy ? 350 : 130, 32);
    o.frameShielded = display_.newSprite(hud, assets::healthFrameShielded(), enemy ? 350 : 130, 32);
    o.frame->name = who + "HealthFrame";
    o.frameShielded->name = who + "HealthFrameShielded";
    o.frame->xScale = o.frameShielded->xScale = mirror;
    o.spellBar = display_.newSprite(hud, assets::spellPointBar(), enemy ? 400 : 80, 55);
    o.spellBar->name = who + "SpellBar";
    o.spellBar->xScale = mirror;
    o.heart = display_.newSprite(hud, assets::heart(), enemy ? 440 : 40, 40);
    o.heart->name = who + "Heart";
    o.heart->xScale = mirror;

    const std::array<double, 5> healthX = enemy ? std::array<double, 5>{428, 434, 440, 446, 452}
                                                : std::array<double, 5>{26, 32, 38, 44, 50};
    for (size_t i = 0; i < healthX.size(); ++i) {
        o.healthDigits[i] = display_.newSprite(hud, assets::healthDigits(), healthX[i], 42);
        o.healthDigits[i]->name = who + "HealthDigit" + std::to_string(i + 1);
    }
    // Shield: "/" then tens and units for the player; tens, units, "/" for the opponent.
    const std::array<double, 3> shieldX =
        enemy ? std::array<double, 3>{386, 398, 410} : std::array<double, 3>{82, 94, 70};
    for (size_t i = 0; i < 2; ++i) {
        o.shieldDigits[i] = display_.newSprite(hud, assets::shieldDigits(), shieldX[i], 30);
    }
    o.shieldDigits[0]->name = who + "ShieldTens";
    o.shieldDigits[1]->name = who + "ShieldUnits";
    Sprite* slash = display_.newSprite(hud, assets::shieldDigits(), shieldX[2], 30);
    slash->name = who + "ShieldSlash";
    slash->setSequence("/");
}

void DuelView::buildHud(Group& root) {
    Group* hud = display_.newGroup(root);
    hud->name = "hud";
    hud->y = -kHudDrop;
    hud_ = Ref<Group>(hud);
    buildSideHud(*hud, Side::Player);
    buildSideHud(*hud, Side::Enemy);
    for (size_t i = 0; i < kCountdownX.size(); ++i) {
        countdownDigits_[i] =
            display_.newSprite(*hud, assets::timerDigits(), kCountdownX[i], kCountdownY);
        countdownDigits_[i]->setSequence("b");
    }
    countdownDigits_[0]->name = "countdownTens";
    countdownDigits_[1]->name = "countdownMiddle";
    countdownDigits_[2]->name = "countdownUnits";
    think_ = display_.newSprite(*hud, assets::thinkIndicator(), 240, kCountdownY);
    think_->name = "thinkIndicator";
    think_->visible = false;
}

// --- opening and end ----------------------------------------------------------------------

void DuelView::showFinalBattle() {
    finalBattle_->visible = true;
    finalBattle_->alpha = 0;
    Image* picture = finalBattle_;
    tween(picture, {.alpha = 1, .time = 250, .onComplete = [this, picture] {
                        tween(picture,
                              {.alpha = 0, .delay = 2000, .time = 250, .onComplete = [picture] {
                                   picture->removeSelf();
                               }});
                    }});
    finalBattle_ = nullptr;
}

void DuelView::fadeDim(double alpha, TimeMs ms, Easing easing, std::function<void()> then) {
    tween(dim_, {.alpha = alpha, .time = ms, .easing = easing, .onComplete = std::move(then)});
}

void DuelView::slideHudIn(std::function<void()> then) {
    tween(
        hud_.get(),
        {.y = 0, .time = kHudSlideInMs, .easing = Easing::OutExpo, .onComplete = std::move(then)});
}

void DuelView::slideHudOut() {
    Group* hud = hud_.get();
    if (!hud) {
        return;
    }
    tween(hud,
          {.y = -kHudDrop, .time = kHudSlideOutMs, .easing = Easing::InExpo, .onComplete = [hud] {
               hud->removeSelf();
           }});
}

void DuelView::playBegin(std::function<void()> then) {
    Sprite* banner = beginBanner_;
    banner->visible = true;
    banner->setSequence("effect");
    banner->play();
    banner->onEnded([this, banner, then](const std::string&) {
        tween(banner,
              {.alpha = 0, .time = 500, .easing = Easing::OutExpo, .onComplete = [banner, then] {
                   banner->removeSelf();
                   then();
               }});
    });
    beginBanner_ = nullptr;
}

void DuelView::showBanner(bool victory) {
    Sprite* banner = victory ? victoryBanner_ : defeatBanner_;
    banner->visible = true;
    banner->setSequence("effect");
    banner->play(); // a single pass, ending on its last frame
}

void DuelView::fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then) {
    if (!endLayer_->visible) {
        endLayer_->visible = true;
        endLayer_->alpha = 0;
    }
    tween(endLayer_,
          {.alpha = alpha, .time = ms, .easing = Easing::OutExpo, .onComplete = std::move(then)});
}

void DuelView::showDisconnected(std::function<void()> then) {
    if (Group* hud = hud_.get()) {
        hud->removeSelf();
    }
    endLayer_->toFront();
    endLayer_->visible = true;
    endLayer_->alpha = 0;
    Text* text = display_.newText(*root_, "DISCONNECTED!!!", 240, 80, 32, true);
    text->name = "disconnected";
    tween(endLayer_, {.alpha = 0.5, .time = 2000, .onComplete = std::move(then)});
}

void DuelView::flash() {
    flash_->visible = true;
    flash_->alpha = 1;
    tween(flash_, {.alpha = 0, .time = 1200, .easing = Easing::OutQuad});
}

// --- the head-up display --------------------------------------------------------------------

void DuelView::refreshSide(Side side, const rules::SideState& s) {
    if (!hud_) {
        return;
    }
    SideObjects& o = of(side);
    const auto health = healthGlyphs(s.currHp);
    for (size_t i = 0; i < health.size(); ++i) {
        o.healthDigits[i]->setSequence(health[i]);
    }
    const int frame = healthFrame(s.currHp, s.baseHp);
    o.frame->setFrame(frame);
    o.frameShielded->setFrame(frame);
    const char* heart = heartSequence(s.currHp, s.baseHp, side);
    if (o.heart->sequence() != heart || !o.heart->playing()) {
        o.heart->setSequence(heart);
        o.heart->play();
    }
    const auto shield = shieldGlyphs(s.currSH);
    o.shieldDigits[0]->setSequence(shield[0]);
    o.shieldDigits[1]->setSequence(shield[1]);
    refreshShieldLook(side, s);
    const std::string points = std::to_string(std::clamp(s.currSP, 0, 3));
    if (o.spellBar->sequence() != points) {
        o.spellBar->setSequence(points);
        if (o.spellBar->asset().sequence(points)->timeMs > 0) {
            o.spellBar->play(); // only "3" moves: the full bar flickers
        }
    }
}

void DuelView::refreshShieldLook(Side side, const rules::SideState& s) {
    if (!hud_) {
        return;
    }
    SideObjects& o = of(side);
    o.frameShielded->visible = s.currSH > 0;
    o.frame->visible = s.currSH <= 0;
}

void DuelView::showCountdown(int seconds) {
    if (!hud_) {
        return;
    }
    const auto glyphs = countdownGlyphs(seconds);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        countdownDigits_[i]->setSequence(glyphs[i]);
    }
}

void DuelView::blankCountdown() {
    if (!hud_) {
        return;
    }
    for (Sprite* d : countdownDigits_) {
        d->setSequence("b");
    }
}

void DuelView::fadeCountdownIn() {
    if (!hud_) {
        return;
    }
    for (Sprite* d : countdownDigits_) {
        display_.tweens().cancelOf(d);
        d->alpha = 0;
        tween(d, {.alpha = 1, .time = kCountdownFadeMs});
    }
}

void DuelView::fadeCountdownOut() {
    if (!hud_) {
        return;
    }
    for (Sprite* d : countdownDigits_) {
        display_.tweens().cancelOf(d);
        tween(d,
              {.alpha = 0, .time = kCountdownFadeMs, .onComplete = [this] { blankCountdown(); }});
    }
}

void DuelView::showThinking(bool on) {
    if (!hud_ || think_->visible == on) {
        return;
    }
    think_->visible = on;
    if (on) {
        think_->setSequence("effect");
        think_->play();
    } else {
        think_->pause();
    }
}

// --- figures and effects --------------------------------------------------------------------

void DuelView::playFigure(Side side, rules::FigureCue cue) {
    SideObjects& o = of(side);
    o.figure->setSequence(assets::figureSequence(cue, o.character));
    o.figure->play();
}

void DuelView::recoil(Side side, TimeMs ms) {
    SideObjects& o = of(side);
    const double back = side == Side::Enemy ? 4 : -4;
    tween(o.figure, {.x = o.homeX + back, .time = ms, .easing = Easing::OutQuad});
}

void DuelView::recoilReturn(Side side, TimeMs ms) {
    SideObjects& o = of(side);
    tween(o.figure, {.x = o.homeX, .time = ms, .easing = Easing::InQuad});
}

void DuelView::slideBack(Side side, TimeMs ms) {
    SideObjects& o = of(side);
    display_.tweens().cancelOf(o.figure);
    const double back = side == Side::Enemy ? 6 : -4;
    tween(o.figure, {.x = o.homeX + back, .time = ms, .easing = Easing::OutQuad});
}

void DuelView::playEffect(Side side, rules::EffectCue effect) {
    SideObjects& o = of(side);
    Sprite* s = nullptr;
    switch (effect) {
    case rules::EffectCue::Heal:
        s = o.heal;
        break;
    case rules::EffectCue::Shield:
        s = o.shield;
        break;
    case rules::EffectCue::SpellPoint:
        s = o.spellPoint;
        break;
    case rules::EffectCue::Spell:
        s = o.spell;
        break;
    case rules::EffectCue::Attack:
        s = o.attack;
        break;
    }
    replayEffect(*s);
}

void DuelView::playCombo() {
    replayEffect(*comboBanner_);
}

void DuelView::shakeStage() {
    Image* copy = shakeCopy_;
    display_.tweens().cancelOf(copy);
    copy->visible = true;
    copy->alpha = 0.5;
    copy->x = 240;
    double x = 240;
    TimeMs delay = 0;
    for (double step : kShakeSteps) {
        x += step;
        tween(copy, {.x = x, .delay = delay, .time = kShakeStepMs, .easing = Easing::InQuad});
        delay += kShakeStepMs;
    }
    tween(copy, {.x = 240, .delay = delay, .time = kShakeStepMs, .onComplete = [copy] {
                     copy->visible = false;
                 }});
}

void DuelView::throwNumber(const rules::FloatingNumber& number, Side actor) {
    const bool damage = number.kind == rules::NumberKind::Damage;
    const Side over = damage ? rules::opponentOf(actor) : actor;
    display_.physics().start(kNumberGravity);
    Group* group = display_.newGroup(*root_);
    group->name = "floatingNumber";
    if (damage && number.combo) {
        Image* boom = display_.newImage(*group, assets::explosion(),
                                        actor == Side::Player ? 375 : 105, kNumberY);
        boom->name = "explosion";
    }
    const NumberLayout layout = numberLayout(number.value, over);
    const Asset& sheet = numberSheet(number.kind);
    for (int i = 0; i < layout.count; ++i) {
        Sprite* glyph =
            display_.newSprite(*group, sheet, layout.x[static_cast<size_t>(i)], kNumberY);
        glyph->setSequence(layout.glyphs[static_cast<size_t>(i)]);
        glyph->name = "floatingGlyph" + std::to_string(i + 1);
    }
    double vx = 0, vy = -160;
    if (damage) {
        const int r = random_.range(70, 80);
        vx = actor == Side::Player ? -r : r;
        vy = actor == Side::Player ? -r : -115;
    }
    display_.physics().addBody(group, vx, vy);
    after(kNumberFlightMs, [this, group] {
        display_.physics().stop();
        tween(group,
              {.alpha = 0, .time = kNumberFadeMs, .onComplete = [group] { group->removeSelf(); }});
    });
}

// --- the player's hand and the controls -----------------------------------------------------

void DuelView::dealHand(const rules::Hand& hand, std::function<void()> dealt) {
    if (Group* old = row_.get()) {
        old->removeSelf();
    }
    hand_ = hand;
    dealt_ = std::move(dealt);
    Group* row = display_.newGroup(*root_);
    row->name = "hand";
    row_ = Ref<Group>(row);
    for (size_t i = 0; i < kCardX.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        Sprite* card = display_.newSprite(*row, assets::cards(), kCardX[i], kCardStartY);
        card->name = "card" + std::to_string(position);
        card->setFrame(config_.cardBackFrame);
        card->setTap([this, position] {
            hooks_.tapCard(position);
            return true;
        });
        cards_[i] = card;
        Sprite* marker = display_.newSprite(*row, assets::cards(), kCardX[i], kMarkerY);
        marker->name = "pick" + std::to_string(position);
        marker->setFrame(kMarkerFrame);
        marker->visible = false;
        markers_[i] = marker;
    }
    dealCard(0);
}

void DuelView::dealCard(int index) {
    if (!row_) {
        return;
    }
    Sprite* card = cards_[static_cast<size_t>(index)];
    tween(card, {.y = kCardRestY,
                 .rotation = 360,
                 .time = kCardFlightMs,
                 .easing = Easing::OutExpo,
                 .onComplete = [this, card, index] {
                     card->rotation = 0;
                     card->setFrame(hand_[static_cast<size_t>(index)]);
                     if (index + 1 < rules::kHandSize) {
                         sound(assets::sounds::uiCardDeal());
                         dealCard(index + 1);
                     } else if (dealt_) {
                         dealt_();
                     }
                 }});
}

void DuelView::setPicked(int position, bool picked) {
    if (!row_) {
        return;
    }
    const size_t i = static_cast<size_t>(position - 1);
    markers_[i]->visible = picked;
    cards_[i]->y = picked ? kCardPickedY : kCardRestY;
}

void DuelView::sweepHand(std::function<void()> swept) {
    Group* row = row_.get();
    if (!row) {
        return;
    }
    for (Sprite* m : markers_) {
        m->visible = false;
    }
    for (size_t i = 0; i < cards_.size(); ++i) {
        Sprite* card = cards_[i];
        display_.tweens().cancelOf(card);
        const bool last = i + 1 == cards_.size();
        tween(card, {.x = kSweepX,
                     .y = kSweepY,
                     .xScale = 0.001,
                     .yScale = 0.001,
                     .delay = static_cast<TimeMs>(i) * kSweepStaggerMs,
                     .time = kSweepMs,
                     .easing = Easing::OutQuad,
                     .onComplete = last ? std::function<void()>([row, swept] {
                         row->removeSelf();
                         swept();
                     })
                                        : std::function<void()>()});
    }
    row_ = Ref<Group>();
}

void DuelView::flashBar(const char* sequence) {
    display_.tweens().cancelOf(barFlash_);
    barFlash_->setSequence(sequence);
    barFlash_->visible = true;
    barFlash_->alpha = 1;
    tween(barFlash_, {.alpha = 0, .time = kBarFadeMs, .easing = Easing::OutQuad});
}

} // namespace tov::duel
