#include "tests/online/lossy_relay.h"

#include "framecodec/framecodec.h"
#include "tests/online/online_fixture.h"

#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tov::test {

namespace {

bool sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// One client's connection and the one the proxy opened for it to the relay.
struct Pipe {
    int client = -1;
    int relay = -1;
    std::string fromClient;
};

} // namespace

LossyRelay::LossyRelay(int relayPort) : relayPort_(relayPort) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), length) != 0 ||
        ::listen(listener_, 64) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
        throw std::runtime_error("the lossy relay cannot listen");
    }
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { run(); });
}

LossyRelay::~LossyRelay() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

void LossyRelay::drop(const std::string& clientId, const std::string& action) {
    const std::lock_guard lock(mutex_);
    rule_ = Rule{clientId, action};
}

void LossyRelay::stopDropping() {
    const std::lock_guard lock(mutex_);
    rule_.reset();
}

int LossyRelay::dropped() const {
    const std::lock_guard lock(mutex_);
    return dropped_;
}

bool LossyRelay::shouldDrop(const std::string& payload) {
    const std::lock_guard lock(mutex_);
    if (!rule_)
        return false;
    const auto message = nlohmann::json::parse(payload, nullptr, false);
    if (!message.is_object() || message.value("clientid", "") != rule_->clientId ||
        message.value("action", "") != rule_->action) {
        return false;
    }
    ++dropped_;
    return true;
}

std::string LossyRelay::filter(std::string& fromClient) {
    std::string out;
    for (;;) {
        const auto start = fromClient.find(frame::messageStart);
        if (start == std::string::npos) {
            const auto keep = frame::markerPrefixAtEnd(fromClient, frame::messageStart);
            out += fromClient.substr(0, fromClient.size() - keep);
            fromClient.erase(0, fromClient.size() - keep);
            return out;
        }
        out += fromClient.substr(0, start);
        fromClient.erase(0, start);
        const auto end = fromClient.find(frame::messageEnd, frame::messageStart.size());
        if (end == std::string::npos)
            return out;
        const auto length = end + frame::messageEnd.size();
        const std::string payload =
            fromClient.substr(frame::messageStart.size(), end - frame::messageStart.size());
        if (!shouldDrop(payload))
            out += fromClient.substr(0, length);
        fromClient.erase(0, length);
    }
}

void LossyRelay::run() {
    std::vector<Pipe> pipes;
    auto close = [](Pipe& p) {
        ::close(p.client);
        ::close(p.relay);
        p.client = p.relay = -1;
    };
    while (!stop_) {
        std::vector<pollfd> polled{{listener_, POLLIN, 0}};
        for (const Pipe& p : pipes) {
            polled.push_back({p.client, POLLIN, 0});
            polled.push_back({p.relay, POLLIN, 0});
        }
        if (::poll(polled.data(), polled.size(), 5) <= 0)
            continue;
        // A pipe accepted now was not polled: it is read from the next round on.
        const std::size_t polledPipes = pipes.size();
        if (polled[0].revents & POLLIN) {
            Pipe p;
            p.client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            p.relay = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in relay = loopback(relayPort_);
            if (p.client >= 0 &&
                ::connect(p.relay, reinterpret_cast<const sockaddr*>(&relay), sizeof relay) == 0) {
                pipes.push_back(p);
            } else {
                close(p); // the relay is down: the client sees its connection closed
            }
        }
        char chunk[16 * 1024];
        for (std::size_t i = 0; i < polledPipes; ++i) {
            Pipe& p = pipes[i];
            const short fromClient = polled[1 + 2 * i].revents;
            const short fromRelay = polled[2 + 2 * i].revents;
            if (fromRelay & (POLLIN | POLLHUP | POLLERR)) {
                const auto n = ::recv(p.relay, chunk, sizeof chunk, 0);
                if (n <= 0 || !sendAll(p.client, std::string(chunk, static_cast<size_t>(n)))) {
                    close(p);
                    continue;
                }
            }
            if (fromClient & (POLLIN | POLLHUP | POLLERR)) {
                const auto n = ::recv(p.client, chunk, sizeof chunk, 0);
                if (n <= 0) {
                    close(p);
                    continue;
                }
                p.fromClient.append(chunk, static_cast<size_t>(n));
                if (!sendAll(p.relay, filter(p.fromClient)))
                    close(p);
            }
        }
        std::erase_if(pipes, [](const Pipe& p) { return p.client < 0; });
    }
    for (Pipe& p : pipes)
        close(p);
}

} // namespace tov::test
