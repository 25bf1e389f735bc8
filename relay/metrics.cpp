#include "relay/metrics.h"

#include <asio.hpp>

#include <sstream>
#include <thread>

namespace tov::relay {

namespace {

void counter(std::ostringstream& out, const char* name, const char* help, std::uint64_t value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " counter\n"
        << name << ' ' << value << '\n';
}

void gauge(std::ostringstream& out, const char* name, const char* help, std::uint64_t value) {
    out << "# HELP " << name << ' ' << help << "\n# TYPE " << name << " gauge\n"
        << name << ' ' << value << '\n';
}

// A reason's label: its enumerator's name in snake case.
const char* label(CloseReason reason) {
    switch (reason) {
    case CloseReason::PeerClosed:
        return "peer_closed";
    case CloseReason::ReadError:
        return "read_error";
    case CloseReason::WriteError:
        return "write_error";
    case CloseReason::ChannelNameTooLong:
        return "channel_name_too_long";
    case CloseReason::ChannelNameNotPrintable:
        return "channel_name_not_printable";
    case CloseReason::FrameTooLarge:
        return "frame_too_large";
    case CloseReason::TooMuchJunk:
        return "too_much_junk";
    case CloseReason::SlowReader:
        return "slow_reader";
    case CloseReason::SubscribeTimeout:
        return "subscribe_timeout";
    case CloseReason::Idle:
        return "idle";
    case CloseReason::FrameTimeout:
        return "frame_timeout";
    case CloseReason::OverBudget:
        return "over_budget";
    case CloseReason::BadWebSocket:
        return "bad_websocket";
    case CloseReason::Stopping:
        return "stopping";
    case CloseReason::Count:
        break;
    }
    return "unknown";
}

} // namespace

std::string renderMetrics(const Stats& s) {
    std::ostringstream out;
    gauge(out, "tov_relay_connections_open", "Connections open now.", s.open);
    counter(out, "tov_relay_connections_accepted_total", "Connections accepted.", s.accepted);
    counter(out, "tov_relay_websocket_connections_accepted_total",
            "Connections accepted on the WebSocket port.", s.acceptedWebSocket);
    counter(out, "tov_relay_connections_refused_total",
            "Connections refused over --max-connections.", s.refused);
    counter(out, "tov_relay_connections_refused_for_address_total",
            "Connections refused over the limit for one address.", s.refusedForAddress);
    counter(out, "tov_relay_subscriptions_total", "Connections that subscribed to a channel.",
            s.subscribed);
    gauge(out, "tov_relay_channels", "Channels with subscribers on this node.", s.channels);
    counter(out, "tov_relay_frames_in_total", "Message frames read from connections.", s.framesIn);
    counter(out, "tov_relay_frames_out_total", "Message frames queued to connections.",
            s.framesOut);
    counter(out, "tov_relay_bytes_in_total", "Bytes read from connections.", s.bytesIn);
    counter(out, "tov_relay_bytes_out_total", "Bytes written to connections.", s.bytesOut);
    out << "# HELP tov_relay_connections_closed_total Connections closed, by reason.\n"
           "# TYPE tov_relay_connections_closed_total counter\n";
    for (std::size_t i = 0; i < s.closed.size(); ++i) {
        out << "tov_relay_connections_closed_total{reason=\"" << label(static_cast<CloseReason>(i))
            << "\"} " << s.closed[i] << '\n';
    }
    counter(out, "tov_relay_slow_readers_dropped_total",
            "Readers closed for falling behind --max-queue-bytes.",
            s.closedFor(CloseReason::SlowReader));
    gauge(out, "tov_relay_held_bytes",
          "Bytes held in unfinished frames and unsent queues (--max-held-bytes).", s.heldBytes);
    gauge(out, "tov_relay_nats_connected", "1 while the NATS bridge is connected (0 without one).",
          s.natsConnected ? 1 : 0);
    counter(out, "tov_relay_nats_frames_out_total", "Frames published to NATS.",
            s.framesBridgedOut);
    counter(out, "tov_relay_nats_frames_in_total", "Frames received from NATS.", s.framesBridgedIn);
    gauge(out, "tov_relay_nats_channels", "Channel subjects subscribed in NATS.",
          s.bridgedChannels);
    gauge(out, "tov_relay_accepting", "1 while the relay accepts connections.",
          s.accepting ? 1 : 0);

    out << "# HELP tov_relay_frame_seconds Time from a frame's arrival to its write, per "
           "receiver.\n# TYPE tov_relay_frame_seconds histogram\n";
    std::uint64_t cumulative = 0;
    for (std::size_t i = 0; i < kFrameTimeBounds.size(); ++i) {
        cumulative += s.frameTime.buckets[i];
        out << "tov_relay_frame_seconds_bucket{le=\"" << kFrameTimeBounds[i] << "\"} " << cumulative
            << '\n';
    }
    cumulative += s.frameTime.buckets.back();
    out << "tov_relay_frame_seconds_bucket{le=\"+Inf\"} " << cumulative << '\n'
        << "tov_relay_frame_seconds_sum " << static_cast<double>(s.frameTime.sumNanoseconds) / 1e9
        << '\n'
        << "tov_relay_frame_seconds_count " << cumulative << '\n';
    return out.str();
}

struct MetricsEndpoint::Impl {
    Impl(const Server& server, log::Logger log) : server(server), log(std::move(log)) {}

