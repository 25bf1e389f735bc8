#include "relay/server.h"

#include "framecodec/framecodec.h"
#include "relay/bridge.h"
#include "relay/event_loop.h"
#include "relay/nats_bridge.h"
#include "relay/outgoing_queue.h"
#include "relay/websocket.h"

#include <asio/ip/tcp.hpp>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <deque>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <stdexcept>
#include <sys/epoll.h>
#include <sys/socket.h>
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
    case CloseReason::Idle:
        return "sent nothing for too long";
    case CloseReason::FrameTimeout:
        return "message frame not finished in time";
    case CloseReason::OverBudget:
        return "largest holder while the server held too many bytes";
    case CloseReason::BadWebSocket:
        return "WebSocket handshake or protocol error";
    case CloseReason::Stopping:
        return "server stopping";
    case CloseReason::Count:
        break;
    }
    return "unknown";
}

namespace {

using Clock = EventLoop::Clock;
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
    // A power of two has a single bit set, which subtracting one clears: 128 & 127 is 0 and is
    // logged, 129 & 128 is 128 and is not. After 100 the next lines come at 128, 256 and 512.
    return nth <= 100 || (nth & (nth - 1)) == 0;
}

constexpr int acceptsPerWakeUp = 64;

// What the per-address limit counts by: an IPv4 address, or the /64 network of an IPv6 one (a
// single host is given a whole /64).
std::string addressKey(const sockaddr_storage& peer) {
    if (peer.ss_family == AF_INET6) {
        const auto& a = reinterpret_cast<const sockaddr_in6&>(peer).sin6_addr;
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            return std::string(reinterpret_cast<const char*>(a.s6_addr) + 12, 4);
        }
        return std::string(reinterpret_cast<const char*>(a.s6_addr), 8);
    }
    const auto& a = reinterpret_cast<const sockaddr_in&>(peer).sin_addr;
    return std::string(reinterpret_cast<const char*>(&a), sizeof a);
}

// Counted by one loop and read by any thread: a plain store is enough, and each loop's counters
// sit on their own cache line so the loops do not contend for them.
struct alignas(64) LoopCounters {
    struct One {
        std::atomic<std::uint64_t> value{0};
        void add(std::uint64_t n = 1) {
            value.store(value.load(std::memory_order_relaxed) + n, std::memory_order_relaxed);
        }
        std::uint64_t get() const { return value.load(std::memory_order_relaxed); }
    };
    // As of the loop's last wake-up, for the others' budget checks: the bytes its connections
    // hold and the most that one of them holds.
    std::atomic<std::size_t> held{0};
    std::atomic<std::size_t> largest{0};
    std::atomic<bool> budgetCheckAsked{false};
    One framesIn, framesOut, bridgedOut, bytesIn, bytesOut;
    std::array<One, kFrameTimeBounds.size() + 1> frameTimeBuckets;
    One frameTimeNanoseconds;

    void timeFrame(Clock::duration spent) {
        const double seconds = std::chrono::duration<double>(spent).count();
        const auto bucket =
            std::lower_bound(kFrameTimeBounds.begin(), kFrameTimeBounds.end(), seconds) -
            kFrameTimeBounds.begin();
        frameTimeBuckets[static_cast<std::size_t>(bucket)].add();
        frameTimeNanoseconds.add(static_cast<std::uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count()));
    }
};

struct Worker;

// A connection that subscribed on one loop and moves to the loop that owns its channel.
struct Move {
    // Closed here unless a loop took it: a move still queued when the node stops leaks nothing.
    struct Descriptor {
        // Owned while not negative; -1 means there is nothing to close.
        int fd = -1;
        explicit Descriptor(int fd) : fd(fd) {}
        // Leaves -1 in the source, so that of all the moves through the posted handler just the
        // last holder closes the descriptor.
        Descriptor(Descriptor&& other) noexcept : fd(std::exchange(other.fd, -1)) {}
        Descriptor& operator=(Descriptor&&) = delete;
        ~Descriptor() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        // Passes ownership to the caller; the destructor then closes nothing.
        int take() { return std::exchange(fd, -1); }
    };
    Descriptor fd;
    std::uint64_t id;
    std::string address; // its key for the per-address limit
    std::string channel;
    InputScanner scanner;            // with what it has read past the subscription
    std::vector<std::string> frames; // sent in the same read as the subscription
    std::unique_ptr<WebSocketSide> webSocket;
};

