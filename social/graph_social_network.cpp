#include "social/graph_social_network.h"

#include "engine/core/log.h"

#include <utility>

namespace tov::social {

GraphSocialNetwork::GraphSocialNetwork(SocialNetworkSettings settings, MainThreadQueue& queue,
                                       OpenUrl openUrl)
    : settings_(std::move(settings)), queue_(queue), openUrl_(std::move(openUrl)),
      transport_(makeGraphTransport(settings_)) {}

GraphSocialNetwork::~GraphSocialNetwork() {
    transport_.reset();
}

void GraphSocialNetwork::login(const std::string& appId,
                               const std::vector<std::string>& /*permissions*/,
                               ResultHandler handler) {
    // The permissions were granted when the configured token was issued; nothing to ask here.
    appId_ = appId;
    handler_ = std::move(handler);
    if (appId_.empty()) {
        report(handler_, Result{kError, 0, {}, "no application id"}, "login");
    } else if (settings_.accessToken.empty()) {
        report(handler_, Result{kNoToken, 0, {}, "no access token configured"}, "login");
    } else {
        report(handler_, Result{kSession, 0, {}, {}}, "login");
    }
}

void GraphSocialNetwork::request(const std::string& path, const std::string& method,
                                 const Parameters& parameters) {
    if (!loggedIn("request " + path)) {
        return;
    }
    if (settings_.accessToken.empty()) {
        report(handler_, Result{kNoToken, 0, {}, "no access token configured"}, "request " + path);
        return;
    }
    transport_->send(GraphCall{path, method, parameters},
                     [this, handler = handler_, what = method + " " + path](Result result) {
                         report(handler, std::move(result), what);
                     });
}

void GraphSocialNetwork::showDialog(const std::string& name, const Parameters& parameters) {
    const std::string what = "dialog " + name;
    if (!loggedIn(what)) {
        return;
    }
    // Only the application id and the caller's texts go in the address: it is the browser's
    // to see and keep, so the token never does.
    std::string url =
        joinUrl(settings_.dialogBase, "dialog/" + urlEncode(name)) + "?app_id=" + urlEncode(appId_);
    for (const auto& [key, value] : parameters) {
        const auto* text = std::get_if<std::string>(&value);
        if (!text) {
            report(handler_, Result{kError, 0, {}, "a dialog takes only texts"}, what);
            return;
        }
        url += "&" + urlEncode(key) + "=" + urlEncode(*text);
    }
    if (!openUrl_ || !openUrl_(url)) {
        report(handler_, Result{kError, 0, {}, "the browser could not be opened"}, what);
        return;
    }
    report(handler_, Result{kRequest, 0, {}, {}}, what);
}

void GraphSocialNetwork::report(const ResultHandler& handler, Result result,
                                const std::string& what) {
    result.error = scrubbed(std::move(result.error), settings_.accessToken);
    if (isFailure(result)) {
        log(what + " failed (" + result.type + "): " + result.error);
    }
    if (handler) {
        queue_.post([handler, result = std::move(result)] { handler(result); });
    }
}

bool GraphSocialNetwork::loggedIn(const std::string& what) const {
    if (handler_) {
        return true;
    }
    log(what + " ignored: log in first, results go to the login's handler");
    return false;
}

// Every line the social network logs passes here, so the token never reaches the log.
void GraphSocialNetwork::log(const std::string& line) const {
    log::warning("social", scrubbed(line, settings_.accessToken));
}

} // namespace tov::social
