// tov-bench-relay: a load program for the relay. It opens C channels of two clients each on real
// sockets, has every client send 100-byte frames at a fixed rate to its partner, and prints the
// delivered throughput, the latency percentiles, the server's CPU time per relayed frame and its
// memory per connection. In the same run the same clients drive redis-server (PUBLISH/SUBSCRIBE
// over RESP3), nats-server (PUB/SUB) and a bare TCP echo server as the floor, so the figures
// stand side by side. With --saturate it raises the rate step by step instead and reports the
// highest rate each system sustains under a p99 bound.

#include "framecodec/framecodec.h"

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Puts each chosen server under the same client load and tabulates the outcome. main checks the
// options and descriptor limit, then passes each System to drive, which starts the server on a
// free loopback port, connects the clients, times the traffic and stops the server. A System
// supplies only a command line and byte formats, so one ClientThread class serves them all. Each
// thread writes to its own clients and ThreadResult, and drive joins the threads between phases,
// so no locks are needed. Send times travel inside the frames and can be compared on arrival
// because sender and receiver share one process and one steady clock.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace frame = tov::frame;

// The size of a frame including its start and end markers, which timedFrame pads to. What a
// System's wrap adds around it, such as a PUBLISH header, comes on top.
constexpr std::size_t frameBytes = 100;

struct Options {
    int channels = 1000;
    double rate = 10; // frames per second per client
    double seconds = 5;
    int threads = 4;       // client threads of this program
    int serverThreads = 4; // tov-relay's event loops and the echo server's threads
    int rounds = 1;        // each round drives every system once; the figures are the medians
    std::vector<std::string> systems = {"tcp-floor", "tov-relay", "nats", "redis"};
    std::string relayProgram;    // empty: the tov-relay built beside this program
    std::string baselineProgram; // another build of tov-relay, driven as "baseline" beside it
    double saturateP99Us = 0;    // above zero: the saturation mode with this p99 bound
    double step = 1.25;          // the saturation mode's rate factor from one step to the next
    int tries = 2;               // measurements of a step before a failure ends the climb
    std::optional<cpu_set_t> serverCpus; // where each server runs; unset: wherever this program may
    std::optional<cpu_set_t> clientCpus; // where the clients run
    std::string pinning;                 // the two lists as given, for the report
};

const char* usage =
    "usage: tov-bench-relay [--channels C] [--rate FRAMES_PER_S_PER_CLIENT] [--seconds S]\n"
    "                       [--threads N] [--server-threads N] [--rounds R] [--systems a,b,...]\n"
    "                       [--relay PROGRAM] [--baseline PROGRAM]\n"
    "                       [--saturate P99_MS [--step FACTOR] [--tries N]]\n"
    "                       [--server-cpus LIST] [--client-cpus LIST]\n"
    "\n"
    "  --channels C        channels of two clients each [1000]; each process holds one descriptor\n"
    "                      per client, so C is bound to about half of `ulimit -n`\n"
    "  --rate R            frames a second each client sends to its partner [10]\n"
    "  --seconds S         the measuring window, after a 1 s warm-up [5]\n"
    "  --threads N         client threads of this program [4]\n"
    "  --server-threads N  tov-relay's event loops, redis's I/O threads, the floor's threads [4]\n"
    "  --rounds R          each round drives every system once, in turn; figures are medians [1]\n"
    "  --systems LIST      of tcp-floor tov-relay baseline nats redis [all four but baseline, in\n"
    "                      that order]\n"
    "  --relay PROGRAM     the tov-relay to drive [the one built beside this program]\n"
    "  --baseline PROGRAM  another build of tov-relay, driven as \"baseline\" after tov-relay,\n"
    "                      to compare two builds in one run\n"
    "  --saturate P99_MS   instead of one table: start at --rate and raise it by --step until a\n"
    "                      system's p99 passes P99_MS (a lost frame counts as too late) or the\n"
    "                      clients cannot send that fast; report the highest rate each system\n"
    "                      sustained, with ratios between the systems\n"
    "  --step FACTOR       the rate's factor from one saturation step to the next [1.25]\n"
    "  --tries N           measurements of a step before a failure ends the climb [2]\n"
    "  --server-cpus LIST  run each server on these CPUs only (\"8-11\", \"8,9,12-13\")\n"
    "  --client-cpus LIST  run this program's clients on these CPUs only, so that clients and\n"
    "                      server do not take each other's cores\n"
    "\n"
    "Before the first window every client sends a frame each 0.1 s until every client has had\n"
    "one through. Throughput counts the frames both sent and received inside the window; latency\n"
    "is over the frames sent inside it; CPU per frame is the server process's user and system\n"
    "time inside the window over the frames that arrived in it. Each round's own figures go to\n"
    "standard error.\n";

// ---- child processes -------------------------------------------------------------------------

