#include "app/cache_fields.h"

#include <algorithm>
#include <sstream>
#include <vector>

namespace tov::field {

namespace {

std::string numberText(double d) {
    std::ostringstream out;
    out << d;
    return out.str();
}

std::string takes(const WholeField& f) {
    if (f.lo == INT_MIN && f.hi == INT_MAX)
        return "a whole number";
    if (f.hi == INT_MAX)
        return "a whole number >= " + std::to_string(f.lo);
    return "a whole number " + std::to_string(f.lo) + ".." + std::to_string(f.hi);
}
std::string takes(const NumberField& f) {
    return "a number " + numberText(f.lo) + ".." + numberText(f.hi);
}
std::string takes(const TextField&) {
    return "a text";
}
std::string takes(const FlagField&) {
    return "true or false";
}
template <class C, std::size_t N> std::string takes(const ChoiceField<C, N>& f) {
    std::string out;
    for (const auto& choice : f.choices)
        out += (out.empty() ? "one of " : ", ") + Value(choice.second).dump();
    return out;
}
std::string takes(const SoundField&) {
    return "a loaded sound's number, or null";
}

Value fallbackOf(const SoundField&) {
    return 0;
}
template <class C, std::size_t N> Value fallbackOf(const ChoiceField<C, N>& f) {
    return f.text(f.fallback);
}
template <class F> Value fallbackOf(const F& f) {
    return f.fallback;
}

template <class F> FieldRule ruleOf(const F& f) {
    return {f.name, takes(f), fallbackOf(f), [&f](const Value& v) { return f.accepts(v); }};
}

std::vector<FieldRule> allRules() {
    std::vector<FieldRule> rules{
        ruleOf(setUpMusic),   ruleOf(musicVolume),      ruleOf(channel),
        ruleOf(clientId),     ruleOf(combatScore),      ruleOf(comboScore),
        ruleOf(continues),    ruleOf(difficulty),       ruleOf(eCombatScore),
        ruleOf(eComboScore),  ruleOf(enemyAi),          ruleOf(enemyChoice),
        ruleOf(enemyId),      ruleOf(eSpellScore),      ruleOf(eTechniqueScore),
        ruleOf(gameMode),     ruleOf(onlineOutcome),    ruleOf(playerChoice),
        ruleOf(playerStart),  ruleOf(smCombatScore),    ruleOf(smComboScore),
        ruleOf(smSpellScore), ruleOf(smTechniqueScore), ruleOf(spellScore),
        ruleOf(stage),        ruleOf(techniqueScore),   ruleOf(wonTheGame),
    };
    for (const WholeField& slot : storySlots)
        rules.push_back(ruleOf(slot));
    return rules;
}

} // namespace

const FieldRule* findField(std::string_view name) {
    static const std::vector<FieldRule> rules = allRules();
    auto it = std::find_if(rules.begin(), rules.end(),
                           [&](const FieldRule& r) { return r.name == name; });
    return it == rules.end() ? nullptr : &*it;
}

} // namespace tov::field
