#pragma once

#include "engine/core/main_thread_queue.h"
#include "social/social_network.h"

namespace tov::social {

// The social network of a build without an HTTP client (the browser build, until it gets one
// over fetch): every login fails, so the flows show their failure alert instead of posting.
class OfflineSocialNetwork final : public SocialNetwork {
  public:
    // The queue must outlive this object.
    explicit OfflineSocialNetwork(MainThreadQueue& queue) : queue_(queue) {}

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               ResultHandler handler) override;
    // Nothing to send: no login ever succeeds.
    void request(const std::string&, const std::string&, const Parameters&) override {}
    void showDialog(const std::string&, const Parameters&) override {}

  private:
    MainThreadQueue& queue_;
};

} // namespace tov::social
