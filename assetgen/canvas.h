#pragma once

// Drawing helpers shared by every painter: palette, outlined shapes, lettering, frame cells.
// One style for the whole game: dark outlines, flat fills with one highlight, warm colours.

#include "assetgen/rng.h"
#include "engine/assets/asset.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>

namespace tov::assetgen {

struct Rgb {
    double r = 0, g = 0, b = 0;
};

constexpr Rgb hex(uint32_t v) {
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
inline Rgb lighter(Rgb c, double t = 0.35) {
    return mix(c, {1, 1, 1}, t);
}
inline Rgb darker(Rgb c, double t = 0.35) {
    return mix(c, {0, 0, 0}, t);
}

namespace palette {
inline constexpr Rgb ink = hex(0x24160f);       // every outline
inline constexpr Rgb parchment = hex(0xf3e2b8); // panels and labels
inline constexpr Rgb paper = hex(0xfbf3dc);
inline constexpr Rgb wood = hex(0x7b4a2b);
inline constexpr Rgb darkWood = hex(0x4a2b19);
inline constexpr Rgb gold = hex(0xf0b93a);
inline constexpr Rgb amber = hex(0xe88a2a);
inline constexpr Rgb wine = hex(0x8e2a2a);
inline constexpr Rgb red = hex(0xd83a2e);
inline constexpr Rgb blue = hex(0x3a7fd8);
inline constexpr Rgb green = hex(0x4bb04a);
inline constexpr Rgb yellow = hex(0xf5d33a);
inline constexpr Rgb white = hex(0xffffff);
inline constexpr Rgb night = hex(0x1d1a33);
inline constexpr Rgb stone = hex(0x8a8276);
inline constexpr Rgb skin = hex(0xf0c090);
// Elements of the characters.
inline constexpr Rgb water = hex(0x2f8fe0);
inline constexpr Rgb nature = hex(0x46b04a);
inline constexpr Rgb fire = hex(0xf06a24);
inline constexpr Rgb earth = hex(0xb08a4a);
} // namespace palette

void setColour(cairo_t* cr, Rgb c, double alpha = 1.0);
// Fills the current path and strokes it with the outline ink; the path is consumed.
void fillOutlined(cairo_t* cr, Rgb fill, double lineWidth = 2.0);
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);
void circle(cairo_t* cr, double cx, double cy, double r);
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry);
// A closed polygon from x,y pairs.
void polygon(cairo_t* cr, std::initializer_list<double> xy);
// A star with n points.
void star(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points,
          double rotation = 0);

enum class Font { Sans, SansCondensed, Serif };
struct TextStyle {
    double size = 16;
    Rgb fill = palette::paper;
    double outline = 3; // 0: none
    Rgb outlineColour = palette::ink;
    Font font = Font::Sans;
    bool bold = true;
    double maxWidth = 0; // shrink to fit when above 0
};
// Centred on (cx, cy) (the middle of the capital letters).
void text(cairo_t* cr, const std::string& s, double cx, double cy, const TextStyle& style);
// Left-aligned at x, baseline-centred on cy.
void textLeft(cairo_t* cr, const std::string& s, double x, double cy, const TextStyle& style);
// Wrapped into lines no wider than width, starting at the top y; returns the y after the last.
// Lines start at x, or are centred in the width.
double paragraph(cairo_t* cr, const std::string& s, double x, double y, double width,
                 const TextStyle& style, double lineGap = 1.25, bool centred = false);

// A parchment panel with a wooden frame.
void panel(cairo_t* cr, double x, double y, double w, double h, Rgb face = palette::parchment);
// A wooden plaque with a word, plain or lit, filling (0, 0) to (w, h).
void plaque(cairo_t* cr, double w, double h, const std::string& label, bool lit, double textSize);
// A block arrow centred on (cx, cy), pointing left or right.
void arrow(cairo_t* cr, double cx, double cy, double len, double head, bool left, Rgb fill);

// Light falling off from (x, y): the inner colour at radius r0 fading to nothing at r1.
void light(cairo_t* cr, double x, double y, double r0, double r1, Rgb inner, double alpha,
           Rgb outer);

// An oval of light, the colour at alpha in the middle fading to nothing at its rim (rx, ry).
void softGlow(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c, double alpha);

// Runs draw once per frame of a sheet, translated and clipped to the frame's cell.
// Frames are numbered from 1, row by row from the top left.
void forEachFrame(cairo_t* cr, const Asset& sheet,
                  const std::function<void(int frame, double w, double h)>& draw);

} // namespace tov::assetgen
