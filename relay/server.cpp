#include "relay/server.h"

#include "framecodec/framecodec.h"
#include "relay/bridge.h"
#include "relay/nats_bridge.h"

#include <asio.hpp>

#include <algorithm>
#include <deque>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tov::relay {

const char* describe(CloseReason reason) {
    switch (reason) {
    case CloseReason::peerClosed:
        return "closed by the peer";
    case CloseReason::readError:
        return "read error";
    case CloseReason::writeError:
        return "write error";
    case CloseReason::channelNameTooLong:
        return describe(Violation::channelNameTooLong);
    case CloseReason::channelNameNotPrintable:
        return describe(Violation::channelNameNotPrintable);
    case CloseReason::frameTooLarge:
        return describe(Violation::frameTooLarge);
    case CloseReason::tooMuchJunk:
        return describe(Violation::tooMuchJunk);
    case CloseReason::slowReader:
        return "reader too slow (outgoing queue full)";
    case CloseReason::subscribeTimeout:
        return "no subscription in time";
    case CloseReason::stopping:
        return "server stopping";
    case CloseReason::count_:
        break;
    }
    return "unknown";
}

void logToStderr(std::string_view line) {
    // One write per line so lines of several threads do not mix.
    std::string text = "tov-relay: ";
    text.append(line).push_back('\n');
    std::cerr << text << std::flush;
}

namespace {

using asio::ip::tcp;
using Counter = std::atomic<std::uint64_t>;

CloseReason closeReasonFor(Violation v) {
    switch (v) {
    case Violation::channelNameTooLong:
        return CloseReason::channelNameTooLong;
    case Violation::channelNameNotPrintable:
        return CloseReason::channelNameNotPrintable;
    case Violation::frameTooLarge:
        return CloseReason::frameTooLarge;
    case Violation::tooMuchJunk:
    case Violation::none:
        break;
    }
    return CloseReason::tooMuchJunk;
}

// Under a flood the log shows the first hundred events of a kind, then every power of two.
bool worthLogging(std::uint64_t nth) {
    return nth <= 100 || (nth & (nth - 1)) == 0;
}

constexpr std::size_t framesPerWrite = 32;

class Worker;

// A connection that subscribed on one loop and moves to the loop that owns its channel.
struct Move {
    // Closed here unless a loop took it: a move still queued when the node stops leaks nothing.
    struct Descriptor {
        int fd = -1;
        explicit Descriptor(int fd) : fd(fd) {}
        Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        Descriptor& operator=(Descriptor&&) = delete;
        ~Descriptor() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        int take() { return std::exchange(fd, -1); }
    };
    Descriptor fd;
    tcp::socket::protocol_type protocol;
    std::uint64_t id;
    std::string channel;
    InputScanner scanner;      // with what it has read past the subscription
    std::vector<Frame> frames; // sent in the same read as the subscription
};

class Connection final : public std::enable_shared_from_this<Connection>,
                         private InputScanner::Events {
  public:
    Connection(Worker& worker, tcp::socket socket, std::uint64_t id);
    // Takes over a moved connection: it is subscribed to its channel on this loop.
    Connection(Worker& worker, Move&& move);
    void start();
    // After a move: joins the channel, forwards what came with the subscription, reads on.
    void resume(std::vector<Frame> frames);
    // False when the frame would overflow the outgoing queue.
    bool enqueue(const Frame& frame);
    void close(CloseReason reason);
    std::uint64_t id() const { return connectionId; }

  private:
    void waitReadable();
    void onReadable();
    void writeQueued();
    void onSubscribe(std::string_view name) override;
    void onMessage(std::string_view payload) override;
    void moveTo(Worker& owner);

    Worker& worker;
    tcp::socket socket;
    asio::steady_timer subscribeTimer;
    InputScanner scanner;
    std::uint64_t connectionId;
    std::string channel;
    bool joined = false;
    bool closed = false;
    Worker* movingTo = nullptr;
    std::vector<Frame> carried; // read while moving
    std::deque<Frame> queue;
    std::size_t queuedBytes = 0;
    std::size_t framesInFlight = 0;
    std::vector<asio::const_buffer> gather;
};

class Worker {
  public:
    explicit Worker(Server::Impl& server);

