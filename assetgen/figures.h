#pragma once

// The nine characters: how each one looks, and a painter for a figure in any pose. The duel
// sheets, the select pages, the story panels and the ending all draw figures through this.

#include "assetgen/canvas.h"
#include "assetgen/elements.h"

namespace tov::assetgen {

enum class Garment { Coat, Robe, Armour, Dress, Fur, Cloak };
enum class Headgear {
    Bicorne,
    Tricorne,
    PointedHat,
    Hood,
    HornedHelm,
    LeafCrown,
    Ears,
    Bald,
    Circlet
};
enum class Weapon {
    Trident,
    Cutlass,
    Wand,
    GnarledStaff,
    Hammer,
    RoundShield,
    Claws,
    BeadStaff,
    Vine
};

struct Look {
    const char* name; // shown on select pages and credits
    const char* title;
    Garment garment;
    Headgear headgear;
    Weapon weapon;
    Rgb cloth, trim, hair, skin;
    double width = 1, height = 1; // build
    bool beard = false, eyePatch = false, glowingEyes = false;
};

// Character 1..9.
const Look& lookOf(int character);
Rgb elementColour(Element e);

// A mark drawn beside the figure: the swing of a blow, the spark of a hit, dizzy stars.
enum class Accent { None, Swing, Impact, Dizzy };

struct Pose {
    double bob = 0;  // up is negative
    double lean = 0; // radians; positive leans back (away from the foe on the left)
    double frontArm = 0.3, backArm = 0.2; // 0 hangs down, pi/2 points at the foe, pi up
    double crouch = 0;                    // 0 .. 1
    bool lying = false;
    double glow = 0; // element aura 0 .. 1
    Rgb tint{};
    double tintAmount = 0;
    bool dazed = false; // eyes shut
    Accent accent = Accent::None;
};

// Pose of a figure-sheet frame 1..15 for the character.
Pose figurePose(int character, int frame);

// Draws the character standing on (x, groundY), facing left, at scale (1: a 102 x 120 frame).
// `rival` swaps to the second colours and rings the feet, for the online opponent.
void drawFigure(cairo_t* cr, int character, const Pose& pose, double x, double groundY,
                double scale, bool rival = false);

} // namespace tov::assetgen
