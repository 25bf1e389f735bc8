// What a peer can send through the relay: each line of the input is one frame's payload, read
// as the relay client reads it and handed to the lobby's rules and to the duel's lockstep.
// Whatever they let through must lie in the ranges the screens rely on, and whatever they
// answer must go out on the wire.

#include "duel/rules/roster.h"
#include "online/protocol/duel_protocol.h"
#include "online/protocol/lobby_protocol.h"
#include "online/protocol/peer_values.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

using namespace tov::online;
using nlohmann::json;

void check(bool ok) {
    if (!ok)
        std::abort();
}

// Draws walk through their range, so every branch that depends on chance is reachable.
class SteppingRandom : public tov::Random {
  public:
    int range(int lo, int hi) override { return lo + static_cast<int>(next_++ % (hi - lo + 1LL)); }

  private:
    unsigned long long next_ = 0;
};

const std::string kOwnId = "AAAAAAAAAAAAAAAAA";
const std::string kPeerId = "BBBBBBBBBBBBBBBBB";

void publishable(const std::vector<json>& messages) {
    for (const auto& m : messages)
        m.dump(-1, ' ', false, json::error_handler_t::replace); // as the relay client sends
}

void lobbyHears(LobbyProtocol& lobby, const json& message) {
    for (const LobbyEffects& fx : {lobby.onMessage(message), lobby.onTick()}) {
        publishable(fx.publish);
        const LobbyCacheWrites& w = fx.cacheWrites;
        check(!w.enemyId || isPlainName(*w.enemyId));
        check(!w.channel || isPlainName(*w.channel));
        check(!w.stage || (*w.stage >= 1 && *w.stage <= kStageCount));
        check(!w.enemyCharacter ||
              (*w.enemyCharacter >= 1 && *w.enemyCharacter <= tov::rules::kCharacterCount));
    }
}

void duelHears(DuelLockstep& duel, const json& message) {
    const DuelIncoming in = duel.onMessage(message);
    publishable(in.publish);
    if (const auto& t = in.acceptedTurn) {
        for (int v : {t->hpV, t->shdV})
            check(v >= 0 && v <= kMaxPlayTotal);
        check(t->spV >= 0 && t->spV <= kMaxSpellPointsPerPlay);
        check(t->fcomb >= 0 && t->fcomb <= kMaxPlayDamage);
        check(!t->isSpell || *t == TurnValues::spell());
    }
    if (const auto& s = duel.opponentScores()) {
        for (int v : {s->combat, s->spell, s->combo, s->technique})
            check(v >= 0);
        // The total is what the results show whole.
        check(s->combat + s->spell + s->combo + s->technique <= kMaxScoreTotal);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    SteppingRandom random;
    LobbyProtocol lobby(kOwnId, 3, "", random);
    // Half the time this side plays first, has played and waits for the acknowledgement.
    const bool playsFirst = !input.empty() && input[0] % 2 == 0;
    DuelLockstep duel(kOwnId, kPeerId, playsFirst);
    if (playsFirst)
        duel.sendTurn(TurnValues{.hpV = 3, .shdV = 2, .spV = 1, .fcomb = 4}, 20, 0);

    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string::npos)
            end = input.size();
        const json message = json::parse(input.substr(start, end - start), nullptr, false);
        if (!message.is_discarded()) {
            lobbyHears(lobby, message);
            duelHears(duel, message);
            if (auto again = duel.repeat(20, 0))
                publishable({*again});
        }
        start = end + 1;
    }
    duel.keepAliveTick(true);
    return 0;
}