class Connection final : public EventLoop::Watcher,
                         private InputScanner::Events,
                         private WebSocketSide::Events {
  public:
    // Takes over `fd`, a non-blocking socket from `address` (its key); with `webSocket` it
    // speaks the stream inside WebSocket messages.
    Connection(Worker& worker, int fd, std::uint64_t id, std::string address, bool webSocket);
    // Takes over a moved connection: it is subscribed to its channel on this loop.
    Connection(Worker& worker, Move&& move);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void start();
    // After a move: joins the channel, forwards what came with the subscription, reads on.
    void resume(const std::vector<std::string>& frames);
    // Queues a whole frame for this wake-up's write; false when it would overflow the queue.
    bool enqueue(std::string_view frame);
    // One write of everything queued; what the socket does not take waits for it to drain.
    void flush();
    void close(CloseReason reason);
    std::uint64_t id() const { return id_; }
    bool subscribed() const { return scanner_.subscribed(); }
    // Bytes of an unfinished frame and unsent bytes, as last counted into the loop's sum.
    std::size_t held() const { return heldCounted_; }
    // Why the periodic check closes it at `now`, if it does; notes what it heard since the last.
    std::optional<CloseReason> overdue(Clock::time_point now);

  private:
    void onReady(std::uint32_t events) override;
    void onReadable();
    void waitWritable(bool wanted);
    void onSubscribe(std::string_view name) override;
    void onMessage(std::string_view payload) override;
    void onPayload(std::string_view bytes) override;
    void onWire(std::string_view bytes) override;
    // The WebSocket library is done with the connection: its last words go out, then it closes.
    void endWebSocket();
    // One try to hand the socket what is queued, before it closes.
    void sendWhatItTakes();
    // Inside a frame: a relay frame, or a WebSocket message not yet whole.
    bool midFrame() const {
        return scanner_.inFrame() || (webSocket_ && webSocket_->pending() > 0);
    }
    void moveTo(Worker& owner);
    void recount();

    Worker& worker_;
    int fd_;
    InputScanner scanner_;
    std::uint64_t id_;
    std::string address_;
    std::string channel_;
    std::vector<Connection*>* members_ = nullptr; // its channel on this loop, once joined
    bool closed_ = false;
    bool flushDue_ = false;        // on the loop's list for this wake-up's write
    bool waitingWritable_ = false; // the socket was full; the rest goes when it drains
    Worker* movingTo_ = nullptr;
    std::vector<std::string> carried_; // read while moving
    OutgoingQueue out_;
    std::size_t heldCounted_ = 0;
    // Read since the last check, and a frame begun since; the check stamps the times, so reading
    // costs no clock.
    bool heard_ = false;
    bool frameBegun_ = false;
    bool finishedAFrame_ = false; // in the read being scanned
    Clock::time_point lastHeard_;
    Clock::time_point frameSince_;
    // With frame timing: where each queued frame ends in the bytes queued so far, and when it
    // arrived.
    std::deque<std::pair<std::uint64_t, Clock::time_point>> arrivals_;
    std::uint64_t queuedBytes_ = 0, sentBytes_ = 0;
    std::unique_ptr<WebSocketSide> webSocket_; // none for a TCP connection
    Violation violation_ = Violation::None;    // of the stream the messages carried
    bool wireOverflow_ = false; // the library's own frames (pongs) found the queue full
};

struct Worker {
    Worker(Server::Impl& server, LoopCounters& counters);

    void adopt(int fd, std::uint64_t id, std::string address, bool webSocket) {
        if (auto* connection =
                admit(std::make_unique<Connection>(*this, fd, id, std::move(address), webSocket))) {
            connection->start();
        }
    }
    void adoptMoved(Move&& move) {
        const auto frames = std::move(move.frames);
        if (auto* connection = admit(std::make_unique<Connection>(*this, std::move(move)))) {
            connection->resume(frames);
        }
    }
    // Nothing when it came after the stop reached this loop: it is closed at once.
    Connection* admit(std::unique_ptr<Connection> connection) {
        auto* c = connection.get();
        connections.emplace(c->id(), std::move(connection));
        if (stopping) {
            c->close(CloseReason::Stopping);
            return nullptr;
        }
        return c;
    }
    // Closed or moved away: freed once this wake-up is over, as its events may still be queued.
    void retire(std::uint64_t id) {
        const auto it = connections.find(id);
        if (it != connections.end()) {
            retired.push_back(std::move(it->second));
            connections.erase(it);
        }
    }
    std::vector<Connection*>& join(Connection* connection, const std::string& channel);
    void leave(Connection* connection, const std::string& channel);
    void fanOut(std::vector<Connection*>& members, std::string_view frame,
                const Connection* except);
    void fanOut(const std::string& channel, std::string_view frame);
    void flushLater(Connection* connection) { toFlush.push_back(connection); }
    void afterWakeUp();
    // Closes idle connections and unfinished frames past their limits, then keeps the budget.
    void checkLimits();
    void keepWithinBudget();
    void startChecking();
    void closeAll(CloseReason reason) {
        stopping = true;
        std::vector<Connection*> all;
        for (auto& [id, c] : connections) {
            all.push_back(c.get());
        }
        for (auto* c : all) {
            c->close(reason);
        }
    }

