#include "relay/server.h"

#include "framecodec/framecodec.h"
#include "relay/bridge.h"
#include "relay/nats_bridge.h"

#include <asio.hpp>

#include <algorithm>
#include <deque>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tov::relay {

const char* describe(CloseReason reason) {
    switch (reason) {
    case CloseReason::PeerClosed:
        return "closed by the peer";
    case CloseReason::ReadError:
        return "read error";
    case CloseReason::WriteError:
        return "write error";
    case CloseReason::ChannelNameTooLong:
        return describe(Violation::ChannelNameTooLong);
    case CloseReason::ChannelNameNotPrintable:
        return describe(Violation::ChannelNameNotPrintable);
    case CloseReason::FrameTooLarge:
        return describe(Violation::FrameTooLarge);
    case CloseReason::TooMuchJunk:
        return describe(Violation::TooMuchJunk);
    case CloseReason::SlowReader:
        return "reader too slow (outgoing queue full)";
    case CloseReason::SubscribeTimeout:
        return "no subscription in time";
    case CloseReason::Stopping:
        return "server stopping";
    case CloseReason::Count:
        break;
    }
    return "unknown";
}

namespace {

using asio::ip::tcp;
using Counter = std::atomic<std::uint64_t>;

CloseReason closeReasonFor(Violation v) {
    switch (v) {
    case Violation::ChannelNameTooLong:
        return CloseReason::ChannelNameTooLong;
    case Violation::ChannelNameNotPrintable:
        return CloseReason::ChannelNameNotPrintable;
    case Violation::FrameTooLarge:
        return CloseReason::FrameTooLarge;
    case Violation::TooMuchJunk:
    case Violation::None:
        break;
    }
    return CloseReason::TooMuchJunk;
}

// Under a flood the log shows the first hundred events of a kind, then every power of two.
bool worthLogging(std::uint64_t nth) {
    return nth <= 100 || (nth & (nth - 1)) == 0;
}

constexpr std::size_t framesPerWrite = 32;

struct Worker;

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
    std::uint64_t id() const { return id_; }

  private:
    void waitReadable();
    void onReadable();
    void writeQueued();
    void onSubscribe(std::string_view name) override;
    void onMessage(std::string_view payload) override;
    void moveTo(Worker& owner);

    Worker& worker_;
    tcp::socket socket_;
    asio::steady_timer subscribeTimer_;
    InputScanner scanner_;
    std::uint64_t id_;
    std::string channel_;
    bool joined_ = false;
    bool closed_ = false;
    Worker* movingTo_ = nullptr;
    std::vector<Frame> carried_; // read while moving
    std::deque<Frame> queue_;
    std::size_t queuedBytes_ = 0;
    std::size_t framesInFlight_ = 0;
    std::vector<asio::const_buffer> gather_;
};

struct Worker {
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
            connection->close(CloseReason::Stopping);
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
    Impl(RelayServerSettings s, log::Sink sink)
        : settings(std::move(s)), log("relay", std::move(sink)) {}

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
    log::Logger log;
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
    std::array<Counter, static_cast<std::size_t>(CloseReason::Count)> closed{};
};

