// The desktop's transport: libcurl, blocking, on a worker thread of its own.
#include "social/graph_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace tov::social {
namespace {

struct Transfer {
    std::string body;
    const std::atomic<bool>* abort = nullptr;
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    const size_t room = kMaxResponseBytes - std::min(kMaxResponseBytes, transfer->body.size());
    transfer->body.append(data, std::min(bytes, room));
    return bytes;
}

int checkAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->abort->load() ? 1 : 0;
}

using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

// One handle, reused so connections are kept; used by the worker thread only.
class CurlHandle {
  public:
    CurlHandle() {
        curl_global_init(CURL_GLOBAL_DEFAULT); // counted, and thread-safe in the libcurl we use
        curl_ = curl_easy_init();
    }
    ~CurlHandle() {
        curl_easy_cleanup(curl_);
        curl_global_cleanup();
    }
    CurlHandle(const CurlHandle&) = delete;
    CurlHandle& operator=(const CurlHandle&) = delete;

    // `abort` set from another thread stops a transfer in progress.
    Result perform(const GraphRequest& request, const SocialNetworkSettings& settings,
                   const std::atomic<bool>& abort) {
        if (!curl_) {
            return graphFailure("libcurl could not start");
        }
        Mime form(nullptr, curl_mime_free);
        if (request.method == "POST") {
            form.reset(curl_mime_init(curl_));
            for (const FormField& field : request.form) {
                curl_mimepart* part = curl_mime_addpart(form.get());
                curl_mime_name(part, field.name.c_str());
                curl_mime_data(part, field.bytes.data(), field.bytes.size());
                if (!field.filename.empty()) {
                    curl_mime_filename(part, field.filename.c_str());
                    curl_mime_type(part, field.contentType.c_str());
                }
            }
        }

        // The bearer header keeps the token out of the address and the form.
        Headers headers(nullptr, curl_slist_free_all);
        const std::string authorization = "Authorization: Bearer " + settings.accessToken;
        headers.reset(curl_slist_append(headers.release(), authorization.c_str()));
        headers.reset(curl_slist_append(headers.release(), "Expect:"));

        Transfer transfer;
        transfer.abort = &abort;
        char errorBuffer[CURL_ERROR_SIZE] = {};
        const long timeoutMs = static_cast<long>(settings.requestTimeout.count());

        curl_easy_reset(curl_);
        curl_easy_setopt(curl_, CURLOPT_VERBOSE, 0L);
        curl_easy_setopt(curl_, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, checkAbort);
        curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &transfer);
        if (form) {
            curl_easy_setopt(curl_, CURLOPT_MIMEPOST, form.get());
        } else {
            curl_easy_setopt(curl_, CURLOPT_HTTPGET, 1L);
        }

        const CURLcode code = curl_easy_perform(curl_);
        // The handle outlives this call: leave it holding nothing of this request.
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, nullptr);
        curl_easy_setopt(curl_, CURLOPT_ERRORBUFFER, nullptr);
        if (code != CURLE_OK) {
            return graphFailure(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
        }
        long status = 0;
        curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
        return graphAnswer(status, std::move(transfer.body));
    }

  private:
    CURL* curl_;
};

class CurlGraphTransport final : public GraphTransport {
  public:
    explicit CurlGraphTransport(const SocialNetworkSettings& settings)
        : settings_(settings), worker_([this] { run(); }) {}

    ~CurlGraphTransport() override {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            jobs_.clear();
        }
        wake_.notify_one();
        worker_.join();
    }

    CurlGraphTransport(const CurlGraphTransport&) = delete;
    CurlGraphTransport& operator=(const CurlGraphTransport&) = delete;

    void send(GraphCall call, Done done) override {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(Job{std::move(call), std::move(done)});
        }
        wake_.notify_one();
    }

  private:
    struct Job {
        GraphCall call;
        Done done;
    };

    void run() {
        CurlHandle curl;
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) {
                    return;
                }
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            auto prepared = prepareGraphRequest(settings_, job.call);
            Result result =
                std::holds_alternative<std::string>(prepared)
                    ? graphFailure(std::get<std::string>(std::move(prepared)))
                    : curl.perform(std::get<GraphRequest>(prepared), settings_, stopping_);
            if (stopping_) {
                return;
            }
            job.done(std::move(result));
        }
    }

    const SocialNetworkSettings settings_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::atomic<bool> stopping_{false};
    std::thread worker_;
};

} // namespace

std::unique_ptr<GraphTransport> makeGraphTransport(const SocialNetworkSettings& settings) {
    return std::make_unique<CurlGraphTransport>(settings);
}

} // namespace tov::social
