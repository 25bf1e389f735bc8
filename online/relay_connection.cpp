#include "online/relay_connection.h"

namespace tov::online {

std::unique_ptr<relaylink::RelayLink> makeRelayLink(const GameSettings& settings) {
    std::string error;
    auto servers = relaylink::parseRelayList(settings.relay, error);
    if (!servers)
        return nullptr;
    return relaylink::RelayLink::create({.servers = std::move(*servers)});
}

} // namespace tov::online
