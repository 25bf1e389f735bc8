#pragma once

#include <ctime>
#include <string>

namespace tov::store {

// A record's time stamp: month, day, two-digit year, hour and minute of the given local time,
// each two digits ("%m%d%y%H%M"). Stamps compare as text, so they sort by month first.
std::string recordTimestamp(const std::tm& localTime);

} // namespace tov::store
