// The relay's metrics endpoint: scraped while clients send, its counters must add up to what
// they sent, and /healthz follows whether the relay accepts connections.

#include "framecodec/framecodec.h"
#include "relay/metrics.h"
#include "tests/relay/support.h"

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

namespace tov::relay {
namespace {

using namespace tov::relay::testing;

std::string get(std::uint16_t port, const std::string& path) {
    RawClient http(port);
    http.send("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    return http.readFor(5s);
}

// Every sample of a scrape by its name and labels; every line is a comment or a sample.
std::map<std::string, double> samples(const std::string& response) {
    const auto body = response.substr(response.find("\r\n\r\n") + 4);
    const std::regex sample(R"(([a-z_]+(\{[a-z]+="[^"]+"\})?) ([0-9.e+-]+))");
    std::map<std::string, double> out;
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("# HELP ", 0) == 0 || line.rfind("# TYPE ", 0) == 0) {
            continue;
        }
        std::smatch m;
        EXPECT_TRUE(std::regex_match(line, m, sample)) << line;
        out[m[1]] = std::stod(m[3]);
    }
    return out;
}

struct MetricsRelay {
    MetricsRelay() : relay(timed()), endpoint(relay.get(), "127.0.0.1", 0, log::Logger("relay")) {}
    static RelayServerSettings timed() {
        RelayServerSettings s;
        s.metricsAddress = "127.0.0.1";
        return s;
    }
    LocalRelay relay;
    MetricsEndpoint endpoint;
};

TEST(RelayMetrics, AScrapeDuringALoadAddsUpToWhatTheClientsSent) {
    MetricsRelay m;
    constexpr int channels = 8, framesEach = 200;
    std::vector<RawClient> clients;
    std::uint64_t bytesSent = 0;
    for (int c = 0; c < channels; ++c) {
        for (int side = 0; side < 2; ++side) {
            clients.push_back(subscriber(m.relay.port(), "room-" + std::to_string(c)));
            bytesSent += frame::subscriptionFrame("room-" + std::to_string(c)).size();
        }
    }
    ASSERT_TRUE(subscribedAtLeast(m.relay, 2 * channels));

    // Sent in two halves, scraped after each: the first scrape sees exactly the first half.
    const auto frame = frame::messageFrame(R"({"action":"turn","pad":"........"})");
    for (int half = 1; half <= 2; ++half) {
        for (int n = 0; n < framesEach / 2; ++n) {
            for (auto& client : clients) {
                client.send(frame);
            }
        }
        const double expected = half * channels * framesEach;
        EXPECT_TRUE(eventually([&] {
            return samples(get(m.endpoint.port(), "/metrics"))["tov_relay_frames_in_total"] ==
                   expected;
        })) << "half "
            << half;
    }
    bytesSent += static_cast<std::uint64_t>(clients.size()) * framesEach * frame.size();

    const double sent = 2.0 * channels * framesEach;
    for (auto& client : clients) {
        EXPECT_EQ(client.readExactly(framesEach * frame.size()).size(), framesEach * frame.size());
    }
    ASSERT_TRUE(eventually([&] {
        return samples(get(m.endpoint.port(), "/metrics"))["tov_relay_frame_seconds_count"] == sent;
    }));
    auto s = samples(get(m.endpoint.port(), "/metrics"));
    EXPECT_EQ(s["tov_relay_frames_in_total"], sent);
    EXPECT_EQ(s["tov_relay_frames_out_total"], sent); // each to its one partner
    EXPECT_EQ(s["tov_relay_bytes_in_total"], static_cast<double>(bytesSent));
    EXPECT_EQ(s["tov_relay_bytes_out_total"], sent * static_cast<double>(frame.size()));
    EXPECT_EQ(s["tov_relay_channels"], channels);
    EXPECT_EQ(s["tov_relay_subscriptions_total"], 2 * channels);
    EXPECT_EQ(s["tov_relay_accepting"], 1);
    EXPECT_EQ(s["tov_relay_nats_connected"], 0);
    // Buckets are cumulative: the last holds every frame handed on.
    EXPECT_LE(s["tov_relay_frame_seconds_bucket{le=\"0.0001\"}"],
              s["tov_relay_frame_seconds_bucket{le=\"1\"}"]);
    EXPECT_EQ(s["tov_relay_frame_seconds_bucket{le=\"+Inf\"}"], sent);
    EXPECT_GT(s["tov_relay_frame_seconds_sum"], 0);

    // A channel emptied and a connection over its limit show up by reason.
    clients.pop_back();
    RawClient junk(m.relay.port());
    junk.send(std::string(8192, 'x'));
    ASSERT_TRUE(junk.closedByPeer());
    ASSERT_TRUE(eventually([&] {
        auto now = samples(get(m.endpoint.port(), "/metrics"));
        return now["tov_relay_connections_closed_total{reason=\"too_much_junk\"}"] == 1 &&
               now["tov_relay_connections_closed_total{reason=\"peer_closed\"}"] >= 1;
    }));
}

TEST(RelayMetrics, HealthzAnswersWhileTheRelayAcceptsAndOtherPathsAreNotFound) {
    MetricsRelay m;
    EXPECT_EQ(get(m.endpoint.port(), "/healthz").rfind("HTTP/1.1 200 OK\r\n", 0), 0u);
    EXPECT_EQ(get(m.endpoint.port(), "/other").rfind("HTTP/1.1 404 ", 0), 0u);
    RawClient post(m.endpoint.port());
    post.send("POST /metrics HTTP/1.1\r\n\r\n");
    EXPECT_EQ(post.readFor(5s).rfind("HTTP/1.1 405 ", 0), 0u);

    m.relay.get().stopAccepting();
    ASSERT_TRUE(eventually([&] { return !listening(m.relay.port()); }));
    EXPECT_EQ(get(m.endpoint.port(), "/healthz").rfind("HTTP/1.1 503 ", 0), 0u);
    EXPECT_EQ(samples(get(m.endpoint.port(), "/metrics"))["tov_relay_accepting"], 0);
}

TEST(RelayMetrics, AnEndpointThatCannotListenSaysWhere) {
    MetricsRelay m;
    EXPECT_THROW(
        {
            try {
                MetricsEndpoint second(m.relay.get(), "127.0.0.1", m.endpoint.port(),
                                       log::Logger("relay"));
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find("cannot serve metrics on 127.0.0.1:"),
                          std::string::npos);
                throw;
            }
        },
        std::runtime_error);
}

} // namespace
} // namespace tov::relay
