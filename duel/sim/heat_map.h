#pragma once

#include "duel/sim/sim_batch.h"

#include <string>
#include <vector>

namespace tov::sim {

// Draws the 9 x 9 matrix of the player side's win rate (rows: player side, columns: opponent) as
// a PNG heat map with the rate in every cell and a colour scale. Pairings not run stay grey.
// Returns an empty string on success, otherwise what went wrong.
std::string writeHeatMap(const std::string& path, const std::string& title,
                         const std::vector<PairingStats>& stats);

} // namespace tov::sim