// A CPU list such as "8-11" or "8,9,12-13"; nothing when it is not one.
std::optional<cpu_set_t> cpuList(const std::string& text) {
    cpu_set_t set;
    CPU_ZERO(&set);
    std::stringstream list(text);
    for (std::string range; std::getline(list, range, ',');) {
        const auto dash = range.find('-');
        const int first = std::stoi(range.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(range.substr(dash + 1));
        if (first < 0 || last < first || last >= CPU_SETSIZE) {
            return std::nullopt;
        }
        for (int cpu = first; cpu <= last; ++cpu) {
            CPU_SET(cpu, &set);
        }
    }
    if (CPU_COUNT(&set) == 0) {
        return std::nullopt;
    }
    return set;
}

// The child takes the CPUs of the thread that starts it, so this thread moves to `cpus` for the
// start and back.
pid_t spawn(const std::vector<std::string>& argv, const std::string& logFile,
            const std::optional<cpu_set_t>& cpus) {
    cpu_set_t own;
    ::pthread_getaffinity_np(::pthread_self(), sizeof own, &own);
    if (cpus) {
        ::pthread_setaffinity_np(::pthread_self(), sizeof *cpus, &*cpus);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::pthread_setaffinity_np(::pthread_self(), sizeof own, &own);
    return rc == 0 ? pid : -1;
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Gives a connected, still blocking socket, or -1 with nothing left open. Close-on-exec keeps the
// socket out of servers spawned later.
int connectTo(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto a = loopback(port);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    return fd;
}

std::uint16_t freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Binding to port 0 lets the kernel choose an unused port, and getsockname reads the choice
    // back into the same address. The socket is closed before returning so that the server can
    // bind the port itself.
    auto a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

// User and system CPU time of every thread of the process so far.
struct CpuTime {
    double user = 0;
    double system = 0;
};

CpuTime cpuTime(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    // The fields after the command name, which may itself hold spaces: utime and stime are the
    // 12th and 13th of them.
    const auto close = line.rfind(')');
    if (close == std::string::npos) {
        return {};
    }
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    double ticks[2] = {0, 0};
    for (int i = 1; i <= 13 && fields >> field; ++i) {
        if (i >= 12) {
            ticks[i - 12] = std::stod(field);
        }
    }
    const auto perSecond = static_cast<double>(::sysconf(_SC_CLK_TCK));
    return {ticks[0] / perSecond, ticks[1] / perSecond};
}

// Resident memory from the process's status file, in KiB. The result is 0 when the file cannot be
// opened or has no such line, for example because the process has ended.
long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        // Drops the rest of a line whose key did not match, so the next extraction starts at the
        // following key.
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

// ---- the four systems: how a client joins, and how a frame goes out -------------------------

struct System {
    // drive uses the name for the log file and receive compares it with "nats", so renaming an
    // entry affects more than the printed table.
    std::string name;
    std::function<std::vector<std::string>(std::uint16_t port, const Options&)> command;
    // First bytes on a client's connection.
    std::function<std::string(int channel, int side)> join;
    // A frame as sent to the partner.
    std::function<std::string(int channel, int side, std::string_view frame)> wrap;
};

// The address one client listens on: channel 12, side 0 reads "c12.0". A sender uses 1 - side to
// reach its partner, so side has to be 0 or 1.
std::string inbox(int channel, int side) {
    return "c" + std::to_string(channel) + "." + std::to_string(side);
}

std::string thisProgram() {
    char self[4096];
    // readlink writes no terminating zero, so the string is built from the returned length. On
    // failure the result is empty.
    const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

std::string relayProgram(const Options& o) {
    if (!o.relayProgram.empty()) {
        return o.relayProgram;
    }
    std::string dir = thisProgram();
    dir = dir.substr(0, dir.rfind('/'));
    // bench/relay/ beside relay/ in the build tree.
    return dir + "/../../relay/tov-relay";
}

// Whether `program --help` lists `option`, so that an older build is not given one it lacks.
bool knowsOption(const std::string& program, const std::string& option) {
    std::string help;
    if (FILE* out = ::popen(("'" + program + "' --help 2>/dev/null").c_str(), "r")) {
        char chunk[4096];
        for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) {
            help.append(chunk, n);
        }
        ::pclose(out);
    }
    return help.find(option) != std::string::npos;
}

System relaySystem(std::string name, std::function<std::string(const Options&)> program) {
    return {
        std::move(name),
        [program](std::uint16_t port, const Options& o) {
            std::vector<std::string> command{program(o),
                                             "--listen",
                                             "127.0.0.1:" + std::to_string(port),
                                             "--threads",
                                             std::to_string(o.serverThreads),
                                             "--max-connections",
                                             "1000000"};
            // Every client comes from 127.0.0.1.
            if (knowsOption(command.front(), "--max-connections-per-address")) {
                command.insert(command.end(), {"--max-connections-per-address", "1000000"});
            }
            return command;
        },
        [](int channel, int) { return frame::subscriptionFrame("c" + std::to_string(channel)); },
        [](int, int, std::string_view f) { return std::string(f); }};
}

std::vector<System> systems() {
    return {
        relaySystem("tov-relay", relayProgram),
        relaySystem("baseline", [](const Options& o) { return o.baselineProgram; }),
        // RESP3, so one connection both subscribes and publishes; each client reads its inbox.
        {"redis",
         [](std::uint16_t port, const Options& o) {
             return std::vector<std::string>{"redis-server",
                                             "--io-threads",
                                             std::to_string(o.serverThreads),
                                             "--io-threads-do-reads",
                                             "yes",
                                             "--port",
                                             std::to_string(port),
                                             "--bind",
                                             "127.0.0.1",
                                             "--save",
                                             "",
                                             "--appendonly",
                                             "no",
                                             "--maxclients",
                                             "1000000",
                                             "--tcp-backlog",
                                             "4096",
                                             "--protected-mode",
                                             "no"};
         },
         [](int channel, int side) {
             const auto box = inbox(channel, side);
             return "HELLO 3\r\n*2\r\n$9\r\nSUBSCRIBE\r\n$" + std::to_string(box.size()) + "\r\n" +
                    box + "\r\n";
         },
         [](int channel, int side, std::string_view f) {
             const auto box = inbox(channel, 1 - side);
             return "*3\r\n$7\r\nPUBLISH\r\n$" + std::to_string(box.size()) + "\r\n" + box +
                    "\r\n$" + std::to_string(f.size()) + "\r\n" + std::string(f) + "\r\n";
         }},
        {"nats",
         [](std::uint16_t port, const Options&) {
             return std::vector<std::string>{"nats-server", "-a", "127.0.0.1", "-p",
                                             std::to_string(port)};
         },
         [](int channel, int side) {
             return "CONNECT {\"verbose\":false,\"pedantic\":false,\"echo\":false}\r\nSUB " +
                    inbox(channel, side) + " 1\r\n";
         },
         [](int channel, int side, std::string_view f) {
             return "PUB " + inbox(channel, 1 - side) + " " + std::to_string(f.size()) + "\r\n" +
                    std::string(f) + "\r\n";
         }},
        // The floor: a server that only sends each byte back, so a frame makes the same two hops.
        {"tcp-floor",
         [](std::uint16_t port, const Options& o) {
             return std::vector<std::string>{thisProgram(), "--echo-server", std::to_string(port),
                                             std::to_string(o.serverThreads)};
         },
         [](int, int) { return std::string(); },
         [](int, int, std::string_view f) { return std::string(f); }},
    };
}

// ---- the echo server of the floor ------------------------------------------------------------

int runEchoServer(std::uint16_t port, int threads) {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    auto a = loopback(port);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(listener, 4096) != 0) {
        std::perror("echo server");
        return 1;
    }
    // One epoll instance per worker. A connection is registered with just one of them, so a single
    // thread reads and writes it and the bytes go back in order.
    std::vector<int> loops;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        loops.push_back(::epoll_create1(EPOLL_CLOEXEC));
        // The descriptor is captured by value because the vector of loops may still reallocate
        // while later workers are being started.
        workers.emplace_back([ep = loops.back()] {
            std::vector<char> buffer(64 * 1024);
            epoll_event events[256];
            for (;;) {
                const int n = ::epoll_wait(ep, events, 256, -1);
                for (int i = 0; i < n; ++i) {
                    const int fd = events[i].data.fd;
                    const auto got = ::read(fd, buffer.data(), buffer.size());
                    // Zero means the client closed and a negative value means an error such as a
                    // reset. Closing the descriptor also takes it out of the epoll set.
                    if (got <= 0) {
                        ::close(fd);
                        continue;
                    }
                    // Blocking writes: the floor does nothing but send the bytes back.
                    std::size_t sent = 0;
                    while (sent < static_cast<std::size_t>(got)) {
                        // A write may take only part of the data, so it carries on from what was
                        // sent. Writing to a closed client gives an error rather than a fatal
                        // SIGPIPE, as the child inherits the ignored signal from the program that
                        // spawned it.
                        const auto w = ::write(fd, buffer.data() + sent, got - sent);
                        if (w <= 0) {
                            break;
                        }
                        sent += static_cast<std::size_t>(w);
                    }
                }
            }
        });
    }
    // Hands out connections in turn: with 4 loops, connections 0 to 3 go to loops 0 to 3 and
    // connection 4 to loop 0 again. The loop has no exit, so the server runs until drive sends it
    // SIGTERM.
    for (std::size_t next = 0;; ++next) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // Out of descriptors, accept would fail again at once while the connection stays
            // queued. The short sleep keeps this thread from spinning until some are released.
            if (errno == EMFILE || errno == ENFILE) {
                std::this_thread::sleep_for(10ms);
            }
            continue;
        }
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(loops[next % loops.size()], EPOLL_CTL_ADD, fd, &ev);
    }
}

