#include "tests/relay/websocket_client.h"

#include "framecodec/framecodec.h"
#include "relay/websocket_config.h"

#include <websocketpp/random/random_device.hpp>

#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace tov::relay::testing {

namespace {

// A client masks what it sends with keys it draws.
struct ClientConfig : WebSocketConfig {
    using type = ClientConfig;
    using rng_type =
        websocketpp::random::random_device::int_generator<std::uint32_t, concurrency_type>;
    static const std::size_t max_message_size = 64 * 1024 * 1024;
};

using ClientConnection = websocketpp::connection<ClientConfig>;

} // namespace

std::string toString(Transport t) {
    return t == Transport::Tcp ? "Tcp" : "WebSocket";
}

struct WsClient::Library {
    std::shared_ptr<websocketpp::log::stub> log = std::make_shared<websocketpp::log::stub>();
    ClientConfig::rng_type rng;
    std::shared_ptr<ClientConnection> connection;
};

WsClient::WsClient(std::uint16_t port, int receiveBuffer, const char* from)
    : raw_(port, receiveBuffer, from), library_(std::make_unique<Library>()) {
    auto& c = library_->connection;
    c = std::make_shared<ClientConnection>(false, "tov-test", library_->log, library_->log,
                                           library_->rng);
    c->set_handle(std::weak_ptr<ClientConnection>(c));
    c->set_uri(std::make_shared<websocketpp::uri>(false, "127.0.0.1", port, "/"));
    c->add_subprotocol("binary");
    c->set_message_handler([this](websocketpp::connection_hdl, ClientConnection::message_ptr m) {
        received_ += m->get_payload();
    });
    c->set_write_handler([this](websocketpp::connection_hdl, const char* bytes, std::size_t n) {
        wire_.append(bytes, n);
        return std::error_code();
    });
    c->set_shutdown_handler([](websocketpp::connection_hdl) { return std::error_code(); });
    c->start();
    sendWire();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (c->get_state() == websocketpp::session::state::connecting && pump(deadline)) {
    }
    if (c->get_state() != websocketpp::session::state::open) {
        throw std::runtime_error("WebSocket handshake with 127.0.0.1:" + std::to_string(port) +
                                 " failed");
    }
}

WsClient::~WsClient() = default;

void WsClient::sendWire() {
    if (!wire_.empty() && !socketClosed_) {
        try {
            raw_.send(wire_);
        } catch (const std::runtime_error&) {
            socketClosed_ = true; // the relay closed it; what was in flight is lost
        }
    }
    wire_.clear();
}

bool WsClient::pump(std::chrono::steady_clock::time_point deadline) {
    if (socketClosed_) {
        return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd p{raw_.fd(), POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long>(0, left.count()))) <= 0) {
        return false;
    }
    char chunk[65536];
    const auto n = ::recv(raw_.fd(), chunk, sizeof chunk, 0);
    if (n <= 0) {
        socketClosed_ = true;
        library_->connection->eof();
        return false;
    }
    for (std::size_t at = 0; at < static_cast<std::size_t>(n);) {
        const auto taken =
            library_->connection->read_some(chunk + at, static_cast<std::size_t>(n) - at);
        if (taken == 0) {
            break;
        }
        at += taken;
    }
    sendWire();
    return true;
}

void WsClient::send(const std::string& bytes) {
    library_->connection->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary);
    sendWire();
}

std::string WsClient::readExactly(std::size_t bytes, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (received_.size() < bytes && pump(deadline)) {
    }
    const auto n = std::min(bytes, received_.size());
    auto got = received_.substr(0, n);
    received_.erase(0, n);
    return got;
}

std::string WsClient::readFor(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (pump(deadline)) {
    }
    return std::exchange(received_, std::string());
}

bool WsClient::closedByPeer(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!socketClosed_ && std::chrono::steady_clock::now() < deadline) {
        pump(deadline);
    }
    return socketClosed_;
}

int WsClient::closeCode() const {
    const auto code = library_->connection->get_remote_close_code();
    return code == websocketpp::close::status::abnormal_close ? 0 : code;
}

std::string WsClient::subprotocol() const {
    return library_->connection->get_response_header("Sec-WebSocket-Protocol");
}

std::unique_ptr<StreamClient> connectOver(Transport transport, const LocalRelay& relay,
                                          int receiveBuffer, const char* from) {
    if (transport == Transport::WebSocket) {
        return std::make_unique<WsClient>(relay.webSocketPort(), receiveBuffer, from);
    }
    return std::make_unique<RawClient>(relay.port(), receiveBuffer, from);
}

std::unique_ptr<StreamClient> subscriberOver(Transport transport, const LocalRelay& relay,
                                             const std::string& channel) {
    auto c = connectOver(transport, relay);
    c->send(frame::subscriptionFrame(channel));
    return c;
}

std::string handshakeRequest(const std::string& extra) {
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n" +
           extra + "\r\n";
}

std::string clientFrame(unsigned opcode, const std::string& payload, bool unmasked) {
    std::string f(1, static_cast<char>(0x80 | opcode));
    const char mask = unmasked ? 0 : static_cast<char>(0x80);
    if (payload.size() < 126) {
        f += static_cast<char>(mask | static_cast<char>(payload.size()));
    } else {
        f += static_cast<char>(mask | 126);
        f += static_cast<char>(payload.size() >> 8);
        f += static_cast<char>(payload.size() & 0xff);
    }
    if (!unmasked) {
        f += std::string(4, '\0'); // a zero key leaves the payload as it is
    }
    return f + payload;
}

} // namespace tov::relay::testing
