// The tov-relay program itself: its exit codes and a clean stop on SIGINT and SIGTERM.

#include "framecodec/framecodec.h"
#include "tests/relay/support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace tov::relay {
namespace {

using namespace tov::relay::testing;

// The two literals are joined at compile time, so TOV_BINARY_DIR has to be defined as a quoted
// string.
const std::string program = TOV_BINARY_DIR "/relay/tov-relay";

// A file that cannot be opened gives an empty string rather than an error, so a missing log shows
// up as a failed search for its text.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string logPath(const std::string& name) {
    return ::testing::TempDir() + "tov-relay-" + name + ".log";
}

class RelayProgramSignal : public ::testing::TestWithParam<int> {};

TEST_P(RelayProgramSignal, StopsCleanlyClosingItsConnections) {
    const auto port = freePort();
    const auto log = logPath(std::to_string(GetParam()));
    // SIGTERM first lets the open connection run for the grace time.
    ChildProcess relay(
        {program, "--listen", "127.0.0.1:" + std::to_string(port), "--drain-ms", "200"}, log);
    ASSERT_TRUE(eventually([&] { return listening(port); }));
    RawClient client(port);
    client.send(frame::subscriptionFrame("room"));

    relay.signal(GetParam());
    EXPECT_EQ(relay.waitExit(), 0);
    EXPECT_TRUE(client.closedByPeer());
    const auto text = readFile(log);
    EXPECT_NE(text.find("stopping on signal " + std::to_string(GetParam())), std::string::npos)
        << text;
    EXPECT_NE(text.find("stopped: "), std::string::npos) << text;
    // Every line carries its time and level, as an operator's log must.
    const std::regex stamped(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[(info|warning|error)\] relay: .+)");
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(std::regex_match(line, stamped)) << line;
}

INSTANTIATE_TEST_SUITE_P(Signals, RelayProgramSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             // Only names the two test instances. Without it gtest would number
                             // them 0 and 1.
                             return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

// A service manager's stop: new players are turned away, the duel in progress goes on, and the
// relay exits as soon as its last connection is gone, before the grace time.
TEST(RelayProgram, SigtermLetsOpenDuelsFinishAndRefusesNewOnes) {
    const auto port = freePort();
    const auto log = logPath("drain");
    ChildProcess relay(
        {program, "--listen", "127.0.0.1:" + std::to_string(port), "--drain-ms", "60000"}, log);
    ASSERT_TRUE(eventually([&] { return listening(port); }));
    auto a = std::make_unique<RawClient>(subscriber(port, "duel"));
    auto b = std::make_unique<RawClient>(subscriber(port, "duel"));
    const auto hello = frame::messageFrame(R"({"action":"hi"})");
    // Subscribed both: a frame each way gets through.
    ASSERT_TRUE(eventually([&] {
        a->send(hello);
        return b->readFor(100ms).find(hello) != std::string::npos;
    }));

    relay.signal(SIGTERM);
    ASSERT_TRUE(eventually([&] { return !listening(port); }));
    b->readFor(100ms); // what the retries above left on the way
    a->send(hello);
    EXPECT_EQ(b->readExactly(hello.size()), hello);
    b->send(hello);
    EXPECT_EQ(a->readExactly(hello.size()), hello);

    const auto before = std::chrono::steady_clock::now();
    a.reset();
    b.reset();
    EXPECT_EQ(relay.waitExit(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - before, 10s);
    const auto text = readFile(log);
    EXPECT_NE(text.find("draining"), std::string::npos) << text;
    EXPECT_NE(text.find("drained: no connection left"), std::string::npos) << text;
}

TEST(RelayProgram, ExitCodesTellHelpBadArgumentsAndABusyPort) {
    // Holds its port through the whole loop, so the last case really finds it taken. That gives
    // status 1, while bad arguments give 2.
    LocalRelay busy;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string says;
    };
    const Case cases[] = {
        {{"--help"}, 0, ""},
        {{"--max-frame-bytes", "lots"}, 2, "--max-frame-bytes wants a whole number"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"--listen", "127.0.0.1:" + std::to_string(busy.port())}, 1, "cannot listen on"},
    };
    for (const auto& c : cases) {
        const auto log = logPath("exit");
        std::vector<std::string> argv = {program};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        ChildProcess relay(argv, log);
        EXPECT_EQ(relay.waitExit(), c.status) << c.args[0];
        EXPECT_NE(readFile(log).find(c.says), std::string::npos) << readFile(log);
    }
}

} // namespace
} // namespace tov::relay
