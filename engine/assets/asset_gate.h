#pragma once

#include "engine/assets/asset.h"
#include "engine/core/log.h"

#include <string>
#include <vector>

namespace tov {

// Every load passes here: a file the catalogue does not know is refused and recorded, so the
// test that caused it fails.
class AssetGate {
  public:
    void setRegistry(const AssetRegistry* r) { registry_ = r; }
    bool admit(const Asset& asset) {
        if (!registry_)
            return true;
        const Asset* known = registry_->find(asset.path);
        if (known && known->kind == asset.kind && known->width == asset.width &&
            known->height == asset.height)
            return true;
        std::string msg =
            known ? "asset " + asset.path + " loaded with a geometry the catalogue does not give"
                  : "asset " + asset.path + " is not in the catalogue";
        log::error("assets", msg);
        errors_.push_back(msg);
        return false;
    }
    void fail(std::string msg) {
        log::error("assets", msg);
        errors_.push_back(std::move(msg));
    }
    const std::vector<std::string>& errors() const { return errors_; }

  private:
    const AssetRegistry* registry_ = nullptr;
    std::vector<std::string> errors_;
};

} // namespace tov
