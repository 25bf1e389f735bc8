#pragma once

#include <filesystem>
#include <string>

namespace tov::help {

// The "How to play" page and the about page that ship with the resources. Both are built
// from the rules and the asset catalogue the game itself runs on, and show the generated
// pictures by their paths inside the resource folder.
std::string howToPlayPage();
std::string aboutPage();

// Where each page lands inside the resource folder.
inline constexpr const char* kHowToPlayFile = "howto/index.html";
inline constexpr const char* kAboutFile = "about/index.html";

// Writes both pages under `resourceDir`; false with a message when a file cannot be written.
bool writeHelpPages(const std::filesystem::path& resourceDir, std::string& error);

// The copy a web site serves beside the game's page: both pages under `outDir` with the
// pictures they show, taken from the browser's set (tov-assetgen --web) in `webResourceDir`.
// False with a message when a picture is not there or a file cannot be written.
bool writeWebHelpPages(const std::filesystem::path& outDir,
                       const std::filesystem::path& webResourceDir, std::string& error);

} // namespace tov::help
