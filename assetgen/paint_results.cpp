#include "assetgen/painters.h"

namespace tov::assetgen {

void addResultPainters(PainterTable&) {}

} // namespace tov::assetgen
