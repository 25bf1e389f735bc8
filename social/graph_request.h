#pragma once

#include "social/social_network.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tov::social {

struct SocialNetworkSettings {
    std::string apiBase = "https://graph.facebook.com";
    std::string dialogBase = "https://www.facebook.com";
    std::string applicationId;
    // Secret: never logged, printed, put in a URL or written anywhere.
    std::string accessToken;
    std::chrono::milliseconds requestTimeout{15000};
};

// One Graph API call as the flows make it.
struct GraphCall {
    std::string path;
    std::string method;
    Parameters parameters;
};

// One field of a POST's multipart form; a picture has a file name and a content type.
struct FormField {
    std::string name;
    std::string bytes;
    std::string filename;
    std::string contentType;
};

// A call ready for the wire: the whole address, and for a POST its form with the pictures read.
struct GraphRequest {
    std::string url;
    std::string method;
    std::vector<FormField> form;
};

// Enough for any Graph answer the game reads; a runaway body is cut, not buffered whole.
inline constexpr std::size_t kMaxResponseBytes = 64 * 1024;

// The request for `call`, or what keeps it from being made (an unsupported method, an address
// the token may not travel to, a picture that cannot be read).
std::variant<GraphRequest, std::string> prepareGraphRequest(const SocialNetworkSettings& settings,
                                                            const GraphCall& call);

// What an HTTP answer means to the flows: 2xx is kind "request", anything else a failure that
// says what the Graph API said went wrong.
Result graphAnswer(long status, std::string body);

Result graphFailure(std::string error);

// Why the token may not be sent to `url`, if it may not: it travels only encrypted, or to this
// machine (a local test or proxy). An address with a user name or an unusual character in it is
// refused rather than guessed at, as parsers disagree on such addresses.
std::optional<std::string> unsafeForToken(const std::string& url);

// Carries calls to the network one at a time, in the order sent. `done` runs once for each call
// (on any thread), unless the transport is destroyed first: destruction abandons queued calls
// and aborts the one in flight, and none of them reports.
class GraphTransport {
  public:
    using Done = std::function<void(Result)>;
    virtual ~GraphTransport() = default;
    virtual void send(GraphCall call, Done done) = 0;
};

// This platform's transport: libcurl on a worker thread, or the browser's fetch.
std::unique_ptr<GraphTransport> makeGraphTransport(const SocialNetworkSettings& settings);

// base + "/" + path, with one slash between them.
std::string joinUrl(const std::string& base, const std::string& path);

// Percent-encodes everything but the unreserved characters.
std::string urlEncode(const std::string& text);

// `text` with every occurrence of `secret` blanked out.
std::string scrubbed(std::string text, const std::string& secret);

} // namespace tov::social
