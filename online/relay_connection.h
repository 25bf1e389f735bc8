#pragma once

#include "app/settings.h"
#include "online/relaylink/relaylink.h"

#include <memory>

namespace tov::online {

// A relay client for one scene, aimed at the relay server setting. Nothing when the setting
// names no usable server.
std::unique_ptr<relaylink::RelayLink> makeRelayLink(const GameSettings& settings);

} // namespace tov::online
