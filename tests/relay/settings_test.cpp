// tov-relay's command line: every limit is a setting, shown with its default in --help.

#include "relay/settings.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace tov::relay {
namespace {

struct ListedOption {
    std::string name;
    std::string shownDefault; // empty when the line shows none
};

// The options --help lists, one a line: "  --name META   what it does [default]".
std::vector<ListedOption> listedOptions(const std::string& help) {
    std::vector<ListedOption> listed;
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("  --", 0) != 0)
            continue;
        ListedOption option{line.substr(2, line.find(' ', 2) - 2), ""};
        const auto open = line.rfind(" [");
        if (open != std::string::npos && line.back() == ']')
            option.shownDefault = line.substr(open + 2, line.size() - open - 3);
        listed.push_back(option);
    }
    return listed;
}

// What --help promises: each option it lists is one the parser takes, and the default it shows
// is the one a relay started without the option gets.
TEST(RelaySettings, EveryOptionInHelpIsTakenAndItsShownDefaultIsTheDefault) {
    const auto listed = listedOptions(helpText());
    ASSERT_GT(listed.size(), 1u) << helpText();
    const RelayServerSettings defaults;
    for (const auto& [name, shown] : listed) {
        SCOPED_TRACE(name + " [" + shown + "]");
        if (name == "--help") {
            EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseArguments({name})));
            continue;
        }
        ASSERT_FALSE(shown.empty()) << "no default shown";
        // Known to the parser: alone, it asks for its value.
        const auto bare = parseArguments({name});
        ASSERT_TRUE(std::holds_alternative<ArgumentError>(bare));
        EXPECT_EQ(std::get<ArgumentError>(bare).message, name + " needs a value (see --help)");
        // "off" stands for an option that is off unless given; any other default is a value.
        if (shown == "off")
            continue;
        for (const auto& args : {std::vector<std::string>{name, shown},
                                 std::vector<std::string>{name + "=" + shown}}) {
            const auto parsed = parseArguments(args);
            ASSERT_TRUE(std::holds_alternative<RelayServerSettings>(parsed))
                << std::get<ArgumentError>(parsed).message;
            EXPECT_TRUE(std::get<RelayServerSettings>(parsed) == defaults) << args[0];
        }
    }
    const auto unknown = parseArguments({"--max-frames"});
    ASSERT_TRUE(std::holds_alternative<ArgumentError>(unknown));
    EXPECT_EQ(std::get<ArgumentError>(unknown).message,
              "unknown option '--max-frames' (see --help)");
}

TEST(RelaySettings, ValuesAreTakenInBothSpellings) {
    const auto parsed = parseArguments({"--listen",
                                        "127.0.0.1:4000",
                                        "--threads=4",
                                        "--max-connections",
                                        "20000",
                                        "--max-channel-name=32",
                                        "--max-frame-bytes",
                                        "1024",
                                        "--max-junk-bytes",
                                        "0",
                                        "--max-queue-bytes",
                                        "4096",
                                        "--subscribe-timeout-ms",
                                        "250",
                                        "--nats",
                                        "nats://10.0.0.2:4222",
                                        "--nats-linger-ms=100",
                                        "--max-connections-per-address",
                                        "8",
                                        "--idle-timeout-ms",
                                        "30000",
                                        "--frame-timeout-ms=2500",
                                        "--max-held-bytes",
                                        "1048576"});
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
    EXPECT_EQ(s.maxConnectionsPerAddress, 8u);
    EXPECT_EQ(s.idleTimeout, std::chrono::milliseconds(30000));
    EXPECT_EQ(s.frameTimeout, std::chrono::milliseconds(2500));
    EXPECT_EQ(s.maxHeldBytes, 1048576u);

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
        {"--max-channel-name", "12x"}, {"--max-connections-per-address", "0"},
        {"--idle-timeout-ms", "0"},    {"--frame-timeout-ms", "-1"},
        {"--max-held-bytes", "1000"},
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
