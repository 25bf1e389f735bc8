#include "assetgen/painters.h"

namespace tov::assetgen {

void addCharacterPainters(PainterTable&) {}

} // namespace tov::assetgen
