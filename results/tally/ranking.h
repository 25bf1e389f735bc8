#pragma once

#include <cstdint>

namespace tov::results {

inline constexpr int kWorstRank = 8;

// Rank 1 (best) to 8 by the lower bounds 1500, 1420, 1330, 1235, 1130, 1020, 900. A total
// that is not whole takes the band of its whole part.
int rankBand(std::int64_t total);
int rankBand(double total);

// Medal numbers on the medals sheet (1..40): the results screen by difficulty (1 Guardian
// 25 - r, 2 Normal 17 - r, 3 Initiate 9 - r; any other difficulty counts as Initiate), and the
// two sides of the online results.
int singlePlayerMedal(int difficulty, int rank);
int onlineOpponentMedal(int rank);
int onlinePlayerMedal(int rank);

} // namespace tov::results
