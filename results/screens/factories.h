#pragma once

#include "app/screen.h"

#include <memory>

namespace tov::results {

std::unique_ptr<Scene> makeSingleResultsScreen(AppContext& app); // `sprankscr`
std::unique_ptr<Scene> makeOnlineResultsScreen(AppContext& app); // `mprankscr`
// `statrankscr`, or `mpstatrankscr` when `online`.
std::unique_ptr<Scene> makeStatisticsScreen(AppContext& app, bool online);

} // namespace tov::results
