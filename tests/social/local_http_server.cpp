/*
 * Runs a small HTTP server on its own thread, so that a test can see the exact bytes a client sent
 * and choose the reply. The constructor binds and listens before it starts the thread; serve()
 * then accepts a connection, lets handle() read, record and answer it, and closes it before
 * accepting the next. The test's thread and the server's share the configured answer, the hold
 * flag and the request list under one mutex, and one condition variable signals arrivals, releases
 * and shutdown. The parsing functions use none of that state.
 */
#include "tests/social/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace tov::social::testkit {
namespace {

// Bounds how long an idle server takes to notice stopping_, since serve() looks at the flag only
// between polls.
constexpr int kPollMs = 20;
// Applies to each wait for more bytes, not to the whole request, so every piece that arrives
// starts it afresh.
constexpr int kReadLimitMs = 5000;

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    const auto last = text.find_last_not_of(" \t\r");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

int boundLoopbackSocket() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        throw std::runtime_error("socket failed");
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

int portOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Reads a whole request: the head, then as many body bytes as Content-Length says.
std::string readRequest(int client) {
    std::string raw;
    size_t wanted = std::string::npos;
    char buffer[4096];
    while (wanted == std::string::npos || raw.size() < wanted) {
        pollfd waiting{client, POLLIN, 0};
        // A timeout, an error or a closed connection ends the loop, and the caller gets whatever
        // had arrived.
        if (::poll(&waiting, 1, kReadLimitMs) <= 0) {
            break;
        }
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        raw.append(buffer, static_cast<size_t>(got));
        const auto headEnd = raw.find("\r\n\r\n");
        if (wanted == std::string::npos && headEnd != std::string::npos) {
            // Parsed once, when the blank line first appears. If it starts at 100 and
            // Content-Length is 20, wanted becomes 100 + 4 + 20 = 124; without the header there is
            // no body to wait for.
            const auto head = parseRequest(raw.substr(0, headEnd + 4));
            const auto length = head.headers.find("content-length");
            wanted = headEnd + 4 + (length == head.headers.end() ? 0 : std::stoul(length->second));
        }
    }
    return raw;
}

void sendAll(int client, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
        // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
        // client into an error result instead of a SIGPIPE, which would end the test process.
        const ssize_t n = ::send(client, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) {
            return;
        }
        sent += static_cast<size_t>(n);
    }
}

} // namespace

// listener_ is declared before port_, so it is bound by the time portOf() asks for its number.
LocalHttpServer::LocalHttpServer() : listener_(boundLoopbackSocket()), port_(portOf(listener_)) {
    ::listen(listener_, 8);
    thread_ = std::thread([this] { serve(); });
}

LocalHttpServer::~LocalHttpServer() {
    {
        // stopping_ is atomic, but without the lock the change could fall between handle()
        // checking its condition and going to sleep, and the notification would be lost.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    // serve() polls listener_ until it returns, so the thread must end before the socket is
    // closed.
    thread_.join();
    ::close(listener_);
}

std::string LocalHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

// A request already being held gets the new values too, because handle() reads them only after its
// wait.
void LocalHttpServer::answerWith(int status, std::string body) {
    std::lock_guard lock(mutex_);
    status_ = status;
    body_ = std::move(body);
}

void LocalHttpServer::holdAnswers() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void LocalHttpServer::releaseAnswers() {
    {
        std::lock_guard lock(mutex_);
        holding_ = false;
    }
    changed_.notify_all();
}

std::vector<std::string> LocalHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LocalHttpServer::waitForRequests(size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
}

void LocalHttpServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, kPollMs) <= 0) {
            continue;
        }
        const int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0) {
            handle(client);
            ::close(client);
        }
    }
}