    Server::Impl& server;
    LoopCounters& counters;
    const bool timesFrames;
    Clock::time_point arrivedAt; // of the frames being handed on, when frames are timed
    EventLoop loop;
    std::thread thread;
    bool stopping = false;
    std::vector<char> readBuffer; // shared by this loop's connections: idle ones hold none
    std::string frameBuffer;      // the frame being handed on, rebuilt for each
    std::unordered_map<std::string, std::vector<Connection*>> channels;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::vector<Connection*> toFlush; // queued to in this wake-up, in the order they were
    std::vector<std::unique_ptr<Connection>> retired;
    std::size_t heldBytes = 0;   // what this loop's connections hold
    std::size_t largestHeld = 0; // the most one of them holds, at least since the last check
};

} // namespace

struct Server::Impl {
    Impl(RelayServerSettings s, log::Sink sink)
        : settings(std::move(s)), log("relay", std::move(sink)),
          counters(std::max(1u, settings.threads)) {}
    ~Impl() { closeListeners(); }

    struct Listener final : EventLoop::Watcher {
        Listener(Impl& impl, bool webSocket) : impl(impl), webSocket(webSocket) {}
        void onReady(std::uint32_t) override { impl.acceptReady(*this); }
        Impl& impl;
        const bool webSocket;
        int fd = -1;
        std::atomic<std::uint16_t> port{0};
    };

    // Binds and listens on `address`:`port`; throws std::runtime_error when it cannot.
    void listen(Listener& listener, const std::string& address, std::uint16_t port);
    void closeListeners();
    void acceptReady(Listener& listener);
    void stopListening();
    // Every channel lives on one loop, so its frames never cross threads inside the node.
    Worker& ownerOf(const std::string& channel) {
        return *workers[std::hash<std::string>{}(channel) % workers.size()];
    }
    void fromConnection(Worker& origin, const std::string& channel,
                        std::vector<Connection*>& members, std::string_view frame,
                        const Connection* sender);
    void fromBridge(const std::string& channel, std::string frame);
    // False when `address` has as many open connections as it may; else counts one more.
    bool admitFrom(const std::string& address);
    void countClose(CloseReason reason, std::uint64_t id, const std::string& address);

    RelayServerSettings settings;
    log::Logger log;
    std::vector<LoopCounters> counters; // one per loop, kept across a stop and a start
    std::vector<std::unique_ptr<Worker>> workers;
    Listener tcp{*this, false};
    Listener webSocket{*this, true};
    std::unique_ptr<Bridge> bridge;
    std::size_t nextWorker = 0;
    std::uint64_t nextId = 0;
    bool running = false;

    std::mutex addressesMutex;
    std::unordered_map<std::string, std::size_t> openPerAddress; // under addressesMutex

    Counter accepted{0}, acceptedWebSocket{0}, refused{0}, refusedForAddress{0}, open{0},
        subscribed{0}, bridgedIn{0}, channels{0};
    std::atomic<bool> accepting{false};
    std::array<Counter, static_cast<std::size_t>(CloseReason::Count)> closed{};
};

