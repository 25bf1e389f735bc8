#include "duel/sim/heat_map.h"

#include "app/catalogue/catalogue.h"
#include "duel/rules/roster.h"

#include <cairo.h>

#include <array>
#include <cstdio>
#include <memory>
#include <optional>

namespace tov::sim {

namespace {
constexpr int kN = rules::kCharacterCount;
// Layout in pixels. With nine characters the grid is 9 * 70 = 630 wide and high, so the picture is
// 130 + 630 + 140 = 900 by 110 + 630 + 50 = 790; the 140 on the right must hold the legend.
constexpr double kCell = 70, kLeft = 130, kTop = 110, kLegendW = 22;
constexpr double kWidth = kLeft + kN * kCell + 140, kHeight = kTop + kN * kCell + 50;

struct Rgb {
    double r, g, b;
};

// Diverging scale: blue for the opponent's side winning, white at even, red for the player's.
Rgb colourFor(double rate) {
    const Rgb blue{0.19, 0.38, 0.73}, white{0.97, 0.97, 0.97}, red{0.78, 0.16, 0.16};
    // Both halves meet at white, since 0.5 gives t = 0. A rate of 0.25 gives t = 0.5, halfway from
    // white to blue: about (0.58, 0.675, 0.85).
    const Rgb& end = rate < 0.5 ? blue : red;
    const double t = rate < 0.5 ? (0.5 - rate) * 2 : (rate - 0.5) * 2;
    return {white.r + (end.r - white.r) * t, white.g + (end.g - white.g) * t,
            white.b + (end.b - white.b) * t};
}

void centredText(cairo_t* cr, const char* text, double x, double y) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text, &ext);
    // The bearings lead from the text origin to its inked box, so subtracting them centres the ink
    // itself on (x, y).
    cairo_move_to(cr, x - ext.width / 2 - ext.x_bearing, y - ext.height / 2 - ext.y_bearing);
    cairo_show_text(cr, text);
}

void drawLegend(cairo_t* cr) {
    const double x = kLeft + kN * kCell + 40, top = kTop, height = kN * kCell;
    // The ramp runs from bottom to top, so offset 0 is a rate of 0. colourFor is linear on either
    // side of 0.5 and one stop lies at 0.5, so cairo's interpolation reproduces the cell colours.
    cairo_pattern_t* ramp = cairo_pattern_create_linear(0, top + height, 0, top);
    for (int i = 0; i <= 10; ++i) {
        const Rgb c = colourFor(i / 10.0);
        cairo_pattern_add_color_stop_rgb(ramp, i / 10.0, c.r, c.g, c.b);
    }
    cairo_rectangle(cr, x, top, kLegendW, height);
    cairo_set_source(cr, ramp);
    cairo_fill_preserve(cr);
    cairo_pattern_destroy(ramp);
    cairo_set_source_rgb(cr, 0.3, 0.3, 0.3);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    cairo_set_font_size(cr, 11);
    for (int pct = 0; pct <= 100; pct += 25) {
        const double y = top + height * (1 - pct / 100.0);
        cairo_move_to(cr, x + kLegendW, y);
        cairo_line_to(cr, x + kLegendW + 5, y);
        cairo_stroke(cr);
        char label[8];
        std::snprintf(label, sizeof label, "%d %%", pct);
        cairo_move_to(cr, x + kLegendW + 8, y + 4);
        cairo_show_text(cr, label);
    }
    centredText(cr, "player wins", x + kLegendW / 2, top - 14);
}
} // namespace

std::string writeHeatMap(const std::string& path, const std::string& title,
                         const std::vector<PairingStats>& stats) {
    std::array<std::array<std::optional<double>, kN>, kN> rates{};
    for (const PairingStats& s : stats) {
        if (s.duels > 0) {
            rates[static_cast<size_t>(s.pairing.player - 1)]
                 [static_cast<size_t>(s.pairing.enemy - 1)] =
                     static_cast<double>(s.playerWins) / static_cast<double>(s.duels);
        }
    }
    const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(kWidth),
                                   static_cast<int>(kHeight)),
        cairo_surface_destroy);
    const std::unique_ptr<cairo_t, decltype(&cairo_destroy)> context(cairo_create(surface.get()),
                                                                     cairo_destroy);
    cairo_t* cr = context.get();
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);

    cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
    cairo_set_font_size(cr, 16);
    centredText(cr, title.c_str(), kWidth / 2, 24);
    cairo_set_font_size(cr, 13);
    centredText(cr, "opponent (right side)", kLeft + kN * kCell / 2, 56);
    cairo_save(cr);
    cairo_translate(cr, 22, kTop + kN * kCell / 2);
    cairo_rotate(cr, -1.5707963267948966);
    centredText(cr, "player (left side)", 0, 0);
    cairo_restore(cr);

    cairo_set_font_size(cr, 11);
    for (int i = 0; i < kN; ++i) {
        const char* name = assets::characterName(i + 1);
        centredText(cr, name, kLeft + (i + 0.5) * kCell, kTop - 14);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, name, &ext);
        cairo_move_to(cr, kLeft - 8 - ext.x_advance, kTop + (i + 0.5) * kCell + 4);
        cairo_show_text(cr, name);
    }

    cairo_set_font_size(cr, 14);
    for (int row = 0; row < kN; ++row) {
        for (int col = 0; col < kN; ++col) {
            const double x = kLeft + col * kCell, y = kTop + row * kCell;
            const std::optional<double> rate =
                rates[static_cast<size_t>(row)][static_cast<size_t>(col)];
            const Rgb c = rate ? colourFor(*rate) : Rgb{0.8, 0.8, 0.8};
            cairo_rectangle(cr, x, y, kCell, kCell);
            cairo_set_source_rgb(cr, c.r, c.g, c.b);
            cairo_fill_preserve(cr);
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_set_line_width(cr, 1);
            cairo_stroke(cr);
            char label[16] = "-";
            if (rate) {
                std::snprintf(label, sizeof label, "%.1f", 100 * *rate);
            }
            const bool dark = rate && (*rate < 0.2 || *rate > 0.8);
            cairo_set_source_rgb(cr, dark ? 1.0 : 0.1, dark ? 1.0 : 0.1, dark ? 1.0 : 0.1);
            centredText(cr, label, x + kCell / 2, y + kCell / 2);
        }
    }
    drawLegend(cr);

    cairo_surface_flush(surface.get());
    const cairo_status_t status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        return "cannot write " + path + ": " + cairo_status_to_string(status);
    }
    return {};
}

} // namespace tov::sim
