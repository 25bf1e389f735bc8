// The characters' own sheets: figures in every pose, the rival's marked figures, and the
// spell and attack effects, all in the colour of the character's element.

#include "app/catalogue/catalogue.h"
#include "assetgen/figures.h"
#include "assetgen/painters.h"
#include "duel/rules/roster.h"

#include <algorithm>
#include <cmath>

namespace tov::assetgen {

namespace {

using namespace palette;

// Slightly under full size: a 102 x 120 figure area shrinks to about 96 x 113, leaving some room
// at the frame's edges.
constexpr double kFigureScale = 0.94;

// --- figures ---

void paintFigureSheet(cairo_t* cr, const Asset& s, int character, bool rival) {
    forEachFrame(cr, s, [&](int f, double w, double h) {
        // The feet stand 5 above the bottom edge. Own and rival sheets use the same pose for a
        // frame, so they stay in step and differ just by the flag.
        drawFigure(cr, character, figurePose(character, f), w / 2 + 2, h - 5, kFigureScale, rival);
    });
}

// --- element motes: the small pieces every burst is made of ---

void mote(cairo_t* cr, Element e, double x, double y, double size, double turn, double alpha) {
    // Callers may pass a faded-out or shrunken mote; it draws nothing.
    if (alpha <= 0 || size <= 0)
        return;
    const Rgb c = elementColour(e);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_rotate(cr, turn);
    // The shape is drawn opaque into a group and blended once at the end. Applying alpha to each
    // part instead would let the outline and fill show through one another.
    cairo_push_group(cr);
    switch (e) {
    case Element::Water: // a drop
        // The shapes are drawn round the origin, which the calls above moved to (x, y) and turned,
        // so size acts as a rough radius.
        cairo_move_to(cr, 0, -size * 1.4);
        cairo_curve_to(cr, size, -size * 0.2, size, size, 0, size);
        cairo_curve_to(cr, -size, size, -size, -size * 0.2, 0, -size * 1.4);
        fillOutlined(cr, lighter(c, 0.25), 1.5);
        circle(cr, -size * 0.3, size * 0.1, size * 0.25);
        setColour(cr, white, 0.8);
        cairo_fill(cr);
        break;
    case Element::Nature: // a leaf
        cairo_move_to(cr, -size * 1.3, 0);
        cairo_curve_to(cr, -size * 0.4, -size, size * 0.6, -size * 0.8, size * 1.3, 0);
        cairo_curve_to(cr, size * 0.6, size * 0.8, -size * 0.4, size, -size * 1.3, 0);
        fillOutlined(cr, lighter(c, 0.15), 1.5);
        cairo_move_to(cr, -size, 0);
        cairo_line_to(cr, size, 0);
        setColour(cr, darker(c, 0.4));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        break;
    case Element::Fire: // a flame tongue
        cairo_move_to(cr, 0, -size * 1.8);
        cairo_curve_to(cr, size * 1.2, -size * 0.5, size, size, 0, size);
        cairo_curve_to(cr, -size, size, -size * 1.2, -size * 0.5, 0, -size * 1.8);
        fillOutlined(cr, c, 1.5);
        ellipse(cr, 0, size * 0.2, size * 0.45, size * 0.7);
        setColour(cr, yellow);
        cairo_fill(cr);
        break;
    case Element::Earth: // a rock
        polygon(cr, {-size, -size * 0.4, -size * 0.3, -size, size * 0.8, -size * 0.6, size,
                     size * 0.4, size * 0.2, size, -size * 0.8, size * 0.7});
        fillOutlined(cr, c, 1.5);
        polygon(cr, {-size * 0.6, -size * 0.3, -size * 0.2, -size * 0.7, size * 0.3, -size * 0.5});
        setColour(cr, lighter(c, 0.4));
        cairo_fill(cr);
        break;
    }
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha);
    // Undoes the move and turn, so the next mote starts from the caller's coordinates.
    cairo_restore(cr);
}

void glowDisc(cairo_t* cr, double x, double y, double r, Rgb c, double alpha) {
    if (r <= 0 || alpha <= 0)
        return;
    // White in the middle, the element's colour at 30% of the radius, and clear at the rim, so the
    // disc has no visible edge.
    cairo_pattern_t* g = cairo_pattern_create_radial(x, y, 0, x, y, r);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, alpha);
    cairo_pattern_add_color_stop_rgba(g, 0.3, c.r, c.g, c.b, alpha * 0.8);
    cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0);
    cairo_set_source(cr, g);
    circle(cr, x, y, r);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so ours must be released here.
    cairo_pattern_destroy(g);
}

