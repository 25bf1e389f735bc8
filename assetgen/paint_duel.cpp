// The duel's own sheets: cards, banners, the control bar, HUD frames, heart and effects.

#include "app/catalogue/catalogue.h"
#include "assetgen/painters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace tov::assetgen {

namespace {

using namespace palette;

// Keeps animation progress between 0 and 1, so a ratio that runs past its end holds there: in
// paintCombo frame 6 gives 5 / 3, which comes out as 1.
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// --- icons shared by cards, bars and effects ---

void swordIcon(cairo_t* cr, double cx, double cy, double s) {
    // The sword is drawn upright with the origin where the guard meets the grip, then turned an
    // eighth of a turn so the tip points to the upper left. Lengths are multiplied by s instead of
    // scaling the context, so the outline numbers given to fillOutlined stay the same at every
    // icon size.
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, -M_PI / 4);
    polygon(cr,
            {-3.5 * s, -4 * s, -3.5 * s, -26 * s, 0, -32 * s, 3.5 * s, -26 * s, 3.5 * s, -4 * s});
    fillOutlined(cr, hex(0xdfe6ee), 2);
    roundedRect(cr, -11 * s, -5 * s, 22 * s, 5 * s, 2 * s);
    fillOutlined(cr, gold, 2);
    roundedRect(cr, -2.5 * s, 0, 5 * s, 11 * s, 2 * s);
    fillOutlined(cr, wood, 2);
    circle(cr, 0, 13 * s, 3.5 * s);
    fillOutlined(cr, gold, 1.5);
    cairo_restore(cr);
}

// One closed outline from the top left corner: the sagging top edge, the right side down to the
// tip 20 * s below the centre, and the left side back up. The centre goes straight into the
// coordinates, so the context's matrix is left alone.
void shieldIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
    cairo_move_to(cr, cx - 16 * s, cy - 16 * s);
    cairo_curve_to(cr, cx - 6 * s, cy - 12 * s, cx + 6 * s, cy - 12 * s, cx + 16 * s, cy - 16 * s);
    cairo_curve_to(cr, cx + 16 * s, cy + 4 * s, cx + 8 * s, cy + 14 * s, cx, cy + 20 * s);
    cairo_curve_to(cr, cx - 8 * s, cy + 14 * s, cx - 16 * s, cy + 4 * s, cx - 16 * s, cy - 16 * s);
    cairo_close_path(cr);
    fillOutlined(cr, c, 2.5);
    // The top edge is a Bézier curve whose midpoint lies at (-16 - 36 - 36 - 16) / 8 = -13, so the
    // centre line starts exactly on it and stops 3 * s short of the tip. Move this start if the
    // curve's control points change.
    cairo_move_to(cr, cx, cy - 13 * s);
    cairo_line_to(cr, cx, cy + 17 * s);
    setColour(cr, white, 0.6);
    cairo_set_line_width(cr, 2.5 * s);
    cairo_stroke(cr);
}

void crossIcon(cairo_t* cr, double cx, double cy, double s, Rgb c) {
    polygon(cr, {cx - 6 * s,  cy - 17 * s, cx + 6 * s,  cy - 17 * s, cx + 6 * s, cy - 6 * s,
                 cx + 17 * s, cy - 6 * s,  cx + 17 * s, cy + 6 * s,  cx + 6 * s, cy + 6 * s,
                 cx + 6 * s,  cy + 17 * s, cx - 6 * s,  cy + 17 * s, cx - 6 * s, cy + 6 * s,
                 cx - 17 * s, cy + 6 * s,  cx - 17 * s, cy - 6 * s,  cx - 6 * s, cy - 6 * s});
    fillOutlined(cr, c, 2.5);
}