namespace {

Connection::Connection(Worker& worker, int fd, std::uint64_t id, std::string address,
                       bool webSocket)
    : worker_(worker), fd_(fd), scanner_(worker.server.settings.input), id_(id),
      address_(std::move(address)), out_(worker.server.settings.maxQueueBytes),
      lastHeard_(Clock::now()),
      webSocket_(webSocket ? std::make_unique<WebSocketSide>(
                                 worker.server.settings.maxWebSocketMessageBytes())
                           : nullptr) {}

Connection::Connection(Worker& worker, Move&& move)
    : worker_(worker), fd_(move.fd.take()), scanner_(std::move(move.scanner)), id_(move.id),
      address_(std::move(move.address)), channel_(std::move(move.channel)),
      out_(worker.server.settings.maxQueueBytes), lastHeard_(Clock::now()),
      webSocket_(std::move(move.webSocket)) {
    frameBegun_ = midFrame();
}

Connection::~Connection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void Connection::start() {
    if (!worker_.loop.watch(fd_, EPOLLIN, *this)) {
        close(CloseReason::ReadError);
        return;
    }
    worker_.loop.at(Clock::now() + worker_.server.settings.subscribeTimeout,
                    [&worker = worker_, id = id_] {
                        const auto it = worker.connections.find(id);
                        if (it != worker.connections.end() && !it->second->subscribed()) {
                            it->second->close(CloseReason::SubscribeTimeout);
                        }
                    });
}

void Connection::resume(const std::vector<std::string>& frames) {
    if (!worker_.loop.watch(fd_, EPOLLIN, *this)) {
        close(CloseReason::ReadError);
        return;
    }
    members_ = &worker_.join(this, channel_);
    recount();
    for (const auto& frame : frames) {
        worker_.server.fromConnection(worker_, channel_, *members_, frame, this);
    }
}

void Connection::onReady(std::uint32_t events) {
    if (closed_) {
        return;
    }
    if ((events & (EPOLLIN | EPOLLHUP | EPOLLERR)) != 0) {
        onReadable();
    }
    if (!closed_ && (events & EPOLLOUT) != 0 && waitingWritable_) {
        flush();
    }
}

void Connection::onReadable() {
    // One read per wake-up: a busy sender cannot hold the loop, and what it adds to its
    // partners' queues between two of their writes stays well under their limit.
    auto& buffer = worker_.readBuffer;
    const auto n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n == 0 || (n < 0 && errno == ECONNRESET)) {
        close(CloseReason::PeerClosed);
        return;
    }
    if (n < 0) {
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            close(CloseReason::ReadError);
        }
        return;
    }
    heard_ = true;
    const bool wasInFrame = midFrame();
    finishedAFrame_ = false;
    worker_.counters.bytesIn.add(static_cast<std::uint64_t>(n));
    if (worker_.timesFrames) {
        worker_.arrivedAt = Clock::now();
    }
    const std::string_view bytes(buffer.data(), static_cast<std::size_t>(n));
    if (webSocket_) {
        webSocket_->feed(bytes, *this);
    } else {
        violation_ = scanner_.feed(bytes, *this);
    }
    if (closed_) {
        return;
    }
    if (midFrame() && (!wasInFrame || finishedAFrame_)) {
        frameBegun_ = true;
    }
    recount();
    if (violation_ != Violation::None) {
        close(closeReasonFor(violation_));
        return;
    }
    if (wireOverflow_) {
        close(CloseReason::SlowReader);
        return;
    }
    if (webSocket_ && webSocket_->ended()) {
        endWebSocket();
        return;
    }
    if (movingTo_ != nullptr) {
        moveTo(*movingTo_);
    }
}

void Connection::onPayload(std::string_view bytes) {
    finishedAFrame_ = true; // a message ended; what follows in the read may begin another
    if (violation_ == Violation::None && !closed_) {
        violation_ = scanner_.feed(bytes, *this);
    }
}

void Connection::onWire(std::string_view bytes) {
    if (closed_) {
        return;
    }
    if (!out_.push(bytes)) {
        wireOverflow_ = true;
        return;
    }
    recount();
    if (!flushDue_ && !waitingWritable_) {
        flushDue_ = true;
        worker_.flushLater(this);
    }
}

void Connection::endWebSocket() {
    sendWhatItTakes();
    close(webSocket_->peerClosed() ? CloseReason::PeerClosed : CloseReason::BadWebSocket);
}

void Connection::sendWhatItTakes() {
    const auto bytes = out_.unsent();
    if (!bytes.empty()) {
        const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            worker_.counters.bytesOut.add(static_cast<std::uint64_t>(n));
        }
    }
}

void Connection::moveTo(Worker& owner) {
    worker_.loop.unwatch(fd_);
    // This object is done; the connection lives on in the owner's loop.
    closed_ = true;
    worker_.heldBytes -= std::exchange(heldCounted_, 0);
    auto move = std::make_shared<Move>(
        Move{Move::Descriptor(std::exchange(fd_, -1)), id_, std::move(address_),
             std::move(channel_), std::move(scanner_), std::move(carried_), std::move(webSocket_)});
    worker_.retire(id_);
    owner.loop.post([&owner, move] { owner.adoptMoved(std::move(*move)); });
}

void Connection::onSubscribe(std::string_view name) {
    channel_ = name;
    worker_.server.subscribed++;
    auto& owner = worker_.server.ownerOf(channel_);
    if (&owner != &worker_) {
        movingTo_ = &owner;
        return;
    }
    members_ = &worker_.join(this, channel_);
}

