#include "app/replay.h"

#include "app/cache_fields.h"
#include "engine/core/log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <queue>
#include <sstream>
#include <string_view>
#include <tuple>
#include <unordered_map>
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

// A turn's check: the player's four values, then the enemy's.
nlohmann::json turnJson(const TurnCheck& t) {
    return {t.player.health, t.player.shield, t.player.spellPoints, t.player.previousDamage,
            t.enemy.health,  t.enemy.shield,  t.enemy.spellPoints,  t.enemy.previousDamage};
}

std::optional<TurnCheck> readTurn(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 8)
        return std::nullopt;
    for (const auto& v : j) {
        if (!v.is_number_integer())
            return std::nullopt;
    }
    auto side = [&](size_t i) {
        return SideCheck{j[i].get<int>(), j[i + 1].get<int>(), j[i + 2].get<int>(),
                         j[i + 3].get<int>()};
    };
    return TurnCheck{side(0), side(4)};
}

const char* kindText(Kind k) {
    return k == Kind::Networked ? "networked" : "single";
}

// The step most frames took: its frames are written as a bare count.
TimeMs usualStep(const std::vector<Event>& events) {
    std::map<TimeMs, long long> frames;
    for (const auto& e : events) {
        if (e.type == Event::Type::Frames)
            frames[e.step] += e.count;
    }
    auto most = std::max_element(frames.begin(), frames.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == frames.end() ? 16 : most->first;
}

// On disk an event is one token: n (n frames of the usual step), "f10" or "f17*3" (frames of
// another step), "d1" or "uenter" (a key down or up), [x, y] a tap, {...} a peer's message.
// "c12*5" stands for the 5 events that began 12 events back (it may run into itself: "c2*40"
// is the last two events 20 times more); a bot's or an impatient player's turns repeat.
constexpr size_t kMostEvents = 1'000'000;         // an edited copy cannot ask for more
constexpr TimeMs kLongestDuel = 24 * 3600 * 1000; // nor edited frames for longer
constexpr size_t kCopyCandidates = 64;            // earlier places a copy is looked for at

nlohmann::json coordinate(double v) {
    // A whole coordinate is written without its ".0"; it reads back as the same double.
    if (v == std::floor(v) && std::abs(v) < 1e15)
        return static_cast<long long>(v);
    return v;
}

nlohmann::json token(const Event& e, TimeMs usual) {
    switch (e.type) {
    case Event::Type::Frames:
        if (e.step == usual)
            return e.count;
        return "f" + std::to_string(e.step) + (e.count == 1 ? "" : "*" + std::to_string(e.count));
    case Event::Type::Tap:
        return {coordinate(e.x), coordinate(e.y)};
    case Event::Type::Key:
        return (e.down ? "d" : "u") + e.key;
    case Event::Type::Peer:
        return e.message;
    }
    return nullptr;
}

std::string copyToken(size_t distance, size_t length) {
    return nlohmann::json("c" + std::to_string(distance) + "*" + std::to_string(length)).dump();
}

// A wall clock's frames each take a step of their own (16, 17, 18, 15 ... ms) and the keys fall
// between them: such a run is written packed, "p1234:" and the Huffman codes of its 1234
// symbols (a frame's step, or a key as "d1") six bits a character (A-Z a-z 0-9 - _, the first
// bit highest, the last character filled with 0 bits). The header's "codes" lists the symbols of
// each code length, the shortest first; within a length they take codes in order (canonical).
constexpr size_t kLongestCode = 32;
constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool packable(const Event& e) {
    return (e.type == Event::Type::Frames && e.count >= 1) || e.type == Event::Type::Key;
}

nlohmann::json symbolOf(const Event& e) {
    if (e.type == Event::Type::Frames)
        return e.step;
    return (e.down ? "d" : "u") + e.key;
}

class PackedCode {
  public:
    PackedCode() = default;

    // The Huffman code of the packable events' symbols (a frame counted once a frame).
    static PackedCode of(const std::vector<Event>& events) {
        std::map<std::string, std::pair<nlohmann::json, long long>> counts;
        for (const auto& e : events) {
            if (packable(e)) {
                const nlohmann::json s = symbolOf(e);
                auto& c = counts.try_emplace(s.dump(), s, 0).first->second;
                c.second += e.type == Event::Type::Frames ? e.count : 1;
            }
        }
        // Each tree node: its weight and the symbols under it; a merge adds one to their lengths.
        std::vector<std::vector<size_t>> under;
        std::vector<nlohmann::json> symbols;
        std::priority_queue<std::pair<long long, size_t>, std::vector<std::pair<long long, size_t>>,
                            std::greater<>>
            nodes;
        for (const auto& [name, c] : counts) {
            nodes.emplace(c.second, under.size());
            under.push_back({symbols.size()});
            symbols.push_back(c.first);
        }
        std::vector<size_t> length(symbols.size(), symbols.size() == 1 ? 1 : 0);
        while (nodes.size() > 1) {
            const auto [wa, a] = nodes.top();
            nodes.pop();
            const auto [wb, b] = nodes.top();
            nodes.pop();
            std::vector<size_t> both = under[a];
            both.insert(both.end(), under[b].begin(), under[b].end());
            for (size_t i : both)
                ++length[i];
            nodes.emplace(wa + wb, under.size());
            under.push_back(std::move(both));
        }
        PackedCode code;
        for (size_t i = 0; i < symbols.size(); ++i) {
            if (length[i] > kLongestCode)
                return {};
            code.byLength_.resize(std::max(code.byLength_.size(), length[i]));
            code.byLength_[length[i] - 1].push_back(symbols[i]);
        }
        code.assign();
        return code;
    }

    // The code a header lists, or nothing when no prefix code has those lengths.
    static std::optional<PackedCode> read(const nlohmann::json& j) {
        if (!j.is_array() || j.size() > kLongestCode)
            return std::nullopt;
        PackedCode code;
        for (const auto& symbols : j) {
            if (!symbols.is_array())
                return std::nullopt;
            for (const auto& s : symbols) {
                const bool step = s.is_number_unsigned() && s.get<TimeMs>() <= kLongestDuel;
                const bool key =
                    s.is_string() && s.get_ref<const std::string&>().size() > 1 &&
                    (s.get_ref<const std::string&>()[0] == 'd' ||
                     s.get_ref<const std::string&>()[0] == 'u') &&
                    isKeyName(std::string_view(s.get_ref<const std::string&>()).substr(1));
                if (!step && !key)
                    return std::nullopt;
            }
            code.byLength_.push_back(symbols.get<std::vector<nlohmann::json>>());
        }
        if (!code.assign())
            return std::nullopt;
        return code;
    }

    bool empty() const { return byLength_.empty(); }
    nlohmann::json table() const { return byLength_; }

    // The packed token of events [from, to), all packable.
    std::string token(const std::vector<Event>& events, size_t from, size_t to) const {
        std::string chars;
        unsigned bits = 0, held = 0;
        long long symbols = 0;
        auto put = [&](const std::pair<std::uint32_t, size_t>& c) {
            for (size_t b = c.second; b-- > 0;) {
                bits = (bits << 1) | ((c.first >> b) & 1u);
                if (++held == 6) {
                    chars += kBase64[bits];
                    bits = held = 0;
                }
            }
            ++symbols;
        };
        for (size_t i = from; i < to; ++i) {
            const auto& c = codeOf_.at(symbolOf(events[i]).dump());
            for (long long n = events[i].type == Event::Type::Frames ? events[i].count : 1; n > 0;
                 --n)
                put(c);
        }
        if (held > 0)
            chars += kBase64[bits << (6 - held)];
        return "p" + std::to_string(symbols) + ":" + chars;
    }

    // The symbols a packed token's characters hold, one by one to `take`; false when a
    // character is no code's, the code runs past the characters or leaves more than the fill.
    bool unpack(std::string_view chars, long long symbols,
                const std::function<bool(const nlohmann::json&)>& take) const {
        size_t at = 0; // the next bit
        auto bit = [&](unsigned& b) {
            if (at >= chars.size() * 6)
                return false;
            const size_t v = kBase64.find(chars[at / 6]);
            if (v == std::string_view::npos)
                return false;
            b = (v >> (5 - at % 6)) & 1u;
            ++at;
            return true;
        };
        for (long long n = 0; n < symbols; ++n) {
            std::uint32_t code = 0, first = 0;
            for (size_t length = 1;; ++length) {
                unsigned b = 0;
                if (length > byLength_.size() || !bit(b))
                    return false;
                code = (code << 1) | b;
                const auto& here = byLength_[length - 1];
                if (code - first < here.size()) {
                    if (!take(here[code - first]))
                        return false;
                    break;
                }
                first = (first + static_cast<std::uint32_t>(here.size())) << 1;
            }
        }
        // Only the last character's fill is left, all 0 bits.
        if ((at + 5) / 6 != chars.size())
            return false;
        for (unsigned b = 0; at < chars.size() * 6;) {
            if (!bit(b) || b != 0)
                return false;
        }
        return true;
    }

  private:
    // Canonical codes; false when the lengths leave no prefix code (too many of one length).
    bool assign() {
        codeOf_.clear();
        std::uint64_t next = 0;
        for (size_t length = 1; length <= byLength_.size(); ++length) {
            for (const auto& s : byLength_[length - 1]) {
                if (next >= (std::uint64_t{1} << length) ||
                    !codeOf_.emplace(s.dump(), std::pair{static_cast<std::uint32_t>(next), length})
                         .second)
                    return false;
                ++next;
            }
            next <<= 1;
        }
        return true;
    }

    std::vector<std::vector<nlohmann::json>> byLength_;
    std::unordered_map<std::string, std::pair<std::uint32_t, size_t>> codeOf_;
};

std::string headerLine(const Replay& r, const PackedCode& code) {
    nlohmann::json h{{"tovReplay", kFormat},
                     {"game", gameVersion()},
                     {"kind", kindText(r.kind)},
                     {"cache", r.cache},
                     {"step", usualStep(r.events)}};
    if (!code.empty())
        h["codes"] = code.table();
    return h.dump();
}

// Events [from, to) packed where they can be: a tap or a peer's message stands as its token
// between packed runs. Empty when a run holds frames of one step side by side (they would
// read back as one event).
std::string packedLine(const std::vector<Event>& events, size_t from, size_t to,
                       const PackedCode& code, TimeMs usual) {
    std::string line = "[";
    for (size_t i = from; i < to;) {
        line += line.size() > 1 ? "," : "";
        if (!packable(events[i])) {
            line += token(events[i], usual).dump();
            ++i;
            continue;
        }
        size_t end = i;
        for (; end < to && packable(events[end]); ++end) {
            if (end > i && events[end].type == Event::Type::Frames &&
                events[end - 1].type == Event::Type::Frames &&
                events[end].step == events[end - 1].step)
                return {};
        }
        line += nlohmann::json(code.token(events, i, end)).dump();
        i = end;
    }
    return line + "]";
}

// The tokens [from, to) as one line, each run met before (anywhere earlier) written as a copy
// when that is shorter. `seen` holds where each token stood, for the tokens before `from`.
std::string eventsLine(const std::vector<std::string>& tokens, size_t from, size_t to,
                       std::unordered_map<std::string, std::vector<size_t>>& seen) {
    std::string line = "[";
    for (size_t i = from; i < to;) {
        size_t bestLength = 0, bestDistance = 0;
        if (auto at = seen.find(tokens[i]); at != seen.end()) {
            const auto& places = at->second;
            for (size_t c = 0; c < std::min(kCopyCandidates, places.size()); ++c) {
                const size_t j = places[places.size() - 1 - c];
                size_t length = 0;
                while (i + length < to && tokens[j + length] == tokens[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = i - j;
                }
            }
        }
        size_t plain = 0;
        for (size_t k = 0; k < bestLength; ++k)
            plain += tokens[i + k].size() + 1;
        const size_t taken =
            bestLength >= 2 && copyToken(bestDistance, bestLength).size() < plain ? bestLength : 1;
        line +=
            (line.size() > 1 ? "," : "") + (taken > 1 ? copyToken(bestDistance, taken) : tokens[i]);
        for (size_t k = i; k < i + taken; ++k)
            seen[tokens[k]].push_back(k);
        i += taken;
    }
    return line + "]";
}

// "17" or "17*3": a whole number and how often (1 when not said); nothing when malformed.
std::optional<std::pair<long long, long long>> counted(std::string_view s) {
    long long value = 0, times = 1;
    const char* end = s.data() + s.size();
    const auto v = std::from_chars(s.data(), end, value);
    if (v.ec != std::errc{} || v.ptr == s.data() || value < 0)
        return std::nullopt;
    if (v.ptr != end) {
        if (*v.ptr != '*')
            return std::nullopt;
        const auto t = std::from_chars(v.ptr + 1, end, times);
        if (t.ec != std::errc{} || t.ptr == v.ptr + 1 || t.ptr != end || times < 1)
            return std::nullopt;
    }
    return std::make_pair(value, times);
}

// The events of a replay as they are read, within what a duel can hold.
class EventReader {
  public:
    EventReader(std::vector<Event>& events, TimeMs usual, std::optional<PackedCode> code)
        : events_(events), usual_(usual), code_(std::move(code)) {}

    // Takes one token; false when it is malformed or asks for more than a duel holds.
    bool take(const nlohmann::json& t) {
        if (t.is_number_unsigned())
            return t.get<long long>() >= 1 && add(Event::frames(usual_, t.get<long long>()));
        if (t.is_object())
            return add(Event::peer(t));
        if (t.is_array())
            return t.size() == 2 && t[0].is_number() && t[1].is_number() &&
                   add(Event::tap(t[0].get<double>(), t[1].get<double>()));
        if (!t.is_string() || t.get_ref<const std::string&>().empty())
            return false;
        const std::string& s = t.get_ref<const std::string&>();
        const std::string_view rest = std::string_view(s).substr(1);
        if (s[0] == 'd' || s[0] == 'u')
            return isKeyName(rest) && add(Event::keyed(std::string(rest), s[0] == 'd'));
        if (s[0] == 'p')
            return unpack(rest);
        const auto n = counted(rest);
        if (!n)
            return false;
        if (s[0] == 'f')
            return add(Event::frames(n->first, n->second));
        if (s[0] != 'c' || n->first < 1 || static_cast<size_t>(n->first) > events_.size() ||
            static_cast<size_t>(n->second) > kMostEvents)
            return false;
        const size_t from = events_.size() - static_cast<size_t>(n->first);
        for (size_t k = 0; k < static_cast<size_t>(n->second); ++k) {
            if (!add(Event(events_[from + k])))
                return false;
        }
        return true;
    }

  private:
    // "1234:chars": frames of one step side by side make one event.
    bool unpack(std::string_view rest) {
        const size_t colon = rest.find(':');
        long long symbols = 0;
        if (!code_ || colon == std::string_view::npos ||
            std::from_chars(rest.data(), rest.data() + colon, symbols).ptr != rest.data() + colon ||
            symbols < 1 || static_cast<size_t>(symbols) > kMostEvents)
            return false;
        const size_t start = events_.size();
        return code_->unpack(rest.substr(colon + 1), symbols, [&](const nlohmann::json& s) {
            if (s.is_string()) {
                const auto& k = s.get_ref<const std::string&>();
                return add(Event::keyed(k.substr(1), k[0] == 'd'));
            }
            const TimeMs step = s.get<TimeMs>();
            if (events_.size() > start && events_.back().type == Event::Type::Frames &&
                events_.back().step == step) {
                if (step > kLongestDuel - played_)
                    return false;
                played_ += step;
                ++events_.back().count;
                return true;
            }
            return add(Event::frames(step, 1));
        });
    }

    bool add(Event e) {
        if (e.type == Event::Type::Frames) {
            if (e.step < 0 || e.step > kLongestDuel ||
                e.count > kLongestDuel / std::max<TimeMs>(e.step, 1) ||
                e.step * e.count > kLongestDuel - played_)
                return false;
            played_ += e.step * e.count;
        }
        if (events_.size() >= kMostEvents)
            return false;
        events_.push_back(std::move(e));
        return true;
    }

    std::vector<Event>& events_;
    TimeMs usual_;
    std::optional<PackedCode> code_;
    TimeMs played_ = 0;
};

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
    const TimeMs usual = usualStep(r.events);
    std::vector<std::string> tokens;
    tokens.reserve(r.events.size());
    for (const auto& e : r.events)
        tokens.push_back(token(e, usual).dump());
    const PackedCode code = PackedCode::of(r.events);
    std::unordered_map<std::string, std::vector<size_t>> seen;
    // Each turn's events as tokens and copies or packed, whichever is shorter; the code goes
    // into the header only when the packed lines save more than it takes.
    std::vector<std::string> lines, packed;
    size_t from = 0, saved = 0;
    auto eventsUpTo = [&](size_t to) {
        to = std::clamp(to, from, tokens.size());
        if (to > from) {
            lines.push_back(eventsLine(tokens, from, to, seen));
            packed.push_back(code.empty() ? "" : packedLine(r.events, from, to, code, usual));
            if (packed.back().empty() || packed.back().size() >= lines.back().size())
                packed.back().clear();
            else
                saved += lines.back().size() - packed.back().size();
        }
        from = to;
    };
    std::vector<size_t> eventLinesBefore;
    for (size_t i = 0; i < r.turns.size(); ++i) {
        eventsUpTo(i < r.turnEnds.size() ? r.turnEnds[i] : from);
        eventLinesBefore.push_back(lines.size());
    }
    eventsUpTo(tokens.size());
    const bool packing = saved > code.table().dump().size() + 9;
    const std::string header = headerLine(r, packing ? code : PackedCode{});
    std::string out = header + "\n";
    out += nlohmann::json{{"draws", r.draws}}.dump() + "\n";
    size_t written = 0;
    auto eventLinesTo = [&](size_t n) {
        for (; written < n; ++written)
            out += (packing && !packed[written].empty() ? packed[written] : lines[written]) + "\n";
    };
    for (size_t i = 0; i < r.turns.size(); ++i) {
        eventLinesTo(eventLinesBefore[i]);
        out += nlohmann::json{{"turn", turnJson(r.turns[i])}}.dump() + "\n";
    }
    eventLinesTo(lines.size());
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
    const nlohmann::json step = h.value("step", nlohmann::json());
    if (!step.is_number_unsigned() || step.get<TimeMs>() > kLongestDuel)
        return refuse("an edited replay: the header's usual step is no whole number of ms");
    std::optional<PackedCode> code;
    if (h.contains("codes") && !(code = PackedCode::read(h["codes"])))
        return refuse("an edited replay: the header's codes are no prefix code of steps and keys");
    EventReader events(r.events, step.get<TimeMs>(), std::move(code));

    std::string line;
    bool drawsSeen = false;
    int lineNo = 1;
    while (std::getline(in, line)) {
        ++lineNo;
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        const std::string at = " (line " + std::to_string(lineNo) + ")";
        if (j.is_array()) {
            for (const auto& t : j) {
                if (!events.take(t))
                    return refuse("a damaged replay: a malformed event " + t.dump().substr(0, 40) +
                                  at);
            }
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
            const std::optional<TurnCheck> t = readTurn(j["turn"]);
            if (!t)
                return refuse("a damaged replay: a malformed turn line" + at);
            r.turns.push_back(*t);
            r.turnEnds.push_back(r.events.size());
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
    recording_ = true;
    // Begun inside a frame: the rest of that frame is the replay's first.
    if (const TimeMs rest = engine_.frameEndsAt() - engine_.clock.now(); rest > 0)
        event(Event::frames(rest, 1));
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

void Recorder::event(Event e) {
    replay_.events.push_back(std::move(e));
}

// Frames of one step in a row share an event, within a turn.
void Recorder::frameStep(TimeMs dt) {
    auto& events = replay_.events;
    const bool turnJustEnded =
        !replay_.turnEnds.empty() && replay_.turnEnds.back() == events.size();
    if (!events.empty() && !turnJustEnded && events.back().type == Event::Type::Frames &&
        events.back().step == dt)
        ++events.back().count;
    else
        event(Event::frames(dt, 1));
}

void Recorder::tapped(double x, double y) {
    event(Event::tap(x, y));
}

void Recorder::keyed(const KeyEvent& e) {
    event(Event::keyed(e.key, e.phase == KeyPhase::Down));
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
        event(Event::peer(standIns(message)));
}

void Recorder::deliverPeer(const nlohmann::json& message) {
    if (recording_)
        event(Event::peer(message));
    if (peerInbox_)
        peerInbox_(message);
}

void Recorder::turnEnded(const TurnCheck& check) {
    if (!recording_)
        return;
    replay_.turns.push_back(check);
    replay_.turnEnds.push_back(replay_.events.size());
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