// The rays go first so that the disc covers their middle, and the highlight goes last. Each shape
// is filled before the next is begun, because cairo collects everything in one current path.
void orbIcon(cairo_t* cr, double cx, double cy, double r, Rgb c) {
    star(cr, cx, cy, r * 1.5, r * 0.6, 8, M_PI / 8);
    setColour(cr, c, 0.6);
    cairo_fill(cr);
    circle(cr, cx, cy, r);
    fillOutlined(cr, c, 2.5);
    circle(cr, cx - r * 0.35, cy - r * 0.35, r * 0.3);
    setColour(cr, white, 0.7);
    cairo_fill(cr);
}

// --- cards ---

void cardFrame(cairo_t* cr, double w, double h, Rgb border, Rgb face) {
    // The face is a second plate laid on the first, 5 units further in on each side; what it
    // leaves uncovered is the coloured rim.
    roundedRect(cr, 2, 2, w - 4, h - 4, 7);
    fillOutlined(cr, border, 2.5);
    roundedRect(cr, 7, 7, w - 14, h - 14, 4);
    fillOutlined(cr, face, 1.5);
}

void cardValue(cairo_t* cr, const std::string& v, double x, double y, double size, Rgb fill) {
    TextStyle st;
    st.size = size;
    st.fill = fill;
    st.outline = 3.5;
    text(cr, v, x, y, st);
}

// Frame, lattice and centre disc are painted in that order because each covers the one below. The
// rim, lattice and disc shades all derive from main, so a new back needs just a colour and a mark.
void cardBack(cairo_t* cr, double w, double h, Rgb main, const char* mark) {
    cardFrame(cr, w, h, darker(main, 0.3), main);
    // A lattice of diamonds.
    cairo_save(cr);
    // The diagonals run well past the card, so they are clipped to the face. The clip lasts until
    // cairo_restore, which has to come before the centre disc.
    roundedRect(cr, 8, 8, w - 16, h - 16, 4);
    cairo_clip(cr);
    setColour(cr, lighter(main, 0.25));
    cairo_set_line_width(cr, 1.5);
    // Each step adds one falling and one rising diagonal, both h wide and h high, so they lie at
    // 45 degrees. Starting at -h makes the first falling line end at the bottom left corner;
    // starting at 0 would leave that corner bare. All lines share one path and are stroked once.
    for (double d = -h; d < w + h; d += 12) {
        cairo_move_to(cr, d, 0);
        cairo_line_to(cr, d + h, h);
        cairo_move_to(cr, d, h);
        cairo_line_to(cr, d + h, 0);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
    circle(cr, w / 2, h / 2, 20);
    fillOutlined(cr, darker(main, 0.2), 2.5);
    TextStyle st;
    st.size = 17;
    st.fill = gold;
    st.outline = 3;
    st.font = Font::Serif;
    // The disc is 40 across, so a limit of 34 keeps a two-character mark such as "2P" inside it.
    st.maxWidth = 34;
    text(cr, mark, w / 2, h / 2, st);
}

// The frame number is the card's identity: 1 to 5 are also the damage printed on the card, 6 to 8
// are the other faces, 9 to 11 and 13 are backs, and 12 is an overlay. Code that shows a card
// picks it by this number, so new cards belong at the end. A frame above 13 stays blank.
void paintCards(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        if (f <= 5) { // damage 1..5
            cardFrame(cr, w, h, wine, hex(0xf6d9b8));
            swordIcon(cr, w / 2, h / 2 + 14, 0.75);
            cardValue(cr, std::to_string(f), w / 2, 30, 36, red);
            cardValue(cr, "DMG", w / 2, h - 15, 11, white);
        } else if (f == 6) {
            cardFrame(cr, w, h, hex(0x1f4a7a), hex(0xd8e6f6));
            shieldIcon(cr, w / 2, h / 2 + 2, 1.3, blue);
            cardValue(cr, "+5", w / 2, h - 17, 20, white);
        } else if (f == 7) {
            cardFrame(cr, w, h, hex(0x1f6a2a), hex(0xdaf2d4));
            crossIcon(cr, w / 2, h / 2 - 2, 1.2, green);
            cardValue(cr, "+5", w / 2, h - 17, 20, white);
        } else if (f == 8) {
            cardFrame(cr, w, h, hex(0x5a2a7a), hex(0xeadcf6));
            orbIcon(cr, w / 2, h / 2 - 4, 14, yellow);
            cardValue(cr, "SP", w / 2, h - 17, 18, white);
        } else if (f == 9) {
            cardBack(cr, w, h, hex(0x3a7a3a), "I"); // Initiate
        } else if (f == 10) {
            cardBack(cr, w, h, hex(0x2a5a9a), "N"); // Normal
        } else if (f == 11) {
            cardBack(cr, w, h, hex(0x9a2a2a), "G"); // Guardian
        } else if (f == 12) {
            // The pick marker: a glowing rim and a tick, laid over a raised card.
            roundedRect(cr, 2.5, 2.5, w - 5, h - 5, 7);
            // Only the rim is stroked and nothing fills the middle, so the card underneath stays
            // visible.
            setColour(cr, yellow, 0.9);
            cairo_set_line_width(cr, 5);
            cairo_stroke(cr);
            circle(cr, w - 14, 14, 11);
            fillOutlined(cr, green, 2);
            setColour(cr, white);
            cairo_set_line_width(cr, 3);
            cairo_move_to(cr, w - 19, 14);
            cairo_line_to(cr, w - 15, 18);
            cairo_line_to(cr, w - 9, 9);
            cairo_stroke(cr);
        } else if (f == 13) {
            cardBack(cr, w, h, hex(0x5a2a7a), "2P"); // networked duel
        }
    });
}

