#include "app/replay.h"

#include "app/cache_fields.h"
#include "engine/core/log.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <tuple>
#include <utility>

namespace tov::replay {

namespace {

constexpr const char* kOwnStandIn = "me";
constexpr const char* kPeerStandIn = "peer";
constexpr const char* kChannelStandIn = "duel";

// The fields a duel reads when it starts and while it runs, through their typed fields.
const auto& keptFields() {
    static const auto fields = std::make_tuple(
        field::playerChoice, field::enemyChoice, field::stage, field::difficulty, field::enemyAi,
        field::continues, field::gameMode, field::playerStart, field::musicVolume,
        field::storySlots[0], field::storySlots[1], field::storySlots[2], field::storySlots[3],
        field::storySlots[4], field::storySlots[5], field::kStoryTotals[0], field::kStoryTotals[1],
        field::kStoryTotals[2], field::kStoryTotals[3], field::wonTheGame);
    return fields;
}

template <class F> nlohmann::json shown(const F& f, const TovCache& c) {
    if constexpr (requires { f.text(f.read(c)); })
        return f.text(f.read(c));
    else
        return f.read(c);
}

std::uint32_t headerCheck(const std::string& line) {
    std::uint32_t h = 2166136261u; // FNV-1a
    for (unsigned char ch : line) {
        h ^= ch;
        h *= 16777619u;
    }
    return h;
}

nlohmann::json sideJson(const SideCheck& s) {
    return {s.health, s.shield, s.spellPoints, s.previousDamage};
}

std::optional<SideCheck> readSide(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4)
        return std::nullopt;
    for (const auto& v : j) {
        if (!v.is_number_integer())
            return std::nullopt;
    }
    return SideCheck{j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

const char* kindText(Kind k) {
    return k == Kind::Networked ? "networked" : "single";
}

std::string headerLine(const Replay& r) {
    return nlohmann::json{{"tovReplay", kFormat},
                          {"game", gameVersion()},
                          {"kind", kindText(r.kind)},
                          {"cache", r.cache}}
        .dump();
}

// On disk an event is one short array, its time the step from the event before:
// [dt, "f", step, count, ...] frames, [dt, "p", x, y] a tap, [dt, "d"|"u", key] a key going
// down or up, [dt, "m", message] a peer message. ["r", k, n] stands for the k event lines
// before it, n times more: a bot's or an impatient player's presses repeat in blocks.
constexpr int kLongestRepeat = 16;
constexpr size_t kMostEvents = 1'000'000; // an edited repeat line cannot ask for more

// The event lines with every repeated block of up to kLongestRepeat lines written once.
std::vector<nlohmann::json> withRepeats(const std::vector<nlohmann::json>& lines) {
    std::vector<nlohmann::json> out;
    for (size_t i = 0; i < lines.size();) {
        size_t bestLength = 0, bestTimes = 0;
        for (size_t k = 1; k <= std::min<size_t>(kLongestRepeat, i); ++k) {
            size_t same = 0;
            while (i + same < lines.size() && lines[i + same] == lines[i + same - k])
                ++same;
            if (same / k * k > bestLength * bestTimes + 1) {
                bestLength = k;
                bestTimes = same / k;
            }
        }
        if (bestTimes > 0) {
            out.push_back(nlohmann::json::array({"r", bestLength, bestTimes}));
            i += bestLength * bestTimes;
        } else {
            out.push_back(lines[i++]);
        }
    }
    return out;
}

nlohmann::json eventLine(const nlohmann::json& e, TimeMs since) {
    nlohmann::json line = nlohmann::json::array({e["t"].get<TimeMs>() - since});
    if (e.contains("frames")) {
        line.push_back("f");
        line.insert(line.end(), e["frames"].begin(), e["frames"].end());
    } else if (e.contains("tap")) {
        line.insert(line.end(), {"p", e["tap"][0], e["tap"][1]});
    } else if (e.contains("key")) {
        line.insert(line.end(), {e["down"].get<bool>() ? "d" : "u", e["key"]});
    } else {
        line.insert(line.end(), {"m", e["peer"]});
    }
    return line;
}

// The event a line holds (nothing when it is malformed), its time counted on from `since`.
std::optional<nlohmann::json> readEvent(const nlohmann::json& j, TimeMs since) {
    if (!j.is_array() || j.size() < 3 || !j[0].is_number_integer() || !j[1].is_string())
        return std::nullopt;
    const TimeMs t = since + j[0].get<TimeMs>();
    const std::string tag = j[1].get<std::string>();
    if (tag == "f") {
        if (j.size() % 2 != 0)
            return std::nullopt;
        nlohmann::json runs = nlohmann::json::array();
        for (size_t i = 2; i < j.size(); ++i) {
            if (!j[i].is_number_integer() || j[i].get<long long>() < (i % 2 ? 1 : 0))
                return std::nullopt;
            runs.push_back(j[i]);
        }
        return nlohmann::json{{"t", t}, {"frames", runs}};
    }
    if (tag == "p" && j.size() == 4 && j[2].is_number() && j[3].is_number())
        return nlohmann::json{{"t", t}, {"tap", {j[2], j[3]}}};
    if ((tag == "d" || tag == "u") && j.size() == 3 && j[2].is_string() &&
        isKeyName(j[2].get<std::string>()))
        return nlohmann::json{{"t", t}, {"key", j[2]}, {"down", tag == "d"}};
    if (tag == "m" && j.size() == 3 && j[2].is_object())
        return nlohmann::json{{"t", t}, {"peer", j[2]}};
    return std::nullopt;
}

std::string sideDifference(const char* who, const SideCheck& want, const SideCheck& got) {
    const std::array<std::tuple<const char*, int, int>, 4> values{{
        {"health", want.health, got.health},
        {"shield", want.shield, got.shield},
        {"spell points", want.spellPoints, got.spellPoints},
        {"previous damage", want.previousDamage, got.previousDamage},
    }};
    for (const auto& [name, w, g] : values) {
        if (w != g)
            return std::string(who) + " " + name + " " + std::to_string(g) + ", recorded " +
                   std::to_string(w);
    }
    return {};
}

} // namespace

const char* gameVersion() {
    return TOV_GAME_VERSION;
}

std::string toText(const Replay& r) {
    const std::string header = headerLine(r);
    std::string out = header + "\n";
    out += nlohmann::json{{"draws", r.draws}}.dump() + "\n";
    std::vector<nlohmann::json> lines;
    TimeMs since = 0;
    for (const auto& e : r.events) {
        lines.push_back(eventLine(e, since));
        since = e["t"].get<TimeMs>();
    }
    for (const auto& line : withRepeats(lines))
        out += line.dump() + "\n";
    for (const auto& t : r.turns)
        out += nlohmann::json{{"turn", {sideJson(t.player), sideJson(t.enemy)}}}.dump() + "\n";
    out += nlohmann::json{{"end", r.outcome}, {"scores", r.scores}, {"check", headerCheck(header)}}
               .dump() +
           "\n";
    return out;
}

ReadResult read(std::istream& in) {
    auto refuse = [](std::string why) { return ReadResult{std::nullopt, std::move(why)}; };
    std::string header;
    if (!std::getline(in, header))
        return refuse("not a replay: the file is empty");
    const nlohmann::json h = nlohmann::json::parse(header, nullptr, false);
    if (!h.is_object() || !h.contains("tovReplay"))
        return refuse("not a replay: the first line is no replay header");
    if (h["tovReplay"] != kFormat || h.value("game", "") != gameVersion())
        return refuse("a replay from another version (format " + h["tovReplay"].dump() + ", game " +
                      h.value("game", "?") + "); this is format " + std::to_string(kFormat) +
                      ", game " + gameVersion());
    Replay r;
    const std::string kind = h.value("kind", "");
    if (kind != "single" && kind != "networked")
        return refuse("an edited replay: the header names no kind of duel");
    r.kind = kind == "networked" ? Kind::Networked : Kind::Single;
    r.cache = h.value("cache", nlohmann::json::object());
    if (!r.cache.is_object())
        return refuse("an edited replay: the header's cache fields are no object");

    std::string line;
    bool drawsSeen = false;
    int lineNo = 1;
    std::vector<nlohmann::json> eventLines; // as written, for the repeat lines
    auto take = [&](const nlohmann::json& line) {
        auto e = readEvent(line, r.events.empty() ? 0 : r.events.back()["t"].get<TimeMs>());
        if (e) {
            eventLines.push_back(line);
            r.events.push_back(std::move(*e));
        }
        return e.has_value();
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        const std::string at = " (line " + std::to_string(lineNo) + ")";
        if (j.is_array() && !j.empty() && j[0] == "r") {
            const bool fits =
                j.size() == 3 && j[1].is_number_integer() && j[2].is_number_integer() &&
                j[1] >= 1 && j[1] <= kLongestRepeat && j[1].get<size_t>() <= eventLines.size() &&
                j[2] >= 1 && j[2].get<size_t>() <= kMostEvents &&
                eventLines.size() + j[1].get<size_t>() * j[2].get<size_t>() <= kMostEvents;
            if (!fits)
                return refuse("a damaged replay: a malformed repeat" + at);
            const size_t block = j[1].get<size_t>(), lines = block * j[2].get<size_t>();
            for (size_t i = 0; i < lines; ++i)
                take(nlohmann::json(eventLines[eventLines.size() - block]));
            continue;
        }
        if (j.is_array()) {
            if (!take(j))
                return refuse("a damaged replay: a malformed event" + at);
            continue;
        }
        if (!j.is_object())
            return refuse("a truncated or damaged replay: line " + std::to_string(lineNo) +
                          " is no JSON value");
        if (j.contains("draws")) {
            if (drawsSeen || !j["draws"].is_array())
                return refuse("a damaged replay: a second or malformed draws line" + at);
            for (const auto& v : j["draws"]) {
                if (!v.is_number_integer())
                    return refuse("a damaged replay: a draw that is no whole number" + at);
                r.draws.push_back(v.get<int>());
            }
            drawsSeen = true;
        } else if (j.contains("turn")) {
            const auto& t = j["turn"];
            std::optional<SideCheck> p, e;
            if (t.is_array() && t.size() == 2) {
                p = readSide(t[0]);
                e = readSide(t[1]);
            }
            if (!p || !e)
                return refuse("a damaged replay: a malformed turn line" + at);
            r.turns.push_back({*p, *e});
        } else if (j.contains("end")) {
            if (!j.contains("check") || j["check"] != headerCheck(header))
                return refuse("an edited replay: the header does not match its check");
            const auto& s = j.value("scores", nlohmann::json());
            if (!j["end"].is_string() || !s.is_array() || s.size() != 4)
                return refuse("a damaged replay: a malformed end line" + at);
            r.outcome = j["end"].get<std::string>();
            for (int i = 0; i < 4; ++i) {
                if (!s[i].is_number_integer())
                    return refuse("a damaged replay: a score that is no whole number" + at);
                r.scores[i] = s[i].get<int>();
            }
            if (std::getline(in, line) && !line.empty())
                return refuse("a damaged replay: lines after its end" + at);
            if (!drawsSeen)
                return refuse("a damaged replay: no draws line");
            return {std::move(r), {}};
        } else {
            return refuse("a damaged replay: an unknown line" + at);
        }
    }
    return refuse("a truncated replay: it stops before its end line");
}

nlohmann::json duelCacheFields(const TovCache& cache) {
    nlohmann::json out = nlohmann::json::object();
    std::apply([&](const auto&... f) { ((out[f.name] = shown(f, cache)), ...); }, keptFields());
    // The ids matter to the duel only as "this side" and "the other side".
    auto standIn = [&](const field::TextField& f, const char* standIn) {
        out[f.name] = f.read(cache).empty() ? "" : standIn;
    };
    standIn(field::clientId, kOwnStandIn);
    standIn(field::enemyId, kPeerStandIn);
    standIn(field::channel, kChannelStandIn);
    return out;
}

bool restoreCacheFields(const nlohmann::json& fields, TovCache& cache) {
    bool fits = fields.is_object();
    auto check = [&](const auto& f) {
        if (fits && fields.contains(f.name) && !f.accepts(fields[f.name]))
            fits = false;
    };
    std::apply([&](const auto&... f) { (check(f), ...); }, keptFields());
    for (const auto& f : {field::clientId, field::enemyId, field::channel})
        check(f);
    if (!fits)
        return false;
    for (const auto& [name, value] : fields.items())
        cache.set(name, value);
    return true;
}

std::optional<Difference> compare(const Replay& recorded, const Replay& replayed) {
    const size_t common = std::min(recorded.turns.size(), replayed.turns.size());
    for (size_t i = 0; i < common; ++i) {
        const TurnCheck& want = recorded.turns[i];
        const TurnCheck& got = replayed.turns[i];
        if (want == got)
            continue;
        std::string what = sideDifference("player", want.player, got.player);
        if (what.empty())
            what = sideDifference("enemy", want.enemy, got.enemy);
        return Difference{static_cast<int>(i) + 1, what};
    }
    const int next = static_cast<int>(common) + 1;
    if (recorded.turns.size() != replayed.turns.size())
        return Difference{next, "the replay played " + std::to_string(replayed.turns.size()) +
                                    " turns, recorded " + std::to_string(recorded.turns.size())};
    if (recorded.outcome != replayed.outcome)
        return Difference{next,
                          "the outcome " + replayed.outcome + ", recorded " + recorded.outcome};
    static constexpr const char* kScoreNames[] = {"combat", "spell", "combo", "technique"};
    for (int i = 0; i < 4; ++i) {
        if (recorded.scores[i] != replayed.scores[i])
            return Difference{next, std::string("the ") + kScoreNames[i] + " score " +
                                        std::to_string(replayed.scores[i]) + ", recorded " +
                                        std::to_string(recorded.scores[i])};
    }
    if (recorded.draws != replayed.draws)
        return Difference{next, "the duel drew " + std::to_string(replayed.draws.size()) +
                                    " values other than the " +
                                    std::to_string(recorded.draws.size()) + " recorded"};
    return std::nullopt;
}

// --- the recorder ------------------------------------------------------------------------------

Recorder::Recorder(Engine& engine, TovCache& cache, std::filesystem::path dataDir)
    : engine_(engine), cache_(cache), folder_(std::move(dataDir) / kFolder) {}

Recorder::~Recorder() {
    stop();
}

void Recorder::begin(Kind kind) {
    stop();
    replay_ = Replay{};
    replay_.kind = kind;
    replay_.cache = duelCacheFields(cache_);
    ownId_ = field::clientId.read(cache_);
    peerId_ = field::enemyId.read(cache_);
    start_ = engine_.clock.now();
    recording_ = true;
    // Begun inside a frame: the rest of that frame is the replay's first.
    if (const TimeMs rest = engine_.frameEndsAt() - start_; rest > 0)
        event({{"t", 0}, {"frames", {rest, 1}}});
    engine_.setInputListener(this);
    engine_.random.setDrawListener([this](int v) { replay_.draws.push_back(v); });
}

void Recorder::stop() {
    if (!recording_)
        return;
    recording_ = false;
    engine_.setInputListener(nullptr);
    engine_.random.setDrawListener({});
}

void Recorder::event(nlohmann::json e) {
    replay_.events.push_back(std::move(e));
}

// Frames between two inputs share a line, as runs of equal steps: [dt, count, dt, count...].
void Recorder::frameStep(TimeMs dt) {
    if (!replay_.events.empty() && replay_.events.back().contains("frames")) {
        auto& runs = replay_.events.back()["frames"];
        const size_t last = runs.size() - 2;
        if (runs[last] == dt)
            runs[last + 1] = runs[last + 1].get<long long>() + 1;
        else
            runs.insert(runs.end(), {dt, 1});
        return;
    }
    event({{"t", engine_.clock.now() - start_}, {"frames", {dt, 1}}});
}

void Recorder::tapped(double x, double y) {
    event({{"t", engine_.clock.now() - start_}, {"tap", {x, y}}});
}

void Recorder::keyed(const KeyEvent& e) {
    event(
        {{"t", engine_.clock.now() - start_}, {"key", e.key}, {"down", e.phase == KeyPhase::Down}});
}

nlohmann::json Recorder::standIns(nlohmann::json message) const {
    if (message.is_string()) {
        const auto& s = message.get_ref<const std::string&>();
        if (!ownId_.empty() && s == ownId_)
            return kOwnStandIn;
        if (!peerId_.empty() && s == peerId_)
            return kPeerStandIn;
        return message;
    }
    if (message.is_structured()) {
        for (auto& v : message)
            v = standIns(v);
    }
    return message;
}

void Recorder::peerMessage(const nlohmann::json& message) {
    if (recording_ && !playingBack_)
        event({{"t", engine_.clock.now() - start_}, {"peer", standIns(message)}});
}

void Recorder::deliverPeer(const nlohmann::json& message) {
    if (recording_)
        event({{"t", engine_.clock.now() - start_}, {"peer", message}});
    if (peerInbox_)
        peerInbox_(message);
}

void Recorder::turnEnded(const TurnCheck& check) {
    if (recording_)
        replay_.turns.push_back(check);
}

void Recorder::decided(bool victory, const std::array<int, 4>& scores) {
    if (!recording_)
        return;
    replay_.outcome = victory ? "victory" : "defeat";
    replay_.scores = scores;
}

void Recorder::finish() {
    if (!recording_)
        return;
    stop();
    if (!std::exchange(playingBack_, false))
        write();
}

void Recorder::write() {
    lastFile_.clear();
    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    const std::tm t = engine_.device.localTime();
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
    std::filesystem::path file;
    for (int n = 0; file.empty() || std::filesystem::exists(file, ec); ++n)
        file = folder_ / (std::string(stamp) + "-" + std::to_string(n) + ".jsonl");
    {
        std::ofstream out(file, std::ios::binary);
        out << toText(replay_);
        if (!out.flush()) {
            log::warning("replay", "cannot write " + file.string());
            out.close();
            std::filesystem::remove(file, ec);
            return;
        }
    }
    lastFile_ = file;
    // The newest are kept: the oldest by write time (then name) go first.
    std::vector<std::pair<std::filesystem::file_time_type, std::filesystem::path>> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        if (entry.path().extension() == ".jsonl")
            files.emplace_back(entry.last_write_time(ec), entry.path());
    }
    if (files.size() <= static_cast<size_t>(kKept))
        return;
    std::sort(files.begin(), files.end());
    for (size_t i = 0; i + kKept < files.size(); ++i)
        std::filesystem::remove(files[i].second, ec);
}

} // namespace tov::replay
