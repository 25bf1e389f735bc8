#include "social/fake_social_network.h"

namespace tov::social {

std::vector<FakeSocialNetwork::Call>
FakeSocialNetwork::callsOf(const std::string& operation) const {
    std::vector<Call> out;
    for (const Call& c : calls_)
        if (c.operation == operation)
            out.push_back(c);
    return out;
}

void FakeSocialNetwork::report(const std::string& type) {
    if (!handler_)
        return;
    queue_.post([handler = handler_, type] { handler(Result{type, 0, {}, {}}); });
}

void FakeSocialNetwork::login(const std::string& appId, const std::vector<std::string>& permissions,
                              ResultHandler handler) {
    calls_.push_back({"login", appId, {}, permissions, {}});
    handler_ = std::move(handler);
    answer(loginAnswer);
}

void FakeSocialNetwork::request(const std::string& path, const std::string& method,
                                const Parameters& parameters) {
    calls_.push_back({"request", path, method, {}, parameters});
    answer(requestAnswer);
}

void FakeSocialNetwork::showDialog(const std::string& name, const Parameters& parameters) {
    calls_.push_back({"dialog", name, {}, {}, parameters});
    answer(dialogAnswer);
}

void FakeSocialNetwork::answer(const std::string& type) {
    if (!type.empty())
        report(type);
}

} // namespace tov::social