// --- banners ---

// A word that grows in over the first frames and then stands, with a burst behind it.
void bannerWord(cairo_t* cr, double w, double h, const std::string& word, double grow, Rgb fill,
                Rgb burst, double size) {
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    const double sc = 0.3 + 0.7 * clamp01(grow) + 0.12 * std::sin(clamp01(grow) * M_PI);
    cairo_scale(cr, sc, sc);
    // The burst is flattened to the frame's height, so its points stay inside the frame.
    const double outer = w / 2 - 6;
    cairo_save(cr);
    cairo_scale(cr, 1, (h / 2 - 6) / outer);
    star(cr, 0, 0, outer, outer * 0.62, 14);
    cairo_restore(cr);
    fillOutlined(cr, burst, 3);
    TextStyle st;
    st.size = size;
    st.fill = fill;
    st.outline = 6;
    st.font = Font::Serif;
    st.maxWidth = w * 0.9;
    text(cr, word, 0, 0, st);
    cairo_restore(cr);
}

void paintBegin(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        if (f == 7)
            return; // spare
        // Frame 1 starts at grow 0 and frame 6 reaches 5 / 5 = 1, the full size.
        bannerWord(cr, w, h, "BEGIN!", (f - 1) / 5.0, gold, hex(0xb8401e), 64);
    });
}

void paintCombo(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The banner is built in a group so that it fades as one picture. Fading burst, outline
        // and letters one by one would let the lower layers show through the upper ones.
        cairo_push_group(cr);
        bannerWord(cr, w, h, "COMBO!", (f - 1) / 3.0, yellow, hex(0xe0501e), 54);
        cairo_pop_group_to_source(cr);
        // Growth is complete at frame 4, the word stands until frame 6, then drops to 0.6 at frame
        // 7 and 0.3 after that.
        cairo_paint_with_alpha(cr, f <= 6 ? 1.0 : f == 7 ? 0.6 : 0.3);
    });
}

