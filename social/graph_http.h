#pragma once

#include "social/graph_social_network.h"

#include <atomic>
#include <functional>
#include <string>

namespace tov::social {

// One Graph API call over libcurl, blocking; used by the worker thread only.
class GraphHttp {
  public:
    GraphHttp();
    ~GraphHttp();
    GraphHttp(const GraphHttp&) = delete;
    GraphHttp& operator=(const GraphHttp&) = delete;

    // A 2xx answer gives kind "request"; anything else a failure. `abort` set from another
    // thread stops a transfer in progress.
    Result send(const SocialNetworkSettings& settings, const std::string& path,
                const std::string& method, const Parameters& parameters,
                const std::atomic<bool>& abort);

  private:
    void* curl_; // CURL*, reused so connections are kept
};

// base + "/" + path, with one slash between them.
std::string joinUrl(const std::string& base, const std::string& path);

// Percent-encodes everything but the unreserved characters.
std::string urlEncode(const std::string& text);

// `text` with every occurrence of `secret` blanked out.
std::string scrubbed(std::string text, const std::string& secret);

} // namespace tov::social
