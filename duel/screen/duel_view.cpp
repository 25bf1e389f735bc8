#include "duel/screen/duel_view.h"

#include "app/catalogue/catalogue.h"
#include "duel/screen/hud_bands.h"
#include "engine/core/random.h"

namespace tov::duel {

using rules::Side;

namespace {
// How far above its place the head-up display waits. buildHud starts the group at this offset and
// slideHudOut returns it there.
constexpr double kHudDrop = 100;
constexpr TimeMs kHudSlideInMs = 1000, kHudSlideOutMs = 700;
constexpr double kBannerScale = 1.5;
// Card columns, 85 units apart. The array's size also sets how many cards and markers dealHand
// creates.
constexpr std::array<double, 5> kCardX{75, 160, 245, 330, 415};
// A picked card rises 15 units, from 215 to 200, which is also the marker's height, so card and
// marker line up.
constexpr double kCardStartY = 370, kCardRestY = 215, kCardPickedY = 200, kMarkerY = 200;
constexpr TimeMs kCardFlightMs = 400;
constexpr int kMarkerFrame = 12;
constexpr double kSweepX = 270, kSweepY = 230;
// The delay grows by 100 ms per card, so with five cards the last starts at 400 ms and the whole
// sweep takes 750 ms.
constexpr TimeMs kSweepMs = 350, kSweepStaggerMs = 100;
constexpr double kBarX = 240, kBarY = 293;
constexpr TimeMs kBarFadeMs = 1000, kCountdownFadeMs = 100;
constexpr std::array<double, 3> kCountdownX{228, 240, 252};
constexpr double kCountdownY = 32;
// Gravity 6 in the physics world's units, at 30 stage units to the metre.
constexpr double kNumberGravity = 6 * 30;
constexpr TimeMs kNumberFlightMs = 1000, kNumberFadeMs = 250;
constexpr double kNumberY = 148;
// Offsets relative to the previous position, not to the centre; shakeStage adds them up.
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

// Picks the glyph sheet for a floating number. SpellPoint leaves the switch and is served by the
// final return, which also gives the function a result on every path.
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

// Only stores what it is given. The object pointers are filled by build(), which has to run before
// the other methods are used.
DuelView::DuelView(Display& display, ScopeId scope, Random& random, const DuelConfig& config,
                   Hooks hooks)
    : display_(display), scope_(scope), random_(random), config_(config), hooks_(std::move(hooks)) {
}

// Creates a hidden effect that replayEffect can show again and again. Mirroring is a negative
// xScale, so code that later sets xScale on such a sprite must keep the sign.
Sprite* DuelView::effectSprite(Group& root, const Asset& asset, double x, double y, bool mirrored,
                               const std::string& name) {
    Sprite* s = display_.newSprite(root, asset, x, y);
    s->name = name;
    s->visible = false;
    if (mirrored) {
        s->xScale = -1;
    }
    // Hiding at the end instead of removing keeps the sprite available for the next play.
    s->onEnded([s](const std::string&) { s->visible = false; });
    return s;
}

void DuelView::build(Group& root, const rules::DuelState& state) {
    stage_ = Part<StageObjects>(root, {});
    StageObjects& st = *stage_.get();
    // 1. The stage picture and the copy the shake moves.
    Image* stagePicture = display_.newImage(root, assets::stagePicture(config_.stage), 240, 160);
    stagePicture->name = "stage";
    st.shakeCopy = display_.newImage(root, assets::stagePicture(config_.stage), 240, 160);
    st.shakeCopy->name = "stageShake";
    st.shakeCopy->visible = false;
    // 2. The combo banner.
    st.comboBanner = effectSprite(root, assets::comboBanner(), 240, 100, false, "comboBanner");
    // 3. The dim layer, fully shown at the start.
    st.dim = display_.newRect(root, 240, 160, kStageW, kStageH, Color{0, 0, 0}, 0.4);
    st.dim->name = "dimLayer";
    // 4. The figures and their spell and attack effects.
    buildSide(root, st.player, Side::Player, state.player);
    buildSide(root, st.enemy, Side::Enemy, state.enemy);
    // 5. The control bar.
    Sprite* bar = display_.newSprite(root, assets::controlBar(), kBarX, kBarY);
    bar->name = "controlBar";
    bar->setSequence("normal");
    st.barFlash = display_.newSprite(root, assets::controlBar(), kBarX, kBarY);
    st.barFlash->name = "controlBarFlash";
    st.barFlash->visible = false;
    // 6. The end layer and the white flash.
    st.endLayer = display_.newRect(root, 240, 160, kStageW, kStageH, Color{0, 0, 0}, 0.5);
    st.endLayer->name = "endLayer";
    st.endLayer->visible = false;
    st.flash = display_.newRect(root, 240, 160, kStageW, kStageH, Color{255, 255, 255}, 1);
    st.flash->name = "flash";
    st.flash->visible = false;
    // 7. The banners.
    Sprite* begin = display_.newSprite(root, assets::beginBanner(), 240, 160);
    st.victoryBanner = display_.newSprite(root, assets::victoryBanner(), 240, 130);
    st.defeatBanner = display_.newSprite(root, assets::defeatBanner(), 240, 130);
    begin->name = "beginBanner";
    st.victoryBanner->name = "victoryBanner";
    st.defeatBanner->name = "defeatBanner";
    for (Sprite* b : {begin, st.victoryBanner, st.defeatBanner}) {
        b->xScale = b->yScale = kBannerScale;
        b->visible = false;
    }
    beginBanner_ = Ref<Sprite>(begin);
    // 8. The heal, shield and spell-point animations of both sides.
    using rules::EffectCue;
    st.player.effect(EffectCue::Heal) =
        effectSprite(root, assets::healEffect(), 180, 148, false, "playerHealEffect");
    st.player.effect(EffectCue::Shield) =
        effectSprite(root, assets::shieldEffect(), 110, 140, true, "playerShieldEffect");
    st.player.effect(EffectCue::SpellPoint) =
        effectSprite(root, assets::spellPointEffect(), 175, 148, true, "playerSpellPointEffect");
    st.enemy.effect(EffectCue::Heal) =
        effectSprite(root, assets::healEffect(), 300, 148, true, "enemyHealEffect");
    st.enemy.effect(EffectCue::Shield) =
        effectSprite(root, assets::shieldEffect(), 370, 140, false, "enemyShieldEffect");
    st.enemy.effect(EffectCue::SpellPoint) =
        effectSprite(root, assets::spellPointEffect(), 305, 148, false, "enemySpellPointEffect");
    // 9. The story's final-battle picture.
    Image* finalBattle = display_.newImage(root, assets::finalBattle(), 240, 160);
    finalBattle->name = "finalBattle";
    finalBattle->visible = false;
    finalBattle_ = Ref<Image>(finalBattle);
    // 10. The controls' touch areas.
    buildControls(root);
    // Above the scene: the head-up display, starting above its place.
    buildHud(root);
    refreshSide(Side::Player, state.player);
    refreshSide(Side::Enemy, state.enemy);
}

void DuelView::buildSide(Group& root, Figure& figure, Side side, const rules::SideState& s) {
    const bool enemy = side == Side::Enemy;
    figure.character = s.character;
    const Asset& sheet = enemy && config_.opponentUsesPvpSheet ? assets::opponentFigure(s.character)
                                                               : assets::figure(s.character);
    figure.homeX = enemy ? assets::kEnemyFigureX : assets::kPlayerFigureX;
    figure.sprite = display_.newSprite(root, sheet, figure.homeX, assets::kFigureY);
    figure.sprite->name = std::string(sideName(side)) + "Figure";
    // The sheets face left; the player's figure is turned to face the opponent.
    if (!enemy) {
        figure.sprite->xScale = -1;
    }
    playFigure(side, rules::FigureCue::Idle); // both stand until their first turn
    // Only one-shot sequences end: the looping poses play until replaced.
    figure.sprite->onEnded([this, side, character = s.character](const std::string&) {
        const rules::PoseCues pose = rules::poseCues(hooks_.poseAfter(side));
        if (pose.figure) {
            playFigure(side, *pose.figure);
        }
        if (pose.sound) {
            hooks_.playSound(assets::sounds::cue(*pose.sound, side, character),
                             kDefeatSoundChannel);
        }
    });
    const assets::EffectPlacement& spell = assets::spellPlacement(s.character);
    figure.effect(rules::EffectCue::Spell) =
        effectSprite(root, assets::spellEffect(s.character), enemy ? spell.enemyX : spell.playerX,
                     spell.y, enemy, std::string(sideName(side)) + "SpellEffect");
    const assets::EffectPlacement& attack = assets::attackPlacement(s.character);
    figure.effect(rules::EffectCue::Attack) = effectSprite(
        root, assets::attackEffect(s.character), enemy ? attack.enemyX : attack.playerX, attack.y,
        enemy, std::string(sideName(side)) + "AttackEffect");
}

// The zones forward each tap without checking whose turn it is; whether the tap counts is up to
// the hook's receiver.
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

void DuelView::buildSideHud(Group& hud, SideHud& o, Side side) {
    const bool enemy = side == Side::Enemy;
    const std::string who = sideName(side);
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
    Group* group = display_.newGroup(root);
    group->name = "hud";
    group->y = -kHudDrop;
    hud_ = Part<HudObjects>(*group, {});
    HudObjects& hud = *hud_.get();
    buildSideHud(*group, hud.player, Side::Player);
    buildSideHud(*group, hud.enemy, Side::Enemy);
    for (size_t i = 0; i < kCountdownX.size(); ++i) {
        hud.countdownDigits[i] =
            display_.newSprite(*group, assets::timerDigits(), kCountdownX[i], kCountdownY);
        hud.countdownDigits[i]->setSequence("b");
    }
    hud.countdownDigits[0]->name = "countdownTens";
    hud.countdownDigits[1]->name = "countdownMiddle";
    hud.countdownDigits[2]->name = "countdownUnits";
    hud.think = display_.newSprite(*group, assets::thinkIndicator(), 240, kCountdownY);
    hud.think->name = "thinkIndicator";
    hud.think->visible = false;
}

// --- opening and end ----------------------------------------------------------------------

void DuelView::showFinalBattle() {
    Image* picture = finalBattle_.get();
    if (!picture) {
        return;
    }
    picture->visible = true;
    picture->alpha = 0;
    tween(picture, {.alpha = 1, .time = 250, .onComplete = [this, picture] {
                        tween(picture,
                              {.alpha = 0, .delay = 2000, .time = 250, .onComplete = [picture] {
                                   picture->removeSelf();
                               }});
                    }});
    finalBattle_ = {};
}

void DuelView::fadeDim(double alpha, TimeMs ms, Easing easing, std::function<void()> then) {
    if (StageObjects* st = stage_.get()) {
        tween(st->dim,
              {.alpha = alpha, .time = ms, .easing = easing, .onComplete = std::move(then)});
    }
}

void DuelView::slideHudIn(std::function<void()> then) {
    if (Group* hud = hud_.group()) {
        tween(hud, {.y = 0,
                    .time = kHudSlideInMs,
                    .easing = Easing::OutExpo,
                    .onComplete = std::move(then)});
    }
}

void DuelView::slideHudOut() {
    Group* hud = hud_.group();
    if (!hud) {
        return;
    }
    tween(hud,
          {.y = -kHudDrop, .time = kHudSlideOutMs, .easing = Easing::InExpo, .onComplete = [hud] {
               hud->removeSelf();
           }});
}

void DuelView::playBegin(std::function<void()> then) {
    Sprite* banner = beginBanner_.get();
    if (!banner) {
        return;
    }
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
    beginBanner_ = {};
}

void DuelView::showBanner(bool victory) {
    StageObjects* st = stage_.get();
    if (!st) {
        return;
    }
    Sprite* banner = victory ? st->victoryBanner : st->defeatBanner;
    banner->visible = true;
    banner->setSequence("effect");
    banner->play(); // a single pass, ending on its last frame
}

void DuelView::fadeEndLayer(double alpha, TimeMs ms, std::function<void()> then) {
    StageObjects* st = stage_.get();
    if (!st) {
        return;
    }
    if (!st->endLayer->visible) {
        st->endLayer->visible = true;
        st->endLayer->alpha = 0;
    }
    tween(st->endLayer,
          {.alpha = alpha, .time = ms, .easing = Easing::OutExpo, .onComplete = std::move(then)});
}

void DuelView::showDisconnected(std::function<void()> then) {
    StageObjects* st = stage_.get();
    if (!st) {
        return;
    }
    if (Group* hud = hud_.group()) {
        hud->removeSelf();
    }
    st->endLayer->toFront();
    st->endLayer->visible = true;
    st->endLayer->alpha = 0;
    Text* text = display_.newText(*stage_.group(), "DISCONNECTED!!!", 240, 80, 32, true);
    text->name = "disconnected";
    tween(st->endLayer, {.alpha = 0.5, .time = 2000, .onComplete = std::move(then)});
}

void DuelView::flash() {
    if (StageObjects* st = stage_.get()) {
        st->flash->visible = true;
        st->flash->alpha = 1;
        tween(st->flash, {.alpha = 0, .time = 1200, .easing = Easing::OutQuad});
    }
}

// --- the head-up display --------------------------------------------------------------------

void DuelView::refreshSide(Side side, const rules::SideState& s) {
    HudObjects* hud = hud_.get();
    if (!hud) {
        return;
    }
    SideHud& o = hud->of(side);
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
    if (HudObjects* hud = hud_.get()) {
        SideHud& o = hud->of(side);
        o.frameShielded->visible = s.currSH > 0;
        o.frame->visible = s.currSH <= 0;
    }
}

void DuelView::showCountdown(int seconds) {
    HudObjects* hud = hud_.get();
    if (!hud) {
        return;
    }
    const auto glyphs = countdownGlyphs(seconds);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        hud->countdownDigits[i]->setSequence(glyphs[i]);
    }
}

void DuelView::blankCountdown() {
    if (HudObjects* hud = hud_.get()) {
        for (Sprite* d : hud->countdownDigits) {
            d->setSequence("b");
        }
    }
}

void DuelView::fadeCountdownIn() {
    if (HudObjects* hud = hud_.get()) {
        for (Sprite* d : hud->countdownDigits) {
            display_.tweens().cancelOf(d);
            d->alpha = 0;
            tween(d, {.alpha = 1, .time = kCountdownFadeMs});
        }
    }
}

void DuelView::fadeCountdownOut() {
    if (HudObjects* hud = hud_.get()) {
        for (Sprite* d : hud->countdownDigits) {
            display_.tweens().cancelOf(d);
            tween(d, {.alpha = 0, .time = kCountdownFadeMs, .onComplete = [this] {
                          blankCountdown();
                      }});
        }
    }
}

void DuelView::showThinking(bool on) {
    HudObjects* hud = hud_.get();
    if (!hud || hud->think->visible == on) {
        return;
    }
    hud->think->visible = on;
    if (on) {
        hud->think->setSequence("effect");
        hud->think->play();
    } else {
        hud->think->pause();
    }
}

// --- figures and effects --------------------------------------------------------------------

void DuelView::playFigure(Side side, rules::FigureCue cue) {
    if (StageObjects* st = stage_.get()) {
        Figure& f = st->of(side);
        f.sprite->setSequence(assets::figureSequence(cue, f.character));
        f.sprite->play();
    }
}

void DuelView::recoil(Side side, TimeMs ms) {
    if (StageObjects* st = stage_.get()) {
        Figure& f = st->of(side);
        const double back = side == Side::Enemy ? 4 : -4;
        tween(f.sprite, {.x = f.homeX + back, .time = ms, .easing = Easing::OutQuad});
    }
}

void DuelView::recoilReturn(Side side, TimeMs ms) {
    if (StageObjects* st = stage_.get()) {
        Figure& f = st->of(side);
        tween(f.sprite, {.x = f.homeX, .time = ms, .easing = Easing::InQuad});
    }
}

void DuelView::slideBack(Side side, TimeMs ms) {
    if (StageObjects* st = stage_.get()) {
        Figure& f = st->of(side);
        display_.tweens().cancelOf(f.sprite);
        const double back = side == Side::Enemy ? 6 : -4;
        tween(f.sprite, {.x = f.homeX + back, .time = ms, .easing = Easing::OutQuad});
    }
}

void DuelView::playEffect(Side side, rules::EffectCue effect) {
    if (StageObjects* st = stage_.get()) {
        replayEffect(*st->of(side).effect(effect));
    }
}

void DuelView::playCombo() {
    if (StageObjects* st = stage_.get()) {
        replayEffect(*st->comboBanner);
    }
}

void DuelView::shakeStage() {
    StageObjects* st = stage_.get();
    if (!st) {
        return;
    }
    Image* copy = st->shakeCopy;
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
    Group* root = stage_.group();
    if (!root) {
        return;
    }
    const bool damage = number.kind == rules::NumberKind::Damage;
    const Side over = damage ? rules::opponentOf(actor) : actor;
    display_.physics().start(kNumberGravity);
    Group* group = display_.newGroup(*root);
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
    after(kNumberFlightMs, [this, thrown = Ref<Group>(group)] {
        display_.physics().stop();
        if (Group* g = thrown.get()) {
            tween(g, {.alpha = 0, .time = kNumberFadeMs, .onComplete = [g] { g->removeSelf(); }});
        }
    });
}

// --- the player's hand and the controls -----------------------------------------------------

void DuelView::dealHand(const rules::Hand& hand, std::function<void()> dealt) {
    Group* root = stage_.group();
    if (!root) {
        return;
    }
    if (Group* old = hand_.group()) {
        old->removeSelf();
    }
    Group* row = display_.newGroup(*root);
    row->name = "hand";
    hand_ = Part<HandObjects>(*row, {.kinds = hand, .dealt = std::move(dealt)});
    HandObjects& h = *hand_.get();
    for (size_t i = 0; i < kCardX.size(); ++i) {
        const int position = static_cast<int>(i) + 1;
        Sprite* card = display_.newSprite(*row, assets::cards(), kCardX[i], kCardStartY);
        card->name = "card" + std::to_string(position);
        card->setFrame(config_.cardBackFrame);
        card->setTap([this, position] {
            hooks_.tapCard(position);
            return true;
        });
        h.cards[i] = card;
        Sprite* marker = display_.newSprite(*row, assets::cards(), kCardX[i], kMarkerY);
        marker->name = "pick" + std::to_string(position);
        marker->setFrame(kMarkerFrame);
        marker->visible = false;
        h.markers[i] = marker;
    }
    dealCard(0);
}

void DuelView::dealCard(size_t index) {
    HandObjects* hand = hand_.get();
    if (!hand) {
        return;
    }
    tween(hand->cards[index], {.y = kCardRestY,
                               .rotation = 360,
                               .time = kCardFlightMs,
                               .easing = Easing::OutExpo,
                               .onComplete = [this, index] {
                                   HandObjects* hand = hand_.get();
                                   if (!hand) {
                                       return;
                                   }
                                   Sprite* card = hand->cards[index];
                                   card->rotation = 0;
                                   card->setFrame(hand->kinds[index]);
                                   if (index + 1 < hand->cards.size()) {
                                       sound(assets::sounds::uiCardDeal());
                                       dealCard(index + 1);
                                   } else if (hand->dealt) {
                                       hand->dealt();
                                   }
                               }});
}

void DuelView::setPicked(int position, bool picked) {
    if (HandObjects* hand = hand_.get()) {
        const size_t i = static_cast<size_t>(position - 1);
        hand->markers[i]->visible = picked;
        hand->cards[i]->y = picked ? kCardPickedY : kCardRestY;
    }
}

void DuelView::sweepHand(std::function<void()> swept) {
    HandObjects* hand = hand_.get();
    if (!hand) {
        return;
    }
    Group* row = hand_.group();
    for (Sprite* m : hand->markers) {
        m->visible = false;
    }
    for (size_t i = 0; i < hand->cards.size(); ++i) {
        Sprite* card = hand->cards[i];
        display_.tweens().cancelOf(card);
        const bool last = i + 1 == hand->cards.size();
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
    // The row sweeps itself away; the next hand is a new one.
    hand_ = {};
}

void DuelView::flashBar(const char* sequence) {
    StageObjects* st = stage_.get();
    if (!st) {
        return;
    }
    display_.tweens().cancelOf(st->barFlash);
    st->barFlash->setSequence(sequence);
    st->barFlash->visible = true;
    st->barFlash->alpha = 1;
    tween(st->barFlash, {.alpha = 0, .time = kBarFadeMs, .easing = Easing::OutQuad});
}

} // namespace tov::duel
