#include "assetgen/icons.h"

#include "assetgen/painters.h"

#include <cmath>
#include <filesystem>

namespace tov::assetgen {

namespace fs = std::filesystem;

std::string iconPath(int size) {
    const std::string n = std::to_string(size);
    return "hicolor/" + n + "x" + n + "/apps/" + kIconName + ".png";
}

// A rounded tile of night sky with warm rays and the emblem, as the start-up logo shows it.
void paintAppIcon(cairo_t* cr, double size) {
    using namespace palette;
    const double s = size;
    // Small sizes keep a thicker margin so the tile's corners stay visible.
    const double margin = s * (size <= 24 ? 0.02 : 0.06);
    roundedRect(cr, margin, margin, s - 2 * margin, s - 2 * margin, s * 0.18);
    cairo_save(cr);
    cairo_clip_preserve(cr);
    setColour(cr, hex(0x120c1c));
    cairo_fill(cr);
    cairo_translate(cr, s / 2, s / 2);
    for (int i = 0; i < 12; ++i) {
        cairo_rotate(cr, M_PI / 6);
        polygon(cr, {0, 0, -s * 0.08, -s, s * 0.08, -s});
        setColour(cr, amber, 0.18);
        cairo_fill(cr);
    }
    // The emblem is 170 units tall; it fills about four fifths of the tile.
    const double scale = (s - 2 * margin) * 0.8 / 170.0;
    cairo_scale(cr, scale, scale);
    cairo_translate(cr, 0, -5);
    emblem(cr);
    cairo_restore(cr);
}

std::vector<std::string> writeIcons(const std::string& themeDir) {
    std::vector<std::string> errors;
    for (int size : kIconSizes) {
        const fs::path file = fs::path(themeDir) / iconPath(size);
        std::error_code ec;
        fs::create_directories(file.parent_path(), ec);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
        cairo_t* cr = cairo_create(surface);
        paintAppIcon(cr, size);
        cairo_destroy(cr);
        if (cairo_surface_write_to_png(surface, file.c_str()) != CAIRO_STATUS_SUCCESS)
            errors.push_back("cannot write " + file.string());
        cairo_surface_destroy(surface);
    }
    return errors;
}

} // namespace tov::assetgen
