#include "assetgen/canvas.h"

#include <cmath>
#include <sstream>
#include <vector>

namespace tov::assetgen {

// Linear blend: t 0 gives a and 1 gives b. t is not clamped, so values outside that range
// overshoot.
Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

void setColour(cairo_t* cr, Rgb c, double alpha) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
}

void fillOutlined(cairo_t* cr, Rgb fill, double lineWidth) {
    setColour(cr, fill);
    if (lineWidth <= 0) {
        cairo_fill(cr);
        return;
    }
    // cairo_fill would discard the path, and the stroke still needs it. The stroke is centred on
    // the edge, so half of lineWidth lies outside the shape.
    cairo_fill_preserve(cr);
    setColour(cr, palette::ink);
    cairo_set_line_width(cr, lineWidth);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Keeps the corner arcs from overlapping: a 10 by 40 box asked for radius 8 gets 5.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo_arc would draw a line from the current point to the start of
    // the arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circle(cairo_t* cr, double cx, double cy, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    // A zero scale cannot be inverted and would put the cairo context into an error state.
    if (rx <= 0 || ry <= 0)
        return;
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr);
    // The path keeps its stretched shape after the restore, while a later stroke gets an even line
    // width instead of a stretched one.
    cairo_restore(cr);
}

void polygon(cairo_t* cr, std::initializer_list<double> xy) {
    auto it = xy.begin();
    if (xy.size() < 4)
        return;
    cairo_move_to(cr, it[0], it[1]);
    // Coordinates are read in pairs; an odd one left at the end is ignored.
    for (size_t i = 2; i + 1 < xy.size(); i += 2)
        cairo_line_to(cr, it[i], it[i + 1]);
    cairo_close_path(cr);
}

void star(cairo_t* cr, double cx, double cy, double rOuter, double rInner, int points,
          double rotation) {
    // Outer and inner corners alternate. Five points make ten corners 36 degrees apart, and the
    // quarter turn taken off the angle puts the first outer one at the top, since y grows
    // downwards.
    for (int i = 0; i < points * 2; ++i) {
        const double a = rotation - M_PI / 2 + i * M_PI / points;
        const double r = i % 2 == 0 ? rOuter : rInner;
        const double x = cx + r * std::cos(a), y = cy + r * std::sin(a);
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
}

namespace {

void selectFont(cairo_t* cr, const TextStyle& st) {
    const char* family = st.font == Font::Serif           ? "DejaVu Serif"
                         : st.font == Font::SansCondensed ? "DejaVu Sans Condensed"
                                                          : "DejaVu Sans";
    cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL,
                           st.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, st.size);
}

// Draws s with its left end at x and the middle of its capitals at cy.
void drawRun(cairo_t* cr, const std::string& s, double x, double cy, const TextStyle& st,
             double scaleX) {
    cairo_text_extents_t cap;
    // Centring on "H" rather than on s gives each string of a font and size the same baseline,
    // whatever its descenders. y_bearing is negative: at -14 with cy 50 the baseline lands at 57.
    cairo_text_extents(cr, "H", &cap);
    cairo_save(cr);
    cairo_translate(cr, x, cy - cap.y_bearing / 2);
    cairo_scale(cr, scaleX, 1);
    cairo_move_to(cr, 0, 0);
    cairo_text_path(cr, s.c_str());
    // Undoes scaleX before stroking, so squeezed text keeps an outline of even thickness.
    cairo_restore(cr);
    if (st.outline > 0) {
        setColour(cr, st.outlineColour);
        cairo_set_line_width(cr, st.outline);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The fill is painted over the stroke, so only the outer half of the outline remains
        // visible.
        cairo_stroke_preserve(cr);
    }
    setColour(cr, st.fill);
    cairo_fill(cr);
}

double runWidth(cairo_t* cr, const std::string& s) {
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    // The advance, unlike the inked width, includes the spacing around the glyphs.
    return e.x_advance;
}

} // namespace

void text(cairo_t* cr, const std::string& s, double cx, double cy, const TextStyle& st) {
    selectFont(cr, st);
    double w = runWidth(cr, s);
    double scaleX = 1;
    // Too long a text is narrowed, not cut: 200 wide with a maxWidth of 150 is drawn at 0.75 of
    // its width and full height. A maxWidth of 0 means no limit.
    if (st.maxWidth > 0 && w > st.maxWidth) {
        scaleX = st.maxWidth / w;
        w = st.maxWidth;
    }
    drawRun(cr, s, cx - w / 2, cy, st, scaleX);
}

void textLeft(cairo_t* cr, const std::string& s, double x, double cy, const TextStyle& st) {
    selectFont(cr, st);
    double w = runWidth(cr, s);
    double scaleX = st.maxWidth > 0 && w > st.maxWidth ? st.maxWidth / w : 1;
    drawRun(cr, s, x, cy, st, scaleX);
}

