#include "assetgen/painters.h"

namespace tov::assetgen {

void addScenePainters(PainterTable&) {}

} // namespace tov::assetgen