// ---- the clients -----------------------------------------------------------------------------

struct Client {
    int fd = -1;
    int channel = 0;
    int side = 0;
    std::string in;
    std::string out; // what the socket did not take yet
    bool waitingToWrite = false;
    std::uint64_t received = 0; // frames, ever
};

struct Timeline {
    Clock::time_point start;       // sending begins
    Clock::time_point windowStart; // after the warm-up
    Clock::time_point windowEnd;   // sending stops
    Clock::time_point end;         // the last frames have had time to arrive

    bool inWindow(Clock::time_point t) const { return t >= windowStart && t < windowEnd; }
};

// Frames sent before the window (the warm-up, a server's backlog) count for nothing but the CPU
// figure, so a server that drains a backlog inside the window does not deliver more than it was
// offered.
struct ThreadResult {
    std::vector<std::uint32_t> latencyUs; // of frames sent inside the window, whenever they came
    std::uint64_t sentInWindow = 0;
    std::uint64_t deliveredInWindow = 0; // sent and received inside the window
    std::uint64_t receivedInWindow = 0;  // every frame that arrived inside the window
};

// A 100-byte message frame carrying its send time.
std::string timedFrame(Clock::time_point now) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    std::string json = "{\"t\":" + std::to_string(ns.count()) + ",\"p\":\"";
    // The last 2 stands for the closing quote and brace added below. If the markers took 20 bytes
    // and the JSON so far 30, then 100 - 20 - 30 - 2 leaves 48 letters of padding. The clock's
    // digit count can vary, so this is worked out for each frame.
    const auto fixed = frame::messageStart.size() + frame::messageEnd.size() + json.size() + 2;
    json.append(frameBytes > fixed ? frameBytes - fixed : 0, 'x');
    json += "\"}";
    return frame::messageFrame(json);
}

std::optional<Clock::time_point> sendTimeOf(std::string_view payload) {
    const auto at = payload.find("{\"t\":");
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    long long ns = 0;
    // Steps over the five characters of the key to the first digit. The number ends by itself at
    // the comma that timedFrame writes after it.
    const auto* from = payload.data() + at + 5;
    if (std::from_chars(from, payload.data() + payload.size(), ns).ec != std::errc()) {
        return std::nullopt;
    }
    return Clock::time_point(std::chrono::nanoseconds(ns));
}

