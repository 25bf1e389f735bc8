// tov-bench-relay: a load program for the relay. It opens C channels of two clients each on real
// sockets, has every client send 100-byte frames at a fixed rate to its partner, and prints the
// delivered throughput, the latency percentiles and the server's memory per connection. In the
// same run the same clients drive redis-server (PUBLISH/SUBSCRIBE over RESP3), nats-server
// (PUB/SUB) and a bare TCP echo server as the floor, so the figures stand side by side.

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
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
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

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
namespace frame = tov::frame;

constexpr std::size_t frameBytes = 100;

struct Options {
    int channels = 1000;
    double rate = 10; // frames per second per client
    double seconds = 5;
    int threads = 4;       // client threads of this program
    int serverThreads = 4; // tov-relay's event loops and the echo server's threads
    int rounds = 1;        // each round drives every system once; the figures are the medians
    std::vector<std::string> systems = {"tcp-floor", "tov-relay", "nats", "redis"};
};

const char* usage =
    "usage: tov-bench-relay [--channels C] [--rate FRAMES_PER_S_PER_CLIENT] [--seconds S]\n"
    "                       [--threads N] [--server-threads N] [--rounds R] [--systems a,b,...]\n"
    "systems: tcp-floor tov-relay nats redis (default: all four, in that order)\n";

// ---- child processes -------------------------------------------------------------------------

pid_t spawn(const std::vector<std::string>& argv, const std::string& logFile) {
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
    return rc == 0 ? pid : -1;
}

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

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
    auto a = loopback(0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

long rssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            in >> kib;
            return kib;
        }
        in.ignore(1 << 16, '\n');
    }
    return 0;
}

// ---- the four systems: how a client joins, and how a frame goes out -------------------------

struct System {
    std::string name;
    std::function<std::vector<std::string>(std::uint16_t port, const Options&)> command;
    // First bytes on a client's connection.
    std::function<std::string(int channel, int side)> join;
    // A frame as sent to the partner.
    std::function<std::string(int channel, int side, std::string_view frame)> wrap;
};

std::string inbox(int channel, int side) {
    return "c" + std::to_string(channel) + "." + std::to_string(side);
}

std::string thisProgram() {
    char self[4096];
    const auto n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    return n > 0 ? std::string(self, static_cast<std::size_t>(n)) : std::string();
}

std::string relayProgram() {
    std::string dir = thisProgram();
    dir = dir.substr(0, dir.rfind('/'));
    // bench/relay/ beside relay/ in the build tree.
    return dir + "/../../relay/tov-relay";
}

