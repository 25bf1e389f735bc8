#pragma once

#include "engine/assets/asset.h"

#include <cstdio>
#include <string>
#include <vector>

namespace tov {

// Every load passes here: a file the catalogue does not know is refused and recorded, so the
// test that caused it fails.
class AssetGate {
  public:
    void setRegistry(const AssetRegistry* r) { registry_ = r; }
    bool admit(const AssetSpec& spec) {
        if (!registry_)
            return true;
        const AssetSpec* known = registry_->find(spec.path);
        if (known && known->kind == spec.kind && known->width == spec.width &&
            known->height == spec.height)
            return true;
        std::string msg =
            known ? "asset " + spec.path + " loaded with a geometry the catalogue does not give"
                  : "asset " + spec.path + " is not in the catalogue";
        std::fprintf(stderr, "tov: %s\n", msg.c_str());
        errors_.push_back(msg);
        return false;
    }
    void fail(std::string msg) {
        std::fprintf(stderr, "tov: %s\n", msg.c_str());
        errors_.push_back(std::move(msg));
    }
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    const AssetRegistry* registry_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace tov
