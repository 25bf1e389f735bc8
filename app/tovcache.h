#pragma once

#include <algorithm>
#include <climits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace tov {

// The shared cache: one record of named fields that scenes hand on to each other. A field
// exists from its first write; reading one never written gives no value. Never stored.
// The game reads and writes it through the typed fields of app/cache_fields.h.
class TovCache {
  public:
    using Value = nlohmann::json;

    void set(const std::string& field, Value v) { fields_[field] = std::move(v); }
    bool has(const std::string& field) const { return fields_.count(field) != 0; }
    const Value* get(const std::string& field) const {
        auto it = fields_.find(field);
        return it == fields_.end() ? nullptr : &it->second;
    }
    // Typed reads; a missing field or one of another kind reads as the fallback.
    int getInt(const std::string& field, int fallback = 0) const {
        const Value* v = get(field);
        return v ? wholeNumber(*v).value_or(fallback) : fallback;
    }
    double getNumber(const std::string& field, double fallback = 0) const {
        const Value* v = get(field);
        return v && v->is_number() ? v->get<double>() : fallback;
    }
    bool getBool(const std::string& field, bool fallback = false) const {
        const Value* v = get(field);
        return v && v->is_boolean() ? v->get<bool>() : fallback;
    }
    std::string getText(const std::string& field, const std::string& fallback = "") const {
        const Value* v = get(field);
        return v && v->is_string() ? v->get<std::string>() : fallback;
    }
    const std::map<std::string, Value>& all() const { return fields_; }

    // A number as an int: its whole part, or the nearest int for one that does not fit (values
    // from a peer or a script may be anything); nothing for NaN or a value that is no number.
    static std::optional<int> wholeNumber(const Value& v) {
        if (!v.is_number())
            return std::nullopt;
        const double d = v.get<double>();
        if (!(d == d))
            return std::nullopt;
        return static_cast<int>(std::clamp(d, double(INT_MIN), double(INT_MAX)));
    }

  private:
    std::map<std::string, Value> fields_;
};

} // namespace tov
