#include "app/game_social_network.h"

#include "social/graph_social_network.h"

namespace tov::social {

SocialNetwork& gameSocialNetwork(AppContext& app) {
    if (!app.social) {
        SocialNetworkSettings settings;
        settings.apiBase = app.settings.fbApiBase;
        settings.dialogBase = app.settings.fbDialogBase;
        settings.applicationId = app.settings.fbAppId;
        settings.accessToken = app.settings.fbAccessToken;
        Device& device = app.engine.device;
        app.social = std::make_shared<GraphSocialNetwork>(
            std::move(settings), device,
            [&device](const std::string& url) { return device.openUrl(url); });
    }
    return *app.social;
}

void showSocialAlert(Device& device, const std::string& message) {
    device.showAlert(kAlertTitle, message, {kAlertButton});
}

void postCapturedPhoto(AppContext& app, const std::string& message) {
    SocialNetwork& network = gameSocialNetwork(app);
    Device& device = app.engine.device;
    // The handler keeps only what lives as long as the game: the network and the device.
    network.login(app.settings.fbAppId, kPermissions,
                  [&network, &device,
                   post = photoPostParameters(message, device.temporaryDir, app.settings.fbAppId)](
                      const Result& result) {
                      if (result.type == kSession)
                          network.request(kPhotoPath, kPhotoMethod, post);
                      else if (result.type == kRequest)
                          showSocialAlert(device, kPhotoPostedAlert);
                      else if (isFailure(result))
                          showSocialAlert(device, kFailureAlert);
                  });
}

} // namespace tov::social
