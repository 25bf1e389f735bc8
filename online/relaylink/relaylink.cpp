#include "online/relaylink/relaylink.h"

#include "framecodec/framecodec.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tov::relaylink {

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* defaultChannel = "test-channel";

bool isClosedError(int err) {
    return err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ESHUTDOWN;
}

// Waits until `deadline` for `fd` to become writable; true when it did.
bool waitWritable(int fd, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, POLLOUT, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::max<long long>(left, 0)));
        if (rc < 0 && errno == EINTR)
            continue;
        return rc > 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP)) != 0;
    }
}

struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_UNSPEC;
};

std::vector<SocketAddress> addressesOf(const addrinfo* found) {
    std::vector<SocketAddress> out;
    for (const auto* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        SocketAddress s;
        std::memcpy(&s.address, a->ai_addr, a->ai_addrlen);
        s.length = a->ai_addrlen;
        s.family = a->ai_family;
        out.push_back(s);
    }
    return out;
}

// A lookup that runs beside the game, so that a resolver which does not answer costs the game
// no more than the connect limit. The thread is left to finish on its own when the game stops
// waiting; it holds the only other reference to what it fills in.
struct PendingLookup {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::vector<SocketAddress> addresses;
};

std::vector<SocketAddress> lookUp(const std::string& host, int port, NameLookup nameLookup,
                                  [[maybe_unused]] Clock::time_point deadline) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    // A numeric address needs no resolver and never waits.
    hints.ai_flags |= AI_NUMERICHOST;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) == 0) {
        auto addresses = addressesOf(found);
        ::freeaddrinfo(found);
        return addresses;
    }
    hints.ai_flags &= ~AI_NUMERICHOST;
#ifdef __EMSCRIPTEN__
    // The page has no threads, and needs none: its lookup answers at once from a table of its
    // own, and the browser looks the name up when it opens the WebSocket.
    if (nameLookup(host.c_str(), service.c_str(), &hints, &found) != 0)
        return {};
    auto addresses = addressesOf(found);
    ::freeaddrinfo(found);
    return addresses;
#else
    auto pending = std::make_shared<PendingLookup>();
    try {
        std::thread([pending, host, service, hints, nameLookup] {
            addrinfo* result = nullptr;
            std::vector<SocketAddress> addresses;
            if (nameLookup(host.c_str(), service.c_str(), &hints, &result) == 0) {
                addresses = addressesOf(result);
                ::freeaddrinfo(result);
            }
            const std::lock_guard lock(pending->mutex);
            pending->addresses = std::move(addresses);
            pending->done = true;
            pending->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return {}; // no thread to be had: as if the name were unknown
    }
    std::unique_lock lock(pending->mutex);
    if (!pending->finished.wait_until(lock, deadline, [&] { return pending->done; }))
        return {};
    return std::move(pending->addresses);
#endif
}

int millisecondsUntil(Clock::time_point t) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(t - Clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

bool isUsable(const RelayAddress& a) {
    return !a.host.empty() && a.port > 0 && a.port <= 65535;
}

// HOST:PORT or [IPV6]:PORT; the port 1 to 65535 in decimal digits.
std::optional<RelayAddress> parseAddress(std::string_view entry, std::string& error) {
    std::string_view host;
    std::string_view rest;
    if (entry.starts_with('[')) {
        const auto close = entry.find(']');
        if (close == std::string_view::npos) {
            error = "opens a bracket it does not close";
            return std::nullopt;
        }
        host = entry.substr(1, close - 1);
        rest = entry.substr(close + 1);
    } else {
        const auto colon = entry.rfind(':');
        host = entry.substr(0, std::min(colon, entry.size()));
        rest = colon == std::string_view::npos ? std::string_view() : entry.substr(colon);
        if (host.find(':') != std::string_view::npos) {
            error = "needs its IPv6 address in brackets, as in [::1]:1337";
            return std::nullopt;
        }
    }
    const std::string_view port = rest.starts_with(':') ? rest.substr(1) : std::string_view();
    const bool digits = !port.empty() && port.size() <= 5 &&
                        port.find_first_not_of("0123456789") == std::string_view::npos;
    RelayAddress address{std::string(host), digits ? std::stoi(std::string(port)) : 0};
    if (!rest.starts_with(':') || !isUsable(address) ||
        host.find_first_of("[]") != std::string_view::npos) {
        error = "is not HOST:PORT with a port from 1 to 65535";
        return std::nullopt;
    }
    return address;
}

} // namespace

// The servers in turn, from the first one given, each within connectLimit for its name lookup
// and its connects together, and its addresses one after the other. It waits only as long as
// it is told, so the same connect runs at once (the desktop) or across polls (the browser).
class RelayLink::Connector {
  public:
    enum class Outcome { Connected, InProgress, Failed };

    Connector(const std::vector<RelayAddress>& servers, std::size_t first, NameLookup nameLookup)
        : servers_(servers), first_(first), nameLookup_(nameLookup) {}
    ~Connector() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Connector(const Connector&) = delete;
    Connector& operator=(const Connector&) = delete;

    // Goes on until a connection is established (take() has it), every server has failed, or
    // `until` has passed.
    Outcome advance(Clock::time_point until) {
        for (;;) {
            while (fd_ < 0) {
                if (nextAddress_ < addresses_.size() && Clock::now() < deadline_) {
                    if (startConnect(addresses_[nextAddress_++]))
                        return Outcome::Connected;
                } else if (!nextServer()) {
                    return Outcome::Failed;
                }
            }
            pollfd p{fd_, POLLOUT, 0};
            const int rc = ::poll(&p, 1, millisecondsUntil(std::min(until, deadline_)));
            if (rc < 0 && errno == EINTR)
                continue;
            if (rc > 0) {
                int error = 0;
                socklen_t length = sizeof error;
                if ((p.revents & POLLOUT) != 0 &&
                    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                    return Outcome::Connected;
                giveUpSocket(); // refused: the next address
            } else if (Clock::now() >= deadline_) {
                giveUpSocket();
                nextAddress_ = addresses_.size(); // this server is out of time
            } else if (Clock::now() >= until) {
                return Outcome::InProgress;
            }
        }
    }

    int take() { return std::exchange(fd_, -1); }
    std::size_t server() const { return server_; }

  private:
    bool nextServer() {
        if (tried_ == servers_.size())
            return false;
        server_ = (first_ + tried_++) % servers_.size();
        deadline_ = Clock::now() + connectLimit;
        addresses_ = lookUp(servers_[server_].host, servers_[server_].port, nameLookup_, deadline_);
        nextAddress_ = 0;
        return true;
    }

    // A non-blocking connect; true when it was established at once.
    bool startConnect(const SocketAddress& a) {
        fd_ = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd_ < 0)
            return false;
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&a.address), a.length) == 0)
            return true;
        // EINTR leaves the connect going on in the background, as EINPROGRESS does; in the
        // browser it always answers EINPROGRESS while its WebSocket opens.
        if (errno != EINPROGRESS && errno != EINTR)
            giveUpSocket();
        return false;
    }

    void giveUpSocket() { ::close(std::exchange(fd_, -1)); }

    const std::vector<RelayAddress>& servers_;
    const std::size_t first_;
    const NameLookup nameLookup_;
    std::size_t tried_ = 0;
    std::size_t server_ = 0;
    Clock::time_point deadline_;
    std::vector<SocketAddress> addresses_;
    std::size_t nextAddress_ = 0;
    int fd_ = -1;
};