// Takes every complete frame out of the client's input; the protocol's own bytes around the
// frames are skipped, except a NATS PING, which is answered.
void receive(Client& c, const System& system, const Timeline& timeline, ThreadResult& result) {
    const auto now = Clock::now();
    const bool arrivedInWindow = timeline.inWindow(now);
    std::size_t at = 0;
    for (;;) {
        const auto s = c.in.find(frame::messageStart, at);
        const auto skipped = std::string_view(c.in).substr(at, s - at);
        if (system.name == "nats" && skipped.find("PING\r\n") != std::string_view::npos) {
            c.out += "PONG\r\n";
        }
        if (s == std::string::npos) {
            at = c.in.size() - std::min(c.in.size(), frame::messageStart.size() - 1);
            break;
        }
        const auto e = c.in.find(frame::messageEnd, s);
        if (e == std::string::npos) {
            at = s;
            break;
        }
        ++c.received;
        result.receivedInWindow += arrivedInWindow ? 1 : 0;
        const auto sentAt = sendTimeOf(std::string_view(c.in).substr(s, e - s));
        if (sentAt && timeline.inWindow(*sentAt)) {
            result.deliveredInWindow += arrivedInWindow ? 1 : 0;
            result.latencyUs.push_back(static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::microseconds>(now - *sentAt).count()));
        }
        at = e + frame::messageEnd.size();
    }
    c.in.erase(0, at);
}

void flush(Client& c, int ep) {
    while (!c.out.empty()) {
        const auto n = ::send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n <= 0) {
            break;
        }
        c.out.erase(0, static_cast<std::size_t>(n));
    }
    // True in just two cases: output is left but EPOLLOUT is off, or the output is gone but
    // EPOLLOUT is still on. Leaving it on with nothing to send would wake epoll_wait continually,
    // as a socket with room is always ready.
    if (c.waitingToWrite == c.out.empty()) {
        c.waitingToWrite = !c.out.empty();
        epoll_event ev{};
        ev.events = EPOLLIN | (c.waitingToWrite ? static_cast<unsigned>(EPOLLOUT) : 0u);
        ev.data.ptr = &c;
        ::epoll_ctl(ep, EPOLL_CTL_MOD, c.fd, &ev);
    }
}

class ClientThread {
  public:
    ClientThread(const System& system, std::uint16_t port, std::vector<Client> clients)
        : system_(system), port_(port), clients_(std::move(clients)) {}

    // The number of clients that could not connect.
    std::uint64_t connectAll() {
        ep_ = ::epoll_create1(EPOLL_CLOEXEC);
        const int one = 1;
        std::uint64_t failures = 0;
        for (auto& c : clients_) {
            for (int attempt = 0; attempt < 50 && c.fd < 0; ++attempt) {
                c.fd = connectTo(port_);
                if (c.fd < 0) {
                    std::this_thread::sleep_for(20ms);
                }
            }
            if (c.fd < 0) {
                ++failures;
                continue;
            }
            ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = &c;
            ::epoll_ctl(ep_, EPOLL_CTL_ADD, c.fd, &ev);
            c.out = system_.join(c.channel, c.side);
            flush(c, ep_);
        }
        return failures;
    }

    // Each client sends once per period, the clients of a thread spread evenly over it.
    void run(const Timeline& timeline, double rate, ThreadResult& result) {
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        const auto n = static_cast<long>(clients_.size());
        long due = 0; // sends so far, over all clients of this thread
        for (;;) {
            const auto now = Clock::now();
            if (now >= timeline.end) {
                break;
            }
            auto dueAt = [&](long k) {
                return timeline.start + period * (k / n) + period * (k % n) / n;
            };
            while (now < timeline.windowEnd && dueAt(due) <= now) {
                auto& c = clients_[static_cast<std::size_t>(due % n)];
                if (c.fd >= 0) {
                    const auto sentAt = Clock::now();
                    c.out += system_.wrap(c.channel, c.side, timedFrame(sentAt));
                    flush(c, ep_);
                    result.sentInWindow += timeline.inWindow(sentAt) ? 1 : 0;
                }
                ++due;
            }
            const auto next = now < timeline.windowEnd ? dueAt(due) : timeline.end;
            const auto waitMs = std::max<long>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
            serve(static_cast<int>(std::min<long>(waitMs, 50)), timeline, result);
        }
    }

    // Every client sends a frame each tenth of a second until every client of every thread has
    // had one through, or until `until`: a connection whose handshake the server's accept queue
    // held back, or a subscription that came after its partner's first frame, then weighs on no
    // measuring window. `waiting` counts the threads whose clients are not all through yet. The
    // number of this thread's clients that had no frame through.
    std::uint64_t prime(std::atomic<int>& waiting, Clock::time_point until) {
        const Timeline never{}; // nothing sent or received now counts
        ThreadResult ignored;
        bool through = false;
        for (auto nextSend = Clock::now(); waiting > 0 && Clock::now() < until;) {
            if (!through && std::all_of(clients_.begin(), clients_.end(), [](const Client& c) {
                    return c.fd < 0 || c.received > 0;
                })) {
                through = true;
                --waiting;
            }
            if (Clock::now() >= nextSend) {
                for (auto& c : clients_) {
                    if (c.fd >= 0) {
                        c.out += system_.wrap(c.channel, c.side, timedFrame(Clock::now()));
                        flush(c, ep_);
                    }
                }
                nextSend += 100ms;
            }
            serve(10, never, ignored);
        }
        return static_cast<std::uint64_t>(
            std::count_if(clients_.begin(), clients_.end(),
                          [](const Client& c) { return c.fd >= 0 && c.received == 0; }));
    }

    void closeAll() {
        for (auto& c : clients_) {
            if (c.fd >= 0) {
                // A reset, not a close handshake: no TIME_WAIT piles up between systems.
                const linger hard{1, 0};
                ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(c.fd);
                c.fd = -1;
            }
        }
        ::close(ep_);
    }

