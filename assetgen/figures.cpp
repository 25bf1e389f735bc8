/*
 * Draws a full character from flat, outlined cairo shapes, in any of the poses a sprite sheet
 * needs. A fixed table gives the look of a character and another gives the pose of a frame, so a
 * painter picks a pose by frame number and hands it to drawFigure. That places the figure on the
 * ground, paints the body into an off-screen group, tints it and adds the effect marks on top.
 * Inside the group, paint order alone makes depth: what is drawn later covers what came before.
 * All shapes use figure units with y growing downwards, so heights above the feet are negative.
 */
#include "assetgen/figures.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tov::assetgen {

using namespace palette;

// The table is static, so the returned reference stays valid for the whole run. Body keeps such a
// reference instead of a copy.
const Look& lookOf(int character) {
    static const std::array<Look, 9> kLooks{{
        {"Admiral Frolan", "Tidecaller of the Fleet", Garment::Coat, Headgear::Bicorne,
         Weapon::Trident, hex(0x24407a), gold, hex(0xe8e8e8), hex(0xf0c8a0), 1.05, 1.0, true},
        {"Aegisa", "Warden of the Grove", Garment::Armour, Headgear::Circlet, Weapon::RoundShield,
         hex(0x3f8a3a), hex(0xd8c060), hex(0xd8843a), hex(0xf4d0b0), 1.0, 0.98},
        {"Captain Darian", "Scourge of the Ember Sea", Garment::Coat, Headgear::Tricorne,
         Weapon::Cutlass, hex(0xb02a22), hex(0x2a1a14), hex(0x3a2418), hex(0xe0a878), 1.0, 1.0,
         false, true},
        {"Cicily", "Frost-Tide Apprentice", Garment::Dress, Headgear::PointedHat, Weapon::Wand,
         hex(0x5ab0e8), hex(0xffffff), hex(0xa8e0ff), hex(0xfbe0cc), 0.88, 0.86},
        {"Custos", "Keeper of the Void Gate", Garment::Cloak, Headgear::Hood, Weapon::GnarledStaff,
         hex(0x1e3a2a), hex(0x8ae05a), hex(0x101010), hex(0x2a2a30), 1.05, 1.08, false, false,
         true},
        {"Deltissar", "Stonebreaker", Garment::Armour, Headgear::HornedHelm, Weapon::Hammer,
         hex(0x8a6a3a), hex(0x5a5a60), hex(0xc05a2a), hex(0xd8a070), 1.28, 0.9, true},
        {"Hezrii", "Spirit of the Willow", Garment::Robe, Headgear::LeafCrown, Weapon::Vine,
         hex(0xe8f4d0), hex(0x5ab04a), hex(0x6ac05a), hex(0xc8e8b0), 0.92, 1.0},
        {"Moonclaw", "Beast of the Crescent", Garment::Fur, Headgear::Ears, Weapon::Claws,
         hex(0x6a5a70), hex(0xe8e0a0), hex(0x8a7a8a), hex(0xa89aa8), 1.22, 1.02},
        {"Zensha", "Monk of the Cinder Temple", Garment::Robe, Headgear::Bald, Weapon::BeadStaff,
         hex(0xf08a24), hex(0xa02a1a), hex(0x000000), hex(0xe8b888), 1.0, 0.98},
    }};
    // Characters count from 1 and the array from 0. Clamping first means a bad number still gives
    // a figure: 0 yields the first entry and 12 the ninth.
    return kLooks[static_cast<size_t>(std::clamp(character, 1, 9) - 1)];
}

// Earth leaves the switch and shares the final return, so the function has a result on every path,
// even for a value outside the enum.
Rgb elementColour(Element e) {
    switch (e) {
    case Element::Water:
        return water;
    case Element::Nature:
        return nature;
    case Element::Fire:
        return fire;
    case Element::Earth:
        break;
    }
    return earth;
}

