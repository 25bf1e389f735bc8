#pragma once

// A WebSocket client for the relay tests, as a browser would be: websocketpp's client role over
// a blocking socket, sending each send() as one binary message and reading what the messages
// carry. Malformed input is written by hand on the raw socket instead.

#include "tests/relay/support.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tov::relay::testing {

enum class Transport { Tcp, WebSocket };

std::string toString(Transport t);

class WsClient : public StreamClient {
  public:
    // Connects to 127.0.0.1:`port` and completes the opening handshake, asking for the
    // "binary" subprotocol as emscripten's sockets do; throws when the handshake fails.
    explicit WsClient(std::uint16_t port, int receiveBuffer = 0, const char* from = nullptr);
    ~WsClient() override;
    WsClient(const WsClient&) = delete;
    WsClient& operator=(const WsClient&) = delete;

    void send(const std::string& bytes) override;
    std::string readExactly(std::size_t bytes, std::chrono::milliseconds limit = 5s) override;
    std::string readFor(std::chrono::milliseconds limit) override;
    bool closedByPeer(std::chrono::milliseconds limit = 5s) override;
    // The code of the close frame the relay sent; 0 before one came.
    int closeCode() const;
    // The subprotocol the relay chose.
    std::string subprotocol() const;
    // The socket, for bytes written by hand after the handshake.
    RawClient& socket() { return raw_; }

  private:
    struct Library;
    // Reads once, waiting at most until `deadline`, and hands the bytes to the library; false
    // when nothing came or the socket is closed.
    bool pump(std::chrono::steady_clock::time_point deadline);
    void sendWire();

    RawClient raw_;
    std::unique_ptr<Library> library_;
    std::string received_; // carried by messages, not yet read
    std::string wire_;     // what the library wrote, not yet sent
    bool socketClosed_ = false;
};

// A connection to `relay` over `transport`.
std::unique_ptr<StreamClient> connectOver(Transport transport, const LocalRelay& relay,
                                          int receiveBuffer = 0, const char* from = nullptr);
// One that has sent its subscription frame for `channel`.
std::unique_ptr<StreamClient> subscriberOver(Transport transport, const LocalRelay& relay,
                                             const std::string& channel);

// An opening handshake request as a browser sends it, with `extra` header lines.
std::string handshakeRequest(const std::string& extra = "");
// A client frame written by hand: FIN set, `opcode`, masked with a zero key unless `unmasked`.
std::string clientFrame(unsigned opcode, const std::string& payload, bool unmasked = false);

} // namespace tov::relay::testing
