#pragma once

#include "tests/store/raw_database.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tov::testing {

// A store file as the build before the statistics summaries uses it: the statements it runs,
// word for word, so a test can make a file the old way, write to one as that build writes, and
// read one as that build reads.
class OlderBuild {
  public:
    explicit OlderBuild(const std::filesystem::path& file) : db_(file) {}

    // Its title screen: the three tables and the four indexes it knew.
    void createTables() {
        for (const char* sql :
             {"CREATE TABLE IF NOT EXISTS chronicles (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "timestamp, playerchar, enemychar, gamemode, difficulty, stage, outcome, "
              "combatscore, spellscore, comboscore, techniquescore, ecombatscore, espellscore, "
              "ecomboscore, etechniquescore)",
              "CREATE TABLE IF NOT EXISTS achieve (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "timestamp, wonthegame)",
              "CREATE TABLE IF NOT EXISTS keystamp (id INTEGER PRIMARY KEY AUTOINCREMENT, "
              "timestamp, keyID)",
              "CREATE INDEX IF NOT EXISTS chronicles_mode_time ON chronicles (gamemode, "
              "timestamp)",
              "CREATE INDEX IF NOT EXISTS chronicles_mode_difficulty_time ON chronicles "
              "(gamemode, difficulty, timestamp)",
              "CREATE INDEX IF NOT EXISTS chronicles_mode_difficulty_character ON chronicles "
              "(gamemode, difficulty, playerchar, outcome)",
              "CREATE INDEX IF NOT EXISTS chronicles_mode_character_scores ON chronicles "
              "(gamemode, playerchar, outcome, CAST(IFNULL(combatscore, 0) AS INTEGER) + "
              "CAST(IFNULL(spellscore, 0) AS INTEGER) + CAST(IFNULL(comboscore, 0) AS "
              "INTEGER) + CAST(IFNULL(techniquescore, 0) AS INTEGER))"}) {
            db_.exec(sql);
        }
    }

    // Its duel's row: NULL and fifteen values, each a quoted text or NULL.
    void recordDuel(const std::string& values) {
        db_.exec("INSERT INTO chronicles VALUES (NULL, " + values + ")");
    }

    // Its counts of a single-player page and its sums of an online mode, one row per
    // `playerchar`: playerchar, duels, victories (and the score sum), as text.
    std::vector<RawDatabase::Row> singlePlayerCounts(const std::string& difficulty,
                                                     const std::string& gamemode) {
        return db_.query("SELECT playerchar, COUNT(*) AS duels, SUM(outcome = 'V') AS victories "
                         "FROM chronicles WHERE difficulty = '" +
                         difficulty + "' AND gamemode = '" + gamemode +
                         "' GROUP BY playerchar ORDER BY playerchar");
    }
    std::vector<RawDatabase::Row> onlineSummary(const std::string& gamemode) {
        return db_.query(
            "SELECT playerchar, COUNT(*) AS duels, SUM(outcome = 'V') AS victories, "
            "SUM(CAST(IFNULL(combatscore, 0) AS INTEGER) + CAST(IFNULL(spellscore, 0) AS "
            "INTEGER) + CAST(IFNULL(comboscore, 0) AS INTEGER) + CAST(IFNULL(techniquescore, 0) "
            "AS INTEGER)) AS scoresum FROM chronicles WHERE gamemode = '" +
            gamemode + "' GROUP BY playerchar ORDER BY playerchar");
    }

  private:
    RawDatabase db_;
};

} // namespace tov::testing
