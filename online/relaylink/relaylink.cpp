#include "online/relaylink/relaylink.h"

#include "framecodec/framecodec.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace tov::relaylink {

namespace {

constexpr const char* defaultChannel = "test-channel";

bool isClosedError(int err) {
    return err == EPIPE || err == ECONNRESET || err == ENOTCONN || err == ESHUTDOWN;
}

} // namespace

bool waitWritable(int fd, std::chrono::milliseconds limit) {
    pollfd p{fd, POLLOUT, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(limit.count()));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & POLLOUT) != 0;
}

std::unique_ptr<RelayLink> RelayLink::create(RelayClientSettings settings) {
    if (!settings.server || settings.server->empty() || !settings.port || *settings.port <= 0 ||
        *settings.port > 65535) {
        return nullptr;
    }
    return std::unique_ptr<RelayLink>(
        new RelayLink(*settings.server, *settings.port, std::move(settings.writableWait)));
}

RelayLink::RelayLink(std::string server, int port, WritableWait writableWait)
    : server(std::move(server)), port(port), writableWait(std::move(writableWait)) {}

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
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const auto service = std::to_string(port);
    if (::getaddrinfo(server.c_str(), service.c_str(), &hints, &found) != 0) {
        return false;
    }
    int fd = -1;
    for (auto* a = found; a != nullptr; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            continue;
        }
        int rc;
        do {
            rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        } while (rc < 0 && errno == EINTR);
        if (rc == 0) {
            break;
        }
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd < 0) {
        return false;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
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
    if (writableWait(sock, subscribeWritableWait)) {
        const auto frame = frame::subscriptionFrame(*channel);
        [[maybe_unused]] const auto sent = ::send(sock, frame.data(), frame.size(), MSG_NOSIGNAL);
    }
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
        if (!waitWritable(sock, subscribeWritableWait)) {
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