void resultBanner(cairo_t* cr, const Asset& s, bool won) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // t reaches 1 at frame 7 and stays there, so later frames repeat the finished banner.
        // Frame 4 gives t = 0.5 and a scale of 0.4 + 0.3 + 0.1 = 0.8.
        const double t = clamp01((std::min(f, 9) - 1) / 6.0);
        cairo_save(cr);
        cairo_translate(cr, w / 2, h / 2);
        const double sc = 0.4 + 0.6 * t + 0.1 * std::sin(t * M_PI);
        cairo_scale(cr, sc, sc);
        if (won) {
            // Laurel wreath of leaves around a trophy.
            for (int side = -1; side <= 1; side += 2)
                for (int i = 0; i < 7; ++i) {
                    // With y pointing down, M_PI / 2 is the bottom of the wreath. Side 1 climbs
                    // the left and side -1 the right, from 0.35 to 2.33 radians away from the
                    // bottom, which leaves a small gap below and a wider one at the top.
                    const double a = M_PI / 2 + side * (0.35 + i * 0.33);
                    ellipse(cr, 62 * std::cos(a), 10 + 56 * std::sin(a), 9, 5);
                    fillOutlined(cr, green, 1.5);
                }
            // The picture uses fixed units around the frame's centre, not fractions of w and h, so
            // a change of frame size means reworking these numbers.
            polygon(cr, {-30, -52, 30,  -52, 22, -10, 8,  0, 8,   16,
                         22,  24,  -22, 24,  -8, 16,  -8, 0, -22, -10});
            fillOutlined(cr, gold, 3);
            setColour(cr, white, 0.5);
            cairo_rectangle(cr, -18, -46, 6, 30);
            cairo_fill(cr);
        } else {
            // A broken sword stuck in the ground.
            polygon(cr, {-60, 40, 60, 40, 50, 52, -50, 52});
            fillOutlined(cr, darkWood, 2.5);
            polygon(cr, {-6, 40, -6, -10, 2, -22, 6, -14, 6, 40});
            fillOutlined(cr, stone, 2.5);
            polygon(cr, {20, 30, 36, 24, 46, 36, 30, 42});
            fillOutlined(cr, stone, 2);
            roundedRect(cr, -22, -20, 44, 7, 3);
            fillOutlined(cr, hex(0x7a6a50), 2);
        }
        // The word is set before cairo_restore and so grows together with the picture. It comes
        // last because it overlaps the ground of the defeat picture.
        TextStyle st;
        st.size = 34;
        st.font = Font::Serif;
        st.fill = won ? gold : hex(0xff8a7a);
        st.outline = 5;
        st.maxWidth = 170;
        text(cr, won ? "VICTORY" : "DEFEAT", 0, won ? 50 : 62 - 10, st);
        cairo_restore(cr);
    });
}

void paintVictory(cairo_t* cr, const Asset& s) {
    // Painters in the table take only a context and an asset, so the won flag is fixed here by a
    // small wrapper. The two health frames do the same with their shielded flag.
    resultBanner(cr, s, true);
}
void paintDefeat(cairo_t* cr, const Asset& s) {
    resultBanner(cr, s, false);
}

// --- control bar: play on the left half, spell on the right ---

void paintControlBar(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The bar is drawn at (240, 293): play centres at x 138 and spell at 345 on the stage.
        const double playX = 138 - 240 + w / 2, spellX = 345 - 240 + w / 2;
        roundedRect(cr, 2, 4, w - 4, h - 6, 14);
        fillOutlined(cr, darkWood, 3);
        // Draws one plate with its icon and word. Lit changes the face, the strip of light and the
        // lettering together, and isSpell chooses the orb over the sword.
        auto half = [&](double cx, const char* word, Rgb face, bool lit, bool isSpell) {
            roundedRect(cr, cx - 96, 9, 192, h - 16, 10);
            fillOutlined(cr, lit ? lighter(face, 0.45) : face, 2.5);
            setColour(cr, white, lit ? 0.7 : 0.35);
            cairo_rectangle(cr, cx - 84, 12, 168, 3);
            cairo_fill(cr);
            if (isSpell)
                orbIcon(cr, cx - 56, h / 2 + 1, 9, yellow);
            else
                swordIcon(cr, cx - 56, h / 2 + 3, 0.55);
            TextStyle st;
            st.size = 24;
            st.fill = lit ? white : paper;
            st.outline = 4;
            text(cr, word, cx + 14, h / 2 + 1, st);
        };
        // Frame 1 lights neither half, frame 2 lights play and frame 3 lights spell.
        half(playX, "PLAY", hex(0x2a7a3a), f == 2, false);
        half(spellX, "SPELL", hex(0x5a2a8a), f == 3, true);
    });
}

