#pragma once

#include <algorithm>
#include <climits>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

namespace tov {

// The shared cache: one record of named fields that scenes hand on to each other. A field
// exists from its first write; reading one never written gives no value. Never stored.
class TovCache {
  public:
    using Value = nlohmann::json;

    void set(const std::string& field, Value v) { fields_[field] = std::move(v); }
    bool has(const std::string& field) const { return fields_.count(field) != 0; }
    const Value* get(const std::string& field) const {
        auto it = fields_.find(field);
        return it == fields_.end() ? nullptr : &it->second;
    }
    // Typed reads for the screens; a missing field or one of another kind reads as the fallback.
    int getInt(const std::string& field, int fallback = 0) const {
        const Value* v = get(field);
        if (!v || !v->is_number())
            return fallback;
        // Values from a peer may be anything; out-of-range numbers read as the nearest int.
        const double d = v->get<double>();
        if (!(d == d))
            return fallback;
        return static_cast<int>(std::clamp(d, double(INT_MIN), double(INT_MAX)));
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

  private:
    std::map<std::string, Value> fields_;
};

} // namespace tov