void Connection::onMessage(std::string_view payload) {
    worker_.counters.framesIn.add();
    finishedAFrame_ = true;
    auto& frame = worker_.frameBuffer;
    frame.assign(frame::messageStart).append(payload).append(frame::messageEnd);
    if (movingTo_ != nullptr) {
        carried_.push_back(frame);
        return;
    }
    worker_.server.fromConnection(worker_, channel_, *members_, frame, this);
}

bool Connection::enqueue(std::string_view frame) {
    if (closed_) {
        return true;
    }
    const auto before = out_.unsent().size();
    if (webSocket_) {
        // Checked first: a message the queue cannot take whole is never begun.
        if (!out_.fits(frame.size() + WebSocketSide::kMaxFrameOverhead)) {
            return false;
        }
        webSocket_->send(frame, *this);
    } else if (!out_.push(frame)) {
        return false;
    }
    recount();
    if (worker_.timesFrames) {
        queuedBytes_ += out_.unsent().size() - before;
        arrivals_.emplace_back(queuedBytes_, worker_.arrivedAt);
    }
    worker_.counters.framesOut.add();
    if (!flushDue_ && !waitingWritable_) {
        flushDue_ = true;
        worker_.flushLater(this);
    }
    return true;
}

void Connection::flush() {
    flushDue_ = false;
    if (closed_ || out_.empty()) {
        return;
    }
    const auto bytes = out_.unsent();
    const auto n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) {
            waitWritable(true);
        } else {
            close(CloseReason::WriteError);
        }
        return;
    }
    out_.sent(static_cast<std::size_t>(n));
    recount();
    worker_.counters.bytesOut.add(static_cast<std::uint64_t>(n));
    if (!arrivals_.empty()) {
        sentBytes_ += static_cast<std::uint64_t>(n);
        const auto now = Clock::now();
        while (!arrivals_.empty() && arrivals_.front().first <= sentBytes_) {
            worker_.counters.timeFrame(now - arrivals_.front().second);
            arrivals_.pop_front();
        }
    }
    waitWritable(!out_.empty());
}

void Connection::recount() {
    const auto now =
        scanner_.pendingBytes() + (webSocket_ ? webSocket_->pending() : 0) + out_.unsent().size();
    worker_.heldBytes = worker_.heldBytes - heldCounted_ + now;
    heldCounted_ = now;
    worker_.largestHeld = std::max(worker_.largestHeld, now);
}

std::optional<CloseReason> Connection::overdue(Clock::time_point now) {
    const auto& settings = worker_.server.settings;
    if (std::exchange(heard_, false)) {
        lastHeard_ = now;
    }
    if (std::exchange(frameBegun_, false)) {
        frameSince_ = now;
    }
    if (midFrame() && now - frameSince_ > settings.frameTimeout) {
        return CloseReason::FrameTimeout;
    }
    if (subscribed() && now - lastHeard_ > settings.idleTimeout) {
        return CloseReason::Idle;
    }
    return std::nullopt;
}

void Connection::waitWritable(bool wanted) {
    if (wanted == waitingWritable_) {
        return;
    }
    waitingWritable_ = wanted;
    if (!worker_.loop.change(fd_, EPOLLIN | (wanted ? EPOLLOUT : 0u), *this)) {
        close(CloseReason::WriteError);
    }
}

void Connection::close(CloseReason reason) {
    if (closed_) {
        return;
    }
    // A WebSocket peer is told it is being closed, when its socket still works.
    if (webSocket_ && webSocket_->open() && reason != CloseReason::PeerClosed &&
        reason != CloseReason::ReadError && reason != CloseReason::WriteError) {
        webSocket_->close(reason == CloseReason::Stopping ? WebSocketSide::kGoingAway
                                                          : WebSocketSide::kPolicyViolation,
                          *this);
        sendWhatItTakes();
    }
    closed_ = true;
    if (members_ != nullptr) {
        worker_.leave(this, channel_);
        members_ = nullptr;
    }
    worker_.server.countClose(reason, id_, address_);
    // Closing the descriptor also takes it out of the loop.
    ::close(std::exchange(fd_, -1));
    out_.clear();
    worker_.heldBytes -= std::exchange(heldCounted_, 0);
    arrivals_.clear();
    worker_.retire(id_);
}

Worker::Worker(Server::Impl& server, LoopCounters& counters)
    : server(server), counters(counters), timesFrames(!server.settings.metricsAddress.empty()),
      readBuffer(std::clamp<std::size_t>(server.settings.maxQueueBytes / 4, 1024, 64 * 1024)) {
    loop.setAfterWakeUp([this] { afterWakeUp(); });
}