// --- HUD ---

// Health frame: the shield plate on the left (holds the shield digits), the health bar right.
void healthFrame(cairo_t* cr, const Asset& s, bool shielded) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // Frame 1 is full and frame 25 empty, one twenty-fourth less each time: frame 13 gives 12
        // / 24 = 0.5. At zero the coloured part is skipped altogether.
        const double fill = (25 - f) / 24.0;
        roundedRect(cr, 2, 2, w - 4, h - 10, 8);
        fillOutlined(cr, shielded ? hex(0x2a4a7a) : darkWood, 3);
        // Shield plate behind "/ 00".
        roundedRect(cr, 9, 7, 46, 24, 5);
        fillOutlined(cr, shielded ? hex(0x9ac8f0) : hex(0xb8a488), 1.5);
        // Health bar.
        const double bx = 60, by = 8, bw = w - 68, bh = 20;
        roundedRect(cr, bx, by, bw, bh, 4);
        fillOutlined(cr, hex(0x2a1a14), 2);
        if (fill > 0) {
            // Two blends that meet at yellow at half health, so the colour does not jump there. A
            // fill of 0.75 lies halfway between yellow and green, and 0.25 halfway between red and
            // yellow.
            const Rgb c =
                fill > 0.5 ? mix(yellow, green, (fill - 0.5) * 2) : mix(red, yellow, fill * 2);
            roundedRect(cr, bx + 2, by + 2, (bw - 4) * fill, bh - 4, 3);
            setColour(cr, c);
            cairo_fill(cr);
            setColour(cr, white, 0.45);
            cairo_rectangle(cr, bx + 4, by + 4, std::max(0.0, (bw - 8) * fill), 3);
            cairo_fill(cr);
        }
        // Notches every quarter.
        setColour(cr, ink, 0.6);
        // The notches are drawn after the coloured part so that they show at every level of
        // health.
        for (int q = 1; q < 4; ++q) {
            cairo_rectangle(cr, bx + bw * q / 4.0, by + 2, 1.5, bh - 4);
            cairo_fill(cr);
        }
        if (shielded) {
            shieldIcon(cr, w - 12, h - 14, 0.45, blue);
        }
    });
}

void paintHealthFrame(cairo_t* cr, const Asset& s) {
    healthFrame(cr, s, false);
}
void paintHealthFrameShielded(cairo_t* cr, const Asset& s) {
    healthFrame(cr, s, true);
}

void paintSpellPointBar(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const int filled = f == 4 ? 3 : f - 1;
        // The heart stands over the bar's inner end (to x 69 on the stage, the bar starting at
        // 1): the plate tucks under it and the segments start clear of it.
        constexpr double kPlateFrom = 44, kSegmentsFrom = 73;
        roundedRect(cr, kPlateFrom, 1.5, w - 1.5 - kPlateFrom, h - 3, 6);
        fillOutlined(cr, hex(0x2a1a30), 2);
        const double step = (w - 6 - kSegmentsFrom) / 3.0;
        for (int i = 0; i < 3; ++i) {
            const double x = kSegmentsFrom + i * step, sw = step - 4;
            roundedRect(cr, x, 4.5, sw, h - 9, 3);
            const Rgb c = i < filled ? (f == 4 ? hex(0xfff27a) : yellow) : hex(0x4a3a50);
            fillOutlined(cr, c, 1.5);
            if (i < filled) {
                setColour(cr, white, f == 4 ? 0.8 : 0.45);
                cairo_rectangle(cr, x + 3, 6, sw - 6, 2);
                cairo_fill(cr);
            }
        }
    });
}

