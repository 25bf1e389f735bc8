// tov-relay's command line: every limit is a setting, shown with its default in --help.

#include "relay/settings.h"

#include <gtest/gtest.h>

namespace tov::relay {
namespace {

TEST(RelaySettings, HelpListsEverySettingWithItsDefault) {
    const auto help = helpText();
    const std::pair<const char*, const char*> shown[] = {
        {"--listen ADDR:PORT", "[0.0.0.0:1337]"},
        {"--threads N", "[1]"},
        {"--max-connections N", "[10000]"},
        {"--max-channel-name N", "[64]"},
        {"--max-frame-bytes N", "[65536]"},
        {"--max-junk-bytes N", "[4096]"},
        {"--max-queue-bytes N", "[262144]"},
        {"--subscribe-timeout-ms MS", "[5000]"},
        {"--nats URL[,URL]", "[off]"},
        {"--nats-linger-ms MS", "[2000]"},
    };
    for (const auto& [option, value] : shown) {
        const auto at = help.find(option);
        ASSERT_NE(at, std::string::npos) << option;
        const auto line = help.substr(at, help.find('\n', at) - at);
        EXPECT_NE(line.find(value), std::string::npos) << line;
    }
}

TEST(RelaySettings, ValuesAreTakenInBothSpellings) {
    const auto parsed =
        parseArguments({"--listen", "127.0.0.1:4000", "--threads=4", "--max-connections", "20000",
                        "--max-channel-name=32", "--max-frame-bytes", "1024", "--max-junk-bytes",
                        "0", "--max-queue-bytes", "4096", "--subscribe-timeout-ms", "250", "--nats",
                        "nats://10.0.0.2:4222", "--nats-linger-ms=100"});
    ASSERT_TRUE(std::holds_alternative<RelayServerSettings>(parsed));
    const auto& s = std::get<RelayServerSettings>(parsed);
    EXPECT_EQ(s.listenAddress, "127.0.0.1");
    EXPECT_EQ(s.listenPort, 4000);
    EXPECT_EQ(s.threads, 4u);
    EXPECT_EQ(s.maxConnections, 20000u);
    EXPECT_EQ(s.input.maxChannelName, 32u);
    EXPECT_EQ(s.input.maxFrameBytes, 1024u);
    EXPECT_EQ(s.input.maxJunkBytes, 0u);
    EXPECT_EQ(s.maxQueueBytes, 4096u);
    EXPECT_EQ(s.subscribeTimeout, std::chrono::milliseconds(250));
    EXPECT_EQ(s.natsUrl, "nats://10.0.0.2:4222");
    EXPECT_EQ(s.natsLinger, std::chrono::milliseconds(100));

    const auto v6 = parseArguments({"--listen", "[::1]:1337"});
    ASSERT_TRUE(std::holds_alternative<RelayServerSettings>(v6));
    EXPECT_EQ(std::get<RelayServerSettings>(v6).listenAddress, "::1");
}

TEST(RelaySettings, BadValuesAreRefusedWithAMessageNamingTheOption) {
    const std::vector<std::vector<std::string>> bad = {
        {"--listen", "1337"},          {"--listen", "host:99999"},
        {"--listen", ":1337"},         {"--threads", "0"},
        {"--threads", "two"},          {"--max-connections", "-5"},
        {"--max-frame-bytes", "1e6"},  {"--subscribe-timeout-ms", "0"},
        {"--nats", "http://x:4222"},   {"--nats", "nats://a:4222,"},
        {"--max-queue-bytes"},         {"--unknown", "1"},
        {"--max-channel-name", "12x"},
    };
    for (const auto& args : bad) {
        const auto parsed = parseArguments(args);
        ASSERT_TRUE(std::holds_alternative<ArgumentError>(parsed)) << args[0];
        EXPECT_NE(std::get<ArgumentError>(parsed).message.find(args[0]), std::string::npos)
            << std::get<ArgumentError>(parsed).message;
    }
    EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseArguments({"--threads", "2", "--help"})));
}

} // namespace
} // namespace tov::relay