std::vector<Connection*>& Worker::join(Connection* connection, const std::string& channel) {
    // A map's elements stay where they are while it grows, so members may keep this reference.
    auto& members = channels[channel];
    members.push_back(connection);
    if (members.size() == 1) {
        server.channels++;
        if (server.bridge) {
            server.bridge->join(channel);
        }
    }
    return members;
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
        server.channels--;
        if (server.bridge) {
            server.bridge->leave(channel);
        }
    }
}

void Worker::fanOut(std::vector<Connection*>& members, std::string_view frame,
                    const Connection* except) {
    std::vector<Connection*> behind;
    for (auto* member : members) {
        if (member != except && !member->enqueue(frame)) {
            behind.push_back(member);
        }
    }
    // Closed after the walk: closing leaves the channel and so changes its member list.
    for (auto* member : behind) {
        member->close(CloseReason::SlowReader);
    }
}

void Worker::fanOut(const std::string& channel, std::string_view frame) {
    const auto it = channels.find(channel);
    if (it != channels.end()) {
        fanOut(it->second, frame, nullptr);
    }
}

void Worker::afterWakeUp() {
    for (std::size_t i = 0; i < toFlush.size(); ++i) {
        toFlush[i]->flush();
    }
    toFlush.clear();
    counters.held.store(heldBytes, std::memory_order_relaxed);
    counters.largest.store(largestHeld, std::memory_order_relaxed);
    // When the node holds too much, some loop holds more than its share: only such a loop looks
    // at the others. The periodic check covers a loop that has no wake-up of its own.
    if (heldBytes > server.settings.maxHeldBytes / server.workers.size()) {
        keepWithinBudget();
    }
    retired.clear();
}

void Worker::startChecking() {
    const auto& s = server.settings;
    // Often enough that a limit is kept to within a quarter of itself, at most 4 times a second.
    const auto every =
        std::clamp<Clock::duration>(std::min(s.idleTimeout, s.frameTimeout) / 4,
                                    std::chrono::milliseconds(5), std::chrono::milliseconds(250));
    loop.at(Clock::now() + every, [this] {
        checkLimits();
        if (!stopping) {
            startChecking();
        }
    });
}

void Worker::checkLimits() {
    const auto now = Clock::now();
    std::vector<std::pair<Connection*, CloseReason>> overdue;
    largestHeld = 0;
    for (auto& [id, c] : connections) {
        if (const auto reason = c->overdue(now)) {
            overdue.emplace_back(c.get(), *reason);
        } else {
            largestHeld = std::max(largestHeld, c->held());
        }
    }
    // Closed after the walk: closing takes a connection out of the map.
    for (auto [c, reason] : overdue) {
        c->close(reason);
    }
    counters.largest.store(largestHeld, std::memory_order_relaxed);
    keepWithinBudget();
}

void Worker::keepWithinBudget() {
    counters.budgetCheckAsked = false;
    for (;;) {
        counters.held.store(heldBytes, std::memory_order_relaxed);
        std::size_t total = 0;
        for (const auto& w : server.workers) {
            total += w->counters.held.load(std::memory_order_relaxed);
        }
        if (total <= server.settings.maxHeldBytes) {
            return;
        }
        Connection* largest = nullptr;
        for (auto& [id, c] : connections) {
            if (largest == nullptr || c->held() > largest->held()) {
                largest = c.get();
            }
        }
        largestHeld = largest != nullptr ? largest->held() : 0;
        counters.largest.store(largestHeld, std::memory_order_relaxed);
        // Largest first across the node: a loop with a larger holder is asked to check, and
        // answers with its exact figure, so the asking goes back and forth at most once.
        for (const auto& w : server.workers) {
            if (w.get() != this &&
                w->counters.largest.load(std::memory_order_relaxed) > largestHeld) {
                if (!w->counters.budgetCheckAsked.exchange(true)) {
                    w->loop.post([other = w.get()] { other->keepWithinBudget(); });
                }
                return;
            }
        }
        if (largestHeld == 0) {
            return;
        }
        largest->close(CloseReason::OverBudget);
    }
}

} // namespace

bool Server::Impl::admitFrom(const std::string& address) {
    std::lock_guard lock(addressesMutex);
    auto& count = openPerAddress[address];
    if (count >= settings.maxConnectionsPerAddress) {
        return false;
    }
    ++count;
    return true;
}

