#pragma once

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tov::social::testkit {

// A one-connection-at-a-time HTTP server on 127.0.0.1 and a free port. It keeps every request
// exactly as received and answers each with the configured status.
class LocalHttpServer {
  public:
    LocalHttpServer();
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    std::string baseUrl() const;
    // Without a body, answers {"id":"<n>"} for the n-th request, counting from 1.
    void answerWith(int status, std::string body = {});
    // Held requests get no answer until released (or the server stops).
    void holdAnswers();
    void releaseAnswers();

    std::vector<std::string> requests() const;
    // Waits until `count` requests have arrived; false at the deadline.
    bool waitForRequests(size_t count, std::chrono::milliseconds limit) const;

  private:
    void serve();
    void handle(int client);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int status_ = 200;
    std::string body_;
    bool holding_ = false;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort();

struct HttpRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};
HttpRequest parseRequest(const std::string& raw);

struct FormPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};
// The parts of a multipart/form-data body, in order; empty when it is not one.
std::vector<FormPart> parseMultipart(const HttpRequest& request);

} // namespace tov::social::testkit
