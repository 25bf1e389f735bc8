#include "online/lobby/lobby_screen.h"

#include "app/cache_fields.h"
#include "app/catalogue/catalogue.h"
#include "app/game_social_network.h"
#include "app/scene_names.h"
#include "online/relay_connection.h"

namespace tov::online {

namespace {

constexpr TimeMs kTickMs = 1000;
constexpr TimeMs kTipMs = 15000;
// Twenty tips at 15 seconds each last five minutes; after that the last one stays.
constexpr int kTipCountPerVisit = 20;
constexpr TimeMs kCancelFadeDelayMs = 1000;
constexpr TimeMs kCoverFadeMs = 750;
constexpr TimeMs kChallengeDelayMs = 300;
constexpr TimeMs kTimedOutLeaveMs = 2000;

constexpr double kDigitWidth = 36;
constexpr double kCountdownX = 120, kCountdownY = 165;

constexpr const char* kChallengeMessage =
    "I challenge you to a duel! Come play with me in Tides of Valor - Clash of the Mystics!";
constexpr const char* kRequestPostedAlert = "Request Posted!";

} // namespace

void LobbyScreen::build() {
    discardOthers();
    okSound_ = loadSound(assets::sounds::uiOk());
    errorSound_ = loadSound(assets::sounds::uiError());
    connectSound_ = loadSound(assets::sounds::mpConnect());

    const std::string cachedChannel = field::channel.read(cache());
    const bool directLink = field::gameMode.read(cache()) == field::GameMode::DirectLink;
    lobby_ = std::make_shared<LobbyProtocol>(field::clientId.read(cache()),
                                             field::playerCharacter.read(cache()),
                                             field::enemyId.read(cache()), random());
    link_ = makeRelayLink(settings());
    buildView(directLink ? cachedChannel : "");

    if (link_) {
        onFrame([this] { link_->enterFrame(); });
        link_->subscribe(meetingChannel(cachedChannel),
                         [this](const nlohmann::json& m) { apply(lobby_->onMessage(m)); });
    }
    mainTimer_ = every(kTickMs, 0, [this](int) { apply(lobby_->onTick()); });
    textTimer_ = every(kTipMs, kTipCountPerVisit, [this](int) { showNextTip(); });
}

void LobbyScreen::buildView(const std::string& roomCode) {
    display().newImage(root(), assets::lobbyBackground(), kStageW / 2, kStageH / 2);

    status_ = display().newText(root(), "", 120, 250, 14, true);
    status_->name = "status";

    tips_ = display().newText(root(), kWelcomeText, 350, 150, 12);
    tips_->wrapWidth = 200;
    tips_->name = "tips";

    if (!roomCode.empty()) {
        display().newText(root(), "Room Code:", 120, 50, 16, true)->name = "roomCodeLabel";
        display().newText(root(), roomCodeLabel(roomCode), 120, 78, 26, true)->name = "roomCode";
    }

    // All three digits start on the same spot; showCountdown spreads them out.
    for (int i = 0; i < 3; ++i) {
        Sprite* digit = display().newSprite(root(), assets::darkDigits(), kCountdownX, kCountdownY);
        digit->setSequence("b");
        digit->name = "countdown" + std::to_string(i + 1);
        digits_.push_back(digit);
    }

    const Asset& buttons = assets::longButtonsLobby();
    cancelButton_ = display().newSprite(root(), buttons, 70, 295);
    cancelButton_->setSequence("PrevStart");
    cancelButton_->xScale = cancelButton_->yScale = 0.75;
    // The zone is scaled like the sprite, to 102 by 36, so that it matches what the player sees.
    display()
        .newTapZone(root(), 70, 295, 136 * 0.75, 48 * 0.75,
                    [this] {
                        tapCancel();
                        return true;
                    })
        ->name = "cancelButton";

    challengeButton_ = display().newSprite(root(), buttons, 380, 295);
    challengeButton_->setSequence("ShareStart");
    display()
        .newTapZone(root(), 380, 295, 136, 48,
                    [this] {
                        tapChallenge();
                        return true;
                    })
        ->name = "challengeButton";

    // Fully transparent until tapCancel fades it in.
    cover_ = display().newRect(root(), kStageW / 2, kStageH / 2, kStageW, kStageH, {}, 0);
    cover_->name = "cover";
}

// Stops everything that feeds apply() or the tips from outside, so neither timer nor relay calls
// into a lobby being left.
void LobbyScreen::leaving() {
    cancel(mainTimer_);
    cancel(textTimer_);
    if (link_)
        link_->unsubscribe();
}

void LobbyScreen::apply(const LobbyEffects& fx) {
    for (const auto& m : fx.publish) {
        if (link_)
            link_->publish(m);
    }
    const LobbyCacheWrites& w = fx.cacheWrites;
    if (w.enemyId)
        field::enemyId.write(cache(), *w.enemyId);
    if (w.stage)
        field::stage.write(cache(), *w.stage);
    if (w.channel)
        field::channel.write(cache(), *w.channel);
    if (w.playerStarts)
        field::playerStart.write(cache(), *w.playerStarts);
    if (w.enemyCharacter)
        field::enemyChoice.write(cache(), *w.enemyCharacter);
    if (fx.status)
        status_->setText(*fx.status);
    if (fx.connectSound)
        playSound(connectSound_);
    if (fx.errorSound)
        playSound(errorSound_);
    if (fx.countdownShown)
        showCountdown(*fx.countdownShown);
    if (fx.endTick)
        cancel(mainTimer_);
    if (fx.startDuelAfterMs) {
        after(*fx.startDuelAfterMs, [this] {
            lobby_->startDuel();
            goTo(scenes::kNetworkedDuel);
        });
    }
    if (fx.timedOut)
        after(kTimedOutLeaveMs, [this] { goTo(scenes::kTitle); });
}

// countdownDigits must supply an entry for each of the three sprites. Offsets count in digit
// widths from x 120, so an offset of 1 gives 156.
void LobbyScreen::showCountdown(int value) {
    const auto digits = countdownDigits(value);
    for (size_t i = 0; i < digits_.size(); ++i) {
        digits_[i]->setSequence(digits[i].sequence);
        digits_[i]->x = kCountdownX + digits[i].offset * kDigitWidth;
    }
}

void LobbyScreen::showNextTip() {
    // The tip timer ends itself on its first turn after a cancel, leaving the last tip in place
    // during the fade.
    if (lobby_->cancelled()) {
        cancel(textTimer_);
        return;
    }
    // The previous tip is passed in with the draw, and the result is kept for the next one.
    lastTip_ = drawTip(random(), lastTip_);
    tips_->setText(tipText(lastTip_, settings().makerWebsite));
}

void LobbyScreen::tapCancel() {
    if (!lobby_->cancel())
        return;
    playSound(okSound_);
    cancelButton_->setSequence("PrevPress");
    cancelButton_->play();
    after(kCancelFadeDelayMs, [this] {
        tween(cover_,
              {.alpha = 1.0, .time = kCoverFadeMs, .onComplete = [this] { goTo(scenes::kTitle); }});
    });
}

// Pauses the search while the player is busy with the challenge. The result handler in
// postChallenge resumes it.
void LobbyScreen::tapChallenge() {
    if (!lobby_->pauseSearch())
        return;
    playSound(okSound_);
    challengeButton_->setSequence("SharePress");
    challengeButton_->play();
    after(kChallengeDelayMs, [this] { postChallenge(); });
}

// `posttoFB`: the results keep arriving after the lobby is gone, so the handler holds only
// what lives as long as the game, and the lobby state by a weak reference.
void LobbyScreen::postChallenge() {
    challengeButton_->visible = true;
    social::SocialNetwork& network = social::gameSocialNetwork(app());
    Device& device = this->device();
    std::weak_ptr<LobbyProtocol> lobby = lobby_;
    // If the lobby has gone by the time a result arrives, the lock fails and nothing is resumed.
    auto searchAgain = [lobby] {
        if (auto l = lobby.lock())
            l->resumeSearch();
    };
    // One handler takes the results of both login and dialog. A session opens the request dialog,
    // and a posted request shows an alert and resumes the search. A plain login result is passed
    // over, and anything else counts as failure, which also resumes the search.
    network.login(settings().fbAppId, social::kPermissions,
                  [&network, &device, searchAgain](const social::Result& result) {
                      if (result.type == social::kSession) {
                          network.showDialog(social::kRequestDialog,
                                             {{"message", std::string(kChallengeMessage)}});
                      } else if (result.type == social::kRequest) {
                          social::showSocialAlert(device, kRequestPostedAlert);
                          searchAgain();
                      } else if (result.type != social::kLogin) {
                          social::showSocialAlert(device, social::kFailureAlert);
                          searchAgain();
                      }
                  });
}

// Without a link, "subscribed" is false and connected() is not called.
nlohmann::json LobbyScreen::inspect() const {
    return {{"searching", lobby_->searching()}, {"searchCountdown", lobby_->searchCountdown()},
            {"coolDown", lobby_->coolDown()},   {"hostCoin", lobby_->hostCoin()},
            {"enemyid", lobby_->enemyId()},     {"startFlag", lobby_->startFlag()},
            {"cancelled", lobby_->cancelled()}, {"subscribed", link_ && link_->connected()}};
}

} // namespace tov::online