    void adopt(const std::shared_ptr<Connection>& connection) {
        if (admit(connection)) {
            connection->start();
        }
    }
    void adoptMoved(Move&& move) {
        auto frames = std::move(move.frames);
        auto connection = std::make_shared<Connection>(*this, std::move(move));
        if (admit(connection)) {
            connection->resume(std::move(frames));
        }
    }
    // False when it came just before the stop reached this loop: it is closed at once, as it
    // would keep the loop alive.
    bool admit(const std::shared_ptr<Connection>& connection) {
        connections.emplace(connection->id(), connection);
        if (stopping) {
            connection->close(CloseReason::stopping);
            return false;
        }
        return true;
    }
    void forget(std::uint64_t id) { connections.erase(id); }
    void join(Connection* connection, const std::string& channel);
    void leave(Connection* connection, const std::string& channel);
    void fanOut(const std::string& channel, const Frame& frame, const Connection* except);
    void closeAll(CloseReason reason) {
        stopping = true;
        std::vector<std::shared_ptr<Connection>> all;
        for (auto& [id, c] : connections) {
            all.push_back(c);
        }
        for (auto& c : all) {
            c->close(reason);
        }
    }

    Server::Impl& server;
    asio::io_context context{1};
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning{context.get_executor()};
    std::thread thread;
    bool stopping = false;
    std::vector<char> readBuffer; // shared by this loop's connections: idle ones hold none
    std::unordered_map<std::string, std::vector<Connection*>> channels;
    std::unordered_map<std::uint64_t, std::shared_ptr<Connection>> connections;
};

} // namespace

struct Server::Impl {
    Impl(RelayServerSettings s, LogSink l) : settings(std::move(s)), log(std::move(l)) {}

    void startAccepting();
    // Every channel lives on one loop, so its frames never cross threads inside the node.
    Worker& ownerOf(const std::string& channel) {
        return *workers[std::hash<std::string>{}(channel) % workers.size()];
    }
    void fromConnection(Worker& origin, const std::string& channel, const Frame& frame,
                        const Connection* sender);
    void fromBridge(const std::string& channel, const Frame& frame);
    void countClose(CloseReason reason, std::uint64_t id);

    RelayServerSettings settings;
    LogSink log;
    std::vector<std::unique_ptr<Worker>> workers;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptRetry;
    std::unique_ptr<Bridge> bridge;
    std::atomic<std::uint16_t> boundPort{0};
    std::size_t nextWorker = 0;
    std::atomic<std::uint64_t> nextId{0};
    bool running = false;

    Counter accepted{0}, refused{0}, open{0}, subscribed{0}, framesIn{0}, framesOut{0},
        bridgedOut{0}, bridgedIn{0};
    std::array<Counter, static_cast<std::size_t>(CloseReason::count_)> closed{};
};

