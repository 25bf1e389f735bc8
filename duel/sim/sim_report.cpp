#include "duel/sim/sim_report.h"

#include "app/catalogue/catalogue.h"

#include <cstdio>
#include <string>

namespace tov::sim {

namespace {
struct Means {
    double winRate, turns, combat, spell, combo, technique;
    Interval interval;
};

// Uses two divisors: win rate and turns are per duel, scores per decided duel. With 100 duels, 40
// player wins, 50 enemy wins and 10 draws the win rate is 0.40 and the scores are divided by 90.
// If all were draws the sums are 0 and the divisor 1 gives means of 0. The duel count itself must
// be above 0.
Means meansOf(const PairingStats& s) {
    const double duels = static_cast<double>(s.duels);
    const long long decided = s.playerWins + s.enemyWins;
    const double scored = decided > 0 ? static_cast<double>(decided) : 1.0;
    return {static_cast<double>(s.playerWins) / duels,
            static_cast<double>(s.turns) / duels,
            static_cast<double>(s.combatScore) / scored,
            static_cast<double>(s.spellScore) / scored,
            static_cast<double>(s.comboScore) / scored,
            static_cast<double>(s.techniqueScore) / scored,
            wilson95(s.playerWins, s.duels)};
}

// Arguments pass through C varargs, so they must match the pattern in type and order; a
// std::string cannot be passed. Anything past 255 characters is cut off.
std::string format(const char* pattern, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

const char* name(int index) {
    return assets::characterName(index);
}
} // namespace

void printTable(std::ostream& out, const SimOptions& options,
                const std::vector<PairingStats>& stats) {
    long long duels = 0, wins = 0;
    for (const PairingStats& s : stats) {
        duels += s.duels;
        wins += s.playerWins;
    }
    out << format("tov-sim: %lld duels, enemyai %d, difficulty %d, seed %llu\n", duels,
                  options.enemyai, options.difficulty,
                  static_cast<unsigned long long>(options.seed));
    // The names and widths here are kept in step by hand with the row pattern below.
    out << format("%-11s %-11s %8s %8s %8s %6s %7s %17s %7s %7s %7s %7s %7s\n", "player", "enemy",
                  "duels", "p.wins", "e.wins", "draws", "win %", "95 % interval", "turns", "combat",
                  "spell", "combo", "techn.");
    for (const PairingStats& s : stats) {
        const Means m = meansOf(s);
        out << format("%-11s %-11s %8lld %8lld %8lld %6lld %7.2f   [%6.2f, %6.2f] %7.2f %7.1f "
                      "%7.1f %7.1f %7.1f\n",
                      name(s.pairing.player), name(s.pairing.enemy), s.duels, s.playerWins,
                      s.enemyWins, s.draws, 100 * m.winRate, 100 * m.interval.low,
                      100 * m.interval.high, m.turns, m.combat, m.spell, m.combo, m.technique);
    }
    // Pooled over all duels rather than averaged over rows, so a pairing with more duels weighs
    // more.
    const Interval all = wilson95(wins, duels);
    out << format("overall player-side win rate %.2f %% [%.2f, %.2f]\n",
                  100.0 * static_cast<double>(wins) / static_cast<double>(duels), 100 * all.low,
                  100 * all.high);
}

void printCsv(std::ostream& out, const std::vector<PairingStats>& stats) {
    out << "player,enemy,duels,player_wins,enemy_wins,draws,win_rate,ci_low,ci_high,mean_turns,"
           "mean_combat,mean_spell,mean_combo,mean_technique\n";
    for (const PairingStats& s : stats) {
        const Means m = meansOf(s);
        // The order of the values must follow the header line; names are written without quoting.
        out << format("%s,%s,%lld,%lld,%lld,%lld,%.5f,%.5f,%.5f,%.3f,%.2f,%.2f,%.2f,%.2f\n",
                      name(s.pairing.player), name(s.pairing.enemy), s.duels, s.playerWins,
                      s.enemyWins, s.draws, m.winRate, m.interval.low, m.interval.high, m.turns,
                      m.combat, m.spell, m.combo, m.technique);
    }
}

} // namespace tov::sim
