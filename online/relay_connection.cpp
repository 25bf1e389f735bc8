#include "online/relay_connection.h"

namespace tov::online {

std::unique_ptr<relaylink::RelayLink> makeRelayLink(const GameSettings& settings) {
    relaylink::RelayClientSettings link;
    const std::string host = settings.relayHost();
    if (!host.empty())
        link.server = host;
    link.port = settings.relayPort();
    return relaylink::RelayLink::create(std::move(link));
}

} // namespace tov::online