namespace {

Connection::Connection(Worker& worker, tcp::socket socket, std::uint64_t id)
    : worker(worker), socket(std::move(socket)), subscribeTimer(worker.context),
      scanner(worker.server.settings.input), connectionId(id) {}

Connection::Connection(Worker& worker, Move&& move)
    : worker(worker), socket(worker.context, move.protocol, move.fd.take()),
      subscribeTimer(worker.context), scanner(std::move(move.scanner)), connectionId(move.id),
      channel(std::move(move.channel)) {}

void Connection::resume(std::vector<Frame> frames) {
    joined = true;
    worker.join(this, channel);
    for (const auto& frame : frames) {
        worker.server.fromConnection(worker, channel, frame, this);
    }
    waitReadable();
}

void Connection::start() {
    std::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.set_option(tcp::no_delay(true), ignored);
    subscribeTimer.expires_after(worker.server.settings.subscribeTimeout);
    subscribeTimer.async_wait([self = shared_from_this()](const std::error_code& ec) {
        if (!ec && !self->closed && !self->scanner.subscribed()) {
            self->close(CloseReason::subscribeTimeout);
        }
    });
    waitReadable();
}

void Connection::waitReadable() {
    socket.async_wait(tcp::socket::wait_read,
                      [self = shared_from_this()](const std::error_code& ec) {
                          if (!ec && !self->closed) {
                              self->onReadable();
                          }
                      });
}

void Connection::onReadable() {
    // One read per wake-up: a busy sender cannot hold the loop, and what it adds to its
    // partners' queues between two of their writes stays well under their limit.
    auto& buffer = worker.readBuffer;
    std::error_code ec;
    const auto n = socket.read_some(asio::buffer(buffer), ec);
    if (ec == asio::error::eof || ec == asio::error::connection_reset) {
        close(CloseReason::peerClosed);
        return;
    }
    if (ec && ec != asio::error::would_block) {
        close(CloseReason::readError);
        return;
    }
    const auto violation = scanner.feed(std::string_view(buffer.data(), n), *this);
    if (closed) {
        return;
    }
    if (violation != Violation::none) {
        close(closeReasonFor(violation));
        return;
    }
    if (movingTo != nullptr) {
        moveTo(*movingTo);
        return;
    }
    waitReadable();
}

void Connection::moveTo(Worker& owner) {
    std::error_code ec;
    const auto protocol = socket.local_endpoint(ec).protocol();
    const auto fd = ec ? -1 : socket.release(ec);
    if (ec || fd < 0) {
        close(CloseReason::readError);
        return;
    }
    // This object is done; the connection lives on in the owner's loop.
    closed = true;
    Move move{Move::Descriptor(fd), protocol,           connectionId,
              std::move(channel),   std::move(scanner), std::move(carried)};
    worker.forget(connectionId);
    asio::post(owner.context,
               [&owner, move = std::move(move)]() mutable { owner.adoptMoved(std::move(move)); });
}

void Connection::onSubscribe(std::string_view name) {
    channel = name;
    subscribeTimer.cancel();
    worker.server.subscribed++;
    auto& owner = worker.server.ownerOf(channel);
    if (&owner != &worker) {
        movingTo = &owner;
        return;
    }
    joined = true;
    worker.join(this, channel);
}

void Connection::onMessage(std::string_view payload) {
    worker.server.framesIn++;
    auto frame = std::make_shared<const std::string>(frame::messageFrame(payload));
    if (movingTo != nullptr) {
        carried.push_back(std::move(frame));
        return;
    }
    worker.server.fromConnection(worker, channel, frame, this);
}

bool Connection::enqueue(const Frame& frame) {
    if (closed) {
        return true;
    }
    if (queuedBytes + frame->size() > worker.server.settings.maxQueueBytes) {
        return false;
    }
    queue.push_back(frame);
    queuedBytes += frame->size();
    worker.server.framesOut++;
    if (framesInFlight == 0) {
        writeQueued();
    }
    return true;
}

void Connection::writeQueued() {
    gather.clear();
    framesInFlight = std::min(queue.size(), framesPerWrite);
    for (std::size_t i = 0; i < framesInFlight; ++i) {
        gather.emplace_back(asio::buffer(*queue[i]));
    }
    asio::async_write(socket, gather,
                      [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                          if (self->closed) {
                              return;
                          }
                          if (ec) {
                              self->close(CloseReason::writeError);
                              return;
                          }
                          for (std::size_t i = 0; i < self->framesInFlight; ++i) {
                              self->queuedBytes -= self->queue.front()->size();
                              self->queue.pop_front();
                          }
                          self->framesInFlight = 0;
                          if (!self->queue.empty()) {
                              self->writeQueued();
                          }
                      });
}

void Connection::close(CloseReason reason) {
    if (closed) {
        return;
    }
    closed = true;
    const auto keepAlive = shared_from_this();
    if (joined) {
        worker.leave(this, channel);
    }
    worker.server.countClose(reason, connectionId);
    std::error_code ignored;
    subscribeTimer.cancel();
    socket.close(ignored);
    queue.clear();
    queuedBytes = 0;
    worker.forget(connectionId);
}

Worker::Worker(Server::Impl& server)
    : server(server),
      readBuffer(std::clamp<std::size_t>(server.settings.maxQueueBytes / 4, 1024, 64 * 1024)) {}

void Worker::join(Connection* connection, const std::string& channel) {
    auto& members = channels[channel];
    members.push_back(connection);
    if (members.size() == 1 && server.bridge) {
        server.bridge->join(channel);
    }
}

void Worker::leave(Connection* connection, const std::string& channel) {
    const auto it = channels.find(channel);
    if (it == channels.end()) {
        return;
    }
    auto& members = it->second;
    const auto at = std::find(members.begin(), members.end(), connection);
    if (at != members.end()) {
        *at = members.back();
        members.pop_back();
    }
    if (members.empty()) {
        channels.erase(it);
        if (server.bridge) {
            server.bridge->leave(channel);
        }
    }
}

void Worker::fanOut(const std::string& channel, const Frame& frame, const Connection* except) {
    const auto it = channels.find(channel);
    if (it == channels.end()) {
        return;
    }
    std::vector<Connection*> behind;
    for (auto* member : it->second) {
        if (member != except && !member->enqueue(frame)) {
            behind.push_back(member);
        }
    }
    // Closed after the walk: closing leaves the channel and so changes its member list.
    for (auto* member : behind) {
        member->close(CloseReason::slowReader);
    }
}

} // namespace

