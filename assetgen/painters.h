#pragma once

// The painters: one function per picture of the catalogue, found by the picture's path.

#include "assetgen/canvas.h"

#include <functional>
#include <string>
#include <unordered_map>

namespace tov::assetgen {

// Draws the whole picture or sheet onto a cleared surface of exactly the catalogue entry's size.
using Painter = std::function<void(cairo_t*, const Asset&)>;
using PainterTable = std::unordered_map<std::string, Painter>;

// Each group of pictures registers its painters.
void addInterfacePainters(PainterTable& t);
void addDuelPainters(PainterTable& t);
void addCharacterPainters(PainterTable& t);
void addScenePainters(PainterTable& t);
void addResultPainters(PainterTable& t);

PainterTable allPainters();

// The game's emblem (a shield with crossed wave and flame), centred on the origin: 140 units
// wide, from -80 to 90 high. The start-up logo and the application icon show it.
void emblem(cairo_t* cr);

// Stands in for a picture that has no painter yet: each frame numbered, so geometry still holds.
void paintPlaceholder(cairo_t* cr, const Asset& asset);

} // namespace tov::assetgen
