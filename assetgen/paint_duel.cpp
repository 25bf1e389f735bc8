#include "assetgen/painters.h"

namespace tov::assetgen {

void addDuelPainters(PainterTable&) {}

} // namespace tov::assetgen
