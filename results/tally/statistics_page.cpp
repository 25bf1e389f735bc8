#include "results/tally/statistics_page.h"

#include "duel/rules/roster.h"
#include "results/tally/ranking.h"

namespace tov::results {

store::ScoreTotals sumScores(const std::vector<store::ChronicleRow>& rows) {
    store::ScoreTotals totals;
    for (const auto& row : rows)
        totals.add(row.scores);
    return totals;
}

PageValues pageValues(const store::ScoreTotals& averaged, const store::PageCounts& counted) {
    PageValues values;
    values.records = averaged.records;
    values.scoreSum = averaged.scoreSum;
    if (values.records > 0) {
        values.totalscore = static_cast<double>(values.scoreSum) / values.records;
        // An average of 64-bit totals is one itself.
        values.shownTotal = static_cast<std::int64_t>(values.scoreSum / values.records);
    }
    values.rankNum = rankBand(values.totalscore);
    const std::int64_t favourite = counted.mostplayed.value_or(0);
    if (favourite >= 1 && favourite <= rules::kCharacterCount)
        values.mostplayed = static_cast<int>(favourite);
    values.victories = counted.victories;
    values.defeats = counted.defeats;
    return values;
}

PageValues singlePlayerPageValues(store::RecordStore& store, const SinglePlayerPage& page) {
    const std::string difficulty = std::to_string(page.difficulty);
    PageValues values =
        pageValues(sumScores(store.singlePlayerRecentRows(difficulty, page.gameMode)),
                   store.singlePlayerCounts(difficulty, page.gameMode));
    values.medal = singlePlayerMedal(page.difficulty, values.rankNum);
    return values;
}

PageValues onlinePageValues(store::RecordStore& store, const OnlinePage& page,
                            const std::string& bound) {
    PageValues values;
    if (page.lifetimeAvg) {
        // The summary brings totals and counts together, so `bound` plays no part on this page.
        const store::ModeSummary all = store.onlineSummary(page.gameMode);
        values = pageValues(all.totals, all.counts);
    } else {
        values = pageValues(sumScores(store.onlineRecentRows(page.gameMode)),
                            store.onlineRecentCounts(page.gameMode, bound));
    }
    values.medal = values.rankNum;
    return values;
}

} // namespace tov::results