// Fields that an entry leaves out keep the defaults of Pose, so each row lists only what differs
// from standing still. Arm angles are radians from hanging straight down: about 1.57 points level
// at the foe, 3.14 straight up, and negative values swing away from the foe.
Pose figurePose(int character, int frame) {
    // Frames 1-2 breathe, 3-4 wait to act, 5 strikes, 6 heals, 7 shields, 8 gathers a spell
    // point, 9-10 take a hit, 11 lies defeated, 12 is struck, 13 cheers, 14 is worn out, 15 bows.
    static const std::array<Pose, 15> kPoses{{
        {},
        {.bob = -1.5, .frontArm = 0.36, .backArm = 0.26},
        {.frontArm = 1.15, .backArm = 0.8, .glow = 0.5},
        {.bob = -1, .frontArm = 1.3, .backArm = 0.95, .glow = 0.9},
        {.lean = -0.14, .frontArm = 1.6, .backArm = -0.35, .glow = 1, .accent = Accent::Swing},
        {.frontArm = 2.6, .backArm = 2.5, .tint = green, .tintAmount = 0.18},
        {.lean = 0.05, .frontArm = 1.45, .backArm = 0.6, .tint = blue, .tintAmount = 0.15},
        {.frontArm = 2.9, .backArm = 0.3, .tint = yellow, .tintAmount = 0.15},
        {.lean = 0.22,
         .frontArm = 0.9,
         .backArm = -0.6,
         .tint = red,
         .tintAmount = 0.35,
         .dazed = true,
         .accent = Accent::Impact},
        {.lean = 0.32,
         .frontArm = 1.2,
         .backArm = -0.8,
         .crouch = 0.15,
         .tint = white,
         .tintAmount = 0.55,
         .dazed = true,
         .accent = Accent::Impact},
        {.frontArm = 2.8, .backArm = 0.3, .lying = true, .dazed = true, .accent = Accent::Dizzy},
        {.lean = 0.12,
         .frontArm = 1.9,
         .backArm = 1.6,
         .crouch = 0.35,
         .tint = red,
         .tintAmount = 0.2,
         .dazed = true,
         .accent = Accent::Impact},
        {.bob = -2, .frontArm = 3.0, .backArm = 0.4},
        {.frontArm = 0.1, .backArm = 0.1, .crouch = 0.4, .dazed = true},
        {.lean = -0.3, .frontArm = 0.2, .backArm = 0.1},
    }};
    // Frame 12 is also the willow spirit's spell: kneeling in prayer, aglow.
    if (character == 7 && frame == 12)
        return {.frontArm = 2.4, .backArm = 2.3, .crouch = 0.4, .glow = 1, .dazed = true};
    // Frames count from 1 as well, and numbers outside 1 to 15 fall back to the nearest end of the
    // table.
    return kPoses[static_cast<size_t>(std::clamp(frame, 1, 15) - 1)];
}

