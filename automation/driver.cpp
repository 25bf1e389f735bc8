#include "automation/driver.h"

#include "app/cache_fields.h"
#include "store/record_store.h"

#include <chrono>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>
#include <thread>

namespace tov {

using nlohmann::json;

namespace {

// Whether `answer` holds `want`: an object has every field `want` names with a value that
// holds; an array the same number of elements, each holding; anything else an equal value.
bool holds(const json& answer, const json& want) {
    if (want.is_object()) {
        if (!answer.is_object())
            return false;
        for (const auto& [field, value] : want.items()) {
            const auto it = answer.find(field);
            if (it == answer.end() || !holds(*it, value))
                return false;
        }
        return true;
    }
    if (want.is_array()) {
        if (!answer.is_array() || answer.size() != want.size())
            return false;
        for (size_t i = 0; i < want.size(); ++i)
            if (!holds(answer[i], want[i]))
                return false;
        return true;
    }
    return answer == want;
}

// A line's JSON may nest at most this deep: copying and printing a value walk it recursively.
constexpr int kMaxJsonDepth = 64;
// `advance` and `wait-scene` run at most a day of virtual time.
constexpr long long kMaxRunMs = 24LL * 60 * 60 * 1000;

// Counts the nesting while nlohmann's iterative parser reads, stopping past the limit.
class DepthCheck : public nlohmann::json_sax<json> {
  public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return --depth_, true; }
    bool start_array(std::size_t) override { return ++depth_ <= kMaxJsonDepth; }
    bool end_array() override { return --depth_, true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    int depth_ = 0;
};

// The JSON of a command line, or a discarded value when it is no JSON or nests too deep.
json parseArgument(const std::string& text) {
    DepthCheck depth;
    if (!json::sax_parse(text, &depth))
        return json(json::value_t::discarded);
    return json::parse(text, nullptr, false);
}

// Text that is not UTF-8 is printed with U+FFFD in place of each bad byte, never refused.
std::string printed(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Every answer leaves as valid UTF-8, whatever bytes the line or the game's state held.
json validUtf8(const json& answer) {
    return json::parse(printed(answer));
}

// The four score columns, each null when there are no scores.
json scoresJson(const std::optional<store::ScoreSet>& s, const std::string& prefix) {
    const auto column = [&s](std::int64_t store::ScoreSet::*score) {
        return s ? json((*s).*score) : json(nullptr);
    };
    return {{prefix + "combatscore", column(&store::ScoreSet::combat)},
            {prefix + "spellscore", column(&store::ScoreSet::spell)},
            {prefix + "comboscore", column(&store::ScoreSet::combo)},
            {prefix + "techniquescore", column(&store::ScoreSet::technique)}};
}

// One duel as its row's columns; the opponent's scores are null in single-player rows.
json recordJson(const store::DuelRecord& d) {
    json row = {{"timestamp", d.timestamp},   {"playerchar", d.playerchar},
                {"enemychar", d.enemychar},   {"gamemode", d.gamemode},
                {"difficulty", d.difficulty}, {"stage", d.stage},
                {"outcome", d.outcome}};
    row.update(scoresJson(d.scores, ""));
    row.update(scoresJson(d.opponentScores, "e"));
    return row;
}

} // namespace

std::vector<std::string> Driver::engineErrors() {
    Engine& e = game_.engine();
    std::vector<std::string> out = e.scenes.takeErrors();
    for (auto& r : e.random.takeErrors())
        out.push_back("random: " + r);
    // This list is read in place, so assetErrorsSeen_ marks how far earlier calls got: with 3 seen
    // and 5 present, entries 3 and 4 are reported. That relies on the list only growing.
    const auto& ae = e.assets.errors();
    for (size_t i = assetErrorsSeen_; i < ae.size(); ++i)
        out.push_back(ae[i]);
    assetErrorsSeen_ = ae.size();
    return out;
}

json Driver::advance(long long ms) {
    Engine& e = game_.engine();
    if (realtime_) {
        auto start = std::chrono::steady_clock::now();
        long long done = 0;
        while (done < ms && !e.device.exitRequested()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
            long long real = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
            long long step = std::min(real, ms) - done;
            if (step > 0) {
                e.advance(step);
                done += step;
            }
        }
    } else if (replay_) {
        const long long played = replay_->advance(ms, false);
        if (played < ms)
            e.advance(ms - played); // after its end the duel holds its last picture
        json out = {{"time", e.clock.now()}};
        json& r = out["replay"];
        r["done"] = replay_->done();
        if (replay_->done()) {
            const auto d = replay_->difference();
            r["identical"] = !d;
            if (d) {
                r["turn"] = d->turn;
                r["differs"] = d->what;
            }
        }
        return out;
    } else {
        e.advance(ms);
    }
    return {{"time", e.clock.now()}};
}

json Driver::replay(const std::string& file) {
    std::string why;
    std::optional<replay::Replay> recorded = readReplayFile(file, why);
    if (!recorded)
        return error(file + ": " + why);
    const json answer = {
        {"replay", file}, {"turns", recorded->turns.size()}, {"outcome", recorded->outcome}};
    replay_ = ReplayPlayer::start(game_, std::move(*recorded), why);
    if (!replay_)
        return error(file + ": " + why);
    return answer;
}

bool Driver::tap(double x, double y) {
    return game_.engine().tap(x, y);
}

// False means either that no such object is visible or that nothing took the tap; the tapobj
// command does its own lookup to tell the two apart.
bool Driver::tapObject(const std::string& name) {
    json o = object(name);
    if (o.is_null())
        return false;
    return tap(o["x"].get<double>(), o["y"].get<double>());
}

bool Driver::key(const std::string& k, bool down) {
    return game_.engine().key({k, down ? KeyPhase::Down : KeyPhase::Up});
}

std::string Driver::scene() const {
    return game_.engine().scenes.currentName();
}

// Walks the tree depth first and appends to out, parents before children and siblings in child
// order. A hidden node drops its whole subtree, but a fully transparent one is still listed, with
// alpha 0.
void Driver::collectObjects(const Node& n, json& out, int depth) const {
    const Display& d = game_.engine().display;
    if (!n.visible)
        return;
    if (n.kind() == NodeKind::Group) {
        // Unnamed groups are left out of the list, yet they still add a level to the depth of
        // their children. Group entries have no x or y.
        if (!n.name.empty()) {
            out.push_back({{"name", n.name}, {"kind", "group"}, {"depth", depth}});
        }
        for (const auto& c : static_cast<const Group&>(n).children())
            collectObjects(*c, out, depth + 1);
        return;
    }
    double l, t, r, b;
    // The bounds are in stage coordinates, so their centre can be passed straight to tap: an
    // object from 100 to 140 across reports x = 120.
    d.stageBounds(n, l, t, r, b);
    json o = {{"kind", nodeKindName(n.kind())},
              {"x", (l + r) / 2},
              {"y", (t + b) / 2},
              {"xScale", n.xScale},
              {"yScale", n.yScale},
              {"alpha", d.stageAlpha(n)},
              {"depth", depth}};
    if (!n.name.empty())
        o["name"] = n.name;
    if (n.kind() == NodeKind::Sprite) {
        const auto& s = static_cast<const Sprite&>(n);
        o["sheet"] = s.asset().path;
        o["sequence"] = s.sequence();
        o["frame"] = s.frame();
        o["playing"] = s.playing();
    } else if (n.kind() == NodeKind::Image) {
        o["image"] = static_cast<const Image&>(n).asset().path;
    } else if (n.kind() == NodeKind::Text) {
        o["text"] = static_cast<const Text&>(n).text();
    }
    if (n.hasTap())
        o["tap"] = true;
    out.push_back(std::move(o));
}

json Driver::objects() const {
    json out = json::array();
    Display& d = game_.engine().display;
    // The overlay comes second because it lies in front; object() depends on this order when it
    // searches from the back of the list.
    collectObjects(d.stage(), out, 0);
    collectObjects(d.overlayLayer(), out, 0);
    return out;
}

// Takes a fresh snapshot on every call, so the position is current. Groups are skipped since they
// have no point to tap, and JSON null means nothing matched.
json Driver::object(const std::string& name) const {
    json all = objects();
    // The front-most object of that name.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (it->value("name", "") == name && it->value("kind", "") != "group")
            return *it;
    return nullptr;
}

json Driver::inspect() const {
    Scene* s = game_.engine().scenes.current();
    json out = s ? s->inspect() : json::object();
    // Set last, so the driver's scene name wins over a "scene" field in the scene's own report.
    // With no current scene this is the only field.
    out["scene"] = scene();
    return out;
}

json Driver::audio() {
    json out = json::array();
    for (const auto& e : game_.engine().audio.journal().takeSince()) {
        json o = {{"t", e.t}, {"event", e.what}, {"channel", e.channel}};
        if (!e.sound.empty())
            o["sound"] = e.sound;
        // The journal's single value field depends on the event: a level for play and volume, a
        // duration in ms for fades. It is therefore given a different name in each case and left
        // out for other events.
        if (e.what == "volume" || e.what == "play")
            o["volume"] = e.value;
        if (e.what == "fadein" || e.what == "fadeout")
            o["ms"] = e.value;
        if (e.what == "play")
            o["loops"] = e.loops;
        out.push_back(std::move(o));
    }
    return out;
}

json Driver::records() const {
    json out = json::array();
    const std::filesystem::path folder = game_.settings().dataDir;
    // Reading never creates the store: before the title has made it there are no duels.
    if (!std::filesystem::exists(folder / store::kStoreFileName))
        return out;
    store::RecordStore records(folder);
    for (const auto& d : records.allDuels())
        out.push_back(recordJson(d));
    return out;
}

json Driver::alerts() const {
    json out = json::array();
    for (const auto& a : game_.engine().device.alerts())
        out.push_back({{"title", a.title}, {"message", a.message}, {"buttons", a.buttons}});
    return out;
}

bool Driver::waitScene(const std::string& name, long long maxMs) {
    for (long long waited = 0;; waited += 16) {
        if (scene() == name)
            return true;
        if (waited > maxMs)
            return false;
        // The last step reaches maxMs + 1, without adding 1 to a maxMs at the limit.
        advance(maxMs - waited < 16 ? maxMs - waited + 1 : 16);
    }
}

bool Driver::screenshot(const std::string& file) {
    Engine& e = game_.engine();
    if (!e.graphics())
        return false;
    // Commands may have changed the display since the last frame, so it is updated before being
    // captured.
    e.display.update();
    return e.graphics()->capture(e.display, nullptr, file);
}

std::string Driver::help() {
    return R"(Automation commands (tides-of-valor --headless --script FILE|-), one a line.
Every command is answered by exactly one JSON object on its own line; a failed command
answers {"error": "..."}, the script goes on, and the exit status is 1. Lines may end in
LF or CR LF; bytes that are not UTF-8 come back as U+FFFD; JSON arguments may nest at most
64 deep; advance and wait-scene run at most 86400000 ms (a day) of virtual time.

  advance MS            run frames of at most 16 ms until MS have passed   -> {"time": T}
  tap X Y               tap the stage at (X, Y)                             -> {"taken": bool}
  tapobj NAME           tap the centre of the named visible object         -> {"taken": bool}
  key KEY down|up       a key: back (the hardware back key; Escape), enter, backspace, left,
                        right, a digit 0..9 or a letter a..z; a key other than back acts on
                        its press as a tap on the control it stands for -> {"handled": bool}
  scene                 the current scene and overlay      -> {"scene": NAME, "overlay": NAME|null}
  cache [FIELD]         one shared-cache field, or all                     -> {FIELD: value}
  set FIELD JSON        write a shared-cache field                         -> {"ok": true}
                        a value outside the field's valid values (or a name that is no
                        field) is stored all the same, but answers an error that names the
                        valid values and the default every read gives instead, e.g.
                        set playerchoice 10 -> {"error": "stored, but playerchoice takes a
                        whole number 0..9; it reads as 1"}
  objects               the visible display tree, back to front (drawing order); each entry has
                        name (if any), kind, x, y (centre on the stage), xScale, yScale, alpha
                        (through its parents), depth, and sequence/frame/sheet for sprites,
                        image for images, text for texts, tap when it takes taps
                                                                           -> {"objects": [...]}
  inspect               the current scene's own state (a duel: both sides' health, shield,
                        spell points, previous damage, turnState, countdown, playerTurn, ...)
  alerts                the alerts on screen          -> {"alerts": [{title, message, buttons}]}
  alert BUTTON          press an alert button by its label                 -> {"ok": true}
  audio                 the audio journal since the last call: play, stop, pause, resume,
                        volume, fadein, fadeout, end, with time and channel -> {"audio": [...]}
  scenes                the scenes gone to since the last call, in order  -> {"scenes": [...]}
  records               the duels in the record store, oldest first, each with its row's
                        columns: timestamp, playerchar, enemychar, gamemode, difficulty, stage,
                        outcome, combatscore ... and the opponent's ecombatscore ... (null in
                        single-player rows)                                -> {"records": [...]}
  urls                  links opened so far                                -> {"urls": [...]}
  rng seed N            reseed the random generator                         -> {"ok": true}
  rng push V...         the next draws return these values (an error when a value does not
                        fit the draw's range; that draw is then random)     -> {"ok": true}
  goto SCENE            go to a scene at once                               -> {"scene": NAME}
  wait-scene NAME MAXMS advance until NAME is the current scene (an unknown NAME is refused at
                        once)                                     -> {"scene": NAME, "time": T}
  screenshot FILE       save the stage as drawn now as a PNG                -> {"file": FILE}
  replay FILE           load a replay and start its duel; every advance then plays it on
                        (its frames, taps, keys and peer messages) and its answer gains
                        "replay": {"done": bool}, once done also "identical": bool and, when
                        not, "turn" (the first that differs) and "differs"
                                             -> {"replay": FILE, "turns": N, "outcome": TEXT}
  expect JSON           an error unless the answer of the last command (expect aside) holds
                        JSON: every field an object names, with a value that holds (other
                        fields may be there); an array of as many elements, each holding; any
                        other value equal. A failed command's answer holds nothing. E.g.
                        scene, then expect {"scene": "titlescreen"}         -> {"ok": true}
  quit                  stop                                                -> {"ok": true}
                        (the script also ends when the game exits, e.g. after the quit
                        alert's "Quit")
Errors found while a command ran (an unknown scene, a file outside the asset catalogue, a
queued draw that did not fit) turn its answer into {"error": ...}.
)";
}

json Driver::execute(const std::string& line) {
    json answer;
    try {
        answer = run(line);
    } catch (const std::exception& e) {
        answer = error(std::string("the command failed: ") + e.what());
    }
    // An error may quote what was typed; a success is made valid where it is kept.
    return answer.contains("error") ? validUtf8(answer) : answer;
}

json Driver::run(const std::string& rawLine) {
    std::istringstream in(rawLine);
    std::string cmd;
    in >> cmd;
    if (cmd.empty() || cmd[0] == '#')
        return nullptr;
    json answer;
    auto rest = [&] {
        std::string r;
        std::getline(in, r);
        size_t p = r.find_first_not_of(" \t");
        return p == std::string::npos ? std::string() : r.substr(p);
    };
    if (cmd == "expect") {
        json want = parseArgument(rest());
        if (want.is_discarded())
            return error("usage: expect JSON (what the last answer must hold, nested at most " +
                         std::to_string(kMaxJsonDepth) + " deep)");
        if (!holds(lastAnswer_, want))
            return error("expected " + printed(want) + " in the last answer " +
                         printed(lastAnswer_));
        return {{"ok", true}};
    }
    lastAnswer_ = nullptr;
    Engine& e = game_.engine();
    if (cmd == "advance") {
        long long ms;
        if (!(in >> ms) || ms < 0 || ms > kMaxRunMs)
            return error("usage: advance MS (a whole number of milliseconds, at most " +
                         std::to_string(kMaxRunMs) + ")");
        answer = advance(ms);
    } else if (cmd == "tap") {
        double x, y;
        if (!(in >> x >> y))
            return error("usage: tap X Y");
        answer = {{"taken", tap(x, y)}};
    } else if (cmd == "tapobj") {
        std::string n = rest();
        if (n.empty())
            return error("usage: tapobj NAME");
        json o = object(n);
        if (o.is_null())
            return error("no visible object named \"" + n + "\"");
        answer = {{"taken", tap(o["x"].get<double>(), o["y"].get<double>())}};
    } else if (cmd == "key") {
        std::string k, phase;
        in >> k >> phase;
        if (!isKeyName(k) || (phase != "down" && phase != "up"))
            return error("usage: key KEY down|up, KEY one of back, enter, backspace, left, "
                         "right, 0..9, a..z");
        answer = {{"handled", key(k, phase == "down")}};
    } else if (cmd == "scene") {
        std::string o = e.scenes.overlayName();
        answer = {{"scene", scene()}, {"overlay", o.empty() ? json(nullptr) : json(o)}};
    } else if (cmd == "cache") {
        std::string f;
        in >> f;
        if (f.empty()) {
            answer = json::object();
            for (const auto& [k, v] : game_.cache().all())
                answer[k] = v;
        } else {
            const json* v = game_.cache().get(f);
            answer = {{f, v ? *v : json(nullptr)}};
        }
    } else if (cmd == "set") {
        std::string f;
        in >> f;
        std::string text = rest();
        json v = parseArgument(text);
        if (f.empty() || v.is_discarded())
            return error("usage: set FIELD JSON (the value must be JSON nested at most " +
                         std::to_string(kMaxJsonDepth) + " deep, e.g. 3, \"Story\", true)");
        // The cache takes any value, as from a peer; a value no read would take is stored all
        // the same, and the answer says so.
        game_.cache().set(f, v);
        const field::FieldRule* rule = field::findField(f);
        if (!rule)
            return error("stored, but \"" + f + "\" is no shared-cache field");
        if (!rule->accepts(v))
            return error("stored, but " + f + " takes " + rule->takes + "; it reads as " +
                         rule->fallback.dump());
        answer = {{"ok", true}};
    } else if (cmd == "objects") {
        answer = {{"objects", objects()}};
    } else if (cmd == "inspect") {
        answer = inspect();
    } else if (cmd == "alerts") {
        answer = {{"alerts", alerts()}};
    } else if (cmd == "alert") {
        std::string b = rest();
        if (!e.device.chooseAlertButton(b))
            return error("no alert button \"" + b + "\"");
        e.afterEvent();
        answer = {{"ok", true}};
    } else if (cmd == "audio") {
        answer = {{"audio", audio()}};
    } else if (cmd == "scenes") {
        answer = {{"scenes", e.scenes.takeVisited()}};
    } else if (cmd == "records") {
        answer = {{"records", records()}};
    } else if (cmd == "urls") {
        answer = {{"urls", e.device.openedUrls()}};
    } else if (cmd == "rng") {
        std::string sub;
        in >> sub;
        if (sub == "seed") {
            long long s;
            if (!(in >> s) || s < 0 || s > 0xffffffffLL)
                return error("usage: rng seed N");
            e.random.seed(static_cast<uint32_t>(s));
        } else if (sub == "push") {
            std::string tok;
            int n = 0;
            while (in >> tok) {
                char* end = nullptr;
                long v = std::strtol(tok.c_str(), &end, 10);
                if (*end != '\0')
                    return error("rng push takes whole numbers, not \"" + tok + "\"");
                e.random.push(static_cast<int>(v));
                ++n;
            }
            if (n == 0)
                return error("usage: rng push V...");
        } else {
            return error("usage: rng seed N | rng push V...");
        }
        answer = {{"ok", true}};
    } else if (cmd == "goto") {
        std::string s = rest();
        if (!e.scenes.known(s))
            return error("no scene is registered under \"" + s + "\"");
        e.scenes.gotoScene(s, 0);
        e.afterEvent();
        answer = {{"scene", scene()}};
    } else if (cmd == "wait-scene") {
        std::string n;
        long long ms;
        const bool read = static_cast<bool>(in >> n >> ms);
        if (read && !e.scenes.known(n))
            return error("no scene is registered under \"" + n + "\"");
        if (!read || ms < 0 || ms > kMaxRunMs)
            return error("usage: wait-scene NAME MAXMS (MAXMS at most " +
                         std::to_string(kMaxRunMs) + ")");
        if (!waitScene(n, ms))
            return error("scene " + n + " not reached within " + std::to_string(ms) + " ms (now " +
                         scene() + ")");
        answer = {{"scene", n}, {"time", e.clock.now()}};
    } else if (cmd == "screenshot") {
        std::string f = rest();
        if (f.empty())
            return error("usage: screenshot FILE");
        if (!screenshot(f))
            return error("cannot write " + f);
        answer = {{"file", f}};
    } else if (cmd == "replay") {
        std::string f = rest();
        if (f.empty())
            return error("usage: replay FILE");
        answer = replay(f);
        if (answer.contains("error"))
            return answer;
    } else if (cmd == "quit") {
        quit_ = true;
        answer = {{"ok", true}};
    } else {
        return error("unknown command \"" + cmd + "\" (see --script-help)");
    }
    auto errs = engineErrors();
    if (!errs.empty()) {
        std::string all;
        for (auto& s : errs)
            all += (all.empty() ? "" : "; ") + s;
        json r = error(all);
        r["answer"] = answer;
        return r;
    }
    lastAnswer_ = validUtf8(answer);
    return lastAnswer_;
}

bool Driver::quitRequested() const {
    return quit_ || game_.engine().device.exitRequested();
}

int runScript(Driver& d, std::istream& in, std::ostream& out) {
    std::string line;
    while (!d.quitRequested() && std::getline(in, line)) {
        // Scripts written on Windows end their lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        json a = d.execute(line);
        if (a.is_null())
            continue;
        out << a.dump() << "\n" << std::flush;
    }
    return d.anyFailed() ? 1 : 0;
}

} // namespace tov