// The frame an effect is drawn in. Whatever would reach its edge fades out first, so no frame
// shows a cut on screen.
struct Frame {
    double w, h;
    // How much of something of this reach around (x, y) may show: 1 well inside, 0 at the edge.
    double room(double x, double y, double reach) const {
        const double free = std::min({x, w - x, y, h - y}) - reach - 2;
        return std::clamp(free / 8, 0.0, 1.0);
    }
};

// How far a mote of this size reaches from its centre, outline included (the flame's tip).
double moteReach(double size) {
    return size * 1.8 + 1;
}

// A burst: a flash, a jagged star and motes thrown outwards, all within radius of (x, y).
void burst(cairo_t* cr, Element e, double x, double y, double radius, double t, double alpha,
           uint64_t seed) {
    const Rgb c = elementColour(e);
    glowDisc(cr, x, y, radius * (0.55 + 0.45 * t), c, alpha);
    cairo_push_group(cr);
    star(cr, x, y, radius * (0.45 + 0.35 * t), radius * 0.28, 10, t * 0.6);
    fillOutlined(cr, lighter(c, 0.3), 2.5);
    star(cr, x, y, radius * (0.28 + 0.25 * t), radius * 0.14, 8, 0.4 - t * 0.5);
    setColour(cr, lighter(c, 0.7));
    cairo_fill(cr);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha * (1 - 0.6 * t));
    Rng r(seed);
    for (int i = 0; i < 10; ++i) {
        const double size = radius * 0.11 * r.range(0.7, 1.3);
        const double a = r.range(0, 2 * M_PI);
        const double d =
            std::min(radius * (0.2 + 0.5 * t) * r.range(0.6, 1.0), radius - moteReach(size));
        mote(cr, e, x + std::cos(a) * d, y + std::sin(a) * d, size, a + t * 3, alpha);
    }
}

// A burst as big as wanted around (x, y) but no bigger than the frame allows: it shrinks
// towards a frame edge down to 0.6 of the wanted size, then moves inwards.
void burstInFrame(cairo_t* cr, const Frame& fr, Element e, double x, double y, double wanted,
                  double t, double alpha, uint64_t seed) {
    constexpr double kMargin = 4;
    const double most = std::min(fr.w, fr.h) / 2 - kMargin;
    const double room = std::min({x, fr.w - x, y, fr.h - y}) - kMargin;
    const double radius = std::min(most, std::clamp(room, wanted * 0.6, wanted));
    burst(cr, e, std::clamp(x, radius + kMargin, fr.w - radius - kMargin),
          std::clamp(y, radius + kMargin, fr.h - radius - kMargin), radius, t, alpha, seed);
}

// --- spell effects (12 frames): over the caster for heal and shield, on the foe for harm ---

struct Stage {
    // A position may lie outside the sheet, even below zero, so paintSpellEffect checks or clamps
    // it.
    double caster, target, figureY; // positions on the effect's own sheet
};

Stage spellStage(const Asset& s, const assets::EffectPlacement& at) {
    const double left = at.playerX - s.frameW / 2.0, top = at.y - s.frameH / 2.0;
    return {assets::kPlayerFigureX - left, assets::kEnemyFigureX - left, assets::kFigureY - top};
}

// For 12 frames this gives 1/3, 2/3, 1 at the start and 0.75, 0.5, 0.25 at the end, so even the
// last frame still shows something.
double rampOf(int f, int frames) { // in over three frames, out over the last three
    if (f <= 3)
        return f / 3.0;
    if (f > frames - 3)
        return (frames + 1 - f) / 4.0;
    return 1;
}

