#include "tests/online/online_fixture.h"

#include "store/record_store.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tov::test {

namespace {

constexpr long long kFrameMs = 16;

// A TCP connect to loopback succeeds only while something listens on the port, so this probe tells
// when the relay is up. The probing connection is closed at once.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// Virtual time costs nothing, but the relay is a real process that needs real time to pass
// messages on. Without this pause a game could run through its timeouts before an answer arrives.
void drain() {
    std::this_thread::sleep_for(std::chrono::microseconds(700));
}

} // namespace

sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 makes the system pick a free port, which getsockname then reads back. The
// socket is closed before returning, so the port is not reserved for the caller.
int freeTcpPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

RelayProcess::RelayProcess(std::vector<std::string> arguments)
    : port_(freeTcpPort()), arguments_(std::move(arguments)) {
    start();
}

RelayProcess::~RelayProcess() {
    stop();
}

void RelayProcess::start() {
    if (pid_ > 0)
        return;
    const std::string program = std::string(TOV_BINARY_DIR) + "/relay/tov-relay";
    std::vector<std::string> argv{program, "--listen", address()};
    argv.insert(argv.end(), arguments_.begin(), arguments_.end());
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(a.data());
    args.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::execv(program.c_str(), args.data());
        ::_exit(127);
    }
    for (int i = 0; i < 500; ++i) {
        if (accepts(port_))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    throw std::runtime_error("tov-relay did not start: " + program);
}

// SIGKILL gives the relay no chance to close down in order, and waitpid returns only once it is
// gone, so start() can take the same port again. Resetting pid_ makes a second stop(), such as the
// destructor's, do nothing.
void RelayProcess::stop() {
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void screenshot(TestGame& game, const std::string& name) {
    const char* folder = std::getenv("TOV_SCREENSHOTS");
    if (!folder)
        return;
    std::filesystem::create_directories(folder);
    const std::string file = (std::filesystem::path(folder) / (name + ".png")).string();
    EXPECT_EQ(game.command("screenshot " + file).value("file", ""), file);
}

// The cache is filled before the goto, so the lobby opens with this player's values and no
// opponent left from an earlier duel.
void enterLobby(TestGame& game, const OnlinePlayer& player) {
    TovCache& c = game.cache();
    c.set("clientid", player.clientId);
    c.set("enemyid", "");
    c.set("playerchoice", player.character);
    c.set("gamemode", player.gamemode);
    c.set("difficulty", player.gamemode == "Direct Link" ? 4 : 5);
    c.set("channel", player.channel);
    game.command("goto mprumble");
    game.advance(0);
}

TwoGames::TwoGames(const std::string& relay, uint32_t seedA, uint32_t seedB)
    : TwoGames(relay, relay, seedA, seedB) {}

TwoGames::TwoGames(const std::string& relayA, const std::string& relayB, uint32_t seedA,
                   uint32_t seedB)
    : a(TestGame::Options{.seed = seedA, .relay = relayA}),
      b(TestGame::Options{.seed = seedB, .relay = relayB}) {}

void TwoGames::step(long long ms) {
    for (long long done = 0; done < ms; done += kFrameMs) {
        a.advance(kFrameMs);
        b.advance(kFrameMs);
        drain();
        if (afterEachFrame)
            afterEachFrame();
    }
}

// The condition is tested before each frame, so one that already holds costs no time. It runs once
// per frame, and callers rely on that to count frames or act inside it.
bool TwoGames::runUntil(const std::function<bool()>& done, long long maxMs) {
    for (long long waited = 0; waited <= maxMs; waited += kFrameMs) {
        if (done())
            return true;
        step(kFrameMs);
    }
    return done();
}

void TwoGames::stepOnly(TestGame& game, long long ms) {
    for (long long done = 0; done < ms; done += kFrameMs) {
        game.advance(kFrameMs);
        drain();
    }
}

} // namespace tov::test

namespace tov::test {

namespace {
constexpr int kDrawsPerDuel = 400;
constexpr long long kDealLeftAfterCountdownStarts = 1000;
} // namespace

// The work happens inside the runUntil condition, so each game gets its draws at the first check
// that finds it in the duel, before its next frame. The two may arrive on different frames; the
// flags keep either from being scripted twice.
bool scriptDuelDraws(TwoGames& games, long long maxMs, const DrawScript& drawsOf) {
    bool scriptedA = false, scriptedB = false;
    auto script = [&drawsOf](TestGame& g, bool& done) {
        if (done || g.scene() != "mpgamescreen")
            return;
        for (int draw : drawsOf(g))
            g.push({draw});
        done = true;
    };
    return games.runUntil(
        [&] {
            script(games.a, scriptedA);
            script(games.b, scriptedB);
            return scriptedA && scriptedB;
        },
        maxMs);
}

DrawScript everyDraw(int draw) {
    return [draw](TestGame&) { return std::vector<int>(kDrawsPerDuel, draw); };
}

void meetInDuel(TwoGames& games, int charA, int charB, const DrawScript& draws) {
    for (TestGame* g : {&games.a, &games.b}) {
        g->skipLogo();
        store::RecordStore(g->dataDir()).createTables();
    }
    enterLobby(games.a, {.clientId = "duelistA000000001", .character = charA});
    games.stepOnly(games.a, 300);
    enterLobby(games.b, {.clientId = "duelistB000000002", .character = charB});
    ASSERT_TRUE(scriptDuelDraws(games, 30000, draws))
        << games.a.scene() << " / " << games.b.scene();
}

// A missing field reads as -1, which keeps it apart from a real 0.
SideView sideOf(TestGame& game, const char* side) {
    const nlohmann::json s = game.inspect()[side];
    return {s.value("currHp", -1), s.value("currSH", -1), s.value("currSP", -1)};
}

void PrintTo(const SideView& side, std::ostream* out) {
    *out << "{hp " << side.hp << ", shield " << side.shield << ", spell points " << side.spellPoints
         << "}";
}

std::string phaseOf(TestGame& game) {
    return game.inspect().value("phase", "");
}

} // namespace tov::test

