#include "results/tally/ranking.h"

#include <array>

namespace tov::results {

namespace {
// Lower bound of ranks 1 to 7; everything below the last is rank 8.
constexpr std::array<std::int64_t, kWorstRank - 1> kRankLowerBounds{1500, 1420, 1330, 1235,
                                                                    1130, 1020, 900};

template <typename Number> int bandOf(Number total) {
    for (std::size_t i = 0; i < kRankLowerBounds.size(); ++i) {
        if (total >= static_cast<Number>(kRankLowerBounds[i]))
            return static_cast<int>(i) + 1;
    }
    return kWorstRank;
}
} // namespace

int rankBand(std::int64_t total) {
    return bandOf(total);
}

// The bounds are whole, so a fraction reaches a bound exactly when its whole part does.
int rankBand(double total) {
    return bandOf(total);
}

int singlePlayerMedal(int difficulty, int rank) {
    switch (difficulty) {
    case 1:
        return 25 - rank;
    case 2:
        return 17 - rank;
    default:
        return 9 - rank;
    }
}

int onlineOpponentMedal(int rank) {
    return 33 - rank;
}
int onlinePlayerMedal(int rank) {
    return 41 - rank;
}

} // namespace tov::results