namespace {

// Everything in figure units: the feet at (0, 0), the head near y -86, the foe to the left.
struct Body {
    // Refers into the static table of lookOf, so it outlives every Body built on the stack.
    const Look& look;
    Rgb cloth, trim;
    double w; // half width of the torso
    // Negative, since up is minus y. A standing figure has hips at -40, shoulders at -72 and head
    // at -86, and a crouch moves all three down by the same amount.
    double hipY, shoulderY, headY;
};

// Strokes one line twice: ink at width + 3, then the colour at width, which leaves 1.5 units of
// outline on both sides. Round caps close the joint where two segments meet at a knee or elbow.
// The cap setting stays on the context afterwards.
void limb(cairo_t* cr, double x0, double y0, double x1, double y1, double width, Rgb c) {
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
    setColour(cr, ink);
    cairo_set_line_width(cr, width + 3);
    // The path has to survive this stroke because the coloured one below reuses it.
    cairo_stroke_preserve(cr);
    setColour(cr, c);
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

// The far leg comes first so that the near one overlaps it. The feet stay planted near y 0 while
// the hips sink, which is what makes a crouch read as bent knees.
void legs(cairo_t* cr, const Body& b, double crouch) {
    // Fur has no separate boots, so its feet take the body colour instead of the trim.
    const Rgb boot = darker(b.look.garment == Garment::Fur ? b.cloth : b.trim, 0.45);
    const Rgb trouser = darker(b.cloth, 0.3);
    for (int side : {1, -1}) {
        // The knee sits halfway between hip and ground and moves towards the foe as the crouch
        // deepens. With crouch 0.4 the hips are at -26.4, so the knee is at -13.2 and 16 units to
        // the left of the hip.
        const double hx = side * b.w * 0.45, kneeX = hx - crouch * 40, kneeY = b.hipY * 0.5;
        limb(cr, hx, b.hipY, kneeX, kneeY, 9, trouser);
        limb(cr, kneeX, kneeY, hx - 1, -4, 9, trouser);
        roundedRect(cr, hx - 8, -7, 12, 7, 3);
        fillOutlined(cr, boot, 2);
    }
}

// Paints the garment from back to front, large shape first and details over it. The hems of the
// coat, robe, dress and cloak have fixed heights above the ground, so these shorten when a crouch
// lowers the shoulders. Armour and fur are measured from hips and shoulders and move down whole.
void torso(cairo_t* cr, const Body& b) {
    const double w = b.w, sy = b.shoulderY;
    switch (b.look.garment) {
    case Garment::Coat:
        polygon(cr, {-w, sy, w, sy, w + 6, -16, -w - 6, -16});
        fillOutlined(cr, b.cloth, 2.5);
        // Lapels, buttons and the belt.
        polygon(cr, {-4, sy, 4, sy, 2, sy + 26, -2, sy + 26});
        fillOutlined(cr, lighter(b.cloth, 0.6), 1.5);
        for (int i = 0; i < 3; ++i) {
            circle(cr, -6, sy + 8 + i * 8, 1.8);
            fillOutlined(cr, b.trim, 1);
        }
        cairo_rectangle(cr, -w - 1, b.hipY - 3, 2 * w + 2, 6);
        fillOutlined(cr, darker(b.cloth, 0.6), 1.5);
        // Epaulettes.
        for (int side : {1, -1}) {
            ellipse(cr, side * w, sy + 2, 6, 3.5);
            fillOutlined(cr, b.trim, 1.5);
        }
        break;
    case Garment::Robe:
        polygon(cr, {-w, sy, w, sy, w + 10, -4, -w - 10, -4});
        fillOutlined(cr, b.cloth, 2.5);
        polygon(cr, {-w * 0.3, sy, w * 0.3, sy, w * 0.5, -4, -w * 0.5, -4});
        fillOutlined(cr, b.trim, 1.5);
        cairo_rectangle(cr, -w - 3, b.hipY - 2, 2 * w + 6, 5);
        fillOutlined(cr, darker(b.trim, 0.3), 1.5);
        break;
    case Garment::Dress:
        // Six points: shoulders, a waist narrowed to 0.7 of the half width, and a hem that flares
        // 14 units past the body on both sides.
        polygon(cr, {-w * 0.8, sy, w * 0.8, sy, w * 0.7, b.hipY + 2, w + 14, -10, -w - 14, -10,
                     -w * 0.7, b.hipY + 2});
        fillOutlined(cr, b.cloth, 2.5);
        for (int i = 0; i < 4; ++i) { // frills along the hem
            // Spreads four frills evenly from -w - 8 to w + 8. With w at 12.32 they run from
            // -20.32 to 20.32 in steps of about 13.5.
            circle(cr, -w - 8 + i * (2 * w + 16) / 3, -10, 3.5);
            fillOutlined(cr, b.trim, 1.2);
        }
        break;
    case Garment::Armour:
        // Hips and shoulders are always 32 apart, so the plate is always 46 high and ends 14 below
        // the hips.
        roundedRect(cr, -w, sy, 2 * w, b.hipY - sy + 14, 5);
        fillOutlined(cr, b.cloth, 2.5);
        roundedRect(cr, -w + 4, sy + 4, 2 * w - 8, 18, 4);
        fillOutlined(cr, lighter(b.trim, 0.2), 1.5);
        setColour(cr, white, 0.5);
        cairo_rectangle(cr, -w + 7, sy + 7, 2 * w - 14, 2.5);
        cairo_fill(cr);
        cairo_rectangle(cr, -w - 1, b.hipY - 2, 2 * w + 2, 6);
        fillOutlined(cr, darker(b.cloth, 0.5), 1.5);
        for (int side : {1, -1}) { // pauldrons
            ellipse(cr, side * (w + 1), sy + 3, 8, 6);
            fillOutlined(cr, b.trim, 2);
        }
        break;
    case Garment::Fur:
        // Centred a little below the middle of the trunk, with 12 spare units of half height, so
        // the pelt covers both the shoulder line and the tops of the legs.
        ellipse(cr, 0, (sy + b.hipY) / 2 + 4, w + 4, (b.hipY - sy) / 2 + 12);
        fillOutlined(cr, b.cloth, 2.5);
        ellipse(cr, -3, (sy + b.hipY) / 2 + 6, w * 0.55, (b.hipY - sy) / 2);
        fillOutlined(cr, lighter(b.cloth, 0.35), 1.5);
        // A crescent amulet.
        circle(cr, -4, sy + 10, 5);
        fillOutlined(cr, b.trim, 1.5);
        // The crescent is a full disc with a second one laid over it, off centre. The second must
        // have exactly the colour of the belly patch, or the bite out of the moon would show as a
        // disc.
        circle(cr, -2, sy + 9, 4);
        setColour(cr, lighter(b.cloth, 0.35));
        cairo_fill(cr);
        break;
    case Garment::Cloak:
        // The hem reaches 14 units out behind but only 12 in front, so the cloak trails slightly
        // away from the foe.
        polygon(cr, {-w, sy - 4, w, sy - 4, w + 14, -2, -w - 12, -2});
        fillOutlined(cr, b.cloth, 2.5);
        // Glowing runes down the front.
        setColour(cr, b.trim, 0.9);
        // Four diamonds, each 8 high and 14 apart. Filling clears the path but keeps the source
        // colour, so it is set once before the loop.
        for (int i = 0; i < 4; ++i) {
            polygon(cr, {-3, sy + 6 + i * 14, 1, sy + 2 + i * 14, 5, sy + 6 + i * 14, 1,
                         sy + 10 + i * 14});
            cairo_fill(cr);
        }
        break;
    }
}

// Draws a straight arm from the shoulder and reports where the hand ended up, so that a weapon can
// be put there. Side 1 is the far shoulder and -1 the near one.
void arm(cairo_t* cr, const Body& b, double side, double angle, Rgb sleeve, double* handX,
         double* handY) {
    const double sx = side * b.w * 0.85, sy = b.shoulderY + 5;
    const double len = 26 * (b.look.garment == Garment::Fur ? 1.1 : 1.0);
    // The sine is subtracted so that a growing angle swings the arm to the left, towards the foe.
    // At angle 0 the hand is 26 units below the shoulder; at half pi it is 26 units to the left at
    // shoulder height. The elbow lies on the same line, at 55 percent of it.
    const double ex = sx - std::sin(angle) * len * 0.55, ey = sy + std::cos(angle) * len * 0.55;
    const double hx = sx - std::sin(angle) * len, hy = sy + std::cos(angle) * len;
    limb(cr, sx, sy, ex, ey, 8, sleeve);
    limb(cr, ex, ey, hx, hy, 7, sleeve);
    circle(cr, hx, hy, 4.2);
    fillOutlined(cr, b.look.skin, 1.8);
    *handX = hx;
    *handY = hy;
}

void weapon(cairo_t* cr, const Body& b, double hx, double hy, double angle, Rgb glow) {
    // The weapon points along the forearm, beyond the hand.
    const double dx = -std::sin(angle), dy = std::cos(angle);
    // Gives the point d units from the hand along the weapon. A negative d runs back through the
    // fist, which is how a shaft gets its lower end.
    auto along = [&](double d, double* x, double* y) {
        *x = hx + dx * d;
        *y = hy + dy * d;
    };
    double x1, y1, x0, y0;
    // Offsets along (-dy, dx) are square to the weapon, so shapes built from them turn with it.
    // Parts with plain x and y offsets keep their direction whatever the angle.
    switch (b.look.weapon) {
    case Weapon::Trident: {
        along(-20, &x0, &y0);
        along(30, &x1, &y1);
        limb(cr, x0, y0, x1, y1, 3, gold);
        cairo_save(cr);
        cairo_translate(cr, x1, y1);
        // The quarter turn makes local y run outwards along the shaft, so the prongs can be
        // written as points rising from y 0 to y 10.
        cairo_rotate(cr, std::atan2(dy, dx) - M_PI / 2);
        for (int prong = -1; prong <= 1; ++prong)
            polygon(cr, {prong * 5.0 - 1.5, 0, prong * 5.0 + 1.5, 0, prong * 5.0, 10});
        fillOutlined(cr, gold, 1.5);
        cairo_rectangle(cr, -6.5, -1.5, 13, 3);
        fillOutlined(cr, gold, 1.5);
        cairo_restore(cr);
        circle(cr, x1, y1, 4);
        setColour(cr, glow, 0.7);
        cairo_fill(cr);
        break;
    }
    case Weapon::Cutlass:
        along(-6, &x0, &y0);
        along(30, &x1, &y1);
        cairo_move_to(cr, hx, hy);
        // Both control points are pushed to the same side of the straight line, giving the blade
        // its curve. Held level towards the foe, it bows upwards.
        cairo_curve_to(cr, hx + dx * 12 - dy * 4, hy + dy * 12 + dx * 4, x1 - dy * 3, y1 + dx * 3,
                       x1, y1);
        setColour(cr, ink);
        // Ink at 6 under steel at 3.5 leaves a rim of 1.25 on both sides.
        cairo_set_line_width(cr, 6);
        cairo_stroke_preserve(cr);
        setColour(cr, hex(0xe0e6ee));
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        circle(cr, hx, hy, 5);
        fillOutlined(cr, gold, 1.5);
        break;
    case Weapon::Wand:
        along(18, &x1, &y1);
        limb(cr, hx, hy, x1, y1, 2.5, hex(0xf0f8ff));
        star(cr, x1, y1, 6, 2.5, 5);
        fillOutlined(cr, lighter(glow, 0.4), 1.2);
        break;
    case Weapon::GnarledStaff:
        along(-30, &x0, &y0);
        along(18, &x1, &y1);
        limb(cr, x0, y0, x1, y1, 4, hex(0x3a2a1a));
        // Antler-like crown of the staff.
        for (int s : {-1, 1})
            limb(cr, x1, y1, x1 + s * 6 + dx * 6, y1 - 8 + dy * 6, 2, hex(0x3a2a1a));
        circle(cr, x1, y1 - 2, 4.5);
        fillOutlined(cr, glow, 1.5);
        break;
    case Weapon::Hammer: {
        along(-8, &x0, &y0);
        along(24, &x1, &y1);
        limb(cr, x0, y0, x1, y1, 4, wood);
        cairo_save(cr);
        cairo_translate(cr, x1, y1);
        // No quarter turn here: local x runs along the handle, so the head is 14 long in that
        // direction and 22 across it.
        cairo_rotate(cr, std::atan2(dy, dx));
        roundedRect(cr, -6, -11, 14, 22, 3);
        fillOutlined(cr, hex(0x8a8a92), 2);
        setColour(cr, white, 0.4);
        cairo_rectangle(cr, -4, -9, 3, 18);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    }
    case Weapon::RoundShield:
        // Uses only the position of the hand, not the angle, so the shield and its emblem stay
        // upright in every pose.
        circle(cr, hx - 3, hy, 14);
        fillOutlined(cr, b.trim, 2.5);
        circle(cr, hx - 3, hy, 9);
        fillOutlined(cr, b.cloth, 1.5);
        // A leaf emblem.
        ellipse(cr, hx - 3, hy, 3, 6);
        setColour(cr, lighter(glow, 0.3));
        cairo_fill(cr);
        break;
    case Weapon::Claws:
        for (int c = -1; c <= 1; ++c) {
            along(4, &x0, &y0);
            along(13, &x1, &y1);
            // The middle claw has no sideways offset. The outer two start 3 units off and end 4
            // units off, so they fan out a little.
            limb(cr, x0 - dy * c * 3, y0 + dx * c * 3, x1 - dy * c * 4, y1 + dx * c * 4, 1.8,
                 hex(0xf4f0e0));
        }
        break;
    case Weapon::BeadStaff:
        along(-30, &x0, &y0);
        along(22, &x1, &y1);
        limb(cr, x0, y0, x1, y1, 3.5, hex(0x6a3a1a));
        circle(cr, x1, y1, 5);
        fillOutlined(cr, gold, 1.5);
        for (int i = 0; i < 5; ++i) {
            // The beads step 3 down and 1.2 sideways in figure axes, not along the staff, so the
            // string hangs down from the tip at any angle.
            circle(cr, x1 - dy * 4 + i * 1.2, y1 + 5 + i * 3, 1.8);
            fillOutlined(cr, hex(0xa02a1a), 0.8);
        }
        break;
    case Weapon::Vine:
        cairo_move_to(cr, hx, hy);
        // The control points lean 6 to the right and then 6 to the left, which bends the vine into
        // an S.
        cairo_curve_to(cr, hx + dx * 10 + 6, hy + dy * 10, hx + dx * 16 - 6, hy + dy * 16,
                       hx + dx * 24, hy + dy * 24);
        setColour(cr, hex(0x2a6a2a));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        for (int i = 1; i <= 3; ++i) {
            // Leaves sit 8, 16 and 24 units from the hand, the last one at the tip of the vine.
            ellipse(cr, hx + dx * 8 * i + 3, hy + dy * 8 * i, 3.5, 2);
            fillOutlined(cr, nature, 1);
        }
        break;
    }
}

// The headgear decides the shape of the head, and the features go on top of it. The order matters:
// the patch has to cover an eye already drawn, and the beard has to lie over the chin.
void face(cairo_t* cr, const Body& b, const Pose& p) {
    const double hy = b.headY;
    const Look& l = b.look;
    if (l.headgear == Headgear::Hood) {
        // A deep hood: only the eyes show.
        circle(cr, 0, hy, 14);
        fillOutlined(cr, b.cloth, 2.5);
        ellipse(cr, -3, hy + 2, 9, 10);
        setColour(cr, hex(0x08080c));
        cairo_fill(cr);
    } else if (l.headgear == Headgear::Ears) {
        // A wolfish head with a snout to the left.
        circle(cr, 0, hy, 12.5);
        fillOutlined(cr, l.skin, 2.5);
        ellipse(cr, -11, hy + 4, 8, 5.5);
        fillOutlined(cr, lighter(l.skin, 0.3), 2);
        circle(cr, -18, hy + 2.5, 2.2);
        setColour(cr, ink);
        cairo_fill(cr);
    } else {
        circle(cr, 0, hy, 12);
        fillOutlined(cr, l.skin, 2.5);
        // Nose towards the foe.
        ellipse(cr, -12, hy + 2, 2.5, 2);
        fillOutlined(cr, darker(l.skin, 0.1), 1.2);
    }
    // Eyes.
    const Rgb eye = l.glowingEyes ? l.trim : ink;
    // Both eyes are left of the middle of the head, which turns the face towards the foe.
    for (double ex : {-7.0, -1.0}) {
        // Glowing eyes keep their shape even in a daze; other eyes become crosses.
        if (p.dazed && !l.glowingEyes) {
            setColour(cr, ink);
            cairo_set_line_width(cr, 1.6);
            cairo_move_to(cr, ex - 2, hy - 2);
            cairo_line_to(cr, ex + 2, hy + 1);
            cairo_move_to(cr, ex - 2, hy + 1);
            cairo_line_to(cr, ex + 2, hy - 2);
            cairo_stroke(cr);
        } else {
            ellipse(cr, ex, hy - 1, 1.7, 2.4);
            setColour(cr, eye);
            cairo_fill(cr);
        }
    }
    // A mouth, open in a daze; the hood and the beard hide theirs.
    if (l.headgear != Headgear::Hood && !l.beard) {
        if (p.dazed) {
            ellipse(cr, -7, hy + 6, 2, 2.4);
            setColour(cr, ink);
            cairo_fill(cr);
        } else {
            // Cairo angles grow clockwise on screen because y points down, so 45 to 135 degrees
            // passes through the bottom of the circle and makes a smile.
            cairo_arc(cr, -6, hy + 3, 3.5, M_PI * 0.25, M_PI * 0.75);
            setColour(cr, ink);
            cairo_set_line_width(cr, 1.4);
            cairo_stroke(cr);
        }
    }
    if (l.eyePatch) {
        // Centred on the eye at x -1 and wider than it. The strap below is stroked in the same
        // ink, since the source colour is kept after the fill.
        ellipse(cr, -1, hy - 1, 3.5, 3.5);
        setColour(cr, ink);
        cairo_fill(cr);
        cairo_move_to(cr, -12, hy - 6);
        cairo_line_to(cr, 11, hy - 3);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
    }
    if (l.beard) {
        cairo_move_to(cr, -11, hy + 4);
        cairo_curve_to(cr, -10, hy + 18, 4, hy + 18, 8, hy + 6);
        cairo_close_path(cr);
        fillOutlined(cr, l.hair, 2);
    }
}

// Has to run after face, because hats, hair and helmets overlap the skull. Most x values are
// relative to a head centred on 0, and mirrored pairs multiply x by s.
void headgear(cairo_t* cr, const Body& b) {
    const double hy = b.headY;
    const Look& l = b.look;
    switch (l.headgear) {
    case Headgear::Bicorne:
        cairo_move_to(cr, -20, hy - 6);
        cairo_curve_to(cr, -12, hy - 24, 12, hy - 24, 20, hy - 6);
        cairo_curve_to(cr, 8, hy - 10, -8, hy - 10, -20, hy - 6);
        fillOutlined(cr, hex(0x14142a), 2.5);
        cairo_move_to(cr, -16, hy - 9);
        cairo_curve_to(cr, -8, hy - 13, 8, hy - 13, 16, hy - 9);
        setColour(cr, gold);
        cairo_set_line_width(cr, 1.6);
        cairo_stroke(cr);
        circle(cr, 0, hy - 14, 3);
        fillOutlined(cr, gold, 1.2);
        break;
    case Headgear::Tricorne:
        polygon(cr, {-18, hy - 5, 0, hy - 10, 17, hy - 5, 12, hy - 20, -12, hy - 20});
        fillOutlined(cr, hex(0x24140e), 2.5);
        cairo_move_to(cr, -14, hy - 8);
        cairo_line_to(cr, 14, hy - 8);
        setColour(cr, gold);
        cairo_set_line_width(cr, 1.4);
        cairo_stroke(cr);
        // A red feather.
        ellipse(cr, 10, hy - 22, 8, 2.5);
        fillOutlined(cr, red, 1.2);
        // Hair under the hat.
        ellipse(cr, 9, hy - 2, 5, 7);
        fillOutlined(cr, l.hair, 1.5);
        break;
    case Headgear::PointedHat:
        // Painted before the brim, so the hat covers the top of the hair.
        ellipse(cr, 7, hy - 1, 6, 11); // hair behind
        fillOutlined(cr, l.hair, 1.5);
        ellipse(cr, 0, hy - 8, 18, 4.5);
        fillOutlined(cr, hex(0x2a5a9a), 2);
        cairo_move_to(cr, -11, hy - 9);
        cairo_curve_to(cr, -4, hy - 26, 4, hy - 34, 14, hy - 36);
        cairo_curve_to(cr, 8, hy - 28, 10, hy - 16, 11, hy - 9);
        cairo_close_path(cr);
        fillOutlined(cr, hex(0x2a5a9a), 2.2);
        star(cr, 1, hy - 18, 4, 1.6, 5);
        fillOutlined(cr, white, 0.8);
        break;
    case Headgear::Hood:
        polygon(cr, {-2, hy - 12, 6, hy - 26, 10, hy - 12});
        fillOutlined(cr, b.cloth, 2);
        // Antlers rising from the hood.
        for (int s : {-1, 1}) {
            const double ax = s * 8;
            limb(cr, ax, hy - 10, ax + s * 8, hy - 28, 2.5, hex(0xd8c8a0));
            limb(cr, ax + s * 5, hy - 20, ax + s * 13, hy - 22, 2, hex(0xd8c8a0));
        }
        break;
    case Headgear::HornedHelm:
        for (int s : {-1, 1}) {
            cairo_move_to(cr, s * 9, hy - 6);
            // The horns go first so that the helmet hides their roots. The dome is the arc from pi
            // to 2 pi, which is the upper half with y pointing down, and the gold band then covers
            // its flat lower edge.
            cairo_curve_to(cr, s * 18, hy - 8, s * 22, hy - 16, s * 20, hy - 24);
            cairo_curve_to(cr, s * 17, hy - 16, s * 13, hy - 12, s * 8, hy - 11);
            cairo_close_path(cr);
            fillOutlined(cr, hex(0xf0e6c8), 2);
        }
        cairo_arc(cr, 0, hy - 2, 13, M_PI, 2 * M_PI);
        cairo_close_path(cr);
        fillOutlined(cr, hex(0x7a7a82), 2.5);
        cairo_rectangle(cr, -13.5, hy - 4, 27, 4);
        fillOutlined(cr, gold, 1.5);
        break;
    case Headgear::LeafCrown:
        for (int i = 0; i < 6; ++i) {
            // Six leaves 36 degrees apart, from the left side (i = 0, x -13) over the top to the
            // right side (i = 5, x 13), in alternating shades.
            const double a = M_PI + i * M_PI / 5;
            ellipse(cr, 13 * std::cos(a), hy + 13 * std::sin(a) - 2, 5.5, 3);
            fillOutlined(cr, i % 2 ? l.hair : lighter(l.hair, 0.3), 1.5);
        }
        // Long leafy hair down the back.
        ellipse(cr, 9, hy + 8, 6, 14);
        fillOutlined(cr, l.hair, 1.8);
        break;
    case Headgear::Ears:
        // The ears are centred around x 2 and not 0, set back from the snout.
        for (double ex : {-3.0, 7.0}) {
            polygon(cr, {ex - 5, hy - 8, ex, hy - 24, ex + 5, hy - 8});
            fillOutlined(cr, l.skin, 2);
            polygon(cr, {ex - 2.5, hy - 9, ex, hy - 18, ex + 2.5, hy - 9});
            setColour(cr, hex(0xe0a0b0));
            cairo_fill(cr);
        }
        break;
    case Headgear::Bald:
        // A shining scalp with the temple's mark.
        ellipse(cr, -3, hy - 7, 4, 2);
        setColour(cr, white, 0.6);
        cairo_fill(cr);
        for (int i = 0; i < 3; ++i) {
            circle(cr, -4 + i * 4, hy - 10, 1.2);
            setColour(cr, hex(0xa02a1a));
            cairo_fill(cr);
        }
        break;
    case Headgear::Circlet:
        // Long braided hair and a gold circlet.
        ellipse(cr, 8, hy + 4, 7, 15);
        fillOutlined(cr, l.hair, 1.8);
        // A band of hair over the crown, from 189 to 351 degrees. It gets its outline in the same
        // way as a limb, by a wide ink stroke under a narrower coloured one.
        cairo_arc(cr, 0, hy - 1, 12.5, M_PI * 1.05, M_PI * 1.95);
        setColour(cr, ink);
        cairo_set_line_width(cr, 5.5);
        cairo_stroke_preserve(cr);
        setColour(cr, l.hair);
        cairo_set_line_width(cr, 3.5);
        cairo_stroke(cr);
        cairo_move_to(cr, -12, hy - 5);
        cairo_line_to(cr, 12, hy - 5);
        setColour(cr, gold);
        cairo_set_line_width(cr, 2);
        cairo_stroke(cr);
        circle(cr, -6, hy - 6, 2);
        fillOutlined(cr, hex(0x5ae0a0), 1);
        break;
    }
}

// Staves and hammers stand upright in a lowered hand and point at the foe from a raised one.
double weaponAngle(Weapon w, double arm) {
    switch (w) {
    case Weapon::Trident:
    case Weapon::GnarledStaff:
    case Weapon::BeadStaff:
    case Weapon::Wand:
    case Weapon::Hammer:
        // Adds up to 2.5 radians, fading to nothing as the arm rises to 1.5. An arm at 0 gives
        // 2.5, at 0.75 gives 2.0, and from 1.5 on the weapon follows the forearm exactly. The
        // clamp keeps an arm swung backwards from adding more than 2.5.
        return arm + 2.5 * (1 - std::clamp(arm / 1.5, 0.0, 1.0));
    default:
        return arm;
    }
}

// Assembles the body from back to front: far arm, legs, torso, head, headgear, near arm, weapon.
// Moving a call changes what hides what; the near arm, for instance, must follow the torso it
// crosses.
void figureBody(cairo_t* cr, int character, const Pose& p, bool rival) {
    const Look& l = lookOf(character);
    const Rgb ec = elementColour(elementOf(character));
    // The rival wears the same cut in its second colours: a shifted, darker cloth.
    const Rgb cloth = rival ? mix(darker(l.cloth, 0.25), hex(0x7a1a3a), 0.45) : l.cloth;
    // A full crouch would drop the body by 34 units; 0.4 drops it by 13.6. Hips, shoulders and
    // head share the drop, so only the legs fold.
    const double crouchDrop = p.crouch * 34;
    // Filled by position, so the values must follow the order of the fields in Body. A look width
    // of 1.28 gives a half width of 17.92.
    Body b{l, cloth, l.trim, 14 * l.width, -40 + crouchDrop, -72 + crouchDrop, -86 + crouchDrop};
    if (p.glow > 0)
        light(cr, 0, -45, 5, 55, ec, 0.55 * p.glow, ec);
    cairo_save(cr);
    // The origin is at the feet, so the lean pivots there. A positive lean tips the figure away
    // from the foe and a negative one towards it: -0.14 carries the head about 12 units to the
    // left. The halo above is drawn before this and stays still.
    cairo_translate(cr, 0, p.bob);
    cairo_rotate(cr, p.lean);
    double hx, hy, fx, fy;
    // The far arm holds nothing, so its hand position is not used. Its darker sleeve sets it back
    // from the near arm.
    arm(cr, b, 1, p.backArm, darker(cloth, 0.25), &hx, &hy);
    legs(cr, b, p.crouch);
    torso(cr, b);
    // The one highlight of the style, down the lit side of the body.
    roundedRect(cr, -b.w + 3, b.shoulderY + 4, 3, (b.hipY - b.shoulderY) + 6, 1.5);
    setColour(cr, white, 0.28);
    cairo_fill(cr);
    face(cr, b, p);
    headgear(cr, b);
    arm(cr, b, -1, p.frontArm, cloth, &fx, &fy);
    weapon(cr, b, fx, fy, weaponAngle(l.weapon, p.frontArm), ec);
    // Only strong glows flare: 0.9 and 1 pass, while 0.5 gets just the halo.
    if (p.glow > 0.8) { // the element flares at the hand
        star(cr, fx, fy, 9 * p.glow, 4, 8, 0.3);
        setColour(cr, lighter(ec, 0.4), 0.85);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// In figure units, beside a figure facing left.
void accent(cairo_t* cr, Accent a, Rgb element, double height) {
    // Marks are drawn outside the stretched body, so those that belong at chest or head height
    // multiply y by the height of the look themselves.
    switch (a) {
    case Accent::None:
        return;
    case Accent::Swing:
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        for (int i = 0; i < 3; ++i) {
            // Three arcs centred on the direction of the foe, about 140 to 220 degrees, with radii
            // 22, 28 and 34. The outer ones are thinner and fainter, so the sweep fades outwards.
            cairo_arc(cr, -8, -58 * height, 22 + i * 6, M_PI * 0.78, M_PI * 1.22);
            setColour(cr, lighter(element, 0.3), 0.9 - i * 0.25);
            cairo_set_line_width(cr, 3 - i * 0.7);
            cairo_stroke(cr);
        }
        return;
    case Accent::Impact:
        star(cr, -18, -62 * height, 11, 4.5, 7, 0.3);
        fillOutlined(cr, hex(0xfff4b0), 1.8);
        star(cr, -18, -62 * height, 5, 2.2, 7, 0.5);
        setColour(cr, white);
        cairo_fill(cr);
        return;
    case Accent::Dizzy:
        for (int i = 0; i < 3; ++i) {
            // Puts the stars 120 degrees apart on a flattened ring around (22, -30), above the
            // head of a lying figure.
            const double t = i * 2 * M_PI / 3 + 0.4;
            star(cr, 22 + 13 * std::cos(t), -30 + 5 * std::sin(t), 4.5, 1.9, 5);
            fillOutlined(cr, yellow, 1.2);
        }
        return;
    }
}

} // namespace

// Here (x, groundY) is the point on the ground between the feet, and scale converts figure units
// to the caller's. The outer save and restore leave the caller's transform as it was.
void drawFigure(cairo_t* cr, int character, const Pose& pose, double x, double groundY,
                double scale, bool rival) {
    const Look& l = lookOf(character);
    cairo_save(cr);
    cairo_translate(cr, x, groundY);
    cairo_scale(cr, scale, scale);
    // Shadow, and the rival's ring.
    ellipse(cr, 0, -1, 24 * l.width, 5);
    setColour(cr, ink, 0.3);
    cairo_fill(cr);
    if (rival) {
        ellipse(cr, 0, -1, 27 * l.width, 6.5);
        setColour(cr, hex(0xff3a4a));
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
    }
    // The body goes into a transparent group so that its own outline can later serve as the mask
    // for the tint. Opening a group also saves the drawing state, and popping it undoes the
    // scaling and rotation set inside.
    cairo_push_group(cr);
    if (pose.lying) {
        // Transforms apply to the shapes in reverse order: shrink, turn a quarter clockwise, then
        // shift. The feet land at x -47, and for height 1 the head at -86 lands near x 22, face
        // up.
        cairo_translate(cr, -47, -6);
        cairo_rotate(cr, M_PI / 2);
        cairo_scale(cr, 0.95, l.height * 0.8);
    } else {
        // Stretches from the feet upwards, so a tall or short character still stands on the ground
        // line.
        cairo_scale(cr, 1, l.height);
    }
    figureBody(cr, character, pose, rival);
    // The popped pattern belongs to this function, which needs it twice, as source and as mask,
    // and releases it once both are done.
    cairo_pattern_t* shape = cairo_pop_group(cr);
    cairo_set_source(cr, shape);
    cairo_paint(cr);
    if (pose.tintAmount > 0) {
        setColour(cr, pose.tint, pose.tintAmount);
        // Lays the tint only where the group has paint, in proportion to its opacity, so the
        // background keeps its colour. With 0.35 red, a solid pixel becomes 35 percent red and
        // keeps 65 percent of its own colour.
        cairo_mask(cr, shape);
    }
    cairo_pattern_destroy(shape);
    // Comes after the tint and outside the group, so the marks keep their own colours and are not
    // turned with a lying body.
    accent(cr, pose.accent, elementColour(elementOf(character)), l.height);
    cairo_restore(cr);
}

} // namespace tov::assetgen
