// Result and statistics backgrounds, and the medals. Labels sit beside the places where the
// screens put their numbers, and the OK control over its tap zone.

#include "app/catalogue/catalogue.h"
#include "assetgen/figures.h"
#include "assetgen/painters.h"
#include "assetgen/places.h"

#include <array>
#include <cmath>
#include <string>

namespace tov::assetgen {

namespace {

using namespace palette;

TextStyle label(double size, Rgb fill = parchment) {
    TextStyle st;
    st.size = size;
    st.fill = fill;
    st.outline = 3;
    return st;
}

// --- medals ---

struct Metal {
    Rgb face, rim;
};

// Medals 1-8 bronze (Initiate), 9-16 silver (Normal), 17-24 gold (Guardian), 25-32 the online
// opponent's steel, 33-40 the online player's crystal; within a tier a higher number is a
// better rank, shown on the medal and by its laurels.
Metal metalOf(int tier) {
    static constexpr std::array<Rgb, 5> kFace{hex(0xc8844a), hex(0xd0d4dc), hex(0xf4c440),
                                              hex(0x8aa0b8), hex(0xa8e0f0)};
    static constexpr std::array<Rgb, 5> kRibbon{hex(0x3a7a3a), hex(0x2a5a9a), hex(0x9a2a2a),
                                                hex(0x4a4a5a), hex(0x6a2a8a)};
    const auto i = static_cast<size_t>(tier);
    return {kFace[i], kRibbon[i]};
}

void medal(cairo_t* cr, double w, double h, int tier, int rank) {
    const Metal m = metalOf(tier);
    const double cx = w / 2, cy = h * 0.58, r = h * 0.3;
    // Ribbon.
    polygon(cr, {cx - 26, 4, cx - 8, 4, cx + 4, cy - r + 6, cx - 10, cy - r + 10});
    fillOutlined(cr, m.rim, 2);
    polygon(cr, {cx + 26, 4, cx + 8, 4, cx - 4, cy - r + 6, cx + 10, cy - r + 10});
    fillOutlined(cr, darker(m.rim, 0.2), 2);
    // Laurels for the better ranks.
    const int leaves = std::max(0, 6 - rank) * 2;
    for (int side : {-1, 1})
        for (int i = 0; i < leaves; ++i) {
            const double a = M_PI / 2 + side * (0.5 + i * 0.28);
            ellipse(cr, cx + (r + 8) * std::cos(a), cy + (r + 8) * std::sin(a), 5, 3);
            fillOutlined(cr, tier == 2 ? hex(0x5ab04a) : hex(0x8ac06a), 1.2);
        }
    circle(cr, cx, cy, r);
    fillOutlined(cr, m.face, 3);
    star(cr, cx, cy, r * 0.82, r * 0.62, 16);
    setColour(cr, darker(m.face, 0.2));
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    circle(cr, cx, cy, r * 0.58);
    fillOutlined(cr, lighter(m.face, 0.25), 2);
    TextStyle st;
    st.size = r * 0.9;
    st.fill = white;
    st.outline = 3.5;
    st.outlineColour = darker(m.face, 0.6);
    st.font = Font::Serif;
    text(cr, std::to_string(rank), cx, cy + 1, st);
    // A gleam.
    ellipse(cr, cx - r * 0.45, cy - r * 0.5, r * 0.22, r * 0.1);
    setColour(cr, white, 0.7);
    cairo_fill(cr);
}

void paintMedals(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const int tier = (f - 1) / 8, rank = 8 - (f - 1) % 8;
        medal(cr, w, h, tier, rank);
    });
}

// The online statistics' own medals: frame f stands for rank 9 - f.
void paintOnlineStatMedals(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) { medal(cr, w, h, 4, 9 - f); });
}

// --- backgrounds ---

void board(cairo_t* cr) {
    paintTavern(cr, 1);
    veil(cr, 0.5);
}

void okControl(cairo_t* cr) {
    zoneButton(cr, 345, 30, 80, 48, "OK");
}

// The right-hand plate behind the caption (350, 100), the rank (395, 140) and the medal
// (350, 208).
void rankPlate(cairo_t* cr) {
    panel(cr, 272, 66, 196, 206, hex(0x3a2418));
    text(cr, "RANK", 318, 140, label(14));
}

