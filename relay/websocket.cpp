#include "relay/websocket.h"

#include "relay/websocket_config.h"

#include <algorithm>

namespace tov::relay {

namespace {

using WsConnection = websocketpp::connection<WebSocketConfig>;
namespace state = websocketpp::session::state;

// Browsers built with emscripten ask for the "binary" subprotocol and fail a handshake whose
// answer names none.
constexpr const char* kSubprotocol = "binary";

} // namespace

struct WebSocketSide::Library {
    std::shared_ptr<websocketpp::log::stub> log = std::make_shared<websocketpp::log::stub>();
    WebSocketConfig::rng_type rng;
    std::shared_ptr<WsConnection> connection;
};

WebSocketSide::WebSocketSide(std::size_t maxMessageBytes)
    : library_(std::make_unique<Library>()),
      maxPending_(maxMessageBytes + kMaxClientFrameOverhead) {
    auto& c = library_->connection;
    c = std::make_shared<WsConnection>(true, "", library_->log, library_->log, library_->rng);
    c->set_handle(std::weak_ptr<WsConnection>(c));
    c->set_max_message_size(maxMessageBytes);
    c->set_validate_handler([this](websocketpp::connection_hdl) {
        auto& con = *library_->connection;
        // RFC 6455 alone, as every browser speaks it; the library also knows its drafts.
        if (con.get_request_header("Sec-WebSocket-Version") != "13") {
            con.set_status(websocketpp::http::status_code::upgrade_required);
            con.append_header("Sec-WebSocket-Version", "13");
            return false;
        }
        const auto& asked = con.get_requested_subprotocols();
        if (std::find(asked.begin(), asked.end(), kSubprotocol) != asked.end()) {
            con.select_subprotocol(kSubprotocol);
        }
        return true;
    });
    // A ping or a pong ends a frame too (the library answers pings itself).
    c->set_ping_handler([this](websocketpp::connection_hdl, std::string) {
        frameEnded_ = true;
        return true;
    });
    c->set_pong_handler([this](websocketpp::connection_hdl, std::string) { frameEnded_ = true; });
    c->set_message_handler([this](websocketpp::connection_hdl, WsConnection::message_ptr m) {
        frameEnded_ = true;
        if (m->get_opcode() != websocketpp::frame::opcode::binary) {
            std::error_code ignored;
            library_->connection->close(websocketpp::close::status::unsupported_data, "", ignored);
            return;
        }
        events_->onPayload(m->get_payload());
    });
    c->set_write_handler([this](websocketpp::connection_hdl, const char* bytes, std::size_t n) {
        events_->onWire(std::string_view(bytes, n));
        return std::error_code();
    });
    // The owner closes the socket once it has written what onWire got.
    c->set_shutdown_handler([](websocketpp::connection_hdl) { return std::error_code(); });
    c->start();
}

WebSocketSide::~WebSocketSide() = default;

void WebSocketSide::feed(std::string_view bytes, Events& events) {
    events_ = &events;
    frameEnded_ = false;
    const bool wasOpen = open();
    const auto size = bytes.size();
    auto& c = *library_->connection;
    while (!bytes.empty() && !ended()) {
        const auto taken = c.read_some(bytes.data(), bytes.size());
        if (taken == 0) {
            break;
        }
        bytes.remove_prefix(taken);
    }
    // What came after the last whole frame in this read is not counted, and a message cut into
    // many frames counts no more than the largest message: a bound, not a tally.
    pending_ = frameEnded_ || (open() && !wasOpen) ? 0 : std::min(pending_ + size, maxPending_);
    events_ = nullptr;
}

void WebSocketSide::send(std::string_view bytes, Events& events) {
    if (!open()) {
        return;
    }
    events_ = &events;
    // Refused only when not open, which was checked.
    library_->connection->send(bytes.data(), bytes.size(), websocketpp::frame::opcode::binary);
    events_ = nullptr;
}

void WebSocketSide::close(std::uint16_t code, Events& events) {
    if (!open()) {
        return;
    }
    events_ = &events;
    std::error_code ignored;
    library_->connection->close(code, "", ignored);
    events_ = nullptr;
}

bool WebSocketSide::open() const {
    return library_->connection->get_state() == state::open;
}

bool WebSocketSide::ended() const {
    const auto s = library_->connection->get_state();
    return s == state::closing || s == state::closed;
}

bool WebSocketSide::peerClosed() const {
    return library_->connection->get_remote_close_code() !=
           websocketpp::close::status::abnormal_close;
}

} // namespace tov::relay
