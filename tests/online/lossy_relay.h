#pragma once

// A relay that loses frames: a proxy on 127.0.0.1 in front of a real tov-relay that passes every
// byte on unchanged, except the message frames of one kind from one sender while the test
// says so. It runs on a thread of its own, as a network would.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace tov::test {

class LossyRelay {
  public:
    explicit LossyRelay(int relayPort);
    ~LossyRelay();
    LossyRelay(const LossyRelay&) = delete;
    LossyRelay& operator=(const LossyRelay&) = delete;

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // From now on, the frames with this `action` that `clientId` sends go nowhere.
    void drop(const std::string& clientId, const std::string& action);
    void stopDropping();
    // How many frames were dropped so far.
    int dropped() const;

  private:
    struct Rule {
        std::string clientId, action;
    };
    void run();
    bool shouldDrop(const std::string& payload);
    // Passes on what the client sent, less the dropped frames; keeps an unfinished frame.
    std::string filter(std::string& fromClient);

    int relayPort_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::optional<Rule> rule_;
    int dropped_ = 0;
    std::thread thread_;
};

} // namespace tov::test
