// The browser's transport: the page's fetch (social/graph_fetch.js). The web build has no
// threads; fetch answers later, from the browser's event loop, on the game's own thread.
#include "social/graph_request.h"

#include <emscripten/emscripten.h>

#include <deque>
#include <map>
#include <optional>
#include <utility>

extern "C" {
// social/graph_fetch.js: a form is built field by field, then sent; the answer is taken once
// the page reports it through tovGraphFetchDone.
void tovGraphFormText(int id, const char* name, const char* value, int valueLength);
void tovGraphFormFile(int id, const char* name, const char* bytes, int length, const char* filename,
                      const char* contentType);
void tovGraphFetch(int id, const char* url, const char* method, const char* authorization,
                   int timeoutMs, int maxBytes);
void tovGraphTakeAnswer(int id, char* into, int length);
void tovGraphAbandon(int id);
}

namespace tov::social {
namespace {

class FetchGraphTransport;

// The call each fetch in flight belongs to; a transport destroyed meanwhile is gone from it.
std::map<int, FetchGraphTransport*>& inFlight() {
    static std::map<int, FetchGraphTransport*> calls;
    return calls;
}

int nextCallId() {
    static int id = 0;
    return ++id;
}

class FetchGraphTransport final : public GraphTransport {
  public:
    explicit FetchGraphTransport(const SocialNetworkSettings& settings) : settings_(settings) {}

    ~FetchGraphTransport() override {
        if (current_) {
            inFlight().erase(current_->id);
            tovGraphAbandon(current_->id);
        }
    }

    FetchGraphTransport(const FetchGraphTransport&) = delete;
    FetchGraphTransport& operator=(const FetchGraphTransport&) = delete;

    void send(GraphCall call, Done done) override {
        waiting_.push_back(Job{0, std::move(call), std::move(done)});
        startNext();
    }

    // The page's answer to the call in flight: an HTTP status and body, or a failure's text.
    void finished(int status, int length, bool failed) {
        Job job = std::move(*current_);
        current_.reset();
        inFlight().erase(job.id);
        std::string answer(static_cast<size_t>(length), '\0');
        tovGraphTakeAnswer(job.id, answer.data(), length);
        job.done(failed ? graphFailure(std::move(answer)) : graphAnswer(status, std::move(answer)));
        startNext();
    }

  private:
    struct Job {
        int id;
        GraphCall call;
        Done done;
    };

    // One call at a time, in the order sent; a call that cannot be made reports at once (to the
    // network, which hands it on through the queue) and the next one starts.
    void startNext() {
        while (!current_ && !waiting_.empty()) {
            Job job = std::move(waiting_.front());
            waiting_.pop_front();
            auto prepared = prepareGraphRequest(settings_, job.call);
            if (auto* error = std::get_if<std::string>(&prepared)) {
                job.done(graphFailure(std::move(*error)));
                continue;
            }
            const GraphRequest& request = std::get<GraphRequest>(prepared);
            job.id = nextCallId();
            for (const FormField& field : request.form) {
                if (field.filename.empty())
                    tovGraphFormText(job.id, field.name.c_str(), field.bytes.data(),
                                     static_cast<int>(field.bytes.size()));
                else
                    tovGraphFormFile(job.id, field.name.c_str(), field.bytes.data(),
                                     static_cast<int>(field.bytes.size()), field.filename.c_str(),
                                     field.contentType.c_str());
            }
            // The bearer header keeps the token out of the address and the form.
            const std::string authorization = "Bearer " + settings_.accessToken;
            tovGraphFetch(job.id, request.url.c_str(), request.method.c_str(),
                          authorization.c_str(), static_cast<int>(settings_.requestTimeout.count()),
                          static_cast<int>(kMaxResponseBytes));
            inFlight()[job.id] = this;
            current_ = std::move(job);
        }
    }

    const SocialNetworkSettings settings_;
    std::deque<Job> waiting_;
    std::optional<Job> current_;
};

} // namespace

std::unique_ptr<GraphTransport> makeGraphTransport(const SocialNetworkSettings& settings) {
    return std::make_unique<FetchGraphTransport>(settings);
}

} // namespace tov::social

extern "C" EMSCRIPTEN_KEEPALIVE void tovGraphFetchDone(int id, int status, int length, int failed) {
    const auto& calls = tov::social::inFlight();
    if (const auto call = calls.find(id); call != calls.end())
        call->second->finished(status, length, failed != 0);
    else
        tovGraphAbandon(id);
}