void healSpell(cairo_t* cr, const Frame& fr, Element e, double x, double y, int f) {
    const double t = (f - 1) / 11.0, a = rampOf(f, 12), h = fr.h;
    const Rgb c = elementColour(e);
    // A pillar of light that fades out on every side, and a ring at the feet.
    const double side = std::min({46.0, x - 3, fr.w - x - 3});
    softGlow(cr, x, h * 0.55, side, h * 0.45 - 3, lighter(c, 0.6), 0.5 * a);
    const double ringY = std::min(h - 14, y + 50);
    ellipse(cr, x, ringY, std::min(42 * (0.6 + 0.4 * a), side - 4), 10);
    setColour(cr, lighter(c, 0.4), 0.8 * a);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    Rng r(31 + static_cast<uint64_t>(e));
    for (int i = 0; i < 22; ++i) {
        const double px = x + r.range(-50, 50), speed = r.range(0.6, 1.2);
        const double py = h - std::fmod((t * speed + r.uniform()) * h, h);
        const double size = r.range(4, 7);
        mote(cr, e, px, py, size, r.range(-0.5, 0.5), a * fr.room(px, py, moteReach(size)));
    }
    // The healing cross rises over the head.
    cairo_push_group(cr);
    const double s = 10, cy = std::max(y - 55 - 20 * t, s * 1.5 + 5);
    polygon(cr, {x - s / 2,   cy - s * 1.5, x + s / 2,   cy - s * 1.5, x + s / 2, cy - s / 2,
                 x + s * 1.5, cy - s / 2,   x + s * 1.5, cy + s / 2,   x + s / 2, cy + s / 2,
                 x + s / 2,   cy + s * 1.5, x - s / 2,   cy + s * 1.5, x - s / 2, cy + s / 2,
                 x - s * 1.5, cy + s / 2,   x - s * 1.5, cy - s / 2,   x - s / 2, cy - s / 2});
    fillOutlined(cr, lighter(c, 0.5), 2);
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, a);
}

void shieldSpell(cairo_t* cr, const Frame& fr, Element e, double x, double y, int f) {
    const double a = rampOf(f, 12), grow = std::min(1.0, f / 4.0);
    const Rgb c = elementColour(e);
    // The dome and the motes circling on it keep clear of the frame's edges.
    constexpr double kClear = 14;
    const double rx = (std::min(x, fr.w - x) - kClear) * grow, ry = (fr.h / 2 - kClear) * grow;
    ellipse(cr, x, y, rx, ry);
    setColour(cr, lighter(c, 0.3), 0.3 * a);
    cairo_fill_preserve(cr);
    setColour(cr, lighter(c, 0.6), 0.9 * a);
    cairo_set_line_width(cr, 4);
    cairo_stroke(cr);
    // The element circles the dome.
    const int n = 10;
    for (int i = 0; i < n; ++i) {
        const double ang = 2 * M_PI * i / n + f * 0.25;
        const double mx = x + std::cos(ang) * rx * 0.92, my = y + std::sin(ang) * ry * 0.92;
        mote(cr, e, mx, my, 6, ang + M_PI / 2, a * fr.room(mx, my, moteReach(6)));
    }
    // A sheen.
    ellipse(cr, x - rx * 0.35, y - ry * 0.45, rx * 0.25, ry * 0.12);
    setColour(cr, white, 0.5 * a);
    cairo_fill(cr);
}

void beamSpell(cairo_t* cr, const Frame& fr, Element e, const Stage& st, int f) {
    const double a = rampOf(f, 12), reach = std::min(1.0, f / 4.0), h = fr.h;
    const double x0 = std::max(6.0, st.caster + 20);
    const double x1 = std::min(fr.w - 6, x0 + (st.target - x0 + 30) * reach), y = st.figureY;
    const Rgb c = elementColour(e);
    // The waves of the beam reach at most thick from its middle line.
    const double widest = std::min({h / 2 - 10, y - 6, h - y - 6});
    for (int layer = 0; layer < 3; ++layer) {
        const double thick = widest * (1 - layer * 0.35) * (0.8 + 0.2 * std::sin(f * 1.7));
        cairo_move_to(cr, x0, y - thick * 0.3);
        for (double x = x0; x <= x1; x += 12)
            cairo_line_to(cr, x, y - thick * (0.8 + 0.2 * std::sin(x * 0.15 + f)));
        for (double x = x1; x >= x0; x -= 12)
            cairo_line_to(cr, x, y + thick * (0.8 + 0.2 * std::cos(x * 0.13 + f)));
        cairo_close_path(cr);
        setColour(cr, layer == 0 ? c : layer == 1 ? yellow : white, a * (0.8 - layer * 0.1));
        cairo_fill(cr);
    }
    if (f >= 4)
        burstInFrame(cr, fr, e, st.target, y, h / 2 - 4, (f - 4) / 8.0, a, 41);
}

