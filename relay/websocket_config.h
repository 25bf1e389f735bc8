#pragma once

// websocketpp's protocol core as the relay uses it: its connection fed by our own event loop
// through the iostream transport, with no threads, timers or logging of its own (the relay keeps
// the time limits and logs itself). Debian's websocketpp 0.8.2 builds its endpoint and its
// loggers only up to C++17, so the connection is made directly and the loggers are stubs.

#include <websocketpp/concurrency/none.hpp>
#include <websocketpp/connection_base.hpp>
#include <websocketpp/endpoint_base.hpp>
#include <websocketpp/extensions/permessage_deflate/disabled.hpp>
#include <websocketpp/http/request.hpp>
#include <websocketpp/http/response.hpp>
#include <websocketpp/logger/levels.hpp>
#include <websocketpp/logger/stub.hpp>
#include <websocketpp/message_buffer/alloc.hpp>
#include <websocketpp/message_buffer/message.hpp>
#include <websocketpp/random/none.hpp>
#include <websocketpp/transport/iostream/endpoint.hpp>

// After the transport: the connection takes its types from the config.
#include <websocketpp/connection.hpp>

#include <cstddef>
#include <cstdint>

namespace tov::relay {

struct WebSocketConfig {
    using type = WebSocketConfig;
    using concurrency_type = websocketpp::concurrency::none;
    using request_type = websocketpp::http::parser::request;
    using response_type = websocketpp::http::parser::response;
    using message_type =
        websocketpp::message_buffer::message<websocketpp::message_buffer::alloc::con_msg_manager>;
    using con_msg_manager_type = websocketpp::message_buffer::alloc::con_msg_manager<message_type>;
    using endpoint_msg_manager_type =
        websocketpp::message_buffer::alloc::endpoint_msg_manager<con_msg_manager_type>;
    using elog_type = websocketpp::log::stub;
    using alog_type = websocketpp::log::stub;
    // A server masks nothing.
    using rng_type = websocketpp::random::none::int_generator<std::uint32_t>;
    static const bool enable_multithreading = false;

    struct transport_config {
        using concurrency_type = type::concurrency_type;
        using elog_type = type::elog_type;
        using alog_type = type::alog_type;
        using request_type = type::request_type;
        using response_type = type::response_type;
        static const bool enable_multithreading = false;
        // The iostream transport keeps no time; these only complete the policy.
        static const long timeout_socket_pre_init = 5000;
        static const long timeout_proxy = 5000;
        static const long timeout_socket_post_init = 5000;
        static const long timeout_dns_resolve = 5000;
        static const long timeout_connect = 5000;
        static const long timeout_socket_shutdown = 5000;
    };
    using transport_type = websocketpp::transport::iostream::endpoint<transport_config>;
    using endpoint_base = websocketpp::endpoint_base;
    using connection_base = websocketpp::connection_base;

    static const long timeout_open_handshake = 5000;
    static const long timeout_close_handshake = 5000;
    static const long timeout_pong = 5000;
    static const int client_version = 13;
    static const websocketpp::log::level elog_level = websocketpp::log::elevel::none;
    static const websocketpp::log::level alog_level = websocketpp::log::alevel::none;
    static const std::size_t connection_read_buffer_size = 16384;
    // A protocol error is answered with a close frame that says why.
    static const bool drop_on_protocol_error = false;
    // Close frames carry their code (and, after a protocol error, what it was).
    static const bool silent_close = false;
    // Set per connection from the relay's frame limit.
    static const std::size_t max_message_size = 64 * 1024;
    // The handshake has no body.
    static const std::size_t max_http_body_size = 0;
    static const bool enable_extensions = false;

    struct permessage_deflate_config {
        using request_type = type::request_type;
        static const bool allow_disabling_context_takeover = true;
        static const std::uint8_t minimum_outgoing_window_bits = 8;
    };
    using permessage_deflate_type =
        websocketpp::extensions::permessage_deflate::disabled<permessage_deflate_config>;
};

} // namespace tov::relay
