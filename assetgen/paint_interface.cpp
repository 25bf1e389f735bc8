#include "assetgen/painters.h"

namespace tov::assetgen {

void addInterfacePainters(PainterTable&) {}

} // namespace tov::assetgen
