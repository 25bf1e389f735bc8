#pragma once

#include "app/screen.h"
#include "online/protocol/lobby_protocol.h"
#include "online/relaylink/relaylink.h"

#include <memory>

namespace tov::online {

// `mprumble`: the lobby where two players meet on a relay channel, settle the host and agree on
// the duel; the rules are LobbyProtocol's, this screen shows them and carries them out.
class LobbyScreen : public Screen {
  public:
    using Screen::Screen;
    nlohmann::json inspect() const override;

  protected:
    void build() override;
    void leaving() override;

  private:
    void buildView(const std::string& roomCode);
    void apply(const LobbyEffects& fx);
    void showCountdown(int value);
    void showNextTip();
    void tapCancel();
    void tapChallenge();
    void postChallenge();

    // Shared with the challenge's result handler, which may answer after the lobby is gone.
    std::shared_ptr<LobbyProtocol> lobby_;
    std::unique_ptr<relaylink::RelayLink> link_;
    TimerId mainTimer_ = 0;
    TimerId textTimer_ = 0;
    int lastTip_ = 0;

    SoundId okSound_ = 0, errorSound_ = 0, connectSound_ = 0;
    Text* status_ = nullptr;
    Text* tips_ = nullptr;
    std::vector<Sprite*> digits_;
    Sprite* cancelButton_ = nullptr;
    Sprite* challengeButton_ = nullptr;
    Rect* cover_ = nullptr;
};

} // namespace tov::online
