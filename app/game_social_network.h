#pragma once

#include "app/screen.h"
#include "social/social_network.h"

#include <string>

namespace tov::social {

// The game's one social network, kept in the app context: the Graph API client over the game's
// settings, made on first use. Tests put their own network in `app.social` beforehand.
SocialNetwork& gameSocialNetwork(AppContext& app);

// Every social-network result is told in an alert with this title and one button, "OK".
inline constexpr const char* kAlertTitle = "Tides of Valor";
inline constexpr const char* kAlertButton = "OK";
inline constexpr const char* kPhotoPostedAlert = "Image posted!";
inline constexpr const char* kFailureAlert = "Something went wrong, try again!";
void showSocialAlert(Device& device, const std::string& message);

// Logs in and, once the session is there, posts the capture "tovss.png" of the temporary
// directory with `message`. The results are told in alerts whenever they arrive, also after
// the screen that started the post has gone.
void postCapturedPhoto(AppContext& app, const std::string& message);

} // namespace tov::social