// Only lays down the path, from the lower tip over the left lobe to the notch and back over the
// right one; the caller has to fill it.
void heartShape(cairo_t* cr, double cx, double cy, double s) {
    cairo_move_to(cr, cx, cy + 22 * s);
    cairo_curve_to(cr, cx - 34 * s, cy, cx - 18 * s, cy - 28 * s, cx, cy - 12 * s);
    cairo_curve_to(cr, cx + 18 * s, cy - 28 * s, cx + 34 * s, cy, cx, cy + 22 * s);
    cairo_close_path(cr);
}

// Beating 1-3, weaker 4-6, critical 7-9, stopped 10.
void paintHeart(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        if (f > 10)
            return;
        // Each band holds three beats: frame 5 is band 1, beat 1, with size 1.08 - 0.06 = 1.02.
        // Frame 10 works out as band 3, past the end of the colour array, so it must be tested
        // before the array is read.
        const int band = (f - 1) / 3, beat = (f - 1) % 3;
        const double size =
            f == 10 ? 0.9 : std::array<double, 3>{0.92, 1.08, 1.0}[beat] - 0.06 * band;
        const Rgb c = f == 10
                          ? hex(0x6a6070)
                          : std::array<Rgb, 3>{hex(0xe8283a), hex(0xb82a3a), hex(0x7a1a2a)}[band];
        heartShape(cr, w / 2, h / 2, size);
        fillOutlined(cr, c, 3);
        circle(cr, w / 2 - 10 * size, h / 2 - 6 * size, 4 * size);
        setColour(cr, white, f == 10 ? 0.2 : 0.6);
        cairo_fill(cr);
        // Frame 10 has to be named here because its band is 3, not 2.
        if (band == 2 || f == 10) {
            // A crack.
            setColour(cr, ink);
            cairo_set_line_width(cr, 2);
            cairo_move_to(cr, w / 2 + 2, h / 2 - 10 * size);
            cairo_line_to(cr, w / 2 - 4, h / 2);
            cairo_line_to(cr, w / 2 + 4, h / 2 + 6);
            cairo_line_to(cr, w / 2 - 1, h / 2 + 16 * size);
            cairo_stroke(cr);
        }
    });
}

// --- effects shown over a figure ---

void paintHealEffect(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const double t = (f - 1) / 11.0;
        const double fade = f > 9 ? (12 - f) / 3.0 : 1.0;
        softGlow(cr, w / 2, h - 16, w / 2 - 4, 10, green, 0.35 * fade);
        Rng rng(7);
        // Crosses rise from the glow and fade out before the top of the frame.
        constexpr double kReach = 9;
        for (int i = 0; i < 7; ++i) {
            const double x = rng.range(kReach + 2, w - kReach - 2), speed = rng.range(0.6, 1.0);
            const double span = h - 2 * kReach - 4;
            const double y =
                h - kReach - 2 - std::fmod(t * speed * span + rng.range(0, span), span);
            cairo_push_group(cr);
            crossIcon(cr, x, y, rng.range(0.25, 0.4), i % 2 ? green : hex(0x9af08a));
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, fade * clamp01((y - kReach - 2) / 24));
        }
    });
}

void paintShieldEffect(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const double grow = clamp01(f / 4.0), fade = f > 7 ? (11 - f) / 4.0 : 1.0;
        ellipse(cr, w / 2, h / 2, (w / 2 - 8) * grow, (h / 2 - 8) * grow);
        setColour(cr, hex(0x6ab0ff), 0.35 * fade);
        cairo_fill_preserve(cr);
        setColour(cr, hex(0xbfe0ff), 0.9 * fade);
        cairo_set_line_width(cr, 4);
        cairo_stroke(cr);
        // Hexagon cells on the bubble.
        setColour(cr, white, 0.35 * fade * grow);
        cairo_set_line_width(cr, 1.5);
        for (int i = -2; i <= 2; ++i) {
            cairo_move_to(cr, w / 2 + i * 22 * grow, h / 2 - (h / 2 - 10) * grow);
            cairo_line_to(cr, w / 2 + i * 22 * grow, h / 2 + (h / 2 - 10) * grow);
        }
        cairo_stroke(cr);
        cairo_push_group(cr);
        shieldIcon(cr, w / 2, h / 2, 0.8 * grow + 0.01, blue);
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, fade);
    });
}

