#include "assetgen/sounds.h"

namespace tov::assetgen {

SynthTable allSynths() {
    return {};
}

} // namespace tov::assetgen