// The four scores around (130, 100) and the total at (130, 250).
void scorePlate(cairo_t* cr) {
    panel(cr, 12, 60, 240, 102, hex(0x3a2418));
    text(cr, "Combat", 130, 96, label(10, hex(0xff8a7a)));
    text(cr, "Spell", 76, 119, label(10, yellow));
    text(cr, "Combo", 182, 119, label(10, hex(0x8ac0ff)));
    text(cr, "Technique", 130, 146, label(10, hex(0x8ae08a)));
    panel(cr, 40, 190, 180, 88, hex(0x3a2418));
    text(cr, "TOTAL", 130, 210, label(14, gold));
}

void paintResults(cairo_t* cr, const char* title, Rgb accent) {
    board(cr);
    heading(cr, title, accent);
    scorePlate(cr);
    rankPlate(cr);
    okControl(cr);
}

void paintSingleBattle(cairo_t* cr, const Asset&) {
    paintResults(cr, "Battle Results", gold);
}
void paintStoryProgress(cairo_t* cr, const Asset&) {
    paintResults(cr, "Stage Cleared!", gold);
}
void paintStoryFinal(cairo_t* cr, const Asset&) {
    paintResults(cr, "Story Complete!", yellow);
    // A gold border for the finished tale.
    cairo_rectangle(cr, 3, 3, kStageW - 6, kStageH - 6);
    setColour(cr, gold);
    cairo_set_line_width(cr, 5);
    cairo_stroke(cr);
}

// Statistics: the portrait (90, 80), the mode label (185, 92), wins (185, 140), losses
// (185, 180), the average (130, 250) and the same rank plate.
void paintStats(cairo_t* cr, const char* title) {
    board(cr);
    // The portrait (90, 80) stands top left, so the title moves beside it.
    heading(cr, title, gold, 152, 300);
    panel(cr, 30, 8, 120, 152, hex(0x2a1a12));
    panel(cr, 150, 110, 118, 90, hex(0x3a2418));
    TextStyle st = label(11);
    textLeft(cr, "Wins", 214, 140, st);
    textLeft(cr, "Losses", 214, 180, st);
    panel(cr, 40, 204, 180, 74, hex(0x3a2418));
    text(cr, "AVERAGE", 130, 220, label(12, gold));
    rankPlate(cr);
    okControl(cr);
}

void paintSingleStats(cairo_t* cr, const Asset&) {
    paintStats(cr, "One Player");
}
void paintOnlineStats(cairo_t* cr, const Asset&) {
    paintStats(cr, "Two Players");
}

// Online results: portraits at (100, 168) and (380, 168), score columns at x 175 and 305 with
// the labels between them, totals at (130, 250) and (350, 250), medals at (60, 100), (420, 100).
void paintOnlineResults(cairo_t* cr, const Asset&) {
    board(cr);
    panel(cr, 140, 122, 200, 96, hex(0x3a2418));
    const std::array<std::pair<const char*, Rgb>, 4> rows{{{"Combat", hex(0xff8a7a)},
                                                           {"Spell", yellow},
                                                           {"Combo", hex(0x8ac0ff)},
                                                           {"Technique", hex(0x8ae08a)}}};
    for (size_t i = 0; i < rows.size(); ++i)
        text(cr, rows[i].first, 240, 138 + 22.0 * i, label(10, rows[i].second));
    for (double x : {130.0, 350.0}) {
        panel(cr, x - 80, 224, 160, 50, hex(0x3a2418));
    }
    text(cr, "YOU", 130, 292, label(14, gold));
    text(cr, "RIVAL", 350, 292, label(14, hex(0xff8a7a)));
    okControl(cr);
}

} // namespace

void addResultPainters(PainterTable& t) {
    t[assets::medals().path] = paintMedals;
    t[assets::onlineStatMedals().path] = paintOnlineStatMedals;
    t[assets::singleBattleResultsBackground().path] = paintSingleBattle;
    t[assets::storyProgressResultsBackground().path] = paintStoryProgress;
    t[assets::storyFinalResultsBackground().path] = paintStoryFinal;
    t[assets::singleStatsBackground().path] = paintSingleStats;
    t[assets::onlineStatsBackground().path] = paintOnlineStats;
    t[assets::onlineResultsBackground().path] = paintOnlineResults;
}

} // namespace tov::assetgen