void Server::Impl::countClose(CloseReason reason, std::uint64_t id) {
    open--;
    const auto nth = ++closed[static_cast<std::size_t>(reason)];
    if (reason != CloseReason::peerClosed && reason != CloseReason::stopping && worthLogging(nth)) {
        log("closed connection " + std::to_string(id) + ": " + describe(reason) + " (" +
            std::to_string(nth) + " so far)");
    }
}

void Server::Impl::startAccepting() {
    auto& target = *workers[nextWorker++ % workers.size()];
    acceptor->async_accept(target.context, [this, &target](const std::error_code& ec,
                                                           tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor->is_open()) {
            return;
        }
        if (ec) {
            // Out of descriptors or memory: wait a little instead of spinning.
            log("accept failed: " + ec.message());
            acceptRetry->expires_after(std::chrono::milliseconds(100));
            acceptRetry->async_wait([this](const std::error_code& e) {
                if (!e) {
                    startAccepting();
                }
            });
            return;
        }
        if (open.load() >= settings.maxConnections) {
            const auto nth = ++refused;
            if (worthLogging(nth)) {
                log("refused a connection: limit of " + std::to_string(settings.maxConnections) +
                    " reached (" + std::to_string(nth) + " refused so far)");
            }
            std::error_code ignored;
            socket.close(ignored);
        } else {
            accepted++;
            open++;
            auto connection = std::make_shared<Connection>(target, std::move(socket), ++nextId);
            asio::post(target.context, [&target, connection] { target.adopt(connection); });
        }
        startAccepting();
    });
}

void Server::Impl::fromConnection(Worker& origin, const std::string& channel, const Frame& frame,
                                  const Connection* sender) {
    origin.fanOut(channel, frame, sender);
    if (bridge) {
        bridgedOut++;
        bridge->publish(channel, frame);
    }
}

