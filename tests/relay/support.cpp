#include "tests/relay/support.h"

#include "framecodec/framecodec.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace tov::relay::testing {

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once even with a limit of
    // zero.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

LocalRelay::LocalRelay(RelayServerSettings settings, std::uint16_t port) {
    settings.listenAddress = "127.0.0.1";
    settings.listenPort = port;
    settings.webSocketAddress = "127.0.0.1";
    settings.webSocketPort = 0;
    server_ = std::make_unique<Server>(std::move(settings), log.sink());
    server_->start();
}

namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool waitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    // A negative timeout would make poll wait forever, so a passed deadline becomes 0, which still
    // reports data already there. A closed peer also counts as readable; recv then tells.
    return ::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) > 0;
}

} // namespace

void sendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the test program. A partial send resumes at `sent`.
        const auto n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            throw std::runtime_error("send failed");
        }
        sent += static_cast<std::size_t>(n);
    }
}

std::string readExactly(int fd, std::size_t bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    char chunk[65536];
    while (got.size() < bytes && waitReadable(fd, deadline)) {
        // Never takes more than is still missing, so surplus bytes stay in the socket for the next
        // read to find.
        const auto n = ::recv(fd, chunk, std::min(sizeof chunk, bytes - got.size()), 0);
        if (n <= 0) {
            break;
        }
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

std::string readFor(int fd, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string got;
    char chunk[65536];
    // Uses up the whole limit unless the connection ends, so a check that nothing arrives costs
    // that much time.
    while (waitReadable(fd, deadline)) {
        const auto n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        got.append(chunk, static_cast<std::size_t>(n));
    }
    return got;
}

RawClient::RawClient(std::uint16_t port, int receiveBuffer, const char* from) {
    sock_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer > 0) {
        setReceiveBuffer(receiveBuffer);
    }
    if (from != nullptr) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, from, &local.sin_addr) != 1 ||
            ::bind(sock_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            ::close(sock_);
            throw std::runtime_error(std::string("cannot bind to ") + from);
        }
    }
    const auto a = loopback(port);
    if (::connect(sock_, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        ::close(sock_);
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
    const int one = 1;
    ::setsockopt(sock_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

RawClient::RawClient(RawClient&& other) noexcept : sock_(std::exchange(other.sock_, -1)) {}

RawClient::~RawClient() {
    if (sock_ >= 0) {
        ::close(sock_);
    }
}

void RawClient::send(const std::string& bytes) {
    sendAll(sock_, bytes);
}

std::string RawClient::readExactly(std::size_t bytes, std::chrono::milliseconds limit) {
    return testing::readExactly(sock_, bytes, limit);
}

std::string RawClient::readFor(std::chrono::milliseconds limit) {
    return testing::readFor(sock_, limit);
}

bool RawClient::closedByPeer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    char chunk[65536];
    while (waitReadable(sock_, deadline)) {
        const auto n = ::recv(sock_, chunk, sizeof chunk, 0);
        if (n == 0 || (n < 0 && errno == ECONNRESET)) {
            return true;
        }
    }
    return false;
}

void RawClient::setReceiveBuffer(int bytes) {
    ::setsockopt(sock_, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

// Returns without waiting for the relay to handle the subscription; subscribedAtLeast() does that.
RawClient subscriber(std::uint16_t port, const std::string& channel) {
    RawClient c(port);
    c.send(frame::subscriptionFrame(channel));
    return c;
}

bool subscribedAtLeast(const LocalRelay& relay, std::uint64_t n) {
    return eventually([&] { return relay.stats().subscribed >= n; });
}

ScriptedServer::ScriptedServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    auto a = loopback(0);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener_, 16) != 0) {
        throw std::runtime_error("scripted server cannot listen");
    }
    socklen_t len = sizeof a;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
    boundPort_ = ntohs(a.sin_port);
}

ScriptedServer::~ScriptedServer() {
    closeListener();
}

void ScriptedServer::closeListener() {
    if (listener_ >= 0) {
        ::close(listener_);
    }
    listener_ = -1;
}

int ScriptedServer::accept(std::chrono::milliseconds limit) {
    if (!waitReadable(listener_, std::chrono::steady_clock::now() + limit)) {
        return -1;
    }
    return ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
}

std::uint16_t freePort() {
    ScriptedServer probe;
    // The port is read before the probe's destructor closes the listener, so it is free again for
    // the caller.
    return probe.port();
}

bool listening(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto a = loopback(port);
    // This is a real connection, so the server being probed sees a client that leaves at once.
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& stderrFile) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        const char* to = stderrFile.empty() ? "/dev/null" : stderrFile.c_str();
        const int err = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (pid_ < 0) {
        throw std::runtime_error("cannot start " + argv.front());
    }
}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::signal(int sig) {
    if (pid_ > 0) {
        ::kill(pid_, sig);
    }
}

std::optional<int> ChildProcess::waitExit(std::chrono::milliseconds limit) {
    std::optional<int> status;
    eventually(
        [&] {
            int raw = 0;
            if (pid_ > 0 && ::waitpid(pid_, &raw, WNOHANG) == pid_) {
                pid_ = -1;
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            }
            return status.has_value();
        },
        limit);
    return status;
}

void ChildProcess::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
}

bool NatsServer::available() {
    return ::access(binary, X_OK) == 0;
}

NatsServer::NatsServer() : port_(freePort()) {
    start();
}

NatsServer::NatsServer(std::uint16_t clusterPort, const std::vector<std::uint16_t>& routePorts)
    : port_(freePort()) {
    std::string routes;
    for (const auto route : routePorts)
        routes +=
            (routes.empty() ? "" : ",") + std::string("nats://127.0.0.1:") + std::to_string(route);
    clusterArgs_ = {"--cluster_name", "tov",
                    "--cluster",      "nats://127.0.0.1:" + std::to_string(clusterPort),
                    "--routes",       routes};
    start();
}

void NatsServer::start() {
    std::vector<std::string> argv{binary, "-a", "127.0.0.1", "-p", std::to_string(port_)};
    argv.insert(argv.end(), clusterArgs_.begin(), clusterArgs_.end());
    process_ = std::make_unique<ChildProcess>(argv);
    if (!eventually([&] { return listening(port_); })) {
        throw std::runtime_error("nats-server did not start on port " + std::to_string(port_));
    }
}

void NatsServer::stop() {
    process_.reset();
}

} // namespace tov::relay::testing