void eruptionSpell(cairo_t* cr, const Frame& fr, Element e, double x, double y, int f) {
    const double a = rampOf(f, 12), rise = std::min(1.0, f / 5.0), w = fr.w, h = fr.h;
    const Rgb c = elementColour(e);
    Rng r(51 + static_cast<uint64_t>(e));
    const double ground = std::min(h - 8, y + 52);
    // Spikes (stone) or thorns (vines) burst from the ground under the foe, each wholly inside
    // the frame, outline and all.
    for (int i = 0; i < 7; ++i) {
        double sx = x + r.range(-w * 0.35, w * 0.35);
        const double sh = r.range(0.5, 1.0) * (h * 0.7);
        const double top = std::max(6.0, ground - sh * rise * std::min(1.0, (f + i % 3) / 5.0));
        const double half = r.range(7, 13);
        sx = std::clamp(sx, half + 4, w - half - 4);
        cairo_push_group(cr);
        if (e == Element::Earth) {
            polygon(cr, {sx - half, ground, sx - half * 0.2, top, sx + half * 0.3, top + 6,
                         sx + half, ground});
            fillOutlined(cr, i % 2 ? c : darker(c, 0.2), 2.5);
        } else {
            cairo_move_to(cr, sx - half * 0.6, ground);
            cairo_curve_to(cr, sx - half, (ground + top) / 2, sx + half, (ground + top) / 2, sx,
                           top);
            cairo_curve_to(cr, sx + half * 0.4, (ground + top) / 2, sx + half * 0.2,
                           (ground + top) / 2, sx + half * 0.6, ground);
            cairo_close_path(cr);
            fillOutlined(cr, i % 2 ? darker(c, 0.25) : c, 2.5);
        }
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, a);
    }
    if (f >= 3)
        burstInFrame(cr, fr, e, x, y, std::min(w, h) * 0.32, (f - 3) / 9.0, a * 0.9, 61);
    for (int i = 0; i < 8; ++i) {
        const double mx = x + r.range(-w / 2, w / 2), my = ground - r.range(0, h * 0.8) * rise;
        mote(cr, e, mx, my, 6, r.range(0, 6), a * fr.room(mx, my, moteReach(6)));
    }
}

void paintSpellEffect(cairo_t* cr, const Asset& s, int character) {
    const auto& c = rules::character(character);
    const Element e = elementOf(character);
    const Stage st = spellStage(s, assets::spellPlacement(character));
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const Frame fr{w, h};
        // Keep the centre on the sheet even when its owner stands beside it.
        const double y = std::clamp(st.figureY, h * 0.35, h * 0.65);
        switch (c.t) {
        case rules::SpellType::Heal:
            healSpell(cr, fr, e, std::clamp(st.caster, w * 0.3, w * 0.7), y, f);
            break;
        case rules::SpellType::Shield:
            shieldSpell(cr, fr, e, st.caster > 0 && st.caster < w ? st.caster : w / 2, h / 2, f);
            break;
        case rules::SpellType::Damage:
            if (st.caster > 0 && st.target < w && st.target - st.caster > w / 2)
                beamSpell(cr, fr, e, {st.caster, st.target, y}, f);
            else
                eruptionSpell(cr, fr, e, std::clamp(st.target, w * 0.3, w * 0.7), y, f);
            break;
        }
    });
}

// --- attack effects (9 frames): a missile flies to the foe and bursts ---