double paragraph(cairo_t* cr, const std::string& s, double x, double y, double width,
                 const TextStyle& st, double lineGap, bool centred) {
    selectFont(cr, st);
    std::istringstream in(s);
    std::vector<std::string> lines;
    std::string word, line;
    while (in >> word) {
        const std::string candidate = line.empty() ? word : line + " " + word;
        if (!line.empty() && runWidth(cr, candidate) > width) {
            lines.push_back(line);
            line = word;
        } else {
            line = candidate;
        }
    }
    if (!line.empty())
        lines.push_back(line);
    const double step = st.size * lineGap;
    double cy = y + st.size * 0.5;
    for (const auto& l : lines) {
        drawRun(cr, l, centred ? x + (width - runWidth(cr, l)) / 2 : x, cy, st, 1);
        cy += step;
    }
    return cy - st.size * 0.5;
}

void panel(cairo_t* cr, double x, double y, double w, double h, Rgb face) {
    // The border is centred on this box, so it reaches 1.5 outside it.
    roundedRect(cr, x, y, w, h, 8);
    fillOutlined(cr, palette::wood, 3);
    roundedRect(cr, x + 5, y + 5, w - 10, h - 10, 5);
    fillOutlined(cr, face, 2);
    // One highlight along the top of the face.
    setColour(cr, palette::white, 0.35);
    cairo_rectangle(cr, x + 9, y + 8, w - 18, 3);
    cairo_fill(cr);
}

// A wooden plaque with a word, plain or lit.
void plaque(cairo_t* cr, double w, double h, const std::string& label, bool lit, double textSize) {
    // The inset of 2 keeps the whole 2.5 border inside w by h, and the radius is half the inset
    // height, which makes the ends round. w must be greater than h: the highlight and the label
    // use the straight part between the ends, and a maxWidth of 0 would lift the label's limit.
    roundedRect(cr, 2, 2, w - 4, h - 4, h / 2 - 2);
    fillOutlined(cr, lit ? palette::gold : palette::wood, 2.5);
    roundedRect(cr, 6, 5, w - 12, h - 10, h / 2 - 5);
    setColour(cr, lit ? hex(0xffd870) : hex(0x8e5a36));
    cairo_fill(cr);
    setColour(cr, palette::white, lit ? 0.55 : 0.25);
    cairo_rectangle(cr, h / 2, 6, w - h, 2.5);
    cairo_fill(cr);
    TextStyle st;
    st.size = textSize;
    st.fill = lit ? palette::white : palette::parchment;
    st.outline = 3;
    st.outlineColour = lit ? hex(0x7a3a10) : palette::ink;
    st.maxWidth = w - h;
    text(cr, label, w / 2, h / 2 + 0.5, st);
}

void arrow(cairo_t* cr, double cx, double cy, double len, double head, bool left, Rgb fill) {
    // d mirrors the shape about cx. head is both the length of the head and half its height. With
    // cx 50, len 40 and head 10, a right arrow has its tail at 30, the base of its head at 60 and
    // its tip at 70.
    const double d = left ? -1 : 1;
    polygon(cr, {cx - d * len / 2, cy - head * 0.35, cx + d * (len / 2 - head), cy - head * 0.35,
                 cx + d * (len / 2 - head), cy - head, cx + d * len / 2, cy,
                 cx + d * (len / 2 - head), cy + head, cx + d * (len / 2 - head), cy + head * 0.35,
                 cx - d * len / 2, cy + head * 0.35});
    fillOutlined(cr, fill, 2.5);
}

void light(cairo_t* cr, double x, double y, double r0, double r1, Rgb inner, double alpha,
           Rgb outer) {
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, r0, x, y, r1);
    cairo_pattern_add_color_stop_rgba(g, 0, inner.r, inner.g, inner.b, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, outer.r, outer.g, outer.b, 0);
    cairo_set_source(cr, g);
    // Paints the whole clip area, not just a disc; beyond r1 the gradient stays fully transparent,
    // so nothing changes there.
    cairo_paint(cr);
    cairo_pattern_destroy(g);
}

void softGlow(cairo_t* cr, double cx, double cy, double rx, double ry, Rgb c, double alpha) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_pattern_t* g = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    circle(cr, 0, 0, 1);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_restore(cr);
}

void forEachFrame(cairo_t* cr, const Asset& sheet,
                  const std::function<void(int frame, double w, double h)>& draw) {
    // Needs a frameW above 0 and no wider than the sheet, or the divisions here and below would be
    // by zero.
    const int cols = sheet.width / sheet.frameW;
    for (int f = 1; f <= sheet.frameCount; ++f) {
        // Frames count from 1 and fill row by row: with 4 columns, frame 6 lands in column 1 of
        // row 1, both counted from 0.
        const int col = (f - 1) % cols, row = (f - 1) / cols;
        cairo_save(cr);
        cairo_rectangle(cr, col * sheet.frameW, row * sheet.frameH, sheet.frameW, sheet.frameH);
        // Confines each drawing to its own cell so it cannot spill into a neighbour; the restore
        // lifts the clip and the shifted origin.
        cairo_clip(cr);
        cairo_translate(cr, col * sheet.frameW, row * sheet.frameH);
        cairo_new_path(cr);
        draw(f, sheet.frameW, sheet.frameH);
        cairo_restore(cr);
    }
}

} // namespace tov::assetgen
