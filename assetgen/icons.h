#pragma once

// The application icon, drawn at the sizes desktops ask for, as a hicolor icon theme tree.

#include <cairo.h>

#include <string>
#include <vector>

namespace tov::assetgen {

inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};
inline constexpr const char* kIconName = "tides-of-valor";

// The icon drawn over (0, 0) to (size, size): the desktop's icons and the window's are one.
void paintAppIcon(cairo_t* cr, double size);

// The file of one size under a theme folder: hicolor/NxN/apps/tides-of-valor.png.
std::string iconPath(int size);

// Writes every size under themeDir; returns the files that could not be written.
std::vector<std::string> writeIcons(const std::string& themeDir);

} // namespace tov::assetgen