void Server::Impl::fromBridge(const std::string& channel, const Frame& frame) {
    bridgedIn++;
    auto& owner = ownerOf(channel);
    asio::post(owner.context, [&owner, channel, frame] { owner.fanOut(channel, frame, nullptr); });
}

Server::Server(RelayServerSettings settings, LogSink log)
    : impl(std::make_unique<Impl>(std::move(settings), std::move(log))) {}

Server::~Server() {
    stop();
}

void Server::start() {
    if (impl->running) {
        return;
    }
    auto& s = impl->settings;
    for (unsigned i = 0; i < std::max(1u, s.threads); ++i) {
        impl->workers.push_back(std::make_unique<Worker>(*impl));
    }
    auto& home = impl->workers.front()->context;
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(s.listenAddress), s.listenPort);
        impl->acceptor.emplace(home);
        impl->acceptor->open(endpoint.protocol());
        impl->acceptor->set_option(tcp::acceptor::reuse_address(true));
        impl->acceptor->bind(endpoint);
        impl->acceptor->listen(asio::socket_base::max_listen_connections);
        impl->boundPort = impl->acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        impl->workers.clear();
        impl->acceptor.reset();
        throw std::runtime_error("cannot listen on " + s.listenAddress + ":" +
                                 std::to_string(s.listenPort) + ": " + e.what());
    }
    if (!s.natsUrl.empty()) {
        try {
            impl->bridge = std::make_unique<NatsBridge>(
                s.natsUrl, s.natsLinger,
                [impl = impl.get()](const std::string& channel, const Frame& frame) {
                    impl->fromBridge(channel, frame);
                },
                impl->log);
        } catch (...) {
            impl->workers.clear();
            impl->acceptor.reset();
            throw;
        }
    }
    impl->acceptRetry.emplace(home);
    impl->startAccepting();
    for (auto& w : impl->workers) {
        w->thread = std::thread([worker = w.get()] { worker->context.run(); });
    }
    impl->running = true;
    impl->log("listening on " + s.listenAddress + ":" + std::to_string(impl->boundPort.load()) +
              " with " + std::to_string(impl->workers.size()) + " thread(s)" +
              (s.natsUrl.empty() ? std::string() : ", bridged through " + s.natsUrl));
}

void Server::stop() {
    if (!impl->running) {
        return;
    }
    impl->running = false;
    asio::post(impl->workers.front()->context, [impl = impl.get()] {
        std::error_code ignored;
        impl->acceptor->close(ignored);
        impl->acceptRetry->cancel();
    });
    for (auto& w : impl->workers) {
        asio::post(w->context, [worker = w.get()] { worker->closeAll(CloseReason::stopping); });
        w->keepRunning.reset();
    }
    for (auto& w : impl->workers) {
        w->thread.join();
    }
    impl->bridge.reset();
    const auto s = stats();
    impl->log("stopped: " + std::to_string(s.accepted) + " accepted, " + std::to_string(s.refused) +
              " refused, " + std::to_string(s.framesIn) + " frames in, " +
              std::to_string(s.framesOut) + " frames out");
    impl->acceptor.reset();
    impl->acceptRetry.reset();
    impl->workers.clear();
}

std::uint16_t Server::port() const {
    return impl->boundPort.load();
}

Stats Server::stats() const {
    Stats s;
    s.accepted = impl->accepted.load();
    s.refused = impl->refused.load();
    s.open = impl->open.load();
    s.subscribed = impl->subscribed.load();
    s.framesIn = impl->framesIn.load();
    s.framesOut = impl->framesOut.load();
    s.framesBridgedOut = impl->bridgedOut.load();
    s.framesBridgedIn = impl->bridgedIn.load();
    s.bridgedChannels = impl->bridge ? impl->bridge->liveChannels() : 0;
    for (std::size_t i = 0; i < s.closed.size(); ++i) {
        s.closed[i] = impl->closed[i].load();
    }
    return s;
}

} // namespace tov::relay
