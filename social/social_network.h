#pragma once

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace tov::social {

// Result kinds the flows act on; any other kind is a failure.
inline constexpr const char* kSession = "session";
inline constexpr const char* kRequest = "request";
inline constexpr const char* kLogin = "login";
// Failure kinds this layer reports.
inline constexpr const char* kError = "error";
inline constexpr const char* kNoToken = "no-token";

struct Result {
    std::string type;     // one of the kinds above
    long httpStatus = 0;  // of a request that reached the network, else 0
    std::string response; // body of a completed request
    std::string error;    // what went wrong, for a failure; never holds the access token
};

bool isFailure(const Result& result);

// A picture to upload, named the way the platform SDK names it.
struct PictureFile {
    std::string baseDir;  // folder holding the file
    std::string filename; // also the name the network sees, e.g. "tovss.png"
    std::string type;     // media kind, "image"; with the file's extension gives the content type
    std::string tags;     // sent beside the picture as the `tags` field
};

using ParameterValue = std::variant<std::string, PictureFile>;
using Parameters = std::map<std::string, ParameterValue>;

using ResultHandler = std::function<void(const Result&)>;

// The social network as the screens see it. Every result reaches the handler of the latest
// login, always on the game thread and never from inside the call that caused it.
class SocialNetwork {
  public:
    virtual ~SocialNetwork() = default;

    virtual void login(const std::string& appId, const std::vector<std::string>& permissions,
                       ResultHandler handler) = 0;
    // Completion reports a result of kind "request" to the login's handler.
    virtual void request(const std::string& path, const std::string& method,
                         const Parameters& parameters) = 0;
    virtual void showDialog(const std::string& name, const Parameters& parameters) = 0;
};

// The fixed parts of the game's calls.
inline const std::vector<std::string> kPermissions = {"publish_stream"};
inline constexpr const char* kPhotoPath = "me/photos";
inline constexpr const char* kPhotoMethod = "POST";
inline constexpr const char* kCaptureFile = "tovss.png";
inline constexpr const char* kRequestDialog = "apprequests";

// Parameters of the photo post: the message, the capture in tempDir carrying the application id
// as its tags, and public visibility.
Parameters photoPostParameters(const std::string& message, const std::string& tempDir,
                               const std::string& appId);

} // namespace tov::social