  private:
    // Waits up to `waitMs` for the sockets, then writes and reads what they are ready for.
    void serve(int waitMs, const Timeline& timeline, ThreadResult& result) {
        epoll_event events[512];
        const int ready = ::epoll_wait(ep_, events, 512, waitMs);
        for (int i = 0; i < ready; ++i) {
            auto& c = *static_cast<Client*>(events[i].data.ptr);
            if (events[i].events & EPOLLOUT) {
                flush(c, ep_);
            }
            if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                readFrom(c, timeline, result);
            }
        }
    }

    // One read per readiness: what does not fit is reported again on the next round, so the
    // clients spend no call on finding the socket empty.
    void readFrom(Client& c, const Timeline& timeline, ThreadResult& result) {
        char chunk[64 * 1024];
        const auto n = ::recv(c.fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            c.in.append(chunk, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            ::epoll_ctl(ep_, EPOLL_CTL_DEL, c.fd, nullptr);
            ::close(c.fd);
            c.fd = -1;
        }
        receive(c, system_, timeline, result);
        if (c.fd >= 0 && !c.out.empty()) {
            flush(c, ep_);
        }
    }

    const System& system_;
    std::uint16_t port_;
    std::vector<Client> clients_;
    int ep_ = -1;
};

constexpr double lost = std::numeric_limits<double>::infinity();

struct Figures {
    std::string name;
    std::size_t connections = 0;
    std::uint64_t connectFailures = 0;
    std::uint64_t unprimed = 0; // clients that had no frame through before the first window
    double rate = 0;            // per client
    double offeredPerSecond = 0;
    double sentPerSecond = 0;          // inside the window
    double deliveredPerSecond = 0;     // sent and received inside the window
    std::uint64_t missing = 0;         // sent inside the window, not received by the end
    double p50 = 0, p99 = 0, p999 = 0; // microseconds; `lost` when that share never came
    double cpuUsPerFrame = 0;
    double systemShare = 0; // of that CPU time, the part spent in the kernel
    double idleBytesPerConnection = 0;
    long loadedRssKiB = 0;
    bool ran = false;
};