void LocalHttpServer::handle(int client) {
    const std::string raw = readRequest(client);
    int status = 0;
    std::string body;
    {
        std::unique_lock lock(mutex_);
        // Recorded before the wait, so waitForRequests() can see a request whose answer is still
        // held.
        requests_.push_back(raw);
        changed_.notify_all();
        changed_.wait(lock, [this] { return !holding_ || stopping_; });
        if (stopping_) {
            return;
        }
        status = status_;
        // One connection is handled at a time, so the list's size is this request's number: the
        // third gets {"id":"3"}.
        body = body_.empty() ? R"({"id":")" + std::to_string(requests_.size()) + R"("})" : body_;
    }
    sendAll(client, "HTTP/1.1 " + std::to_string(status) +
                        " Answer\r\nContent-Type: application/json\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

int closedPort() {
    const int fd = boundLoopbackSocket();
    const int port = portOf(fd);
    ::close(fd);
    return port;
}

HttpRequest parseRequest(const std::string& raw) {
    HttpRequest request;
    const auto headEnd = raw.find("\r\n\r\n");
    const std::string head = raw.substr(0, headEnd);
    request.body = headEnd == std::string::npos ? std::string() : raw.substr(headEnd + 4);
    size_t lineStart = 0;
    for (bool first = true; lineStart <= head.size(); first = false) {
        auto lineEnd = head.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) {
            lineEnd = head.size();
        }
        const std::string line = head.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        if (first) {
            const auto space = line.find(' ');
            request.method = line.substr(0, space);
            // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so this takes 7 - 4 - 1 = 2
            // characters from 5: "/a".
            request.target = line.substr(space + 1, line.rfind(' ') - space - 1);
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos) {
            // A header that is repeated keeps its last value.
            request.headers[lower(line.substr(0, colon))] = trim(line.substr(colon + 1));
        }
    }
    return request;
}

namespace {

// The value of `key="..."` in a header such as Content-Disposition.
std::string quotedAttribute(const std::string& header, const std::string& key) {
    const std::string marker = " " + key + "=\""; // the space keeps "filename" from matching "name"
    const auto start = header.find(marker);
    if (start == std::string::npos) {
        return {};
    }
    const auto valueStart = start + marker.size();
    return header.substr(valueStart, header.find('"', valueStart) - valueStart);
}

} // namespace

std::vector<FormPart> parseMultipart(const HttpRequest& request) {
    const auto type = request.headers.find("content-type");
    const std::string prefix = "multipart/form-data; boundary=";
    if (type == request.headers.end() || type->second.rfind(prefix, 0) != 0) {
        return {};
    }
    const std::string delimiter = "--" + type->second.substr(prefix.size());
    std::vector<FormPart> parts;
    const std::string& body = request.body;
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const size_t partStart = at + delimiter.size();
        if (body.compare(partStart, 2, "--") == 0) {
            break; // closing delimiter
        }
        // The line break before a delimiter belongs to the delimiter, so searching for both keeps
        // it out of the content. A part with no delimiter after it is dropped.
        const size_t next = body.find("\r\n" + delimiter, partStart);
        if (next == std::string::npos) {
            break;
        }
        const std::string part = body.substr(partStart + 2, next - partStart - 2);
        const auto headEnd = part.find("\r\n\r\n");
        // parseRequest() takes its first line as the request line, so a dummy one is put in front
        // of the part's headers.
        const auto headers = parseRequest("X / X\r\n" + part.substr(0, headEnd) + "\r\n\r\n");
        FormPart parsed;
        const std::string disposition = headers.headers.count("content-disposition")
                                            ? headers.headers.at("content-disposition")
                                            : std::string();
        parsed.name = quotedAttribute(disposition, "name");
        parsed.filename = quotedAttribute(disposition, "filename");
        if (headers.headers.count("content-type")) {
            parsed.contentType = headers.headers.at("content-type");
        }
        parsed.content = headEnd == std::string::npos ? std::string() : part.substr(headEnd + 4);
        parts.push_back(std::move(parsed));
        // Steps over the line break so that `at` points to the delimiter itself, as the top of the
        // loop expects.
        at = next + 2;
    }
    return parts;
}

} // namespace tov::social::testkit
