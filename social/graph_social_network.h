#pragma once

#include "engine/core/main_thread_queue.h"
#include "social/social_network.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace tov::social {

struct SocialNetworkSettings {
    std::string apiBase = "https://graph.facebook.com";
    std::string dialogBase = "https://www.facebook.com";
    std::string applicationId;
    // Secret: never logged, printed, put in a URL or written anywhere.
    std::string accessToken;
    std::chrono::milliseconds requestTimeout{15000};
};

// Opens an address in the device's browser; false when it could not.
using OpenUrl = std::function<bool(const std::string& url)>;

// The network's HTTP Graph API. Requests run one at a time, in the order made, on a worker
// thread this object owns; results come back through the main-thread queue. The login does not
// show any login screen: it hands out a session when an access token is configured.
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
    struct Job {
        std::string path;
        std::string method;
        Parameters parameters;
        ResultHandler handler;
    };

    void runWorker();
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

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace tov::social
