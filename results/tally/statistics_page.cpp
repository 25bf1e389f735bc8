#include "results/tally/statistics_page.h"

#include "results/tally/ranking.h"

namespace tov::results {

PageValues pageValues(const std::vector<store::ChronicleRow>& averageRows,
                      std::optional<int> favourite, store::OutcomeCounts outcomes) {
    PageValues values;
    for (const auto& row : averageRows) {
        ++values.records;
        values.sums.combat += row.scores.combat;
        values.sums.spell += row.scores.spell;
        values.sums.combo += row.scores.combo;
        values.sums.technique += row.scores.technique;
    }
    if (values.records > 0) {
        const std::int64_t total = values.sums.total();
        values.totalscore = static_cast<double>(total) / values.records;
        values.shownTotal = total / values.records;
    }
    values.rankNum = rankBand(values.totalscore);
    values.mostplayed = favourite.value_or(0);
    values.victories = outcomes.victories;
    values.defeats = outcomes.defeats;
    return values;
}

PageValues singlePlayerPageValues(store::RecordStore& store, const SinglePlayerPage& page) {
    const std::string difficulty = std::to_string(page.difficulty);
    PageValues values = pageValues(store.singlePlayerRecentRows(difficulty, page.gameMode),
                                   store.singlePlayerFavourite(difficulty, page.gameMode),
                                   store.singlePlayerOutcomes(difficulty, page.gameMode));
    values.medal = singlePlayerMedal(page.difficulty, values.rankNum);
    values.captionFrame = difficultyCaptionFrame(page.difficulty);
    return values;
}

PageValues onlinePageValues(store::RecordStore& store, const OnlinePage& page,
                            const std::string& bound) {
    PageValues values =
        page.lifetimeAvg
            ? pageValues(store.onlineAllRows(page.gameMode), store.onlineFavourite(page.gameMode),
                         store.onlineOutcomes(page.gameMode))
            : pageValues(store.onlineRecentRows(page.gameMode),
                         store.onlineRecentFavourite(page.gameMode, bound),
                         store.onlineRecentOutcomes(page.gameMode, bound));
    values.medal = values.rankNum;
    values.captionFrame = onlineStatsCaptionFrame(page.lifetimeAvg);
    return values;
}

} // namespace tov::results
