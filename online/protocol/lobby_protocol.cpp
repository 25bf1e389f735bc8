#include "online/protocol/lobby_protocol.h"

#include "duel/rules/roster.h"
#include "online/protocol/peer_values.h"
#include "store/identifiers.h"

namespace tov::online {

namespace {
constexpr int kCoinDraws = 100000;
// Draws of 5001 to 100000 give "true". A token settles the host only when the receiver holds
// "true" and the token says "false", so two fresh coins settle it with a chance of 0.95 times
// 0.05, about 1 in 21, and many rounds are normal.
constexpr int kCoinThreshold = 5000;
constexpr int kHostStartDelayMs = 1000;
constexpr int kClientStartDelayMs = 500;
constexpr int kCountdownSprites = 3;
} // namespace

std::string meetingChannel(const std::string& cachedChannel) {
    return cachedChannel.empty() ? kMatchmakingChannel : cachedChannel;
}

std::string drawHostCoin(Random& random) {
    return random.range(1, kCoinDraws) > kCoinThreshold ? "true" : "false";
}

LobbyProtocol::LobbyProtocol(std::string clientId, int playerChoice, std::string enemyId,
                             Random& random)
    : clientId_(std::move(clientId)), playerChoice_(playerChoice), enemyId_(std::move(enemyId)),
      random_(random), hostCoin_(drawHostCoin(random)) {}

nlohmann::json LobbyProtocol::message(const char* action) const {
    return {{"action", action}, {"clientid", clientId_}};
}

// The negotiation's messages also name the player they answer, so that other lobbies on the
// channel that are in contact with the sender can tell they are not meant for them.
nlohmann::json LobbyProtocol::answer(const char* action) const {
    auto m = message(action);
    m["to"] = enemyId_;
    return m;
}

bool LobbyProtocol::meantForAnother(const nlohmann::json& msg) const {
    // An answer that names nobody is taken, so a peer that never names one still negotiates.
    return msg.contains("to") && readText(msg, "to") != std::optional<std::string>(clientId_);
}

LobbyEffects LobbyProtocol::onMessage(const nlohmann::json& msg) {
    LobbyEffects fx;
    auto envelope = readEnvelope(msg);
    if (!envelope || !isPlainName(envelope->clientId))
        return fx;
    const std::string& action = envelope->action;
    const std::string& sender = envelope->clientId;
    if (sender != clientId_) {
        if (action == "broadcast")
            heardBroadcast(sender, fx);
        else if (action == "handshake")
            heardHandshake(sender, fx);
    }
    // Broadcasts and handshakes are taken from any other sender, since they are what sets
    // enemyId_; the answers below count only from that one peer.
    if (sender != enemyId_ || meantForAnother(msg))
        return fx;
    if (action == "token")
        heardToken(msg, fx);
    else if (action == "host")
        heardHost(msg, fx);
    else if (action == "client")
        heardClient(msg, fx);
    else if (action == "ready")
        heardReady(fx);
    return fx;
}

void LobbyProtocol::contact(const std::string& sender, LobbyEffects& fx) {
    fx.status = lobbytext::kFoundMatch;
    searching_ = false;
    fx.connectSound = true;
    enemyId_ = sender;
    agreement_ = Agreement::None;
    fx.cacheWrites.enemyId = sender;
}

void LobbyProtocol::heardBroadcast(const std::string& sender, LobbyEffects& fx) {
    if (searching_) {
        contact(sender, fx);
        fx.publish.push_back(message("handshake"));
    }
    // Refilled even when not searching, so each broadcast or handshake heard puts off the return
    // to searching in onTick().
    coolDown_ = kContactCoolDown;
}

void LobbyProtocol::heardHandshake(const std::string& sender, LobbyEffects& fx) {
    if (searching_) {
        contact(sender, fx);
        hostCoin_ = drawHostCoin(random_);
        auto token = answer("token");
        token["host"] = hostCoin_;
        fx.publish.push_back(std::move(token));
    }
    coolDown_ = kContactCoolDown;
}

void LobbyProtocol::heardToken(const nlohmann::json& msg, LobbyEffects& fx) {
    fx.status = lobbytext::kConfiguring;
    // Anything but the text "false" (a missing or odd value too) leaves the host unsettled.
    if (hostCoin_ == "true" && readText(msg, "host") == std::optional<std::string>("false")) {
        becomeHost(fx);
        return;
    }
    fx.status = lobbytext::kNegotiating;
    // Every other pairing, even an own "false" against a "true", redraws and sends the new coin,
    // which gives the peer its chance to host.
    hostCoin_ = drawHostCoin(random_);
    auto token = answer("token");
    token["host"] = hostCoin_;
    fx.publish.push_back(std::move(token));
}

void LobbyProtocol::becomeHost(LobbyEffects& fx) {
    fx.status = lobbytext::kConfigured;
    agreement_ = Agreement::Hosting;
    if (privateChannel_.empty())
        privateChannel_ = store::drawPrivateChannel(random_);
    const int stage = random_.range(1, kStageCount);
    fx.cacheWrites.stage = stage;
    fx.cacheWrites.channel = privateChannel_;
    fx.cacheWrites.playerStarts = true;
    auto host = answer("host");
    host["stage"] = stage;
    host["channel"] = privateChannel_;
    host["start"] = false;
    host["enemy"] = playerChoice_;
    fx.publish.push_back(std::move(host));
}

void LobbyProtocol::heardHost(const nlohmann::json& msg, LobbyEffects& fx) {
    // A host offer that names no playable stage, character or channel cannot start a duel.
    auto stage = readInRange(msg, "stage", 1, kStageCount);
    auto enemy = readInRange(msg, "enemy", 1, rules::kCharacterCount);
    auto channel = readText(msg, "channel");
    if (!stage || !enemy || !channel || !isPlainName(*channel))
        return;
    fx.status = lobbytext::kConfigured;
    agreement_ = Agreement::Joining;
    fx.cacheWrites.stage = *stage;
    fx.cacheWrites.enemyCharacter = *enemy;
    fx.cacheWrites.playerStarts = false;
    fx.cacheWrites.channel = *channel;
    auto client = answer("client");
    client["enemy"] = playerChoice_;
    fx.publish.push_back(std::move(client));
}

void LobbyProtocol::heardClient(const nlohmann::json& msg, LobbyEffects& fx) {
    auto enemy = readInRange(msg, "enemy", 1, rules::kCharacterCount);
    if (!enemy || agreement_ != Agreement::Hosting)
        return;
    fx.status = lobbytext::kStarting;
    startFlag_ = true;
    fx.cacheWrites.enemyCharacter = *enemy;
    fx.publish.push_back(answer("ready"));
    scheduleStart(kHostStartDelayMs, fx);
}

void LobbyProtocol::heardReady(LobbyEffects& fx) {
    if (agreement_ == Agreement::None)
        return;
    fx.status = lobbytext::kStarting;
    // Only a joiner that has not yet scheduled its start goes on. Its delay is 500 ms from hearing
    // "ready", the host's 1000 ms from hearing "client".
    if (startFlag_ || startScheduled_ || agreement_ != Agreement::Joining)
        return;
    fx.publish.push_back(answer("ready"));
    scheduleStart(kClientStartDelayMs, fx);
}

void LobbyProtocol::scheduleStart(int ms, LobbyEffects& fx) {
    if (startScheduled_)
        return;
    startScheduled_ = true;
    fx.startDuelAfterMs = ms;
}

void LobbyProtocol::broadcast(LobbyEffects& fx) {
    fx.status = lobbytext::kBroadcasting;
    fx.publish.push_back(message("broadcast"));
}

LobbyEffects LobbyProtocol::onTick() {
    LobbyEffects fx;
    if (cancelled_) {
        fx.endTick = true;
        return fx;
    }
    if (searching_)
        fx.countdownShown = countdown_;
    // The first tick broadcasts at 900 and sets the next one for 894, six ticks later; after that
    // they come at 889, 884 and so on, down to 4.
    if (searching_ && countdown_ == kSearchSeconds) {
        countdown_ = kSearchSeconds - 1;
        nextBroadcast_ = kSearchSeconds - kFirstBroadcastGap;
        broadcast(fx);
    } else if (searching_ && countdown_ == nextBroadcast_) {
        nextBroadcast_ = countdown_ - kBroadcastSpacing;
        --countdown_;
        broadcast(fx);
    } else if (searching_ && countdown_ > 0) {
        fx.status = lobbytext::kListening;
        --countdown_;
    } else if (startFlag_) {
        fx.status = lobbytext::kConnecting;
        fx.endTick = true;
        searching_ = false;
    } else if (coolDown_ > 0) {
        // A contact that comes to nothing uses up 10 ticks here, the eleventh sets searching_
        // again, and the countdown goes on from where it stopped.
        --coolDown_;
    } else if (!searching_) {
        searching_ = true;
    } else if (countdown_ < 1) {
        fx.errorSound = true;
        fx.status = lobbytext::kTryAgain;
        fx.endTick = true;
        fx.timedOut = true;
    }
    return fx;
}

bool LobbyProtocol::cancel() {
    if (!searching_)
        return false;
    // Final, unlike pauseSearch(): onTick() answers with endTick from now on and never searches
    // again.
    cancelled_ = true;
    searching_ = false;
    return true;
}

bool LobbyProtocol::pauseSearch() {
    if (!searching_)
        return false;
    searching_ = false;
    return true;
}

int drawTip(Random& random, int lastTip) {
    int tip = random.range(1, kTipCount);
    // Ends because there are six tips to draw from; a single tip equal to lastTip would loop
    // forever.
    while (tip == lastTip)
        tip = random.range(1, kTipCount);
    return tip;
}

std::string tipText(int tip, const std::string& makerWebsite) {
    switch (tip) {
    case 1:
        return "Mastery of the combo is a quick way to turn the tide of battle.";
    case 2:
        return "Characters with powerful spells start out with much less health, and vice versa.";
    case 3:
        return "Love the game? Tell us so! Visit " + makerWebsite + " and let the makers know.";
    case 4:
        return "Can't find anyone searching for matchmaking? Try inviting a friend to play over "
               "Direct Link!";
    case 5:
        return "Combos can stack, but you can not combo off of a damaging character spell.";
    default:
        return "Having trouble landing a combo? Watch the Tutorial video from the title screen "
               "for helpful tips.";
    }
}

std::vector<CountdownDigit> countdownDigits(int value) {
    const std::string digits = std::to_string(value < 0 ? 0 : value);
    const int used = std::min<int>(static_cast<int>(digits.size()), kCountdownSprites);
    std::vector<CountdownDigit> out;
    for (int i = 0; i < kCountdownSprites; ++i) {
        // For 42, used is 2 and the offsets are -0.5, 0.5 and 1.5, the third sprite showing "b".
        // For 900 they are -1, 0 and 1. A value over 999 would show only its first three digits.
        const double offset = i - (used - 1) / 2.0;
        out.push_back({i < used ? std::string(1, digits[static_cast<size_t>(i)]) : "b", offset});
    }
    return out;
}

std::string roomCodeLabel(const std::string& code) {
    // The dash needs something after it: "ABC" stays as it is, while "ABCD" becomes "ABC-D".
    if (code.size() < 4)
        return code;
    return code.substr(0, 3) + "-" + code.substr(3);
}

} // namespace tov::online