namespace {

Connection::Connection(Worker& worker, tcp::socket socket, std::uint64_t id)
    : worker_(worker), socket_(std::move(socket)), subscribeTimer_(worker.context),
      scanner_(worker.server.settings.input), id_(id) {}

Connection::Connection(Worker& worker, Move&& move)
    : worker_(worker), socket_(worker.context, move.protocol, move.fd.take()),
      subscribeTimer_(worker.context), scanner_(std::move(move.scanner)), id_(move.id),
      channel_(std::move(move.channel)) {}

void Connection::resume(std::vector<Frame> frames) {
    joined_ = true;
    worker_.join(this, channel_);
    for (const auto& frame : frames) {
        worker_.server.fromConnection(worker_, channel_, frame, this);
    }
    waitReadable();
}

void Connection::start() {
    std::error_code ignored;
    socket_.non_blocking(true, ignored);
    socket_.set_option(tcp::no_delay(true), ignored);
    subscribeTimer_.expires_after(worker_.server.settings.subscribeTimeout);
    subscribeTimer_.async_wait([self = shared_from_this()](const std::error_code& ec) {
        if (!ec && !self->closed_ && !self->scanner_.subscribed()) {
            self->close(CloseReason::SubscribeTimeout);
        }
    });
    waitReadable();
}

void Connection::waitReadable() {
    socket_.async_wait(tcp::socket::wait_read,
                       [self = shared_from_this()](const std::error_code& ec) {
                           if (!ec && !self->closed_) {
                               self->onReadable();
                           }
                       });
}

void Connection::onReadable() {
    // One read per wake-up: a busy sender cannot hold the loop, and what it adds to its
    // partners' queues between two of their writes stays well under their limit.
    auto& buffer = worker_.readBuffer;
    std::error_code ec;
    const auto n = socket_.read_some(asio::buffer(buffer), ec);
    if (ec == asio::error::eof || ec == asio::error::connection_reset) {
        close(CloseReason::PeerClosed);
        return;
    }
    if (ec && ec != asio::error::would_block) {
        close(CloseReason::ReadError);
        return;
    }
    const auto violation = scanner_.feed(std::string_view(buffer.data(), n), *this);
    if (closed_) {
        return;
    }
    if (violation != Violation::None) {
        close(closeReasonFor(violation));
        return;
    }
    if (movingTo_ != nullptr) {
        moveTo(*movingTo_);
        return;
    }
    waitReadable();
}

void Connection::moveTo(Worker& owner) {
    std::error_code ec;
    const auto protocol = socket_.local_endpoint(ec).protocol();
    const auto fd = ec ? -1 : socket_.release(ec);
    if (ec || fd < 0) {
        close(CloseReason::ReadError);
        return;
    }
    // This object is done; the connection lives on in the owner's loop.
    closed_ = true;
    Move move{Move::Descriptor(fd), protocol,           id_, std::move(channel_),
              std::move(scanner_),  std::move(carried_)};
    worker_.forget(id_);
    asio::post(owner.context,
               [&owner, move = std::move(move)]() mutable { owner.adoptMoved(std::move(move)); });
}

void Connection::onSubscribe(std::string_view name) {
    channel_ = name;
    subscribeTimer_.cancel();
    worker_.server.subscribed++;
    auto& owner = worker_.server.ownerOf(channel_);
    if (&owner != &worker_) {
        movingTo_ = &owner;
        return;
    }
    joined_ = true;
    worker_.join(this, channel_);
}

void Connection::onMessage(std::string_view payload) {
    worker_.server.framesIn++;
    auto frame = std::make_shared<const std::string>(frame::messageFrame(payload));
    if (movingTo_ != nullptr) {
        carried_.push_back(std::move(frame));
        return;
    }
    worker_.server.fromConnection(worker_, channel_, frame, this);
}

bool Connection::enqueue(const Frame& frame) {
    if (closed_) {
        return true;
    }
    if (queuedBytes_ + frame->size() > worker_.server.settings.maxQueueBytes) {
        return false;
    }
    queue_.push_back(frame);
    queuedBytes_ += frame->size();
    worker_.server.framesOut++;
    if (framesInFlight_ == 0) {
        writeQueued();
    }
    return true;
}

void Connection::writeQueued() {
    gather_.clear();
    framesInFlight_ = std::min(queue_.size(), framesPerWrite);
    for (std::size_t i = 0; i < framesInFlight_; ++i) {
        gather_.emplace_back(asio::buffer(*queue_[i]));
    }
    asio::async_write(socket_, gather_,
                      [self = shared_from_this()](const std::error_code& ec, std::size_t) {
                          if (self->closed_) {
                              return;
                          }
                          if (ec) {
                              self->close(CloseReason::WriteError);
                              return;
                          }
                          for (std::size_t i = 0; i < self->framesInFlight_; ++i) {
                              self->queuedBytes_ -= self->queue_.front()->size();
                              self->queue_.pop_front();
                          }
                          self->framesInFlight_ = 0;
                          if (!self->queue_.empty()) {
                              self->writeQueued();
                          }
                      });
}

void Connection::close(CloseReason reason) {
    if (closed_) {
        return;
    }
    closed_ = true;
    const auto keepAlive = shared_from_this();
    if (joined_) {
        worker_.leave(this, channel_);
    }
    worker_.server.countClose(reason, id_);
    std::error_code ignored;
    subscribeTimer_.cancel();
    socket_.close(ignored);
    queue_.clear();
    queuedBytes_ = 0;
    worker_.forget(id_);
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
        member->close(CloseReason::SlowReader);
    }
}

} // namespace

void Server::Impl::countClose(CloseReason reason, std::uint64_t id) {
    open--;
    const auto nth = ++closed[static_cast<std::size_t>(reason)];
    if (reason != CloseReason::PeerClosed && reason != CloseReason::Stopping && worthLogging(nth)) {
        log.warning("closed connection " + std::to_string(id) + ": " + describe(reason) + " (" +
                    std::to_string(nth) + " so far)");
    }
}

