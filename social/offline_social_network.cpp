#include "social/offline_social_network.h"

#include <utility>

namespace tov::social {

void OfflineSocialNetwork::login(const std::string& /*appId*/,
                                 const std::vector<std::string>& /*permissions*/,
                                 ResultHandler handler) {
    // Never from inside the call, as every network reports.
    queue_.post([handler = std::move(handler)] {
        handler(Result{kError, 0, {}, "this build has no connection to the social network"});
    });
}

} // namespace tov::social
