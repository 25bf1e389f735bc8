#include "results/screens/results_screen.h"

#include "app/catalogue/catalogue.h"
#include "app/game_social_network.h"
#include "engine/core/log.h"
#include "results/tally/count_up.h"

#include <filesystem>

namespace tov::results {

namespace {
constexpr TimeMs kRevealMs = 500;
// The photo share's steps, counted from the tap.
constexpr TimeMs kStageCaptureMs = 300;
// Must stay between hiding the controls at 300 ms and giving them back at 1300 ms, or the picture
// would show the buttons and lack the watermark.
constexpr TimeMs kCaptureMs = 800;
constexpr TimeMs kGiveBackMs = 1300;
constexpr double kOkX = 345, kOkY = 30, kOkW = 80, kOkH = 60;
constexpr double kWatermarkX = 400, kWatermarkY = 265;
} // namespace

nlohmann::json ResultsScreen::inspect() const {
    return {{"turnState", turnStateShown()}};
}

// The three ids stay 0 until this runs, and countUpStep treats a step sound of 0 as silence.
void ResultsScreen::loadTallySounds() {
    countSound = loadSound(assets::sounds::uiStatCount());
    revealSound = loadSound(assets::sounds::uiRankUp());
    buttonSound = loadSound(assets::sounds::uiSpell());
    playMusic(loadSound(assets::sounds::tavernBookLoop()));
}

Sprite* ResultsScreen::addLongButton(double x, double y, const char* startSequence,
                                     const std::string& name, std::function<void()> onTap) {
    Sprite* button = display().newSprite(root(), assets::longButtonsResults(), x, y);
    button->name = name;
    button->setSequence(startSequence);
    // The callback is moved into the tap closure because the button outlives this call.
    button->setTap([onTap = std::move(onTap)] {
        onTap();
        return true;
    });
    return button;
}

void ResultsScreen::addOkZone(std::function<void()> onTap) {
    Rect* zone = display().newTapZone(root(), kOkX, kOkY, kOkW, kOkH, [onTap = std::move(onTap)] {
        onTap();
        return true;
    });
    zone->name = "okHitZone";
    bindKey("enter", zone->name);
}

void ResultsScreen::addWatermark() {
    waterMark_ = display().newImage(root(), assets::watermark(), kWatermarkX, kWatermarkY);
    waterMark_->name = "waterMark";
    waterMark_->visible = false;
}

NumberSprites ResultsScreen::addNumber(const Asset& digits, DigitSize size, double x, double y,
                                       const std::string& name) {
    return NumberSprites(display(), root(), digits, size, x, y, name);
}

std::int64_t ResultsScreen::cachedScore(const field::WholeField& score) {
    return std::max<std::int64_t>(0, score.read(cache()));
}

void ResultsScreen::addScoreColumn(ScoreColumn& column, const std::array<Anchor, 4>& anchors,
                                   Anchor totalAt, const std::string& prefix) {
    using assets::DigitColour;
    static constexpr std::array<DigitColour, 4> kColours{DigitColour::Red, DigitColour::Yellow,
                                                         DigitColour::Blue, DigitColour::Green};
    column.total = 0;
    for (size_t i = 0; i < field::kScores.size(); ++i) {
        column.total += column.values[i];
        column.displays[i] = addNumber(assets::smallDigits(kColours[i]), DigitSize::Small,
                                       anchors[i].x, anchors[i].y, prefix + field::kScores[i].name);
    }
    column.totalDisplay = addNumber(assets::largeDigits(), DigitSize::Large, totalAt.x, totalAt.y,
                                    prefix + "totalscore");
}

void ResultsScreen::countUp(ScoreColumn& column, CountUpCues cues) {
    // Shared by the callbacks of the whole chain. The slots point into the column, so it must not
    // be moved or destroyed before the last step.
    auto slots = std::make_shared<std::vector<CountUpSlot>>();
    for (size_t i = 0; i < column.displays.size(); ++i)
        slots->push_back({&column.displays[i], column.values[i]});
    // The total goes last because countUpStep treats the final slot as the finale.
    slots->push_back({&column.totalDisplay, column.total});
    auto sharedCues = std::make_shared<const CountUpCues>(std::move(cues));
    after(kCountUpStartMs, [this, slots, sharedCues] { countUpStep(slots, sharedCues, 0, 0); });
}

// Shows one step, then queues itself for the next. Five slots of four steps make 20 calls, from
// slot 0 step 0 to slot 4 step 3. After slot 0 step 3 comes slot 1 step 0, following the
// longer-lived slot gap instead of the step delay.
void ResultsScreen::countUpStep(std::shared_ptr<const std::vector<CountUpSlot>> slots,
                                std::shared_ptr<const CountUpCues> cues, int slot, int step) {
    const bool last =
        slot + 1 == static_cast<int>(slots->size()) && step + 1 == kCountUpStepsPerSlot;
    if (last && cues->beforeFinal)
        cues->beforeFinal();
    const CountUpSlot& current = (*slots)[static_cast<size_t>(slot)];
    // The step indexes the list computed from the slot's value, so that list must have at least
    // kCountUpStepsPerSlot entries.
    current.display->show(countUpSteps(current.value)[static_cast<size_t>(step)]);
    if (cues->stepSound)
        playSound(cues->stepSound);
    // Ends the chain; going on would read a slot past the end of the vector.
    if (last) {
        if (cues->done)
            cues->done();
        return;
    }
    const bool slotEnds = step + 1 == kCountUpStepsPerSlot;
    const int nextSlot = slotEnds ? slot + 1 : slot;
    const int nextStep = slotEnds ? 0 : step + 1;
    after(slotEnds ? kCountUpSlotGapMs : kCountUpStepMs, [this, slots, cues, nextSlot, nextStep] {
        countUpStep(slots, cues, nextSlot, nextStep);
    });
}

// The slide starts from wherever the node was placed, so callers choose the direction by its first
// position: a node at (350, 0) sent to (350, 100) moves along y alone.
void ResultsScreen::slideIn(Node* node, double x, double y, std::function<void()> done) {
    node->alpha = 0;
    node->visible = true;
    TweenTo to;
    to.x = x;
    to.y = y;
    to.alpha = 1;
    to.time = kRevealMs;
    to.easing = Easing::OutExpo;
    to.onComplete = std::move(done);
    tween(node, std::move(to));
}

void ResultsScreen::sharePhoto(const PhotoShare& share) {
    if (!turnState)
        return;
    turnState = false;
    playSound(share.sound);
    share.button->setSequence("SharePress");
    share.button->play();
    after(kStageCaptureMs, [this, hidden = share.hidden] {
        for (Node* n : hidden)
            n->visible = false;
        waterMark_->visible = true;
        waterMark_->toFront();
    });
    after(kCaptureMs, [this] { captured_ = capture(); });
    after(kGiveBackMs, [this, hidden = share.hidden, message = share.message] {
        for (Node* n : hidden)
            n->visible = true;
        waterMark_->visible = false;
        turnState = true;
        // Whatever else lies in the folder is never posted in place of the screen.
        if (captured_)
            social::postCapturedPhoto(app(), message);
        else
            social::showSocialAlert(device(), social::kFailureAlert);
    });
}

std::string ResultsScreen::shareMessage(const std::string& what) {
    return what + " from Tides of Valor - Clash of the Mystics.";
}

bool ResultsScreen::capture() {
    if (device().temporaryDir.empty()) {
        log::warning("results", "the screen could not be captured: no temporary folder");
        return false;
    }
    const std::string file =
        (std::filesystem::path(device().temporaryDir) / social::kCaptureFile).string();
    Graphics* graphics = engine().graphics();
    if (!graphics || !graphics->capture(display(), &root(), file)) {
        log::warning("results", "the screen could not be captured to " + file);
        return false;
    }
    return true;
}

} // namespace tov::results
