#pragma once

#include "engine/core/main_thread_queue.h"
#include "social/social_network.h"

#include <string>
#include <vector>

namespace tov::social {

// A social network that keeps every call and answers each with a chosen kind, through the
// main-thread queue like the real one. For tests and offline runs.
class FakeSocialNetwork final : public SocialNetwork {
  public:
    struct Call {
        std::string operation; // "login", "request" or "dialog"
        std::string target;    // the application id, the request path or the dialog name
        std::string method;    // of a request
        std::vector<std::string> permissions;
        Parameters parameters;
    };

    explicit FakeSocialNetwork(MainThreadQueue& queue) : queue_(queue) {}

    // The kind each call reports; empty: the call reports nothing.
    std::string loginAnswer = kSession;
    std::string requestAnswer = kRequest;
    std::string dialogAnswer = kRequest;

    const std::vector<Call>& calls() const { return calls_; }
    // The calls of one operation, in order.
    std::vector<Call> callsOf(const std::string& operation) const;
    // Hands `type` to the latest login's handler, as the network would on its own.
    void report(const std::string& type);

    void login(const std::string& appId, const std::vector<std::string>& permissions,
               ResultHandler handler) override;
    void request(const std::string& path, const std::string& method,
                 const Parameters& parameters) override;
    void showDialog(const std::string& name, const Parameters& parameters) override;

  private:
    void answer(const std::string& type);

    MainThreadQueue& queue_;
    ResultHandler handler_;
    std::vector<Call> calls_;
};

} // namespace tov::social
