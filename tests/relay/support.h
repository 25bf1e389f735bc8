#pragma once

// Helpers for the relay tests: a relay on a free port with its log captured, raw sockets that
// speak bytes, a scripted server made by the test, and polling with a deadline.

#include "relay/server.h"
#include "tests/support/captured_log.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tov::relay::testing {

using namespace std::chrono_literals;

// Polls `done` until it holds or `limit` passes; true when it held.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s);

using testkit::CapturedLog;

// A relay on 127.0.0.1 and a free port, or on `port` when one is given (a restarted relay),
// with a WebSocket port of its own beside it.
class LocalRelay {
  public:
    explicit LocalRelay(RelayServerSettings settings = {}, std::uint16_t port = 0);
    std::uint16_t port() const { return server_->port(); }
    std::uint16_t webSocketPort() const { return server_->webSocketPort(); }
    Stats stats() const { return server_->stats(); }
    Server& get() { return *server_; }
    CapturedLog log;

  private:
    std::unique_ptr<Server> server_;
};

// A connection that speaks the relay's byte stream, straight over TCP or inside WebSocket
// binary messages.
class StreamClient {
  public:
    virtual ~StreamClient() = default;
    virtual void send(const std::string& bytes) = 0;
    // Reads until `bytes` are in, the peer closes, or the deadline passes; returns what came.
    virtual std::string readExactly(std::size_t bytes, std::chrono::milliseconds limit = 5s) = 0;
    // Everything that arrives within `limit`.
    virtual std::string readFor(std::chrono::milliseconds limit) = 0;
    // True when the peer closes (or resets) the connection within `limit`.
    virtual bool closedByPeer(std::chrono::milliseconds limit = 5s) = 0;
};

// A blocking TCP connection driven byte by byte.
class RawClient : public StreamClient {
  public:
    // A receive buffer set here, before connecting, is what the window the peer sees fits: a
    // smaller one set later makes the kernel drop what the peer already sent. `from` is a local
    // address to connect from (any of 127.0.0.0/8 on Linux).
    explicit RawClient(std::uint16_t port, int receiveBuffer = 0, const char* from = nullptr);
    RawClient(RawClient&& other) noexcept;
    ~RawClient() override;
    void send(const std::string& bytes) override;
    std::string readExactly(std::size_t bytes, std::chrono::milliseconds limit = 5s) override;
    std::string readFor(std::chrono::milliseconds limit) override;
    bool closedByPeer(std::chrono::milliseconds limit = 5s) override;
    void setReceiveBuffer(int bytes);
    int fd() const { return sock_; }

  private:
    int sock_ = -1;
};

// A raw connection that has sent its subscription frame for `channel`.
RawClient subscriber(std::uint16_t port, const std::string& channel);
// True once the relay has counted `n` subscriptions in all.
bool subscribedAtLeast(const LocalRelay& relay, std::uint64_t n);

// Accepts connections on 127.0.0.1 and a free port and does what the test says.
class ScriptedServer {
  public:
    ScriptedServer();
    ~ScriptedServer();
    std::uint16_t port() const { return boundPort_; }
    // The next connection, or -1 when none comes within `limit`. The test owns the fd.
    int accept(std::chrono::milliseconds limit = 5s);
    void closeListener();

  private:
    int listener_ = -1;
    std::uint16_t boundPort_ = 0;
};

void sendAll(int fd, const std::string& bytes);
// Reads from `fd` until `bytes` are in, the peer closes, or the deadline passes.
std::string readExactly(int fd, std::size_t bytes, std::chrono::milliseconds limit = 5s);
std::string readFor(int fd, std::chrono::milliseconds limit);

// A port nothing listens on right now.
std::uint16_t freePort();

// True when something accepts TCP connections on 127.0.0.1:`port`.
bool listening(std::uint16_t port);

// A program run by the test in its own process; killed (SIGKILL) when the object goes.
class ChildProcess {
  public:
    // Standard error goes to `stderrFile` when one is given, else to /dev/null.
    ChildProcess(const std::vector<std::string>& argv, const std::string& stderrFile = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    void signal(int sig);
    // The exit status once the process has ended within `limit`; nothing otherwise.
    std::optional<int> waitExit(std::chrono::milliseconds limit = 5s);
    void kill();

  private:
    int pid_ = -1;
};

// Debian's nats-server on 127.0.0.1 and a free port, started by the test.
class NatsServer {
  public:
    static constexpr const char* binary = "/usr/sbin/nats-server";
    static bool available();
    NatsServer();
    // One server of a cluster: it takes routes on `clusterPort` and joins the servers whose
    // cluster ports are `routePorts`.
    NatsServer(std::uint16_t clusterPort, const std::vector<std::uint16_t>& routePorts);
    std::string url() const { return "nats://127.0.0.1:" + std::to_string(port_); }
    void stop();
    // Starts again on the same port.
    void start();

  private:
    std::uint16_t port_;
    std::vector<std::string> clusterArgs_;
    std::unique_ptr<ChildProcess> process_;
};

} // namespace tov::relay::testing