void Server::Impl::countClose(CloseReason reason, std::uint64_t id, const std::string& address) {
    {
        std::lock_guard lock(addressesMutex);
        const auto it = openPerAddress.find(address);
        if (it != openPerAddress.end() && --it->second == 0) {
            openPerAddress.erase(it);
        }
    }
    open--;
    const auto nth = ++closed[static_cast<std::size_t>(reason)];
    if (reason != CloseReason::PeerClosed && reason != CloseReason::Stopping && worthLogging(nth)) {
        log.warning("closed connection " + std::to_string(id) + ": " + describe(reason) + " (" +
                    std::to_string(nth) + " so far)");
    }
}

void Server::Impl::listen(Listener& listener, const std::string& address, std::uint16_t port) {
    const auto where = "cannot listen on " + address + ":" + std::to_string(port) + ": ";
    const auto fail = [&](const std::string& what) {
        const auto error = std::string(std::strerror(errno));
        if (listener.fd >= 0) {
            ::close(std::exchange(listener.fd, -1));
        }
        throw std::runtime_error(where + what + ": " + error);
    };
    asio::ip::tcp::endpoint endpoint;
    try {
        endpoint = {asio::ip::make_address(address), port};
    } catch (const std::exception& e) {
        throw std::runtime_error(where + e.what());
    }
    listener.fd =
        ::socket(endpoint.protocol().family(), SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listener.fd < 0) {
        fail("socket");
    }
    const int one = 1;
    ::setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(listener.fd, endpoint.data(), static_cast<socklen_t>(endpoint.size())) != 0) {
        fail("bind");
    }
    if (::listen(listener.fd, SOMAXCONN) != 0) {
        fail("listen");
    }
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&bound), &length);
    listener.port =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6&>(bound).sin6_port
                                          : reinterpret_cast<const sockaddr_in&>(bound).sin_port);
}

void Server::Impl::closeListeners() {
    for (auto* listener : {&tcp, &webSocket}) {
        if (listener->fd >= 0) {
            ::close(std::exchange(listener->fd, -1));
        }
    }
}

