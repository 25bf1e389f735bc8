#include "social/graph_http.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>

namespace tov::social {
namespace {

// Enough for any Graph answer the game reads; a runaway body is cut, not buffered whole.
constexpr std::size_t kMaxResponseBytes = 64 * 1024;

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

Result failure(std::string error) {
    return Result{kError, 0, {}, std::move(error)};
}

// The token may travel only encrypted, or to this machine (a local test or proxy).
std::optional<std::string> unsafeForToken(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        return "the API address is not a valid URL";
    }
    char* scheme = nullptr;
    char* host = nullptr;
    curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0);
    const std::string schemeText = scheme ? scheme : "";
    const std::string hostText = host ? host : "";
    curl_free(scheme);
    curl_free(host);
    if (schemeText == "https") {
        return std::nullopt;
    }
    const bool loopback = hostText == "127.0.0.1" || hostText == "localhost" || hostText == "[::1]";
    if (schemeText == "http" && loopback) {
        return std::nullopt;
    }
    return "the API address must use https";
}

std::string contentTypeOf(const PictureFile& picture) {
    std::string extension = std::filesystem::path(picture.filename).extension().string();
    if (picture.type.empty() || extension.size() < 2) {
        return "application/octet-stream";
    }
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == "jpg") {
        extension = "jpeg";
    }
    return picture.type + "/" + extension;
}

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

// What the Graph API said went wrong, when its answer says so.
std::string graphErrorMessage(const std::string& body) {
    const auto json = nlohmann::json::parse(body, nullptr, false);
    if (json.is_object() && json.contains("error") && json["error"].is_object()) {
        const auto& error = json["error"];
        if (error.contains("message") && error["message"].is_string()) {
            return error["message"].get<std::string>();
        }
    }
    return {};
}

using Mime = std::unique_ptr<curl_mime, decltype(&curl_mime_free)>;
using Headers = std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)>;

void addTextPart(curl_mime* mime, const std::string& name, const std::string& value) {
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_name(part, name.c_str());
    curl_mime_data(part, value.data(), value.size());
}

// Builds the form of a POST; fails when a picture cannot be read.
std::optional<std::string> buildForm(curl_mime* mime, const Parameters& parameters) {
    for (const auto& [name, value] : parameters) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            addTextPart(mime, name, *text);
            continue;
        }
        const auto& picture = std::get<PictureFile>(value);
        const auto path = std::filesystem::path(picture.baseDir) / picture.filename;
        const auto bytes = readFile(path);
        if (!bytes) {
            return "cannot read the picture " + path.string();
        }
        curl_mimepart* part = curl_mime_addpart(mime);
        curl_mime_name(part, name.c_str());
        curl_mime_data(part, bytes->data(), bytes->size());
        curl_mime_filename(part, picture.filename.c_str());
        curl_mime_type(part, contentTypeOf(picture).c_str());
        if (!picture.tags.empty()) {
            addTextPart(mime, "tags", picture.tags);
        }
    }
    return std::nullopt;
}

std::optional<std::string> buildQuery(const Parameters& parameters, std::string& query) {
    for (const auto& [name, value] : parameters) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) {
            return "a picture can only be sent with POST";
        }
        query += (query.empty() ? "?" : "&") + urlEncode(name) + "=" + urlEncode(*text);
    }
    return std::nullopt;
}

} // namespace

std::string joinUrl(const std::string& base, const std::string& path) {
    std::string url = base;
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    size_t start = 0;
    while (start < path.size() && path[start] == '/') {
        ++start;
    }
    return url + "/" + path.substr(start);
}

std::string urlEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
    return out;
}

std::string scrubbed(std::string text, const std::string& secret) {
    if (secret.empty()) {
        return text;
    }
    for (size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at)) {
        text.replace(at, secret.size(), "***");
    }
    return text;
}

GraphHttp::GraphHttp() {
    curl_global_init(CURL_GLOBAL_DEFAULT); // counted, and thread-safe in the libcurl we use
    curl_ = curl_easy_init();
}

GraphHttp::~GraphHttp() {
    curl_easy_cleanup(static_cast<CURL*>(curl_));
    curl_global_cleanup();
}

Result GraphHttp::send(const SocialNetworkSettings& settings, const std::string& path,
                       const std::string& method, const Parameters& parameters,
                       const std::atomic<bool>& abort) {
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        return failure("libcurl could not start");
    }
    if (method != "GET" && method != "POST") {
        return failure("unsupported method " + method);
    }
    std::string url = joinUrl(settings.apiBase, path);
    if (const auto unsafe = unsafeForToken(url)) {
        return failure(*unsafe);
    }

    Mime form(nullptr, curl_mime_free);
    if (method == "POST") {
        form.reset(curl_mime_init(curl));
        if (const auto error = buildForm(form.get(), parameters)) {
            return failure(*error);
        }
    } else {
        std::string query;
        if (const auto error = buildQuery(parameters, query)) {
            return failure(*error);
        }
        url += query;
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

    curl_easy_reset(curl);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, checkAbort);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    if (form) {
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form.get());
    } else {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    }

    const CURLcode code = curl_easy_perform(curl);
    // The handle outlives this call: leave it holding nothing of this request.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    if (code != CURLE_OK) {
        return failure(errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(code));
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status >= 300) {
        std::string error = "HTTP " + std::to_string(status);
        if (const auto said = graphErrorMessage(transfer.body); !said.empty()) {
            error += ": " + said;
        }
        return Result{kError, status, std::move(transfer.body), std::move(error)};
    }
    return Result{kRequest, status, std::move(transfer.body), {}};
}

} // namespace tov::social