std::vector<System> systems() {
    return {
        {"tov-relay",
         [](std::uint16_t port, const Options& o) {
             return std::vector<std::string>{relayProgram(),
                                             "--listen",
                                             "127.0.0.1:" + std::to_string(port),
                                             "--threads",
                                             std::to_string(o.serverThreads),
                                             "--max-connections",
                                             "1000000"};
         },
         [](int channel, int) { return frame::subscriptionFrame("c" + std::to_string(channel)); },
         [](int, int, std::string_view f) { return std::string(f); }},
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
    std::vector<int> loops;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        loops.push_back(::epoll_create1(EPOLL_CLOEXEC));
        workers.emplace_back([ep = loops.back()] {
            std::vector<char> buffer(64 * 1024);
            epoll_event events[256];
            for (;;) {
                const int n = ::epoll_wait(ep, events, 256, -1);
                for (int i = 0; i < n; ++i) {
                    const int fd = events[i].data.fd;
                    const auto got = ::read(fd, buffer.data(), buffer.size());
                    if (got <= 0) {
                        ::close(fd);
                        continue;
                    }
                    // Blocking writes: the floor does nothing but send the bytes back.
                    std::size_t sent = 0;
                    while (sent < static_cast<std::size_t>(got)) {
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
    for (std::size_t next = 0;; ++next) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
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
};

struct Timeline {
    Clock::time_point start;       // sending begins
    Clock::time_point windowStart; // after the warm-up
    Clock::time_point windowEnd;   // sending stops
    Clock::time_point end;         // the last frames have had time to arrive
};

struct ThreadResult {
    std::vector<std::uint32_t> latencyUs; // of frames received inside the window
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    std::uint64_t connectFailures = 0;
};

// A 100-byte message frame carrying its send time.
std::string timedFrame(Clock::time_point now) {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch());
    std::string json = "{\"t\":" + std::to_string(ns.count()) + ",\"p\":\"";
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
        ++result.received;
        const auto sentAt = sendTimeOf(std::string_view(c.in).substr(s, e - s));
        if (sentAt && now >= timeline.windowStart && now < timeline.windowEnd) {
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
        : system(system), port(port), clients(std::move(clients)) {}

    void connectAll(ThreadResult& result) {
        ep = ::epoll_create1(EPOLL_CLOEXEC);
        const int one = 1;
        for (auto& c : clients) {
            for (int attempt = 0; attempt < 50 && c.fd < 0; ++attempt) {
                c.fd = connectTo(port);
                if (c.fd < 0) {
                    std::this_thread::sleep_for(20ms);
                }
            }
            if (c.fd < 0) {
                ++result.connectFailures;
                continue;
            }
            ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::fcntl(c.fd, F_SETFL, ::fcntl(c.fd, F_GETFL) | O_NONBLOCK);
            epoll_event ev{};
            ev.events = EPOLLIN;
            ev.data.ptr = &c;
            ::epoll_ctl(ep, EPOLL_CTL_ADD, c.fd, &ev);
            c.out = system.join(c.channel, c.side);
            flush(c, ep);
        }
    }

    // Each client sends once per period, the clients of a thread spread evenly over it.
    void run(const Timeline& timeline, double rate, ThreadResult& result) {
        const auto period =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate));
        const auto n = static_cast<long>(clients.size());
        long due = 0; // sends so far, over all clients of this thread
        epoll_event events[512];
        for (;;) {
            const auto now = Clock::now();
            if (now >= timeline.end) {
                break;
            }
            auto dueAt = [&](long k) {
                return timeline.start + period * (k / n) + period * (k % n) / n;
            };
            while (now < timeline.windowEnd && dueAt(due) <= now) {
                auto& c = clients[static_cast<std::size_t>(due % n)];
                if (c.fd >= 0) {
                    c.out += system.wrap(c.channel, c.side, timedFrame(Clock::now()));
                    flush(c, ep);
                    ++result.sent;
                }
                ++due;
            }
            const auto next = now < timeline.windowEnd ? dueAt(due) : timeline.end;
            const auto waitMs = std::max<long>(
                0,
                std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count());
            const int ready =
                ::epoll_wait(ep, events, 512, static_cast<int>(std::min<long>(waitMs, 50)));
            for (int i = 0; i < ready; ++i) {
                auto& c = *static_cast<Client*>(events[i].data.ptr);
                if (events[i].events & EPOLLOUT) {
                    flush(c, ep);
                }
                if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) {
                    readFrom(c, timeline, result);
                }
            }
        }
    }

    void closeAll() {
        for (auto& c : clients) {
            if (c.fd >= 0) {
                // A reset, not a close handshake: no TIME_WAIT piles up between systems.
                const linger hard{1, 0};
                ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                ::close(c.fd);
                c.fd = -1;
            }
        }
        ::close(ep);
    }

  private:
    void readFrom(Client& c, const Timeline& timeline, ThreadResult& result) {
        char chunk[16 * 1024];
        for (;;) {
            const auto n = ::recv(c.fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                c.in.append(chunk, static_cast<std::size_t>(n));
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                ::epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                ::close(c.fd);
                c.fd = -1;
            }
            break;
        }
        receive(c, system, timeline, result);
        if (c.fd >= 0 && !c.out.empty()) {
            flush(c, ep);
        }
    }

    const System& system;
    std::uint16_t port;
    std::vector<Client> clients;
    int ep = -1;
};

struct Figures {
    std::string name;
    std::size_t connections = 0;
    std::uint64_t connectFailures = 0;
    double offeredPerSecond = 0;
    double deliveredPerSecond = 0;
    std::uint64_t sent = 0;
    std::uint64_t received = 0;
    double p50 = 0, p99 = 0, p999 = 0; // microseconds
    double idleBytesPerConnection = 0;
    long loadedRssKiB = 0;
    bool ran = false;
};

double percentile(std::vector<std::uint32_t>& v, double q) {
    if (v.empty()) {
        return 0;
    }
    const auto k = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1));
    std::nth_element(v.begin(), v.begin() + static_cast<long>(k), v.end());
    return v[k];
}

bool waitListening(std::uint16_t port, pid_t pid) {
    for (int i = 0; i < 500; ++i) {
        const int fd = connectTo(port);
        if (fd >= 0) {
            ::close(fd);
            return true;
        }
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

Figures drive(const System& system, const Options& o) {
    Figures f;
    f.name = system.name;
    const auto port = freePort();
    const auto log = "/tmp/tov-bench-relay-" + system.name + ".log";
    const pid_t pid = spawn(system.command(port, o), log);
    if (pid < 0 || !waitListening(port, pid)) {
        std::cerr << "tov-bench-relay: " << system.name << " did not start (see " << log << ")\n";
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        return f;
    }
    std::this_thread::sleep_for(200ms);
    const long baseKiB = rssKiB(pid);

    std::vector<std::vector<Client>> shares(static_cast<std::size_t>(o.threads));
    for (int ch = 0; ch < o.channels; ++ch) {
        for (int side = 0; side < 2; ++side) {
            Client c;
            c.channel = ch;
            c.side = side;
            shares[static_cast<std::size_t>((ch * 2 + side) % o.threads)].push_back(std::move(c));
        }
    }
    std::vector<std::unique_ptr<ClientThread>> threads;
    std::vector<ThreadResult> results(shares.size());
    for (auto& share : shares) {
        threads.push_back(std::make_unique<ClientThread>(system, port, std::move(share)));
    }
    {
        std::vector<std::thread> connecting;
        for (std::size_t t = 0; t < threads.size(); ++t) {
            connecting.emplace_back([&, t] { threads[t]->connectAll(results[t]); });
        }
        for (auto& t : connecting) {
            t.join();
        }
    }
    for (const auto& r : results) {
        f.connectFailures += r.connectFailures;
    }
    f.connections = static_cast<std::size_t>(o.channels) * 2 - f.connectFailures;
    // Idle: every client connected and subscribed, nothing sent yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(500 + o.channels / 10));
    const long idleKiB = rssKiB(pid);
    f.idleBytesPerConnection =
        f.connections ? static_cast<double>(idleKiB - baseKiB) * 1024.0 / f.connections : 0;

    Timeline timeline;
    timeline.start = Clock::now() + 100ms;
    timeline.windowStart = timeline.start + 1s;
    timeline.windowEnd = timeline.windowStart + std::chrono::duration_cast<Clock::duration>(
                                                    std::chrono::duration<double>(o.seconds));
    timeline.end = timeline.windowEnd + 1s;
    {
        std::vector<std::thread> running;
        for (std::size_t t = 0; t < threads.size(); ++t) {
            running.emplace_back([&, t] { threads[t]->run(timeline, o.rate, results[t]); });
        }
        std::thread sampler([&] {
            std::this_thread::sleep_until(timeline.windowStart +
                                          (timeline.windowEnd - timeline.windowStart) / 2);
            f.loadedRssKiB = rssKiB(pid);
        });
        for (auto& t : running) {
            t.join();
        }
        sampler.join();
    }
    for (auto& t : threads) {
        t->closeAll();
    }
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);

    std::vector<std::uint32_t> latencies;
    for (auto& r : results) {
        f.sent += r.sent;
        f.received += r.received;
        latencies.insert(latencies.end(), r.latencyUs.begin(), r.latencyUs.end());
    }
    f.offeredPerSecond = static_cast<double>(f.connections) * o.rate;
    f.deliveredPerSecond = static_cast<double>(latencies.size()) / o.seconds;
    f.p50 = percentile(latencies, 0.50);
    f.p99 = percentile(latencies, 0.99);
    f.p999 = percentile(latencies, 0.999);
    f.ran = true;
    return f;
}

// How busy the machine was: the figures mean little when it was crowded.
std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five;
    in >> one >> five;
    return one + " (1 min), " + five + " (5 min) on " +
           std::to_string(std::thread::hardware_concurrency()) + " cores";
}

// Each figure is the median of its rounds (a round that did not run counts as nothing).
Figures median(std::vector<Figures>& rounds) {
    Figures m = rounds.front();
    m.ran = std::all_of(rounds.begin(), rounds.end(), [](const Figures& f) { return f.ran; });
    const auto mid = [&](auto field) {
        std::vector<double> values;
        for (const auto& f : rounds) {
            values.push_back(static_cast<double>(f.*field));
        }
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                         values.end());
        return values[values.size() / 2];
    };
    m.deliveredPerSecond = mid(&Figures::deliveredPerSecond);
    m.p50 = mid(&Figures::p50);
    m.p99 = mid(&Figures::p99);
    m.p999 = mid(&Figures::p999);
    m.idleBytesPerConnection = mid(&Figures::idleBytesPerConnection);
    m.loadedRssKiB = static_cast<long>(mid(&Figures::loadedRssKiB));
    m.sent = static_cast<std::uint64_t>(mid(&Figures::sent));
    m.received = static_cast<std::uint64_t>(mid(&Figures::received));
    return m;
}

