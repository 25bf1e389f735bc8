#pragma once

#include "app/screen.h"

#include <string>
#include <vector>

namespace tov {

// The names a select screen gives its three tap zones.
struct SelectZoneNames {
    std::string forward, back, ok;
};

// A select screen drawn from full-screen pages, exactly one shown at a time, paged by two
// invisible tap zones (wrapping at both ends) and confirmed by a third. The arrows and the
// confirm label are painted into the pages.
class PagedSelect : public Screen {
  public:
    PagedSelect(AppContext& app, SelectZoneNames zones) : Screen(app), zones_(std::move(zones)) {}

    nlohmann::json inspect() const override;

  protected:
    // The first steps of every select's build: discards the other scenes and loads the paging
    // and confirm sounds.
    void beginBuild();
    // Creates the pages (all transparent, named "page1".."pageN"), the tap zones, and shows
    // `firstPage` (1-based).
    void buildPages(const std::vector<const Asset*>& pictures, int firstPage);
    // A tap on the confirm zone while the gate is on.
    virtual void confirm() = 0;

    int currSelect() const { return currSelect_; }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    void playConfirmSound() { playSound(menuSel_); }

  private:
    void turnPage(int step, SoundId sound);
    void show(int page);

    SelectZoneNames zones_;
    std::vector<Ref<Image>> pages_;
    int currSelect_ = 1;
    SoundId menuFwd_ = 0, menuBack_ = 0, menuSel_ = 0;
};

} // namespace tov
