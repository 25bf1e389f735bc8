#pragma once

#include "duel/sim/sim_batch.h"
#include "duel/sim/sim_options.h"

#include <ostream>
#include <vector>

namespace tov::sim {

// One line per pairing: duels, wins of each side, draws, the player side's win rate with its
// 95 % interval, mean turns and the player side's mean scores.
void printTable(std::ostream& out, const SimOptions& options,
                const std::vector<PairingStats>& stats);
void printCsv(std::ostream& out, const std::vector<PairingStats>& stats);

} // namespace tov::sim
