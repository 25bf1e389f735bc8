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
                                  Clock::time_point deadline) {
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
}

// A non-blocking connect to each address in turn until one is established or the deadline
// passes; the connected socket (non-blocking), or -1.
int connectBefore(const std::vector<SocketAddress>& addresses, Clock::time_point deadline) {
    for (const auto& a : addresses) {
        if (Clock::now() >= deadline)
            break;
        const int fd = ::socket(a.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            continue;
        const int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&a.address), a.length);
        // EINTR leaves the connect going on in the background, as EINPROGRESS does.
        if (rc == 0 || ((errno == EINPROGRESS || errno == EINTR) && waitWritable(fd, deadline))) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0)
                return fd;
        }
        ::close(fd);
    }
    return -1;
}

} // namespace

std::unique_ptr<RelayLink> RelayLink::create(RelayClientSettings settings) {
    if (!settings.server || settings.server->empty() || !settings.port || *settings.port <= 0 ||
        *settings.port > 65535 || settings.nameLookup == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<RelayLink>(
        new RelayLink(*settings.server, *settings.port, settings.nameLookup));
}

RelayLink::RelayLink(std::string server, int port, NameLookup nameLookup)
    : server(std::move(server)), port(port), nameLookup(nameLookup) {}

RelayLink::~RelayLink() {
    closeSocket();
}

void RelayLink::closeSocket() {
    if (sock >= 0) {
        ::close(sock);
    }
    sock = -1;
    peerClosed = false;
}

bool RelayLink::connectSocket() {
    const auto deadline = Clock::now() + connectLimit;
    const int fd = connectBefore(lookUp(server, port, nameLookup, deadline), deadline);
    if (fd < 0) {
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    closeSocket();
    sock = fd;
    return true;
}

bool RelayLink::subscribe(std::optional<std::string> newChannel, Callback newCallback) {
    channel = newChannel ? std::move(*newChannel) : std::string(defaultChannel);
    callback = std::make_shared<const Callback>(
        newCallback ? std::move(newCallback) : Callback([](const nlohmann::json&) {}));
    if (!connectSocket()) {
        closeSocket();
        return false;
    }
    // The connection was reported writable when it was established; the outcome of this send
    // is not examined, a closed connection is noticed by the next publish.
    const auto frame = frame::subscriptionFrame(*channel);
    [[maybe_unused]] const auto sent = ::send(sock, frame.data(), frame.size(), MSG_NOSIGNAL);
    return true;
}

void RelayLink::unsubscribe() {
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
    pollfd p{sock, POLLIN | POLLRDHUP, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        // Keep what the server sent before it left; the next poll delivers it.
        readAvailable();
        undelivered = true;
        return true;
    }
    return false;
}

bool RelayLink::publish(const nlohmann::json& message) {
    if (sock < 0 || peerHasClosed()) {
        reconnect();
        return false;
    }
    // Text that is not UTF-8 is sent with replacement characters instead of throwing.
    const auto frame =
        frame::messageFrame(message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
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
            reconnect();
            return false;
        }
        if (sentSoFar == 0) {
            // Nothing went out (the connection cannot take data now): the message is lost.
            return false;
        }
        // Part of the frame is on the wire. Finish it rather than leave a cut frame that would
        // swallow the next message; a connection that cannot take the rest is given up.
        if (!waitWritable(sock, Clock::now() + partialSendLimit)) {
            closeSocket();
            return false;
        }
    }
    return true;
}

bool RelayLink::readAvailable() {
    std::array<char, 16 * 1024> chunk;
    std::size_t total = 0;
    while (total < readPerPoll) {
        const auto n = ::recv(sock, chunk.data(), chunk.size(), 0);
        if (n > 0) {
            frame::appendWithoutLineBreaks(buffer,
                                           std::string_view(chunk.data(), static_cast<size_t>(n)));
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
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
        auto message = nlohmann::json::parse(*payload, nullptr, false);
        if (message.is_discarded()) {
            continue;
        }
        const auto receiver = callback;
        if (receiver && *receiver) {
            (*receiver)(message);
        }
    }
    if (buffer.size() > bufferCap) {
        buffer.erase(0, buffer.size() - bufferCap);
    }
}

void RelayLink::enterFrame() {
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
