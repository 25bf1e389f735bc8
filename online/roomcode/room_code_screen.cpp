#include "online/roomcode/room_code_screen.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/scene_names.h"

#include <cctype>

namespace tov::online {

namespace {

constexpr size_t kCodeLength = 5;
constexpr TimeMs kKeyLitMs = 250;
constexpr TimeMs kLeaveDelayMs = 1000;
constexpr TimeMs kLeaveFadeMs = 750;
constexpr TimeMs kOverlayShowMs = 250;

// Ten keys from x 44 put the P at 44 + 9 * 44 = 440.
constexpr double kKeyPitch = 44;
struct KeyRow {
    const char* letters;
    double firstX, y;
};
constexpr KeyRow kKeyRows[] = {
    {"QWERTYUIOP", 44, 140}, {"ASDFGHJKL", 64, 180}, {"ZXCVBNM", 88, 220}};

constexpr double kSlotY = 75;
// Slots are 40 apart except the third and fourth, which are 80 apart to leave room for the dash at
// 260. The dash is only drawn and never part of `code_`.
constexpr double kSlotX[kCodeLength] = {140, 180, 220, 300, 340};
constexpr double kDashX = 260;
constexpr double kButtonY = 290;

} // namespace

void RoomCodeScreen::build() {
    discardOthers();
    turnState = true;
    letterSound_ = loadSound(assets::sounds::uiCardSel());
    deleteSound_ = loadSound(assets::sounds::uiCardDesel());
    selectSound_ = loadSound(assets::sounds::uiMenuSel());
    errorSound_ = loadSound(assets::sounds::uiError());

    display().newImage(root(), assets::roomCodeBackground(), kStageW / 2, kStageH / 2);
    buildKeys();
    for (size_t i = 0; i < kCodeLength; ++i) {
        Sprite* slot = display().newSprite(root(), assets::codeLetters(), kSlotX[i], kSlotY);
        slot->name = "slot" + std::to_string(i + 1);
        slots_.push_back(slot);
    }
    display().newSprite(root(), assets::codeLetters(), kDashX, kSlotY)->setSequence("-");
    showCode();
    buildButtons();
    cover_ = display().newRect(root(), kStageW / 2, kStageH / 2, kStageW, kStageH, {}, 0);
    cover_->name = "cover";

    engine().scenes.showOverlay(scenes::kKeypad, kOverlayShowMs);
}

void RoomCodeScreen::buildKeys() {
    for (const KeyRow& row : kKeyRows) {
        double x = row.firstX;
        for (const char* c = row.letters; *c; ++c, x += kKeyPitch) {
            Sprite* key = display().newSprite(root(), assets::keypad(), x, row.y);
            key->setSequence("off");
            key->name = std::string("key") + *c;
            bindKey(std::string(1, static_cast<char>(std::tolower(*c))), key->name);
            const char letter = *c;
            key->setTap([this, key, letter] {
                tapKey(key, letter);
                return true;
            });
        }
    }
}

void RoomCodeScreen::buildButtons() {
    struct Button {
        Sprite*& sprite;
        double x;
        const char* rest;
        const char* name;
        void (RoomCodeScreen::*onTap)();
    };
    const Button buttons[] = {
        {backButton_, 80, "backStart", "backButton", &RoomCodeScreen::tapBack},
        {deleteButton_, 240, "delStart", "deleteButton", &RoomCodeScreen::tapDelete},
        {okButton_, 400, "okStart", "okButton", &RoomCodeScreen::tapOk},
    };
    for (const Button& b : buttons) {
        b.sprite = display().newSprite(root(), assets::roomCodeButtons(), b.x, kButtonY);
        b.sprite->setSequence(b.rest);
        auto onTap = b.onTap;
        display()
            .newTapZone(root(), b.x, kButtonY, b.sprite->width(), b.sprite->height(),
                        [this, onTap] {
                            (this->*onTap)();
                            return true;
                        })
            ->name = b.name;
    }
    bindKey("backspace", "deleteButton");
    bindKey("enter", "okButton");
}

void RoomCodeScreen::tapKey(Sprite* key, char letter) {
    if (!turnState)
        return;
    turnState = false;
    key->setSequence("on");
    Ref<Sprite> lit(key);
    after(kKeyLitMs, [this, lit, letter] {
        addLetter(letter);
        if (lit)
            lit->setSequence("off");
    });
}

void RoomCodeScreen::addLetter(char letter) {
    playSound(letterSound_);
    if (code_.size() < kCodeLength) {
        code_ += letter;
        showCode();
    }
    turnState = true;
}

void RoomCodeScreen::tapDelete() {
    if (!turnState || code_.empty())
        return;
    turnState = false;
    code_.pop_back();
    pressButton(deleteButton_, "delPress");
    playSound(deleteSound_);
    showCode();
    turnState = true;
}

void RoomCodeScreen::tapBack() {
    if (!turnState)
        return;
    turnState = false;
    playSound(selectSound_);
    pressButton(backButton_, "backPress");
    leaveTo(scenes::kTitle);
}

void RoomCodeScreen::tapOk() {
    if (code_.size() != kCodeLength || !turnState) {
        playSound(errorSound_);
        pressButton(okButton_, "okPress");
        return;
    }
    field::channel.write(cache(), code_);
    turnState = false;
    playSound(selectSound_);
    pressButton(okButton_, "okPress");
    leaveTo(scenes::kLobby);
}

// The scene changes 1000 + 750 = 1750 ms after the call. Nothing here stops a second call, so
// callers clear `turnStateOn_` first.
void RoomCodeScreen::leaveTo(const std::string& scene) {
    after(kLeaveDelayMs, [this, scene] {
        engine().scenes.hideOverlay(kLeaveFadeMs);
        tween(cover_,
              {.alpha = 1.0, .time = kLeaveFadeMs, .onComplete = [this, scene] { goTo(scene); }});
    });
}

void RoomCodeScreen::showCode() {
    // A code of "AB" shows A, B and three "_" slots.
    for (size_t i = 0; i < slots_.size(); ++i)
        slots_[i]->setSequence(i < code_.size() ? std::string(1, code_[i]) : "_");
}

void RoomCodeScreen::pressButton(Sprite* button, const char* sequence) {
    button->setSequence(sequence);
    button->play();
}

nlohmann::json RoomCodeScreen::inspect() const {
    return {{"code", code_}, {"turnState", turnStateShown()}};
}

KeypadOverlay::KeypadOverlay(AppContext& app) : Screen(app) {
    // An overlay comes and goes over its scene: it leaves the sound alone.
    stopAudioOnDestroy = false;
    resetVolumesOnDestroy = false;
}

void KeypadOverlay::build() {
    display().newImage(root(), assets::keypadOverlay(), kStageW / 2, kStageH / 2)->name =
        "keypadOverlay";
}

} // namespace tov::online