std::optional<Options> parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--benchmark", 0) == 0) {
            continue; // ./tov bench passes Google Benchmark's flags to every program
        }
        if (i + 1 >= argc) {
            return std::nullopt;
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
            } else if (arg == "--systems") {
                o.systems.clear();
                std::stringstream list(value);
                for (std::string s; std::getline(list, s, ',');) {
                    o.systems.push_back(s);
                }
            } else {
                return std::nullopt;
            }
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }
    if (o.channels < 1 || o.rate <= 0 || o.seconds <= 0 || o.threads < 1 || o.serverThreads < 1 ||
        o.rounds < 1) {
        return std::nullopt;
    }
    return o;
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
                "round(s)\n\n",
                o.channels, o.rate, frameBytes, o.seconds, o.threads, o.serverThreads, o.rounds);
    std::printf("%-10s %7s %11s %11s %8s %9s %9s %9s %9s %10s %10s\n", "system", "conns",
                "offered/s", "deliv/s", "missing", "p50 us", "p99 us", "p99.9 us", "p99/floor",
                "idle B/conn", "load MiB");
    for (const auto& f : all) {
        if (!f.ran) {
            std::printf("%-10s did not run\n", f.name.c_str());
            continue;
        }
        const double p99Ratio = floor && floor->p99 > 0 ? f.p99 / floor->p99 : 0;
        std::printf("%-10s %7zu %11.0f %11.0f %8llu %9.0f %9.0f %9.0f %9.2f %10.0f %10.1f\n",
                    f.name.c_str(), f.connections, f.offeredPerSecond, f.deliveredPerSecond,
                    static_cast<unsigned long long>(f.sent > f.received ? f.sent - f.received : 0),
                    f.p50, f.p99, f.p999, p99Ratio, f.idleBytesPerConnection,
                    static_cast<double>(f.loadedRssKiB) / 1024.0);
    }
    std::printf("(missing: sent but not received by the end, a second after sending stopped)\n");
    if (relay != nullptr) {
        std::printf("\ntov-relay beside the others (delivered/s ratio, p99 ratio):\n");
        for (const auto& f : all) {
            if (f.ran && &f != relay && f.deliveredPerSecond > 0 && f.p99 > 0) {
                std::printf("  vs %-10s throughput x%.2f, p99 x%.2f\n", f.name.c_str(),
                            relay->deliveredPerSecond / f.deliveredPerSecond, relay->p99 / f.p99);
            }
        }
    }
    for (const auto& f : all) {
        if (f.connectFailures > 0) {
            std::printf("note: %s refused %llu connections\n", f.name.c_str(),
                        static_cast<unsigned long long>(f.connectFailures));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--echo-server") {
        return runEchoServer(static_cast<std::uint16_t>(std::stoi(argv[2])), std::stoi(argv[3]));
    }
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << usage;
        return 2;
    }
    ::signal(SIGPIPE, SIG_IGN);
    // Every client is a descriptor here and every server side one in the server: ask for all.
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    const auto needed = static_cast<rlim_t>(options->channels) * 2 + 64;
    if (needed > files.rlim_cur) {
        std::cerr << "tov-bench-relay: " << options->channels << " channels need about " << needed
                  << " descriptors per process; the limit here is " << files.rlim_cur << "\n";
        return 2;
    }
    const auto known = systems();
    std::vector<const System*> chosen;
    for (const auto& name : options->systems) {
        const auto it = std::find_if(known.begin(), known.end(),
                                     [&](const System& s) { return s.name == name; });
        if (it == known.end()) {
            std::cerr << "tov-bench-relay: unknown system '" << name << "'\n" << usage;
            return 2;
        }
        chosen.push_back(&*it);
    }
    const auto loadBefore = loadAverage();
    // Rounds take turns, so a machine that is busier for a while burdens every system alike.
    std::vector<std::vector<Figures>> rounds(chosen.size());
    for (int round = 0; round < options->rounds; ++round) {
        for (std::size_t i = 0; i < chosen.size(); ++i) {
            if (round + i > 0) {
                // The last system's sockets and memory are gone before the next one starts.
                std::this_thread::sleep_for(2s);
            }
            std::cerr << "tov-bench-relay: round " << round + 1 << ", " << chosen[i]->name << "\n";
            rounds[i].push_back(drive(*chosen[i], *options));
        }
    }
    std::vector<Figures> all;
    for (auto& perSystem : rounds) {
        all.push_back(median(perSystem));
    }
    print(all, *options);
    std::printf("load average before: %s; after: %s\n", loadBefore.c_str(), loadAverage().c_str());
    return 0;
}