void missile(cairo_t* cr, const Frame& fr, Element e, double x, double y, double size, int f) {
    const Rgb c = elementColour(e);
    // The missile's glow stays inside the frame; its trail fades out before the edge.
    const double glow = size * 1.4, keep = glow + 3;
    x = std::clamp(x, keep, fr.w - keep);
    y = std::clamp(y, keep, fr.h - keep);
    for (int i = 1; i <= 5; ++i) {
        const double tx = x - i * size * 0.8, ty = y + std::sin(i * 1.3 + f) * size * 0.25;
        const double ts = size * (0.45 - i * 0.06);
        mote(cr, e, tx, ty, ts, i + f, (0.9 - i * 0.15) * fr.room(tx, ty, moteReach(ts)));
    }
    glowDisc(cr, x, y, glow, c, 0.8);
    switch (e) {
    case Element::Water:
        cairo_move_to(cr, x + size, y);
        cairo_curve_to(cr, x, y - size * 1.2, x - size * 1.2, y - size * 0.5, x - size * 0.8, y);
        cairo_curve_to(cr, x - size * 1.2, y + size * 0.5, x, y + size * 1.2, x + size, y);
        fillOutlined(cr, lighter(c, 0.2), 2.5);
        break;
    case Element::Nature:
        for (int k = 0; k < 3; ++k)
            mote(cr, e, x, y, size * 0.7, f * 0.9 + k * 2.1, 1);
        break;
    case Element::Fire:
        circle(cr, x, y, size * 0.8);
        fillOutlined(cr, c, 2.5);
        circle(cr, x + size * 0.15, y - size * 0.1, size * 0.45);
        setColour(cr, yellow);
        cairo_fill(cr);
        break;
    case Element::Earth:
        mote(cr, e, x, y, size * 0.9, f * 0.7, 1);
        break;
    }
}

void paintAttackEffect(cairo_t* cr, const Asset& s, int character) {
    const assets::EffectPlacement& at = assets::attackPlacement(character);
    const Element e = elementOf(character);
    const double left = at.playerX - s.frameW / 2.0, top = at.y - s.frameH / 2.0;
    const double target = std::clamp(assets::kEnemyFigureX - left, 30.0, s.frameW - 30.0);
    const double y = std::clamp(assets::kFigureY - top - 10, 30.0, s.frameH - 30.0);
    const double start = std::max(20.0, assets::kPlayerFigureX - left + 30);
    const bool flies = target - start > 80; // a wide sheet shows the flight
    forEachFrame(cr, s, [&](int f, double w, double h) {
        const Frame fr{w, h};
        if (flies && f <= 5) {
            const double k = (f - 1) / 4.0;
            missile(cr, fr, e, start + (target - start) * k, y - std::sin(k * M_PI) * 12,
                    std::min(26.0, h * 0.2), f);
            return;
        }
        const int impact = flies ? f - 5 : f; // 1.. the frames of the burst
        const int frames = flies ? 4 : 9;
        const double t = (impact - 1) / double(std::max(1, frames - 1));
        const double a = impact == frames ? 0.35 : 1 - 0.4 * t;
        burstInFrame(cr, fr, e, target, y, std::min(w, h) * 0.46, t, a,
                     71 + static_cast<uint64_t>(character));
    });
}

} // namespace

// Registers four painters per character under their catalogue paths, where makePicture looks them
// up. Each lambda copies n, because it runs long after the loop variable is gone.
void addCharacterPainters(PainterTable& t) {
    for (int n = 1; n <= rules::kCharacterCount; ++n) {
        t[assets::figure(n).path] = [n](cairo_t* cr, const Asset& s) {
            paintFigureSheet(cr, s, n, false);
        };
        t[assets::opponentFigure(n).path] = [n](cairo_t* cr, const Asset& s) {
            paintFigureSheet(cr, s, n, true);
        };
        t[assets::spellEffect(n).path] = [n](cairo_t* cr, const Asset& s) {
            paintSpellEffect(cr, s, n);
        };
        t[assets::attackEffect(n).path] = [n](cairo_t* cr, const Asset& s) {
            paintAttackEffect(cr, s, n);
        };
    }
}

} // namespace tov::assetgen
