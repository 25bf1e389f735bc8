#pragma once

#include "menus/select/paged_select.h"

namespace tov {

// The single battle's stage select: six stages, any of them first; the character select's
// music plays on.
class StageSelect : public PagedSelect {
  public:
    explicit StageSelect(AppContext& app);

  protected:
    void build() override;
    void confirm() override;
};

} // namespace tov
