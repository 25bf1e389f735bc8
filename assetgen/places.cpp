/*
 * Paints full-screen backdrops in a fixed 480 by 320 space, plus the buttons, ribbon and darkening
 * laid over them. A stage number picks one of six scene painters, which work from back to front:
 * sky, distant shapes, then a ground band that covers the feet of what stands behind it. Later
 * shapes hide earlier ones, so the order of calls is part of the picture. Scattered details draw
 * from generators seeded inside the function that uses them, so scenes share no random state.
 * Colour and line width, however, stay set on the cairo context from one step to the next.
 */
#include "assetgen/places.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tov::assetgen {

using namespace palette;

namespace {

// The ground line shared by the six stages. Their floors start 4 to 10 units above it, while
// trunks, columns and pillars reach down to it or past it, so no gap opens between the two.
constexpr double kGround = 200;

// Fills only the band from y0 to y1, across the full stage width; the two colours sit exactly on
// its edges.
void gradient(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgb(g, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(g, 1, bottom.r, bottom.g, bottom.b);
    cairo_set_source(cr, g);
    cairo_rectangle(cr, 0, y0, kStageW, y1 - y0);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this drops just the local one and the
    // pattern is not leaked.
    cairo_pattern_destroy(g);
}

// A row of rounded hills or crowns along a line.
void hills(cairo_t* cr, double baseY, double height, double bump, Rgb c, uint64_t seed,
           double outline = 2) {
    Rng r(seed);
    // The outline starts and ends 10 units outside the stage, which keeps its vertical sides out
    // of the picture.
    cairo_move_to(cr, -10, kStageH);
    cairo_line_to(cr, -10, baseY);
    for (double x = -10; x < kStageW + 10;) {
        const double step = bump * r.range(0.7, 1.3);
        // Both control points lie above the base line, and such a curve rises to three quarters of
        // their height. With height 30 the factors 0.6 to 1.2 give crests of 13.5 to 27, so a hill
        // stays below the nominal height.
        cairo_curve_to(cr, x + step * 0.2, baseY - height * r.range(0.6, 1.2), x + step * 0.8,
                       baseY - height * r.range(0.6, 1.2), x + step, baseY);
        x += step;
    }
    cairo_line_to(cr, kStageW + 10, kStageH);
    cairo_close_path(cr);
    fillOutlined(cr, c, outline);
}

void planksFloor(cairo_t* cr, double y, Rgb c) {
    cairo_rectangle(cr, 0, y, kStageW, kStageH - y);
    fillOutlined(cr, c, 2);
    setColour(cr, darker(c, 0.35));
    cairo_set_line_width(cr, 1.5);
    // Gaps between the seams widen downwards, which makes the floor seem to come towards the
    // viewer. From y = 190 the seams fall at 202, 219, 240.25 and so on. The step is at least 14,
    // so the loop ends.
    for (double ly = y + 12; ly < kStageH; ly += 14 + (ly - y) * 0.25) {
        cairo_move_to(cr, 0, ly);
        cairo_line_to(cr, kStageW, ly);
    }
    cairo_stroke(cr);
    // Short upright joints between boards. Stroking cleared the path but kept colour and width, so
    // they match the seams.
    Rng r(5);
    for (int i = 0; i < 24; ++i) {
        const double x = r.range(0, kStageW), ly = r.range(y + 4, kStageH);
        cairo_move_to(cr, x, ly);
        cairo_line_to(cr, x, ly + 10);
    }
    cairo_stroke(cr);
}

void stars(cairo_t* cr, int n, double maxY, uint64_t seed) {
    Rng r(seed);
    for (int i = 0; i < n; ++i) {
        circle(cr, r.range(0, kStageW), r.range(0, maxY), r.range(0.6, 1.6));
        // Opacity differs from star to star, so they are filled one by one and not gathered into
        // one path.
        setColour(cr, white, r.range(0.4, 0.9));
        cairo_fill(cr);
    }
}

void harbour(cairo_t* cr) {
    gradient(cr, 0, 150, hex(0x5a3a7a), hex(0xf0a050));
    // The sun reaches from y 101 to 169. The sea painted next starts at 140 and hides its lower
    // part, so it appears to be setting.
    circle(cr, 330, 135, 34);
    setColour(cr, hex(0xffe08a));
    cairo_fill(cr);
    // The sea, with the sun's path on it.
    gradient(cr, 140, kGround, hex(0x2a5a8a), hex(0x1a3a5a));
    setColour(cr, hex(0xffd070), 0.6);
    for (int i = 0; i < 7; ++i) {
        // Each bar starts 4 further left and is 8 wider than the one before, so the middle stays
        // at x = 330, under the sun: 300 + 60 / 2 at first, 276 + 108 / 2 at the end.
        roundedRect(cr, 300 - i * 4, 146 + i * 8, 60 + i * 8, 3, 1.5);
        cairo_fill(cr);
    }
    // A ship on the horizon.
    polygon(cr, {90, 132, 150, 132, 142, 142, 98, 142});
    fillOutlined(cr, darkWood, 2);
    polygon(cr, {118, 90, 118, 130, 144, 128});
    fillOutlined(cr, paper, 1.5);
    polygon(cr, {116, 96, 116, 130, 96, 128});
    fillOutlined(cr, paper, 1.5);
    // The dock: planks and mooring posts.
    planksFloor(cr, kGround - 10, hex(0x8a5a34));
    for (double x : {20.0, 240.0, 460.0}) {
        // The posts come after the planks because their feet, at y 204, stand on the dock that
        // begins at 190.
        roundedRect(cr, x - 8, kGround - 46, 16, 50, 4);
        fillOutlined(cr, darkWood, 2);
        ellipse(cr, x, kGround - 30, 11, 4);
        fillOutlined(cr, hex(0xc8a070), 1.5);
    }
}

void grove(cairo_t* cr) {
    gradient(cr, 0, kGround, hex(0x8ad0c0), hex(0xd8f0b0));
    hills(cr, 150, 30, 90, hex(0x5a9a5a), 21);
    // Trunks and crowns.
    Rng r(22);
    for (int i = 0; i < 7; ++i) {
        const double x = 20 + i * 72 + r.range(-10, 10);
        // Trunks run from y 60 to 210; the grass drawn later from 192 covers their feet.
        roundedRect(cr, x - 9, 60, 18, kGround - 50, 6);
        fillOutlined(cr, hex(0x6a4a2a), 2.5);
        for (int k = 0; k < 3; ++k) {
            circle(cr, x + r.range(-26, 26), 50 + r.range(-18, 18), r.range(26, 36));
            fillOutlined(cr, k % 2 ? hex(0x3a8a3a) : hex(0x4aa04a), 2.5);
        }
    }
    // The height is a full stage, so the rectangle runs past the bottom edge and its lower outline
    // falls outside the picture. The other stages' ground bands do the same.
    cairo_rectangle(cr, 0, kGround - 8, kStageW, kStageH);
    fillOutlined(cr, hex(0x5ab04a), 2);
    // A worn clearing where the duellists stand.
    ellipse(cr, 240, kGround + 12, 210, 22);
    fillOutlined(cr, hex(0xb89a60), 2);
    // Mushrooms and grass tufts.
    for (int i = 0; i < 10; ++i) {
        const double x = r.range(10, 470), y = r.range(kGround + 10, 300);
        // Indices 0, 3, 6 and 9 become mushrooms, the other six grass tufts.
        if (i % 3 == 0) {
            roundedRect(cr, x - 2, y - 8, 4, 8, 1.5);
            fillOutlined(cr, paper, 1.2);
            // Cairo's y axis points down, so the arc from pi to two pi is the upper half of the
            // circle: the mushroom's cap.
            cairo_arc(cr, x, y - 8, 7, M_PI, 2 * M_PI);
            cairo_close_path(cr);
            fillOutlined(cr, red, 1.5);
        } else {
            polygon(cr, {x - 6, y, x - 3, y - 10, x, y - 2, x + 3, y - 12, x + 6, y});
            fillOutlined(cr, hex(0x3a9a3a), 1.2);
        }
    }
}

void caldera(cairo_t* cr) {
    gradient(cr, 0, kGround, hex(0x2a0a0a), hex(0xb0401a));
    // The volcano and its glow.
    polygon(cr, {140, kGround, 220, 60, 270, 60, 360, kGround});
    fillOutlined(cr, hex(0x3a2220), 3);
    polygon(cr, {222, 62, 268, 62, 258, 90, 246, 78, 232, 96});
    fillOutlined(cr, fire, 2);
    // These dark ridges come after the volcano so that they cover its foot, and the ash ground
    // then covers theirs.
    hills(cr, kGround - 10, 40, 110, hex(0x4a2a24), 31);
    // Ash ground with a lava river.
    cairo_rectangle(cr, 0, kGround - 4, kStageW, kStageH);
    fillOutlined(cr, hex(0x3a2a28), 2);
    // The river is one closed shape: its upper bank runs left to right, its lower bank back again.
    // It is 22 units high at both stage edges.
    cairo_move_to(cr, 0, 280);
    cairo_curve_to(cr, 120, 262, 300, 300, 480, 270);
    cairo_line_to(cr, 480, 292);
    cairo_curve_to(cr, 300, 320, 120, 284, 0, 302);
    cairo_close_path(cr);
    fillOutlined(cr, hex(0xf07a1a), 2.5);
    Rng r(32);
    for (int i = 0; i < 30; ++i) {
        // Sparks stay above the ground line, where they show against the dark sky and slopes.
        circle(cr, r.range(0, kStageW), r.range(0, kGround), r.range(1, 2.4));
        setColour(cr, yellow, r.range(0.4, 0.9));
        cairo_fill(cr);
    }
}

void pass(cairo_t* cr) {
    gradient(cr, 0, kGround, hex(0x6ab0e8), hex(0xe8e0c0));
    // Snowy peaks far away, cliffs on both sides.
    for (const auto& [x, top, half] :
         {std::array<double, 3>{150, 40, 70}, std::array<double, 3>{250, 25, 80},
          std::array<double, 3>{340, 55, 60}}) {
        polygon(cr, {x - half, 150, x, top, x + half, 150});
        fillOutlined(cr, hex(0x8a9ab8), 2.5);
        // The snow cap's outer corners lie 30% of the way down and 30% of the half-width out,
        // which puts them exactly on the slopes. For the peak at x 150 with top 40 and half-width
        // 70 that is x 129 and 171 at y 73. The last two points make the ragged lower edge.
        polygon(cr, {x - half * 0.3, top + (150 - top) * 0.3, x, top, x + half * 0.3,
                     top + (150 - top) * 0.3, x + half * 0.1, top + (150 - top) * 0.22,
                     x - half * 0.1, top + (150 - top) * 0.34});
        fillOutlined(cr, white, 1.5);
    }
    // The ridge shares the peaks' base line at y 150 and is drawn over it, so the straight bottoms
    // of the triangles disappear.
    hills(cr, 150, 20, 70, hex(0xb8a080), 41);
    polygon(cr, {0, 0, 90, 0, 120, 80, 100, kGround, 0, kGround});
    fillOutlined(cr, hex(0xa07a50), 3);
    polygon(cr, {480, 0, 380, 0, 350, 90, 380, kGround, 480, kGround});
    fillOutlined(cr, hex(0xa07a50), 3);
    setColour(cr, darker(hex(0xa07a50), 0.3));
    cairo_set_line_width(cr, 2);
    // Cracks in both cliffs, the right ones set 14 lower so that the sides don't mirror each
    // other. The last pair runs below y 194, where the ground painted next covers it.
    for (double y = 30; y < kGround; y += 40) {
        cairo_move_to(cr, 10, y);
        cairo_line_to(cr, 80, y + 8);
        cairo_move_to(cr, 470, y + 14);
        cairo_line_to(cr, 396, y + 20);
    }
    cairo_stroke(cr);
    cairo_rectangle(cr, 0, kGround - 6, kStageW, kStageH);
    fillOutlined(cr, hex(0xc8a870), 2);
    Rng r(42);
    for (int i = 0; i < 9; ++i) {
        const double x = r.range(10, 470), y = r.range(kGround + 20, 310), s = r.range(6, 14);
        polygon(cr, {x - s, y, x - s * 0.5, y - s * 0.8, x + s * 0.6, y - s * 0.7, x + s, y});
        fillOutlined(cr, stone, 1.8);
    }
}

void ruins(cairo_t* cr) {
    gradient(cr, 0, kGround, hex(0x0e1a3a), hex(0x3a4a7a));
    stars(cr, 60, 150, 51);
    circle(cr, 380, 60, 30);
    setColour(cr, hex(0xf4f0d8));
    cairo_fill(cr);
    // A faint shadow on the moon. It spills a little past the rim, but has the colour of the sky's
    // top, so it hardly shows there.
    circle(cr, 392, 54, 26);
    setColour(cr, hex(0x0e1a3a), 0.25);
    cairo_fill(cr);
    hills(cr, 170, 20, 80, hex(0x2a3458), 52);
    // Broken columns.
    Rng r(53);
    for (double x : {40.0, 130.0, 350.0, 440.0}) {
        // One draw per column sets its broken height; shaft, jagged cap and grooves are all placed
        // from it.
        const double top = r.range(60, 120);
        cairo_rectangle(cr, x - 14, top, 28, kGround - top);
        fillOutlined(cr, hex(0x9aa0b8), 2.5);
        polygon(cr, {x - 18, top, x + 18, top, x + 10, top - 10, x - 4, top - 4});
        fillOutlined(cr, hex(0xb0b6c8), 2);
        setColour(cr, hex(0x6a7090));
        cairo_set_line_width(cr, 1.5);
        for (double gx = x - 8; gx <= x + 8; gx += 8) {
            cairo_move_to(cr, gx, top + 6);
            cairo_line_to(cr, gx, kGround - 4);
        }
        cairo_stroke(cr);
    }
    cairo_rectangle(cr, 0, kGround - 6, kStageW, kStageH);
    fillOutlined(cr, hex(0x5a6080), 2);
    setColour(cr, hex(0x3a4060));
    cairo_set_line_width(cr, 1.5);
    for (double y = kGround + 14; y < kStageH; y += 24)
        for (double x = std::fmod(y * 1.7, 60.0); x < kStageW; x += 60) {
            cairo_rectangle(cr, x, y - 10, 56, 20);
        }
    cairo_stroke(cr);
}

void voidGate(cairo_t* cr) {
    // The gradient spans the whole stage although the floor covers its end, so the sky is only
    // about 60% of the way to the lower colour where it meets the floor.
    gradient(cr, 0, kStageH, hex(0x0a0614), hex(0x3a1a5a));
    stars(cr, 90, 200, 61);
    // The eclipse over the gate.
    circle(cr, 240, 70, 40);
    setColour(cr, hex(0xe0a0ff), 0.35);
    cairo_fill(cr);
    // The disc has the colour of the sky's top and covers the middle of the glow, leaving a ring 8
    // units wide.
    circle(cr, 240, 70, 32);
    setColour(cr, hex(0x0a0614));
    cairo_fill(cr);
    cairo_arc(cr, 240, 70, 33, 0, 2 * M_PI);
    setColour(cr, hex(0xf0d0ff));
    cairo_set_line_width(cr, 2);
    cairo_stroke(cr);
    // The gate: two dark pillars and a glowing arch.
    for (double x : {170.0, 310.0}) {
        roundedRect(cr, x - 14, 90, 28, kGround - 80, 4);
        fillOutlined(cr, hex(0x2a2040), 2.5);
    }
    // The radius of 70 brings the ends of the arch to x 170 and 310, the centre lines of the
    // pillars. Move one and the other must follow.
    cairo_arc(cr, 240, 110, 70, M_PI, 2 * M_PI);
    setColour(cr, hex(0xb05ae0), 0.9);
    cairo_set_line_width(cr, 6);
    cairo_stroke(cr);
    // Floating rocks.
    Rng r(62);
    for (int i = 0; i < 6; ++i) {
        const double x = r.range(20, 460), y = r.range(40, 170), s = r.range(8, 16);
        polygon(cr, {x - s, y, x, y - s * 0.6, x + s, y, x, y + s});
        fillOutlined(cr, hex(0x4a3a60), 2);
    }
    // A floor of dark crystal.
    cairo_rectangle(cr, 0, kGround - 6, kStageW, kStageH);
    fillOutlined(cr, hex(0x241a34), 2);
    setColour(cr, hex(0x8a4ac0), 0.6);
    cairo_set_line_width(cr, 1.5);
    for (int i = 0; i < 12; ++i) {
        cairo_move_to(cr, 240, kGround - 6);
        // The lines fan out from one point at the back of the floor. Their lower ends run from
        // -200 to 680, evenly about x = 240, and those beyond the stage are cut off.
        cairo_line_to(cr, -200 + i * 80, kStageH);
    }
    cairo_stroke(cr);
}

} // namespace

const StageInfo& stageInfo(int stage) {
    // The order here must match the cases in paintStage, since both count stages from 1. Being
    // static, the table outlives the call, so the returned reference stays valid.
    static const std::array<StageInfo, 6> kStages{{
        {"Driftwood Harbour", "Salt wind and sunset over the old docks."},
        {"Whispering Grove", "An ancient wood where every leaf listens."},
        {"Emberpeak Caldera", "Ash, fire and the mountain's angry heart."},
        {"Stonefang Pass", "A narrow road between the cliffs of the north."},
        {"Moonlit Ruins", "A temple of the old tides, under the moon."},
        {"The Void Gate", "Where the Keeper waits beneath the eclipse."},
    }};
    // Numbers out of range take the nearest stage: 0 gives the first entry, 9 the sixth.
    return kStages[static_cast<size_t>(std::clamp(stage, 1, 6) - 1)];
}

void paintStage(cairo_t* cr, int stage) {
    switch (std::clamp(stage, 1, 6)) {
    case 1:
        harbour(cr);
        break;
    case 2:
        grove(cr);
        break;
    case 3:
        caldera(cr);
        break;
    case 4:
        pass(cr);
        break;
    case 5:
        ruins(cr);
        break;
    // After the clamp the only value left for this branch is 6.
    default:
        voidGate(cr);
        break;
    }
}

void paintTavern(cairo_t* cr, int flicker) {
    // Flicker 0, 1 and 2 give a strength of 0.8, 0.9 and 1.0, which scales the firelight's reach
    // and opacity together.
    const double glow = 0.8 + 0.1 * flicker;
    // Plank walls and a beamed ceiling.
    cairo_rectangle(cr, 0, 0, kStageW, kStageH);
    fillOutlined(cr, hex(0x5a3620), 0);
    setColour(cr, hex(0x4a2a18));
    for (double x = 0; x < kStageW; x += 32) {
        cairo_rectangle(cr, x, 0, 2, 240);
        cairo_fill(cr);
    }
    for (double x : {0.0, 160.0, 320.0}) {
        cairo_rectangle(cr, x, 0, 160, 16);
        fillOutlined(cr, darkWood, 2.5);
    }
    // A window with the night and the moon.
    roundedRect(cr, 360, 40, 80, 90, 6);
    fillOutlined(cr, hex(0x1d2a4a), 4);
    circle(cr, 415, 68, 12);
    setColour(cr, hex(0xf4f0d0));
    cairo_fill(cr);
    setColour(cr, darkWood);
    // The bars cross at the window's centre, (400, 85), and are drawn over the night sky; the moon
    // sits within the upper right pane.
    cairo_rectangle(cr, 398, 40, 4, 90);
    cairo_rectangle(cr, 360, 83, 80, 4);
    cairo_fill(cr);
    // The fireplace on the left.
    roundedRect(cr, 20, 100, 120, 150, 8);
    fillOutlined(cr, stone, 3);
    cairo_arc(cr, 80, 190, 40, M_PI, 2 * M_PI);
    cairo_line_to(cr, 120, 250);
    cairo_line_to(cr, 40, 250);
    cairo_close_path(cr);
    fillOutlined(cr, hex(0x1a100a), 2.5);
    for (int i = 0; i < 5; ++i) {
        // Flame heights range from 18 to 42. The index shifts the phase, so the flames don't rise
        // together: the first stands at 30, about 41 and about 23 for flicker 0, 1 and 2.
        const double x = 52 + i * 14, hgt = 30 + 12 * std::sin(i * 2.3 + flicker * 1.9);
        cairo_move_to(cr, x - 9, 246);
        cairo_curve_to(cr, x - 9, 246 - hgt * 0.6, x, 246 - hgt, x, 246 - hgt);
        cairo_curve_to(cr, x, 246 - hgt, x + 9, 246 - hgt * 0.6, x + 9, 246);
        cairo_close_path(cr);
        setColour(cr, i % 2 ? fire : amber);
        cairo_fill(cr);
    }
    // Firelight over the room.
    light(cr, 80, 220, 10, 330 * glow, hex(0xffb34c), 0.45 * glow, hex(0xff9933));
    // Hanging lanterns.
    for (double x : {200.0, 300.0}) {
        cairo_move_to(cr, x, 16);
        cairo_line_to(cr, x, 40);
        setColour(cr, ink);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
        roundedRect(cr, x - 8, 40, 16, 20, 4);
        fillOutlined(cr, lighter(yellow, 0.1 * flicker), 2);
        light(cr, x, 50, 2, 40, hex(0xffe680), 0.5 * glow, hex(0xffcc66));
    }
    // The floor, a counter with barrels and mugs on the right.
    planksFloor(cr, 240, hex(0x7a4a2a));
    roundedRect(cr, 330, 170, 150, 80, 4);
    fillOutlined(cr, wood, 3);
    cairo_rectangle(cr, 326, 166, 158, 10);
    fillOutlined(cr, darkWood, 2);
    for (double x : {350.0, 380.0, 440.0}) {
        roundedRect(cr, x - 7, 148, 14, 18, 3);
        fillOutlined(cr, hex(0xd8c8a0), 1.8);
        setColour(cr, white, 0.9);
        ellipse(cr, x, 148, 7, 3);
        cairo_fill(cr);
    }
    for (double x : {170.0, 460.0}) {
        ellipse(cr, x, 262, 22, 30);
        fillOutlined(cr, hex(0x8a5a30), 2.5);
        setColour(cr, darkWood);
        cairo_set_line_width(cr, 3);
        // The hoops lie 10 units from the barrel's middle, where the ellipse is still almost 21
        // wide to each side.
        cairo_move_to(cr, x - 21, 252);
        cairo_line_to(cr, x + 21, 252);
        cairo_move_to(cr, x - 21, 272);
        cairo_line_to(cr, x + 21, 272);
        cairo_stroke(cr);
    }
}

void zoneButton(cairo_t* cr, double cx, double cy, double w, double h, const std::string& label,
                int arrowDirection) {
    cairo_save(cr);
    // Moves the origin to the button's top left corner, so the rest works in local coordinates;
    // the save and restore around it keep the caller's transform.
    cairo_translate(cr, cx - w / 2, cy - h / 2);
    // With an arrow the plaque gets no label, because the text is drawn separately below, moved
    // away from the arrow.
    plaque(cr, w, h, arrowDirection == 0 ? label : "", false, h * 0.45);
    if (arrowDirection != 0) {
        const bool left = arrowDirection < 0;
        arrow(cr, left ? 34 : w - 34, h / 2, 34, h * 0.28, left, gold);
        TextStyle st;
        st.size = h * 0.45;
        st.fill = parchment;
        st.outline = 3;
        // An arrowed button must be wider than 80, or no room is left for the label. At w = 160
        // the label has 80 units and is placed at x 94 beside a left arrow, 66 beside a right one.
        st.maxWidth = w - 80;
        text(cr, label, left ? w / 2 + 14 : w / 2 - 14, h / 2 + 0.5, st);
    }
    cairo_restore(cr);
}

void heading(cairo_t* cr, const std::string& s, Rgb colour, double left, double right) {
    // A ribbon with a notch 14 deep cut into both ends.
    polygon(cr, {left, 10, right, 10, right - 14, 32, right, 54, left, 54, left + 14, 32});
    fillOutlined(cr, wine, 3);
    TextStyle st;
    st.size = 20;
    st.fill = colour;
    st.font = Font::Serif;
    st.outline = 4;
    // The notches take 28 of the 50, so the text keeps 11 clear on each side; the default ribbon
    // leaves it 232.
    st.maxWidth = right - left - 50;
    text(cr, s, (left + right) / 2, 32, st);
}

void veil(cairo_t* cr, double alpha) {
    setColour(cr, ink, alpha);
    // Paints the whole clip area without needing a path. Alpha 0 leaves the picture as it was, 1
    // hides it under solid ink.
    cairo_paint(cr);
}

} // namespace tov::assetgen
