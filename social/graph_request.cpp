#include "social/graph_request.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace tov::social {
namespace {

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string contentTypeOf(const PictureFile& picture) {
    std::string extension = std::filesystem::path(picture.filename).extension().string();
    if (picture.type.empty() || extension.size() < 2) {
        return "application/octet-stream";
    }
    extension = lowered(extension.substr(1));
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

// The fields of a POST's form; fails when a picture cannot be read.
std::optional<std::string> buildForm(const Parameters& parameters, std::vector<FormField>& form) {
    for (const auto& [name, value] : parameters) {
        if (const auto* text = std::get_if<std::string>(&value)) {
            form.push_back({name, *text, {}, {}});
            continue;
        }
        const auto& picture = std::get<PictureFile>(value);
        const auto path = std::filesystem::path(picture.baseDir) / picture.filename;
        auto bytes = readFile(path);
        if (!bytes) {
            return "cannot read the picture " + path.string();
        }
        form.push_back({name, std::move(*bytes), picture.filename, contentTypeOf(picture)});
        if (!picture.tags.empty()) {
            form.push_back({"tags", picture.tags, {}, {}});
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

std::optional<std::string> unsafeForToken(const std::string& url) {
    constexpr const char* kInvalid = "the API address is not a valid URL";
    // RFC 3986's characters only: no spaces, controls or backslashes, which some parsers take
    // for a slash and others for part of a name.
    const bool plain = std::all_of(url.begin(), url.end(), [](unsigned char c) {
        return std::isalnum(c) || std::strchr("-._~:/?#[]@!$&'()*+,;=%", c) != nullptr;
    });
    const size_t schemeEnd = url.find("://");
    if (!plain || schemeEnd == std::string::npos || schemeEnd == 0) {
        return kInvalid;
    }
    const std::string scheme = lowered(url.substr(0, schemeEnd));
    const size_t hostStart = schemeEnd + 3;
    const std::string authority =
        url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
    if (authority.find('@') != std::string::npos) {
        return "the API address may not carry a user name";
    }
    std::string host = authority;
    std::string port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos) {
            return kInvalid;
        }
        port = host.substr(close + 1);
        host = host.substr(0, close + 1);
    } else if (const size_t colon = host.find(':'); colon != std::string::npos) {
        port = host.substr(colon);
        host = host.substr(0, colon);
    }
    const bool portOk =
        port.empty() || (port[0] == ':' && port.size() > 1 && port.size() <= 6 &&
                         std::all_of(port.begin() + 1, port.end(),
                                     [](unsigned char c) { return std::isdigit(c); }));
    if (host.empty() || !portOk) {
        return kInvalid;
    }
    host = lowered(host);
    if (scheme == "https") {
        return std::nullopt;
    }
    const bool loopback = host == "127.0.0.1" || host == "localhost" || host == "[::1]";
    if (scheme == "http" && loopback) {
        return std::nullopt;
    }
    return "the API address must use https";
}

std::variant<GraphRequest, std::string> prepareGraphRequest(const SocialNetworkSettings& settings,
                                                            const GraphCall& call) {
    if (call.method != "GET" && call.method != "POST") {
        return "unsupported method " + call.method;
    }
    GraphRequest request{joinUrl(settings.apiBase, call.path), call.method, {}};
    if (const auto unsafe = unsafeForToken(request.url)) {
        return *unsafe;
    }
    std::string query;
    const auto error = call.method == "POST" ? buildForm(call.parameters, request.form)
                                             : buildQuery(call.parameters, query);
    if (error) {
        return *error;
    }
    request.url += query;
    return request;
}

Result graphFailure(std::string error) {
    return Result{kError, 0, {}, std::move(error)};
}

Result graphAnswer(long status, std::string body) {
    if (status < 200 || status >= 300) {
        std::string error = "HTTP " + std::to_string(status);
        if (const auto said = graphErrorMessage(body); !said.empty()) {
            error += ": " + said;
        }
        return Result{kError, status, std::move(body), std::move(error)};
    }
    return Result{kRequest, status, std::move(body), {}};
}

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

} // namespace tov::social
