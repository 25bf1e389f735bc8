#pragma once

#include "engine/core/main_thread_queue.h"
#include "social/graph_request.h"
#include "social/social_network.h"

#include <functional>
#include <memory>
#include <string>

namespace tov::social {

// Opens an address in the device's browser; false when it could not.
using OpenUrl = std::function<bool(const std::string& url)>;

// The network's HTTP Graph API. Requests run one at a time, in the order made, through this
// platform's transport (libcurl on a worker thread, or the browser's fetch); results come back
// through the main-thread queue. The login does not show any login screen: it hands out a
// session when an access token is configured.
class GraphSocialNetwork final : public SocialNetwork {
  public:
    // The queue must outlive this object.
    GraphSocialNetwork(SocialNetworkSettings settings, MainThreadQueue& queue, OpenUrl openUrl);
    // Abandons queued requests and aborts the one in flight; none of them reports.
    ~GraphSocialNetwork() override;

    GraphSocialNetwork(const GraphSocialNetwork&) = delete;
    GraphSocialNetwork& operator=(const GraphSocialNetwork&) = delete;

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               ResultHandler handler) override;
    void request(const std::string& path, const std::string& method,
                 const Parameters& parameters) override;
    void showDialog(const std::string& name, const Parameters& parameters) override;

  private:
    // Hands the result to the handler through the queue; logs a failure first.
    void report(const ResultHandler& handler, Result result, const std::string& what);
    bool loggedIn(const std::string& what) const;
    void log(const std::string& line) const;

    const SocialNetworkSettings settings_;
    MainThreadQueue& queue_;
    const OpenUrl openUrl_;

    // Game thread only.
    std::string appId_;
    ResultHandler handler_;

    // Last, so it is gone before anything its results would reach.
    std::unique_ptr<GraphTransport> transport_;
};

} // namespace tov::social
