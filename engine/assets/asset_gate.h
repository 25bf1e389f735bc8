#pragma once

#include "engine/assets/asset.h"
#include "engine/core/log.h"

#include <set>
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
            known->height == asset.height) {
            admitted_.insert(asset.path);
            return true;
        }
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
    // The catalogue paths admitted so far: the sounds loaded and the pictures drawn (the
    // headless game draws none).
    const std::set<std::string>& admitted() const { return admitted_; }

  private:
    const AssetRegistry* registry_ = nullptr;
    std::vector<std::string> errors_;
    std::set<std::string> admitted_;
};

} // namespace tov