void Server::Impl::startAccepting() {
    auto& target = *workers[nextWorker++ % workers.size()];
    acceptor->async_accept(
        target.context, [this, &target](const std::error_code& ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open()) {
                return;
            }
            if (ec) {
                // Out of descriptors or memory: wait a little instead of spinning.
                log.error("accept failed: " + ec.message());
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
                    log.warning("refused a connection: limit of " +
                                std::to_string(settings.maxConnections) + " reached (" +
                                std::to_string(nth) + " refused so far)");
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

Server::Server(RelayServerSettings settings, log::Sink sink)
    : impl_(std::make_unique<Impl>(std::move(settings), std::move(sink))) {}

Server::~Server() {
    stop();
}

void Server::start() {
    if (impl_->running) {
        return;
    }
    auto& s = impl_->settings;
    for (unsigned i = 0; i < std::max(1u, s.threads); ++i) {
        impl_->workers.push_back(std::make_unique<Worker>(*impl_));
    }
    auto& home = impl_->workers.front()->context;
    try {
        const tcp::endpoint endpoint(asio::ip::make_address(s.listenAddress), s.listenPort);
        impl_->acceptor.emplace(home);
        impl_->acceptor->open(endpoint.protocol());
        impl_->acceptor->set_option(tcp::acceptor::reuse_address(true));
        impl_->acceptor->bind(endpoint);
        impl_->acceptor->listen(asio::socket_base::max_listen_connections);
        impl_->boundPort = impl_->acceptor->local_endpoint().port();
    } catch (const std::exception& e) {
        impl_->workers.clear();
        impl_->acceptor.reset();
        throw std::runtime_error("cannot listen on " + s.listenAddress + ":" +
                                 std::to_string(s.listenPort) + ": " + e.what());
    }
    if (!s.natsUrl.empty()) {
        try {
            impl_->bridge = std::make_unique<NatsBridge>(
                s.natsUrl, s.natsLinger,
                [impl = impl_.get()](const std::string& channel, const Frame& frame) {
                    impl->fromBridge(channel, frame);
                },
                impl_->log);
        } catch (...) {
            impl_->workers.clear();
            impl_->acceptor.reset();
            throw;
        }
    }
    impl_->acceptRetry.emplace(home);
    impl_->startAccepting();
    for (auto& w : impl_->workers) {
        w->thread = std::thread([worker = w.get()] { worker->context.run(); });
    }
    impl_->running = true;
    impl_->log.info("listening on " + s.listenAddress + ":" +
                    std::to_string(impl_->boundPort.load()) + " with " +
                    std::to_string(impl_->workers.size()) + " thread(s)" +
                    (s.natsUrl.empty() ? std::string() : ", bridged through " + s.natsUrl));
}

void Server::stop() {
    if (!impl_->running) {
        return;
    }
    impl_->running = false;
    asio::post(impl_->workers.front()->context, [impl = impl_.get()] {
        std::error_code ignored;
        impl->acceptor->close(ignored);
        impl->acceptRetry->cancel();
    });
    for (auto& w : impl_->workers) {
        asio::post(w->context, [worker = w.get()] { worker->closeAll(CloseReason::Stopping); });
        w->keepRunning.reset();
    }
    for (auto& w : impl_->workers) {
        w->thread.join();
    }
    impl_->bridge.reset();
    const auto s = stats();
    impl_->log.info("stopped: " + std::to_string(s.accepted) + " accepted, " +
                    std::to_string(s.refused) + " refused, " + std::to_string(s.framesIn) +
                    " frames in, " + std::to_string(s.framesOut) + " frames out");
    impl_->acceptor.reset();
    impl_->acceptRetry.reset();
    impl_->workers.clear();
}

std::uint16_t Server::port() const {
    return impl_->boundPort.load();
}

Stats Server::stats() const {
    Stats s;
    s.accepted = impl_->accepted.load();
    s.refused = impl_->refused.load();
    s.open = impl_->open.load();
    s.subscribed = impl_->subscribed.load();
    s.framesIn = impl_->framesIn.load();
    s.framesOut = impl_->framesOut.load();
    s.framesBridgedOut = impl_->bridgedOut.load();
    s.framesBridgedIn = impl_->bridgedIn.load();
    s.bridgedChannels = impl_->bridge ? impl_->bridge->liveChannels() : 0;
    for (std::size_t i = 0; i < s.closed.size(); ++i) {
        s.closed[i] = impl_->closed[i].load();
    }
    return s;
}

} // namespace tov::relay