// Frames that never arrived are later than every one that did.
double percentile(std::vector<std::uint32_t>& v, std::uint64_t missing, double q) {
    const auto total = v.size() + missing;
    if (total == 0) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(q * static_cast<double>(total - 1));
    if (k >= v.size()) {
        return lost;
    }
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

// False when the server does not listen in time; `pid` becomes -1 when it has ended.
bool waitListening(std::uint16_t port, pid_t& pid) {
    for (int i = 0; i < 500; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// One system's server with every client connected and subscribed; it can be measured at one
// rate after another.
class Session {
  public:
    Session(const System& system, const Options& o) : system_(system), options_(o) {
        figures_.name = system.name;
        const auto port = freePort();
        // With this program's id, so that two runs at once do not write over each other's logs.
        const auto log =
            "/tmp/tov-bench-relay-" + std::to_string(::getpid()) + "-" + system.name + ".log";
        pid_ = spawn(system.command(port, o), log, o.serverCpus);
        if (pid_ < 0 || !waitListening(port, pid_)) {
            std::cerr << "tov-bench-relay: " << system.name << " did not start (see " << log
                      << ")\n";
            return;
        }
        std::this_thread::sleep_for(200ms);
        const long baseKiB = rssKiB(pid_);

        std::vector<std::vector<Client>> shares(static_cast<std::size_t>(o.threads));
        for (int ch = 0; ch < o.channels; ++ch) {
            for (int side = 0; side < 2; ++side) {
                Client c;
                c.channel = ch;
                c.side = side;
                shares[static_cast<std::size_t>((ch * 2 + side) % o.threads)].push_back(
                    std::move(c));
            }
        }
        for (auto& share : shares) {
            threads_.push_back(std::make_unique<ClientThread>(system, port, std::move(share)));
        }
        std::vector<std::uint64_t> failures(threads_.size());
        eachThread([&](std::size_t t) { failures[t] = threads_[t]->connectAll(); });
        for (const auto f : failures) {
            figures_.connectFailures += f;
        }
        figures_.connections = static_cast<std::size_t>(o.channels) * 2 - figures_.connectFailures;
        // Idle: every client connected and subscribed, nothing sent yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(500 + o.channels / 10));
        const long idleKiB = rssKiB(pid_);
        figures_.idleBytesPerConnection =
            figures_.connections
                ? static_cast<double>(idleKiB - baseKiB) * 1024.0 / figures_.connections
                : 0;
        std::atomic<int> waiting{static_cast<int>(threads_.size())};
        std::vector<std::uint64_t> unprimed(threads_.size());
        const auto until = Clock::now() + 30s;
        eachThread([&](std::size_t t) { unprimed[t] = threads_[t]->prime(waiting, until); });
        for (const auto u : unprimed) {
            figures_.unprimed += u;
        }
        started_ = true;
    }

    ~Session() {
        for (auto& t : threads_) {
            t->closeAll();
        }
        if (pid_ > 0) {
            ::kill(pid_, started_ ? SIGTERM : SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Every client sends `rate` frames a second through a warm-up and the window.
    Figures measure(double rate) {
        Figures f = figures_;
        if (!started_) {
            return f;
        }
        Timeline timeline;
        timeline.start = Clock::now() + 100ms;
        timeline.windowStart = timeline.start + 1s;
        timeline.windowEnd =
            timeline.windowStart + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(options_.seconds));
        timeline.end = timeline.windowEnd + 1s;
        std::vector<ThreadResult> results(threads_.size());
        CpuTime cpuAtStart, cpuAtEnd;
        std::thread sampler([&] {
            std::this_thread::sleep_until(timeline.windowStart);
            cpuAtStart = cpuTime(pid_);
            std::this_thread::sleep_until(timeline.windowStart +
                                          (timeline.windowEnd - timeline.windowStart) / 2);
            f.loadedRssKiB = rssKiB(pid_);
            std::this_thread::sleep_until(timeline.windowEnd);
            cpuAtEnd = cpuTime(pid_);
        });
        eachThread([&](std::size_t t) { threads_[t]->run(timeline, rate, results[t]); });
        sampler.join();

        std::vector<std::uint32_t> latencies;
        std::uint64_t sent = 0, delivered = 0, received = 0;
        for (auto& r : results) {
            sent += r.sentInWindow;
            delivered += r.deliveredInWindow;
            received += r.receivedInWindow;
            latencies.insert(latencies.end(), r.latencyUs.begin(), r.latencyUs.end());
        }
        f.rate = rate;
        f.offeredPerSecond = static_cast<double>(f.connections) * rate;
        f.sentPerSecond = static_cast<double>(sent) / options_.seconds;
        f.deliveredPerSecond = static_cast<double>(delivered) / options_.seconds;
        f.missing = sent > latencies.size() ? sent - latencies.size() : 0;
        f.p50 = percentile(latencies, f.missing, 0.50);
        f.p99 = percentile(latencies, f.missing, 0.99);
        f.p999 = percentile(latencies, f.missing, 0.999);
        const double cpu = cpuAtEnd.user + cpuAtEnd.system - cpuAtStart.user - cpuAtStart.system;
        f.cpuUsPerFrame = received ? cpu * 1e6 / static_cast<double>(received) : 0;
        f.systemShare = cpu > 0 ? (cpuAtEnd.system - cpuAtStart.system) / cpu : 0;
        f.ran = true;
        return f;
    }

  private:
    void eachThread(const std::function<void(std::size_t)>& work) {
        std::vector<std::thread> running;
        for (std::size_t t = 0; t < threads_.size(); ++t) {
            running.emplace_back(work, t);
        }
        for (auto& t : running) {
            t.join();
        }
    }

    const System& system_;
    const Options& options_;
    Figures figures_; // what holds for every rate: the connections and the idle memory
    std::vector<std::unique_ptr<ClientThread>> threads_;
    pid_t pid_ = -1;
    bool started_ = false;
};

// ---- the saturation mode ---------------------------------------------------------------------

struct Saturation {
    std::string name;
    double sustainedPerSecond = 0; // offered frames a second at the highest rate that held
    double p99 = 0;                // at that rate
    std::string stoppedBy;         // what ended the climb
    bool ran = false;
};

// Climbs from --rate by --step until the p99 bound breaks or the clients fall behind; a step
// that fails is measured again, up to --tries times in all, so that one hiccup of a shared
// machine does not end the climb.
Saturation saturate(const System& system, const Options& o) {
    Saturation s;
    s.name = system.name;
    Session session(system, o);
    for (double rate = o.rate;; rate *= o.step) {
        for (int attempt = 1;; ++attempt) {
            const auto f = session.measure(rate);
            if (!f.ran) {
                s.stoppedBy = "did not run";
                return s;
            }
            s.ran = true;
            std::cerr << "tov-bench-relay:   " << system.name << " at " << f.offeredPerSecond
                      << " frames/s: p99 " << f.p99 << " us"
                      << (attempt > 1 ? " (try " + std::to_string(attempt) + ")" : "") << "\n";
            const bool behind = f.sentPerSecond < 0.99 * f.offeredPerSecond;
            if (!behind && f.p99 <= o.saturateP99Us) {
                s.sustainedPerSecond = f.offeredPerSecond;
                s.p99 = f.p99;
                break;
            }
            if (attempt >= o.tries) {
                s.stoppedBy = behind          ? "the clients could not send faster"
                              : f.missing > 0 ? "frames lost at the next step"
                                              : "p99 over the bound at the next step";
                return s;
            }
        }
    }
}

// ---- the report ------------------------------------------------------------------------------

// How busy the machine was: the figures mean little when it was crowded.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min) on " +
           std::to_string(std::thread::hardware_concurrency()) + " cores";
}

template <typename T, typename Field> double medianOf(const std::vector<T>& rounds, Field field) {
    std::vector<double> values;
    for (const auto& r : rounds) {
        values.push_back(static_cast<double>(r.*field));
    }
    std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                     values.end());
    return values[values.size() / 2];
}

// Each figure is the median of its rounds (a round that did not run counts as nothing).
Figures median(const std::vector<Figures>& rounds) {
    Figures m = rounds.front();
    m.ran = std::all_of(rounds.begin(), rounds.end(), [](const Figures& f) { return f.ran; });
    m.sentPerSecond = medianOf(rounds, &Figures::sentPerSecond);
    m.deliveredPerSecond = medianOf(rounds, &Figures::deliveredPerSecond);
    m.missing = static_cast<std::uint64_t>(medianOf(rounds, &Figures::missing));
    m.p50 = medianOf(rounds, &Figures::p50);
    m.p99 = medianOf(rounds, &Figures::p99);
    m.p999 = medianOf(rounds, &Figures::p999);
    m.cpuUsPerFrame = medianOf(rounds, &Figures::cpuUsPerFrame);
    m.systemShare = medianOf(rounds, &Figures::systemShare);
    m.idleBytesPerConnection = medianOf(rounds, &Figures::idleBytesPerConnection);
    m.loadedRssKiB = static_cast<long>(medianOf(rounds, &Figures::loadedRssKiB));
    return m;
}

Saturation median(const std::vector<Saturation>& rounds) {
    Saturation m = rounds.front();
    m.ran = std::all_of(rounds.begin(), rounds.end(), [](const Saturation& s) { return s.ran; });
    m.sustainedPerSecond = medianOf(rounds, &Saturation::sustainedPerSecond);
    // The p99 and what stopped the climb of the round whose rate was the median, so that they
    // belong to that rate.
    for (const auto& r : rounds) {
        if (r.sustainedPerSecond == m.sustainedPerSecond) {
            m.p99 = r.p99;
            m.stoppedBy = r.stoppedBy;
        }
    }
    return m;
}

std::string micros(double us) {
    if (us == lost) {
        return "lost";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", us);
    return text;
}

std::string ratio(double a, double b) {
    if (a == lost || b == lost || b <= 0) {
        return "-";
    }
    char text[32];
    std::snprintf(text, sizeof text, "x%.2f", a / b);
    return text;
}

void print(const std::vector<Figures>& all, const Options& o) {
    const Figures* relay = nullptr;
    const Figures* floor = nullptr;
    for (const auto& f : all) {
        relay = f.name == "tov-relay" && f.ran ? &f : relay;
        floor = f.name == "tcp-floor" && f.ran ? &f : floor;
    }
    std::printf("\n%d channels x 2 clients, %.1f frames/s per client (%zu-byte frames), %.1f s "
                "measured after 1 s warm-up, %d client threads, %d server threads, median of %d "
                "round(s)%s%s\n\n",
                o.channels, o.rate, frameBytes, o.seconds, o.threads, o.serverThreads, o.rounds,
                o.pinning.empty() ? "" : ", ", o.pinning.c_str());
    std::printf("%-10s %6s %10s %10s %8s %8s %8s %8s %9s %8s %6s %11s %8s\n", "system", "conns",
                "offered/s", "deliv/s", "missing", "p50 us", "p99 us", "p99.9 us", "p99/floor",
                "cpu us/f", "sys %", "idle B/conn", "load MiB");
    for (const auto& f : all) {
        if (!f.ran) {
            std::printf("%-10s did not run\n", f.name.c_str());
            continue;
        }
        std::printf("%-10s %6zu %10.0f %10.0f %8llu %8s %8s %8s %9s %8.2f %6.0f %11.0f %8.1f\n",
                    f.name.c_str(), f.connections, f.offeredPerSecond, f.deliveredPerSecond,
                    static_cast<unsigned long long>(f.missing), micros(f.p50).c_str(),
                    micros(f.p99).c_str(), micros(f.p999).c_str(),
                    floor ? ratio(f.p99, floor->p99).c_str() : "-", f.cpuUsPerFrame,
                    f.systemShare * 100, f.idleBytesPerConnection,
                    static_cast<double>(f.loadedRssKiB) / 1024.0);
    }
    std::printf("(deliv/s: frames sent and received inside the window; missing: sent inside it but "
                "not received by the end, a second after sending stopped, and counted as later "
                "than every frame that came; cpu us/f: the server's CPU time inside the window "
                "per frame that arrived in it, sys %%: its kernel share)\n");
    if (relay != nullptr) {
        std::printf("\ntov-relay beside the others (delivered/s, p99 and CPU per frame ratios):\n");
        for (const auto& f : all) {
            if (f.ran && &f != relay) {
                std::printf("  vs %-10s throughput %s, p99 %s, cpu/frame %s\n", f.name.c_str(),
                            ratio(relay->deliveredPerSecond, f.deliveredPerSecond).c_str(),
                            ratio(relay->p99, f.p99).c_str(),
                            ratio(relay->cpuUsPerFrame, f.cpuUsPerFrame).c_str());
            }
        }
    }
    for (const auto& f : all) {
        if (f.connectFailures > 0) {
            std::printf("note: %s refused %llu connections\n", f.name.c_str(),
                        static_cast<unsigned long long>(f.connectFailures));
        }
        if (f.unprimed > 0) {
            std::printf("note: %llu clients of %s had no frame through in 30 s before measuring\n",
                        static_cast<unsigned long long>(f.unprimed), f.name.c_str());
        }
        if (f.ran && f.sentPerSecond < 0.99 * f.offeredPerSecond) {
            std::printf("note: the clients sent only %.0f of %.0f frames/s to %s\n",
                        f.sentPerSecond, f.offeredPerSecond, f.name.c_str());
        }
    }
}

void print(const std::vector<Saturation>& all, const Options& o) {
    std::printf(
        "\nsaturation: %d channels x 2 clients from %.1f frames/s per client, x%.2f a step, "
        "%.1f s measured after 1 s warm-up per step, p99 bound %.1f ms, %d tries a step, %d "
        "client threads, %d server threads, median of %d round(s)%s%s\n\n",
        o.channels, o.rate, o.step, o.seconds, o.saturateP99Us / 1000, o.tries, o.threads,
        o.serverThreads, o.rounds, o.pinning.empty() ? "" : ", ", o.pinning.c_str());
    std::printf("%-10s %14s %10s  %s\n", "system", "sustained/s", "p99 us", "then");
    for (const auto& s : all) {
        if (!s.ran) {
            std::printf("%-10s did not run\n", s.name.c_str());
            continue;
        }
        if (s.sustainedPerSecond == 0) {
            std::printf("%-10s %14s %10s  %s\n", s.name.c_str(), "none", "-", s.stoppedBy.c_str());
            continue;
        }
        std::printf("%-10s %14.0f %10.0f  %s\n", s.name.c_str(), s.sustainedPerSecond, s.p99,
                    s.stoppedBy.c_str());
    }
    std::printf("\nsustained rate, row over column:\n%-10s", "");
    for (const auto& column : all) {
        std::printf(" %10s", column.name.c_str());
    }
    std::printf("\n");
    for (const auto& row : all) {
        std::printf("%-10s", row.name.c_str());
        for (const auto& column : all) {
            std::printf(" %10s",
                        row.ran && column.ran
                            ? ratio(row.sustainedPerSecond, column.sustainedPerSecond).c_str()
                            : "-");
        }
        std::printf("\n");
    }
}

enum class Parsed { Run, Help, Wrong };

Parsed parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark", 0) == 0) {
            continue; // ./tov bench passes Google Benchmark's flags to every program
        }
        if (arg == "--help" || arg == "-h") {
            return Parsed::Help;
        }
        if (i + 1 >= argc) {
            return Parsed::Wrong;
        }
        const std::string value = argv[++i];
        try {
            if (arg == "--channels") {
                o.channels = std::stoi(value);
            } else if (arg == "--rate") {
                o.rate = std::stod(value);
            } else if (arg == "--seconds") {
                o.seconds = std::stod(value);
            } else if (arg == "--threads") {
                o.threads = std::stoi(value);
            } else if (arg == "--rounds") {
                o.rounds = std::stoi(value);
            } else if (arg == "--server-threads") {
                o.serverThreads = std::stoi(value);
            } else if (arg == "--relay") {
                o.relayProgram = value;
            } else if (arg == "--baseline") {
                o.baselineProgram = value;
            } else if (arg == "--saturate") {
                o.saturateP99Us = std::stod(value) * 1000;
                if (o.saturateP99Us <= 0) {
                    return Parsed::Wrong;
                }
            } else if (arg == "--step") {
                o.step = std::stod(value);
            } else if (arg == "--tries") {
                o.tries = std::stoi(value);
            } else if (arg == "--server-cpus" || arg == "--client-cpus") {
                auto& cpus = arg == "--server-cpus" ? o.serverCpus : o.clientCpus;
                cpus = cpuList(value);
                if (!cpus) {
                    return Parsed::Wrong;
                }
                o.pinning += (o.pinning.empty() ? "" : ", ") + arg.substr(2) + " " + value;
            } else if (arg == "--systems") {
                o.systems.clear();
                std::stringstream list(value);
                for (std::string s; std::getline(list, s, ',');) {
                    o.systems.push_back(s);
                }
            } else {
                return Parsed::Wrong;
            }
        } catch (const std::exception&) {
            return Parsed::Wrong;
        }
    }
    const auto named = [&o](const std::string& name) {
        return std::find(o.systems.begin(), o.systems.end(), name) != o.systems.end();
    };
    if (!o.baselineProgram.empty() && !named("baseline")) {
        const auto relay = std::find(o.systems.begin(), o.systems.end(), "tov-relay");
        o.systems.insert(relay == o.systems.end() ? relay : relay + 1, "baseline");
    }
    if (named("baseline") && o.baselineProgram.empty()) {
        return Parsed::Wrong;
    }
    if (o.channels < 1 || o.rate <= 0 || o.seconds <= 0 || o.threads < 1 || o.serverThreads < 1 ||
        o.rounds < 1 || o.step <= 1 || o.tries < 1) {
        return Parsed::Wrong;
    }
    return Parsed::Run;
}

// Rounds take turns, so a machine that is busier for a while burdens every system alike.
template <typename Result>
std::vector<Result> inRounds(const std::vector<const System*>& chosen, const Options& o,
                             const std::function<Result(const System&)>& once) {
    std::vector<std::vector<Result>> rounds(chosen.size());
    for (int round = 0; round < o.rounds; ++round) {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (round + i > 0) {
                // The last system's sockets and memory are gone before the next one starts.
                std::this_thread::sleep_for(2s);
            }
            std::cerr << "tov-bench-relay: round " << round + 1 << ", " << chosen[i]->name << "\n";
            rounds[i].push_back(once(*chosen[i]));
        }
    }
    std::vector<Result> all;
    for (const auto& perSystem : rounds) {
        all.push_back(median(perSystem));
    }
    return all;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--echo-server") {
        return runEchoServer(static_cast<std::uint16_t>(std::stoi(argv[2])), std::stoi(argv[3]));
    }
    Options options;
    switch (parse(argc, argv, options)) {
    case Parsed::Help:
        std::cout << usage;
        return 0;
    case Parsed::Wrong:
        std::cerr << usage;
        return 2;
    case Parsed::Run:
        break;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Each list must name a CPU this program may use; every thread started from here on (the
    // clients, the sampler) inherits the clients' CPUs.
    cpu_set_t own;
    ::pthread_getaffinity_np(::pthread_self(), sizeof own, &own);
    for (const auto* cpus : {&options.serverCpus, &options.clientCpus}) {
        if (*cpus && ::pthread_setaffinity_np(::pthread_self(), sizeof **cpus, &**cpus) != 0) {
            std::cerr << "tov-bench-relay: "
                      << (cpus == &options.serverCpus ? "--server-cpus" : "--client-cpus")
                      << " names no CPU this program may use\n";
            return 2;
        }
    }
    if (!options.clientCpus) {
        ::pthread_setaffinity_np(::pthread_self(), sizeof own, &own);
    }
    // Every client is a descriptor here and every server side one in the server: ask for all.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const auto needed = static_cast<rlim_t>(options.channels) * 2 + 64;
    if (needed > files.rlim_cur) {
        std::cerr << "tov-bench-relay: " << options.channels << " channels need about " << needed
                  << " descriptors per process; the limit here is " << files.rlim_cur << "\n";
        return 2;
    }
    const auto known = systems();
    std::vector<const System*> chosen;
    for (const auto& name : options.systems) {
        const auto it = std::find_if(known.begin(), known.end(),
                                     [&](const System& s) { return s.name == name; });
        if (it == known.end()) {
            std::cerr << "tov-bench-relay: unknown system '" << name << "'\n" << usage;
            return 2;
        }
        chosen.push_back(&*it);
    }
    const auto loadBefore = loadAverage();
    if (options.saturateP99Us > 0) {
        print(inRounds<Saturation>(chosen, options,
                                   [&](const System& s) { return saturate(s, options); }),
              options);
    } else {
        print(inRounds<Figures>(chosen, options,
                                [&](const System& s) {
                                    auto f = Session(s, options).measure(options.rate);
                                    // Each round's own figures, so that a median hides no outlier.
                                    std::cerr << "tov-bench-relay:   " << s.name << ": p50 "
                                              << f.p50 << " us, p99 " << f.p99 << " us, missing "
                                              << f.missing << ", cpu " << f.cpuUsPerFrame
                                              << " us/frame\n";
                                    return f;
                                }),
              options);
    }
    std::printf("load average before: %s; after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