void paintSpellPointEffect(cairo_t* cr, const Asset& s) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const double t = (f - 1) / 6.0;
        const double y = h - 30 - t * (h - 60);
        // The trail thins out before it reaches the bottom of the frame.
        for (int i = 0; i < 5; ++i) {
            const double ty = y + i * 12, r = 8 - i;
            const double room = clamp01((h - 3 - ty - r) / 10);
            setColour(cr, yellow, 0.15 * (5 - i) * (1 - t * 0.5) * room);
            circle(cr, w / 2, ty, r);
            cairo_fill(cr);
        }
        orbIcon(cr, w / 2, y, 10 + 4 * std::sin(t * M_PI), yellow);
    });
}

void paintExplosion(cairo_t* cr, const Asset& s) {
    // A single picture sized from the asset itself, so there is no frame loop; paintFinalBattle
    // works the same way.
    const double w = s.width, h = s.height;
    cairo_save(cr);
    cairo_translate(cr, w / 2, h / 2);
    // The star radii are taken from the width alone, and this squeeze fits them to the height.
    cairo_scale(cr, 1, h / w);
    star(cr, 0, 0, w / 2 - 3, w / 3, 16);
    fillOutlined(cr, hex(0xe0401e), 3);
    star(cr, 0, 0, w / 2.6, w / 4.2, 12, 0.2);
    fillOutlined(cr, amber, 2);
    star(cr, 0, 0, w / 4, w / 6, 10, 0.4);
    setColour(cr, yellow);
    cairo_fill(cr);
    cairo_restore(cr);
}

void paintFinalBattle(cairo_t* cr, const Asset& s) {
    const double w = s.width, h = s.height;
    polygon(cr, {4, 24, w - 4, 24, w - 30, h / 2, w - 4, h - 24, 4, h - 24, 30, h / 2});
    fillOutlined(cr, wine, 4);
    TextStyle st;
    st.size = 52;
    st.font = Font::Serif;
    st.fill = gold;
    st.outline = 6;
    // The ribbon's notches reach 30 in from each side, leaving w - 60 between them, so this limit
    // keeps the words clear by 10 at each end.
    st.maxWidth = w - 80;
    text(cr, "FINAL BATTLE", w / 2, h / 2, st);
}

} // namespace

// Ties each painter to the path of the asset it draws. The painters sit in an unnamed namespace,
// so this table is the only way to reach them from outside: a new one does nothing until it is
// entered here.
void addDuelPainters(PainterTable& t) {
    t[assets::cards().path] = paintCards;
    t[assets::beginBanner().path] = paintBegin;
    t[assets::comboBanner().path] = paintCombo;
    t[assets::victoryBanner().path] = paintVictory;
    t[assets::defeatBanner().path] = paintDefeat;
    t[assets::controlBar().path] = paintControlBar;
    t[assets::healthFrame().path] = paintHealthFrame;
    t[assets::healthFrameShielded().path] = paintHealthFrameShielded;
    t[assets::spellPointBar().path] = paintSpellPointBar;
    t[assets::heart().path] = paintHeart;
    t[assets::healEffect().path] = paintHealEffect;
    t[assets::shieldEffect().path] = paintShieldEffect;
    t[assets::spellPointEffect().path] = paintSpellPointEffect;
    t[assets::explosion().path] = paintExplosion;
    t[assets::finalBattle().path] = paintFinalBattle;
}

} // namespace tov::assetgen