void Server::Impl::acceptReady(Listener& listener) {
    auto& home = *workers.front();
    for (int i = 0; i < acceptsPerWakeUp && listener.fd >= 0; ++i) {
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listener.fd, reinterpret_cast<sockaddr*>(&peer), &peerLength,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                return;
            }
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            // Out of descriptors or memory: wait a little instead of spinning.
            log.error("accept failed: " + std::string(std::strerror(errno)));
            home.loop.unwatch(listener.fd);
            home.loop.at(Clock::now() + std::chrono::milliseconds(100), [&home, &listener] {
                if (listener.fd >= 0) {
                    home.loop.watch(listener.fd, EPOLLIN, listener);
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
            ::close(fd);
            continue;
        }
        auto address = addressKey(peer);
        if (!admitFrom(address)) {
            const auto nth = ++refusedForAddress;
            if (worthLogging(nth)) {
                log.warning("refused a connection: limit of " +
                            std::to_string(settings.maxConnectionsPerAddress) +
                            " from one address reached (" + std::to_string(nth) +
                            " refused so far)");
            }
            ::close(fd);
            continue;
        }
        accepted++;
        if (listener.webSocket) {
            acceptedWebSocket++;
        }
        open++;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto& target = *workers[nextWorker++ % workers.size()];
        const auto id = ++nextId;
        const bool ws = listener.webSocket;
        if (&target == &home) {
            target.adopt(fd, id, std::move(address), ws);
        } else {
            // Every posted task runs, if need be after the loop's thread has ended, so the
            // descriptor is always taken over.
            target.loop.post([&target, fd, id, ws, address = std::move(address)]() mutable {
                target.adopt(fd, id, std::move(address), ws);
            });
        }
    }
}

void Server::Impl::stopListening() {
    accepting = false;
    for (auto* listener : {&tcp, &webSocket}) {
        if (listener->fd >= 0) {
            workers.front()->loop.unwatch(listener->fd);
        }
    }
    closeListeners();
}

void Server::Impl::fromConnection(Worker& origin, const std::string& channel,
                                  std::vector<Connection*>& members, std::string_view frame,
                                  const Connection* sender) {
    origin.fanOut(members, frame, sender);
    if (bridge) {
        origin.counters.bridgedOut.add();
        bridge->publish(channel, frame);
    }
}

void Server::Impl::fromBridge(const std::string& channel, std::string frame) {
    bridgedIn++;
    auto& owner = ownerOf(channel);
    owner.loop.post([&owner, channel, frame = std::move(frame)] {
        if (owner.timesFrames) {
            owner.arrivedAt = Clock::now();
        }
        owner.fanOut(channel, frame);
    });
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
    try {
        for (auto& counters : impl_->counters) {
            impl_->workers.push_back(std::make_unique<Worker>(*impl_, counters));
        }
        impl_->listen(impl_->tcp, s.listenAddress, s.listenPort);
        if (!s.webSocketAddress.empty()) {
            impl_->listen(impl_->webSocket, s.webSocketAddress, s.webSocketPort);
        }
        if (!s.natsUrl.empty()) {
            impl_->bridge = std::make_unique<NatsBridge>(
                s.natsUrl, s.natsLinger,
                [impl = impl_.get()](const std::string& channel, std::string frame) {
                    impl->fromBridge(channel, std::move(frame));
                },
                impl_->log);
        }
    } catch (...) {
        impl_->closeListeners();
        impl_->workers.clear();
        throw;
    }
    for (auto* listener : {&impl_->tcp, &impl_->webSocket}) {
        if (listener->fd >= 0) {
            impl_->workers.front()->loop.watch(listener->fd, EPOLLIN, *listener);
        }
    }
    for (auto& w : impl_->workers) {
        w->startChecking();
    }
    for (auto& w : impl_->workers) {
        w->thread = std::thread([worker = w.get()] { worker->loop.run(); });
    }
    impl_->running = true;
    impl_->accepting = true;
    impl_->log.info(
        "listening on " + s.listenAddress + ":" + std::to_string(impl_->tcp.port.load()) +
        (s.webSocketAddress.empty() ? std::string()
                                    : " and for WebSocket on " + s.webSocketAddress + ":" +
                                          std::to_string(impl_->webSocket.port.load())) +
        " with " + std::to_string(impl_->workers.size()) + " thread(s)" +
        (s.natsUrl.empty() ? std::string() : ", bridged through " + s.natsUrl));
}

void Server::stopAccepting() {
    if (impl_->running) {
        impl_->workers.front()->loop.post([impl = impl_.get()] { impl->stopListening(); });
    }
}

void Server::stop() {
    if (!impl_->running) {
        return;
    }
    impl_->running = false;
    impl_->workers.front()->loop.post([impl = impl_.get()] { impl->stopListening(); });
    for (auto& w : impl_->workers) {
        w->loop.post([worker = w.get()] {
            worker->closeAll(CloseReason::Stopping);
            worker->loop.stop();
        });
    }
    for (auto& w : impl_->workers) {
        w->thread.join();
    }
    // What reached a loop after it stopped (a connection accepted or moved just before): it is
    // taken over and closed here, with every loop's thread gone.
    for (auto& w : impl_->workers) {
        w->loop.runPosted();
    }
    impl_->bridge.reset();
    const auto s = stats();
    impl_->log.info("stopped: " + std::to_string(s.accepted) + " accepted, " +
                    std::to_string(s.refused) + " refused, " + std::to_string(s.framesIn) +
                    " frames in, " + std::to_string(s.framesOut) + " frames out");
    impl_->workers.clear();
}

std::uint16_t Server::port() const {
    return impl_->tcp.port.load();
}

std::uint16_t Server::webSocketPort() const {
    return impl_->webSocket.port.load();
}

Stats Server::stats() const {
    Stats s;
    s.accepted = impl_->accepted.load();
    s.acceptedWebSocket = impl_->acceptedWebSocket.load();
    s.refused = impl_->refused.load();
    s.refusedForAddress = impl_->refusedForAddress.load();
    s.open = impl_->open.load();
    s.subscribed = impl_->subscribed.load();
    for (const auto& c : impl_->counters) {
        s.framesIn += c.framesIn.get();
        s.framesOut += c.framesOut.get();
        s.framesBridgedOut += c.bridgedOut.get();
        s.heldBytes += c.held.load(std::memory_order_relaxed);
        s.bytesIn += c.bytesIn.get();
        s.bytesOut += c.bytesOut.get();
        for (std::size_t i = 0; i < s.frameTime.buckets.size(); ++i) {
            s.frameTime.buckets[i] += c.frameTimeBuckets[i].get();
        }
        s.frameTime.sumNanoseconds += c.frameTimeNanoseconds.get();
    }
    s.channels = impl_->channels.load();
    s.accepting = impl_->accepting.load();
    s.natsConnected = impl_->bridge && impl_->bridge->connected();
    s.framesBridgedIn = impl_->bridgedIn.load();
    s.bridgedChannels = impl_->bridge ? impl_->bridge->liveChannels() : 0;
    for (std::size_t i = 0; i < s.closed.size(); ++i) {
        s.closed[i] = impl_->closed[i].load();
    }
    return s;
}

} // namespace tov::relay