    void accept() {
        acceptor.async_accept([this](const std::error_code& ec, asio::ip::tcp::socket socket) {
            if (ec == asio::error::operation_aborted) {
                return;
            }
            if (!ec) {
                answer(std::make_shared<asio::ip::tcp::socket>(std::move(socket)));
            }
            accept();
        });
    }

    // One request a connection; only the request line matters.
    void answer(std::shared_ptr<asio::ip::tcp::socket> socket) {
        auto request = std::make_shared<asio::streambuf>(8192);
        auto timer = std::make_shared<asio::steady_timer>(context, std::chrono::seconds(5));
        timer->async_wait([socket](const std::error_code& ec) {
            if (!ec) {
                std::error_code ignored;
                socket->close(ignored);
            }
        });
        asio::async_read_until(
            *socket, *request, "\r\n\r\n",
            [this, socket, request, timer](const std::error_code& ec, std::size_t) {
                timer->cancel();
                if (ec) {
                    return;
                }
                std::istream in(request.get());
                std::string method, target;
                in >> method >> target;
                auto reply = std::make_shared<std::string>(respond(method, target));
                asio::async_write(*socket, asio::buffer(*reply),
                                  [socket, reply](const std::error_code&, std::size_t) {
                                      std::error_code ignored;
                                      socket->shutdown(asio::socket_base::shutdown_both, ignored);
                                  });
            });
    }

    std::string respond(const std::string& method, const std::string& target) const {
        const auto reply = [](const char* status, const char* type, const std::string& body) {
            return std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type +
                   "\r\nContent-Length: " + std::to_string(body.size()) +
                   "\r\nConnection: close\r\n\r\n" + body;
        };
        if (method != "GET") {
            return reply("405 Method Not Allowed", "text/plain", "GET only\n");
        }
        const auto stats = server.stats();
        if (target == "/metrics") {
            return reply("200 OK", "text/plain; version=0.0.4", renderMetrics(stats));
        }
        if (target == "/healthz") {
            return stats.accepting ? reply("200 OK", "text/plain", "ok\n")
                                   : reply("503 Service Unavailable", "text/plain", "draining\n");
        }
        return reply("404 Not Found", "text/plain", "/metrics or /healthz\n");
    }

    const Server& server;
    log::Logger log;
    asio::io_context context{1};
    asio::ip::tcp::acceptor acceptor{context};
    std::thread thread;
};

MetricsEndpoint::MetricsEndpoint(const Server& server, const std::string& address,
                                 std::uint16_t port, log::Logger log)
    : impl_(std::make_unique<Impl>(server, std::move(log))) {
    try {
        const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(address), port);
        impl_->acceptor.open(endpoint.protocol());
        impl_->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true));
        impl_->acceptor.bind(endpoint);
        impl_->acceptor.listen();
    } catch (const std::exception& e) {
        throw std::runtime_error("cannot serve metrics on " + address + ":" + std::to_string(port) +
                                 ": " + e.what());
    }
    impl_->accept();
    impl_->thread = std::thread([impl = impl_.get()] { impl->context.run(); });
    impl_->log.info("metrics on http://" + address + ":" + std::to_string(this->port()) +
                    "/metrics");
}

MetricsEndpoint::~MetricsEndpoint() {
    impl_->context.stop();
    impl_->thread.join();
}

std::uint16_t MetricsEndpoint::port() const {
    return impl_->acceptor.local_endpoint().port();
}

} // namespace tov::relay
