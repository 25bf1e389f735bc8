#include "store/record_timestamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace tov::store {
namespace {

std::tm localTime(int year, int month, int day, int hour, int minute) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    // Seconds sit at 59 so that output which printed them or rounded the minute up would fail.
    time.tm_sec = 59;
    return time;
}

TEST(RecordTimestamp, MonthDayYearHourMinuteZeroPadded) {
    // The year keeps its last two digits, so 2100 gives 00.
    const std::vector<std::pair<std::tm, std::string>> cases{
        {localTime(2025, 12, 31, 23, 59), "1231252359"},
        {localTime(2026, 1, 1, 0, 0), "0101260000"},
        {localTime(2009, 7, 4, 9, 5), "0704090905"},
        {localTime(2100, 2, 28, 12, 30), "0228001230"},
    };
    for (const auto& [time, expected] : cases)
        EXPECT_EQ(recordTimestamp(time), expected);
}

} // namespace
} // namespace tov::store
