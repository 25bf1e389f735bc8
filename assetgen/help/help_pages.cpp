#include "assetgen/help/help_pages.h"

#include "app/catalogue/catalogue.h"
#include "assetgen/figures.h"
#include "assetgen/generator.h"
#include "duel/rules/cards.h"
#include "duel/rules/duel_state.h"
#include "duel/rules/roster.h"
#include "duel/rules/scoring.h"
#include "results/tally/ranking.h"

#include <array>
#include <fstream>
#include <set>
#include <sstream>

namespace tov::help {

namespace {

using namespace rules;

constexpr int kDrawRange = 100; // every draw of the card bands is 1..100

struct Difficulty {
    int number;
    const char* name;
};
// Easiest first, as a new player reads them.
constexpr std::array<Difficulty, 3> kDifficulties{
    {{3, "Initiate"}, {2, "Normal"}, {1, "Guardian"}}};

std::string escape(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// One frame of a generated sheet, cut out by the browser: the page never copies a picture.
std::string framePicture(const Asset& sheet, int frame, double scale, const std::string& alt) {
    const int columns = sheet.width / sheet.frameW;
    const int column = (frame - 1) % columns;
    const int row = (frame - 1) / columns;
    std::ostringstream s;
    s << "<span class=\"pic\" role=\"img\" aria-label=\"" << escape(alt)
      << "\" style=\"width:" << sheet.frameW * scale << "px;height:" << sheet.frameH * scale
      << "px;background-image:url('../" << sheet.path
      << "');background-size:" << sheet.width * scale << "px " << sheet.height * scale
      << "px;background-position:" << -column * sheet.frameW * scale << "px "
      << -row * sheet.frameH * scale << "px\"></span>";
    return s.str();
}

// The name the select pages and the credits show.
std::string characterName(int index) {
    return assetgen::lookOf(index).name;
}

// A mystic's figure standing idle.
std::string idleFigure(int index, double scale) {
    const Asset& figure = assets::figure(index);
    return framePicture(figure, figure.sequence("idle")->frames.front(), scale,
                        characterName(index));
}

const char* spellWord(SpellType t) {
    switch (t) {
    case SpellType::Heal:
        return "Heal";
    case SpellType::Shield:
        return "Shield";
    case SpellType::Damage:
        break;
    }
    return "Damage";
}

std::string cardName(int kind) {
    switch (kind) {
    case kShieldCard:
        return "Shield";
    case kHealCard:
        return "Heal";
    case kSpellCard:
        return "Spell point";
    default:
        return "Damage " + std::to_string(kind);
    }
}

std::string cardEffect(int kind) {
    switch (kind) {
    case kShieldCard:
        return "adds " + std::to_string(kCardValue) + " to your shield";
    case kHealCard:
        return "restores " + std::to_string(kCardValue) + " health";
    case kSpellCard:
        return "gives you one spell point";
    default:
        return "deals " + std::to_string(kind) + " damage";
    }
}

// In how many of the 100 draws of an ordinary hand a card of this kind comes up.
int cardChance(int kind) {
    int n = 0;
    for (int draw = 1; draw <= kDrawRange; ++draw)
        n += bandKind(draw) == kind;
    return n;
}

int luckyChance() {
    int n = 0;
    for (int draw = 1; draw <= kDrawRange; ++draw)
        n += isLuckyDraw(draw);
    return n;
}

// The lowest total that still reaches each rank, found from the bands themselves.
std::array<int, results::kWorstRank + 1> rankLowerBounds() {
    std::array<int, results::kWorstRank + 1> bounds{};
    bounds.fill(-1);
    for (int total = 0; total <= 5000; ++total) {
        int& b = bounds[static_cast<size_t>(results::rankBand(static_cast<std::int64_t>(total)))];
        if (b < 0)
            b = total;
    }
    return bounds;
}

// What the rules do with a sample hit, so the page can show real numbers.
struct ShieldExample {
    int shield, health, hit, shieldAfter, healthAfter;
};
ShieldExample shieldExample() {
    SideState side = SideState::start(1);
    side.currSH = 10;
    side.currHp = 50;
    ShieldExample e{side.currSH, side.currHp, 14, 0, 0};
    landDamage(side, e.hit);
    e.shieldAfter = side.currSH;
    e.healthAfter = side.currHp;
    return e;
}

CardPlay playOfDamage(int damage, int previous) {
    PickState picks;
    picks.dmgVal = damage;
    return applyComboRule(picks, previous);
}

// A won duel at Normal: seven card plays worth 96 card points with two combos, one spell
// cast with two points while five seconds were left.
FinalScores sampleScores(int& turns) {
    constexpr int kDifficulty = 2;
    constexpr std::array<int, 7> kPlayPoints{14, 14, 14, 14, 14, 14, 12};
    ScoreCounters counters;
    int play = 0;
    for (int points : kPlayPoints) {
        PickState picks;
        picks.dmgVal = points;
        counters.playAccepted();
        counters.playPrepared(picks, play == 1 || play == 4, fullCountdown(kDifficulty));
        ++play;
    }
    counters.spellAccepted(2, 5);
    turns = counters.calcRound;
    return counters.finish(true, kDifficulty, 0, ScoringPolicy::SinglePlayer);
}

const char* kStyle = R"(<style>
body{margin:0;background:#2c1f45;color:#f4ead2;font:16px/1.5 "DejaVu Sans",Verdana,sans-serif}
main{max-width:860px;margin:0 auto;padding:24px}
h1{color:#f2c14e;font:bold 40px Georgia,serif;margin:8px 0 0;text-align:center}
.tag{text-align:center;letter-spacing:2px;margin:0 0 24px}
h2{color:#f2c14e;border-bottom:2px solid #8c2d2d;padding-bottom:4px;margin-top:32px}
table{border-collapse:collapse;margin:12px 0}
td,th{border:1px solid #5e4a80;padding:4px 10px;text-align:left;vertical-align:middle}
th{background:#3d2c5e}
.pic{display:inline-block;background-repeat:no-repeat;image-rendering:pixelated;vertical-align:middle}
.cards{display:flex;flex-wrap:wrap;gap:12px}
.card{width:150px;text-align:center}
.example{background:#3d2c5e;border-left:4px solid #f2c14e;padding:8px 12px;margin:12px 0}
a{color:#f2c14e}
</style>)";

std::string pageStart(const std::string& title) {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           escape(title) + "</title>\n" + kStyle + "\n</head>\n<body>\n<main>\n" +
           "<h1>Tides of Valor</h1>\n<p class=\"tag\">CLASH OF THE MYSTICS</p>\n";
}

const char* kPageEnd = "</main>\n</body>\n</html>\n";

void writeDuelSection(std::ostringstream& s) {
    s << "<h2>A duel</h2>\n"
      << "<p>Two mystics take turns. In your turn you are dealt " << kHandSize << " cards: pick "
      << kPicksPerPlay
      << " of them and play them, or cast your spell instead. The picked cards add up: first you "
         "heal, then your shield grows, then you gain a spell point, then you strike. A mystic "
         "whose health reaches zero loses.</p>\n"
      << "<p>Every turn is timed. When the count runs out, the turn passes and you deal no "
         "damage.</p>\n<table><tr><th>Difficulty</th><th>Seconds a turn</th></tr>\n";
    for (const Difficulty& d : kDifficulties)
        s << "<tr><td>" << d.name << "</td><td>" << fullCountdown(d.number) << "</td></tr>\n";
    s << "</table>\n";
}

void writeKeySection(std::ostringstream& s) {
    struct Key {
        const char *where, *keys, *does;
    };
    const Key keys[] = {
        {"A duel", "1 - 5", "pick the card at that place, from the left, or put it back"},
        {"A duel", "Enter", "play the picked cards"},
        {"A duel", "S", "cast your spell"},
        {"The title's menu", "1 - 3", "take the first, second or third entry"},
        {"The title's menu", "Backspace", "back to the main page"},
        {"Character and stage select", "Left / Right", "the previous or next page"},
        {"Character and stage select", "Enter", "choose the one shown"},
        {"The story", "Enter", "the arrow at the bottom right, once it shows"},
        {"Results and statistics", "Enter", "OK"},
        {"Statistics", "Left / Right", "the previous or next page"},
        {"The room code", "A - Z", "type the letter"},
        {"The room code", "Backspace", "delete the last letter"},
        {"The room code", "Enter", "OK"},
        {"A question on screen", "Enter / Escape", "its last / first button"},
        {"Anywhere else", "Escape", "asks whether to quit (not in an online duel)"},
    };
    s << "<h2>Playing with the keyboard</h2>\n<p>A mouse click is a tap, and every key below "
         "does what a tap on the control it names does.</p>\n"
         "<table><tr><th>Where</th><th>Key</th><th>Does</th></tr>\n";
    for (const Key& k : keys)
        s << "<tr><td>" << k.where << "</td><td><b>" << k.keys << "</b></td><td>" << k.does
          << "</td></tr>\n";
    s << "</table>\n";
}

void writeCardSection(std::ostringstream& s) {
    const Asset& sheet = assets::cards();
    s << "<h2>The cards</h2>\n<div class=\"cards\">\n";
    for (int kind = 1; kind <= kSpellCard; ++kind)
        s << "<div class=\"card\">" << framePicture(sheet, kind, 1, cardName(kind)) << "<br><b>"
          << cardName(kind) << "</b><br>" << cardEffect(kind) << "<br><small>" << cardChance(kind)
          << " in " << kDrawRange << " cards</small></div>\n";
    s << "</div>\n<p>A hand never holds more than one spell point card. Now and then ("
      << luckyChance() << " hands in " << kDrawRange
      << ") the tide favours you with a lucky hand made for your mystic's spell.</p>\n";
}

void writeShieldSection(std::ostringstream& s) {
    const ShieldExample e = shieldExample();
    s << "<h2>Shields</h2>\n<p>Damage strikes the shield first; only what the shield cannot "
         "hold reaches health. A shield holds at most "
      << kMaxShield << ".</p>\n<p class=\"example\">With a shield of " << e.shield << " and "
      << e.health << " health, a hit of " << e.hit << " leaves a shield of " << e.shieldAfter
      << " and " << e.healthAfter << " health.</p>\n";
}

void writeSpellSection(std::ostringstream& s) {
    s << "<h2>Spells</h2>\n<p>Spell point cards fill your spell gauge, up to " << kMaxSpellPoints
      << " points. Instead of playing cards you may cast your spell: it uses every point you "
         "hold, and the more points, the stronger it is. Each mystic's spell heals, shields or "
         "strikes.</p>\n<table><tr><th></th><th>Mystic</th><th>Health</th><th>Spell</th>";
    for (int points = 1; points <= kMaxSpellPoints; ++points)
        s << "<th>" << points << (points == 1 ? " point" : " points") << "</th>";
    s << "</tr>\n";
    for (int i = 1; i <= kCharacterCount; ++i) {
        const Character& c = character(i);
        s << "<tr><td>" << idleFigure(i, 0.6) << "</td><td>" << escape(characterName(i))
          << "</td><td>" << c.hp << "</td><td>" << spellWord(c.t) << "</td>";
        for (int points = 1; points <= kMaxSpellPoints; ++points)
            s << "<td>" << c.spellStrength(points) << "</td>";
        s << "</tr>\n";
    }
    s << "</table>\n";
}

void writeComboSection(std::ostringstream& s) {
    // Each play compares with the damage the turn before dealt, combo or not.
    constexpr std::array<int, 4> kChain{6, 6, 9, 14};
    s << "<h2>Combos</h2>\n<p>Play cards worth exactly the damage you dealt in your previous turn "
         "and it is a combo: the damage grows by half (halves round up). Combos build on each "
         "other; a spell or a turn without damage breaks the chain.</p>\n<p class=\"example\">";
    int previous = 0;
    for (size_t i = 0; i < kChain.size(); ++i) {
        const CardPlay play = playOfDamage(kChain[i], previous);
        s << (i == 0 ? "Cards worth " : ", then ") << kChain[i];
        if (play.isCombo)
            s << " strike for " << play.damage;
        previous = play.damage;
    }
    s << ".</p>\n";
}

void writeScoreSection(std::ostringstream& s) {
    int turns = 0;
    const FinalScores sample = sampleScores(turns);
    const int total =
        sample.combatScore + sample.spellScore + sample.comboScore + sample.techniqueScore;
    s << "<h2>Scores and ranks</h2>\n<p>After every duel four scores are counted from your own "
         "turns:</p>\n<ul>\n"
         "<li><b>Combat</b>: how much your played cards held, turn for turn.</li>\n"
         "<li><b>Spell</b>: how many spell points you spent on spells, turn for turn.</li>\n"
         "<li><b>Combo</b>: how many of your turns were combos.</li>\n"
         "<li><b>Technique</b>: a bonus for winning, for quick turns (each time-out costs "
         "part of it) and, if you won without casting, for the spell points still held.</li>\n"
         "</ul>\n<p class=\"example\">A victory at Normal in "
      << turns << " turns with two combos and one spell: combat " << sample.combatScore
      << ", spell " << sample.spellScore << ", combo " << sample.comboScore << ", technique "
      << sample.techniqueScore << ", total " << total << ", rank "
      << results::rankBand(static_cast<std::int64_t>(total)) << ".</p>\n"
      << "<p>The total gives a rank from 1 (best) to " << results::kWorstRank
      << ", and each difficulty has its own medals.</p>\n<table><tr><th>Rank</th><th>Total "
         "from</th>";
    for (auto it = kDifficulties.rbegin(); it != kDifficulties.rend(); ++it)
        s << "<th>" << it->name << "</th>";
    s << "</tr>\n";
    const auto bounds = rankLowerBounds();
    for (int rank = 1; rank <= results::kWorstRank; ++rank) {
        s << "<tr><td>" << rank << "</td><td>" << bounds[static_cast<size_t>(rank)] << "</td>";
        for (auto it = kDifficulties.rbegin(); it != kDifficulties.rend(); ++it)
            s << "<td>"
              << framePicture(assets::medals(), results::singlePlayerMedal(it->number, rank), 0.5,
                              std::string(it->name) + " medal, rank " + std::to_string(rank))
              << "</td>";
        s << "</tr>\n";
    }
    s << "</table>\n";
}

bool writeFile(const std::filesystem::path& file, const std::string& text, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) {
        error = "cannot write " + file.string();
        return false;
    }
    return true;
}

// The pictures a page shows, as framePicture names them.
std::set<std::string> picturesOf(const std::string& page) {
    static constexpr std::string_view kStart = "url('../";
    std::set<std::string> paths;
    for (size_t at = page.find(kStart); at != std::string::npos; at = page.find(kStart, at)) {
        at += kStart.size();
        paths.insert(page.substr(at, page.find('\'', at) - at));
    }
    return paths;
}

} // namespace

std::string howToPlayPage() {
    std::ostringstream s;
    s << pageStart("Tides of Valor - How to play");
    writeDuelSection(s);
    writeKeySection(s);
    writeCardSection(s);
    writeShieldSection(s);
    writeSpellSection(s);
    writeComboSection(s);
    writeScoreSection(s);
    s << "<p><a href=\"../" << kAboutFile << "\">About the game</a></p>\n" << kPageEnd;
    return s.str();
}

std::string aboutPage() {
    std::ostringstream s;
    s << pageStart("Tides of Valor - About");
    s << "<h2>About</h2>\n<p>Tides of Valor - Clash of the Mystics is a game of magical duels "
         "fought with cards: "
      << kCharacterCount
      << " mystics, three difficulties, a story of six duels, and duels against friends "
         "online.</p>\n<div class=\"cards\">\n";
    for (int i = 1; i <= kCharacterCount; ++i) {
        s << "<div class=\"card\">" << idleFigure(i, 1) << "<br><b>" << escape(characterName(i))
          << "</b><br><small>" << escape(assetgen::lookOf(i).title) << "</small></div>\n";
    }
    s << "</div>\n<p>Every picture and sound of the game is made by the game's own tools.</p>\n"
      << "<p><a href=\"../" << kHowToPlayFile << "\">How to play</a></p>\n"
      << kPageEnd;
    return s.str();
}

bool writeHelpPages(const std::filesystem::path& resourceDir, std::string& error) {
    return writeFile(resourceDir / kHowToPlayFile, howToPlayPage(), error) &&
           writeFile(resourceDir / kAboutFile, aboutPage(), error);
}

bool writeWebHelpPages(const std::filesystem::path& outDir,
                       const std::filesystem::path& webResourceDir, std::string& error) {
    const std::string pages[] = {howToPlayPage(), aboutPage()};
    if (!writeFile(outDir / kHowToPlayFile, pages[0], error) ||
        !writeFile(outDir / kAboutFile, pages[1], error))
        return false;
    std::set<std::string> pictures;
    for (const std::string& page : pages)
        pictures.merge(picturesOf(page));
    for (const std::string& path : pictures) {
        const Asset* asset = assets::registry().find(path);
        if (!asset) {
            error = "the pages show " + path + ", which is not in the catalogue";
            return false;
        }
        const std::filesystem::path from = webResourceDir / assetgen::webFolder(*asset) / path;
        const std::filesystem::path to = outDir / path;
        std::error_code ec;
        std::filesystem::create_directories(to.parent_path(), ec);
        if (!std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing,
                                        ec)) {
            error = "cannot copy " + from.string() + " to " + to.string() +
                    (ec ? " (" + ec.message() + ")" : "");
            return false;
        }
    }
    return true;
}

} // namespace tov::help