namespace tov::test {

TestGame* DuelReferee::turnOwner() {
    for (TestGame* g : {&games_.a, &games_.b}) {
        const nlohmann::json s = g->inspect();
        if (s.value("phase", "") == "playerTurn" && s.value("turnState", "") == "on")
            return g;
    }
    return nullptr;
}

bool DuelReferee::over(TestGame& g) {
    const std::string p = phaseOf(g);
    return g.scene() != "mpgamescreen" || p == "ended" || p == "lost";
}

// The result is also null if no turn opens within 40 seconds of virtual time.
TestGame* DuelReferee::nextTurn() {
    TestGame* owner = nullptr;
    games_.runUntil(
        [&] {
            owner = turnOwner();
            return owner || over(games_.a) || over(games_.b);
        },
        40000);
    return owner;
}

void DuelReferee::expectSameDuel(const std::string& when) {
    EXPECT_EQ(sideOf(games_.a, "player"), sideOf(games_.b, "enemy")) << when;
    EXPECT_EQ(sideOf(games_.a, "enemy"), sideOf(games_.b, "player")) << when;
}

void DuelReferee::playThreeCards(TestGame& g) {
    // The countdown starts a second into the deal; the cards take taps once all are dealt.
    games_.step(kDealLeftAfterCountdownStarts);
    for (int position : {1, 2, 3})
        ASSERT_TRUE(g.tapObject("card" + std::to_string(position)));
    // Confirms that all three taps counted before the turn is handed in.
    ASSERT_EQ(g.inspect()["picks"].value("selections", 0), 3);
    ASSERT_TRUE(g.tapObject("doneHitZone"));
}

// Each pass must see the owner leave playerTurn, or nextTurn() would return the same turn and
// count it twice. A listed turn gets no taps and up to 20 seconds to run out; a played one gets 3.
// The failure for a duel that never ends comes after turn 41.
int DuelReferee::playToTheEnd(const std::set<int>& timeOuts) {
    constexpr int kTurnLimit = 40;
    int turns = 0;
    while (TestGame* owner = nextTurn()) {
        ++turns;
        TestGame& waiting = games_.other(*owner);
        EXPECT_EQ(phaseOf(waiting), "opponentTurn") << "turn " << turns;
        EXPECT_FALSE(waiting.object("thinkIndicator").is_null()) << "turn " << turns;
        expectSameDuel("at the start of turn " + std::to_string(turns));
        if (timeOuts.count(turns)) {
            games_.runUntil([&] { return phaseOf(*owner) != "playerTurn"; }, 20000);
        } else {
            playThreeCards(*owner);
            games_.runUntil([&] { return phaseOf(*owner) != "playerTurn"; }, 3000);
        }
        if (turns > kTurnLimit) {
            ADD_FAILURE() << "the duel did not end in " << kTurnLimit << " turns";
            break;
        }
    }
    return turns;
}

// Callers pick columns by position, so the order of this SELECT matters: 0 to 5 describe the duel,
// 6 to 9 are the player's scores and 10 to 13 the opponent's.
std::vector<testing::RawDatabase::Row> chronicleRows(TestGame& game) {
    testing::RawDatabase db(game.dataDir() / store::kStoreFileName);
    return db.query("SELECT playerchar, enemychar, gamemode, difficulty, stage, outcome, "
                    "combatscore, spellscore, comboscore, techniquescore, ecombatscore, "
                    "espellscore, ecomboscore, etechniquescore FROM chronicles");
}

void expectMirroredRecords(TestGame& a, TestGame& b, const std::string& gamemode,
                           const std::string& difficulty) {
    auto rowsA = chronicleRows(a), rowsB = chronicleRows(b);
    ASSERT_EQ(rowsA.size(), 1u);
    ASSERT_EQ(rowsB.size(), 1u);
    const auto& ra = rowsA[0];
    const auto& rb = rowsB[0];
    EXPECT_EQ(ra[0], rb[1]) << "characters";
    EXPECT_EQ(ra[1], rb[0]) << "characters";
    for (const auto* row : {&ra, &rb}) {
        EXPECT_EQ((*row)[2], gamemode);
        EXPECT_EQ((*row)[3], difficulty);
    }
    EXPECT_EQ(ra[4], rb[4]) << "one stage";
    EXPECT_EQ(ra[5], a.cache().getText("mpoutcome"));
    EXPECT_EQ(rb[5], b.cache().getText("mpoutcome"));
    EXPECT_NE(ra[5], rb[5]);
    // Own and opponent scores lie four columns apart: for i = 3, technique in a's column 9 must
    // equal b's column 13.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(ra[6 + i], rb[10 + i]) << "score column " << i;
        EXPECT_EQ(rb[6 + i], ra[10 + i]) << "score column " << i;
    }
    EXPECT_NE(ra[9], "0");
    EXPECT_NE(rb[9], "0");
}

} // namespace tov::test