std::optional<std::vector<RelayAddress>> parseRelayList(std::string_view list, std::string& error) {
    std::vector<RelayAddress> out;
    for (std::size_t start = 0;;) {
        const auto comma = std::min(list.find(',', start), list.size());
        const std::string_view entry = list.substr(start, comma - start);
        auto address = parseAddress(entry, error);
        if (!address) {
            error = "\"" + std::string(entry) + "\" " + error;
            return std::nullopt;
        }
        out.push_back(std::move(*address));
        if (comma == list.size())
            return out;
        start = comma + 1;
    }
}

std::unique_ptr<RelayLink> RelayLink::create(RelayClientSettings settings) {
    const bool usable = std::all_of(settings.servers.begin(), settings.servers.end(),
                                    [](const RelayAddress& a) { return isUsable(a); });
    if (settings.servers.empty() || !usable || settings.nameLookup == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<RelayLink>(new RelayLink(std::move(settings)));
}

RelayLink::RelayLink(RelayClientSettings settings)
    : servers(std::move(settings.servers)), nameLookup(settings.nameLookup),
      connectsInBackground(settings.connectInBackground) {}

RelayLink::~RelayLink() {
    closeSocket();
}

// Does no harm without a socket. Clearing `peerClosed` matters for the next connection, which
// enterFrame() would otherwise never read.
void RelayLink::closeSocket() {
    if (sock >= 0) {
        ::close(sock);
    }
    sock = -1;
    peerClosed = false;
}

RelayLink::Connecting RelayLink::finishConnecting(Clock::time_point until) {
    switch (connector->advance(until)) {
    case Connector::Outcome::InProgress:
        return Connecting::InProgress;
    case Connector::Outcome::Failed:
        connector.reset();
        waiting.clear();
        closeSocket();
        return Connecting::Failed;
    case Connector::Outcome::Connected:
        break;
    }
    lastAnswered = connector->server();
    const int fd = connector->take();
    connector.reset();
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    closeSocket();
    sock = fd;
    // The connection was reported writable when it was established; the outcome is not
    // examined, a closed connection is noticed by the next publish.
    sendWhole(std::exchange(waiting, std::string()));
    return Connecting::Done;
}

bool RelayLink::subscribe(std::optional<std::string> newChannel, Callback newCallback) {
    channel = newChannel ? std::move(*newChannel) : std::string(defaultChannel);
    callback = std::make_shared<const Callback>(
        newCallback ? std::move(newCallback) : Callback([](const nlohmann::json&) {}));
    connector = std::make_unique<Connector>(servers, lastAnswered, nameLookup);
    waiting = frame::subscriptionFrame(*channel);
    if (!connectsInBackground)
        return finishConnecting(Clock::time_point::max()) == Connecting::Done;
    closeSocket();
    return finishConnecting(Clock::now()) != Connecting::Failed;
}

void RelayLink::unsubscribe() {
    connector.reset();
    waiting.clear();
    closeSocket();
    buffer.clear();
}

bool RelayLink::reconnect() {
    if (!channel || !callback) {
        return false;
    }
    // Copies: subscribe() overwrites the remembered values with its arguments.
    Callback again = *callback;
    return subscribe(*channel, std::move(again));
}

bool RelayLink::peerHasClosed() {
    if (peerClosed) {
        return true;
    }
    // POLLRDHUP reports the server's closing even while its last data is still unread. The caller
    // must have checked that `sock` is open.
    pollfd p{sock, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        // Keep what the server sent before it left; the next poll delivers it.
        readAvailable();
        // The reconnect that follows may bring a socket with nothing to read; this mark makes
        // enterFrame() look at the buffer all the same.
        undelivered = true;
        return true;
    }
    return false;
}

bool RelayLink::publish(const nlohmann::json& message) {
    // Text that is not UTF-8 is sent with replacement characters instead of throwing.
    const auto frame =
        frame::messageFrame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    if (connector) {
        waiting += frame;
        return true;
    }
    if (sock < 0 || peerHasClosed()) {
        reconnect();
        return false;
    }
    switch (sendWhole(frame)) {
    case Sent::Whole:
        return true;
    case Sent::Closed:
        reconnect();
        return false;
    case Sent::Nothing:
    case Sent::GivenUp:
        break;
    }
    return false;
}

RelayLink::Sent RelayLink::sendWhole(std::string_view frame) {
    std::size_t sentSoFar = 0;
    while (sentSoFar < frame.size()) {
        const auto n =
            ::send(sock, frame.data() + sentSoFar, frame.size() - sentSoFar, MSG_NOSIGNAL);
        if (n >= 0) {
            sentSoFar += static_cast<std::size_t>(n);
            continue;
        }
        if (errno == EINTR) {
            continue;
        }
        if (isClosedError(errno)) {
            return Sent::Closed;
        }
        if (sentSoFar == 0) {
            // Nothing went out (the connection cannot take data now): the message is lost.
            return Sent::Nothing;
        }
        // Part of the frame is on the wire. Finish it rather than leave a cut frame that would
        // swallow the next message; a connection that cannot take the rest is given up.
        if (!waitWritable(sock, Clock::now() + partialSendLimit)) {
            closeSocket();
            return Sent::GivenUp;
        }
    }
    return Sent::Whole;
}

bool RelayLink::readAvailable() {
    std::array<char, 16 * 1024> chunk;
    std::size_t total = 0;
    // Sixty-four full chunks of 16 KiB reach the limit. What is left stays in the socket, where
    // the next frame's poll finds it.
    while (total < readPerPoll) {
        const auto n = ::recv(sock, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            frame::appendWithoutLineBreaks(buffer,
                                           std::string_view(chunk.data(), static_cast<size_t>(n)));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            // A result of 0 is an orderly close. The descriptor stays open, so connected() remains
            // true until closeSocket() runs.
            peerClosed = true;
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            peerClosed = true;
            return false;
        }
        break;
    }
    return true;
}

void RelayLink::deliverFrames() {
    // The buffer is searched afresh for every frame: a callback may publish, subscribe (the
    // buffer stays) or unsubscribe (the buffer empties) in between.
    while (auto payload = frame::takeMessage(buffer)) {
        // A frame that could not fit the buffer is dropped whether or not it came in one read.
        if (payload->size() > bufferCap) {
            continue;
        }
        // With exceptions turned off, malformed JSON comes back as a discarded value, and only
        // that frame is lost.
        auto message = nlohmann::json::parse(*payload, nullptr, false);
        if (message.is_discarded()) {
            continue;
        }
        // This copy of the shared pointer keeps the running function alive when it subscribes and
        // so replaces `callback`.
        const auto receiver = callback;
        if (receiver && *receiver) {
            (*receiver)(message);
        }
    }
    // Only text without a complete frame is left here, perhaps the start of one. With 262,154
    // characters the oldest 10 go and the newest 262,144 stay.
    if (buffer.size() > bufferCap) {
        buffer.erase(0, buffer.size() - bufferCap);
    }
}

void RelayLink::enterFrame() {
    if (connector && finishConnecting(Clock::now()) != Connecting::Done) {
        return;
    }
    if (sock < 0) {
        return;
    }
    bool arrived = std::exchange(undelivered, false);
    if (!peerClosed) {
        pollfd p{sock, POLLIN, 0};
        if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            readAvailable();
            arrived = true;
        }
    }
    if (arrived) {
        deliverFrames();
    }
}

} // namespace tov::relaylink
