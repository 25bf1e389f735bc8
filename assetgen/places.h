#pragma once

// The places of the game, painted full-screen: the tavern and the six duel stages. Select
// pages, loading screens and the story reuse them.

#include "assetgen/canvas.h"

namespace tov::assetgen {

inline constexpr double kStageW = 480, kStageH = 320;

struct StageInfo {
    const char* name;
    const char* blurb;
};
const StageInfo& stageInfo(int stage); // 1..6

// A stage at full size (480 x 320); the duel's figures stand on the ground near y 205.
void paintStage(cairo_t* cr, int stage);

// The tavern's common room; flicker 0..2 moves the firelight (the title's animation).
void paintTavern(cairo_t* cr, int flicker);

// A control painted into a full-screen picture, filling the tap zone centred on (cx, cy).
void zoneButton(cairo_t* cr, double cx, double cy, double w, double h, const std::string& label,
                int arrowDirection = 0); // -1 left, 1 right
// A title ribbon along the top from x left to right, by default across the top left, clear of
// the confirm control at (345, 30).
void heading(cairo_t* cr, const std::string& s, Rgb colour = palette::gold, double left = 8,
             double right = 290);
// Full-screen darkening, for text over a busy picture.
void veil(cairo_t* cr, double alpha);

} // namespace tov::assetgen
