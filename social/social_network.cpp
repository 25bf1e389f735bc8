#include "social/social_network.h"

#include <nlohmann/json.hpp>

namespace tov::social {

bool isFailure(const Result& result) {
    return result.type != kSession && result.type != kRequest && result.type != kLogin;
}

Parameters photoPostParameters(const std::string& message, const std::string& tempDir,
                               const std::string& appId) {
    return {
        {"message", message},
        {"source", PictureFile{tempDir, kCaptureFile, "image", appId}},
        {"privacy", nlohmann::json{{"value", "EVERYONE"}}.dump()},
    };
}

} // namespace tov::social
