#include "store/record_timestamp.h"

#include <array>

namespace tov::store {

std::string recordTimestamp(const std::tm& localTime) {
    std::array<char, 16> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%m%d%y%H%M", &localTime);
    return std::string(text.data(), length);
}

} // namespace tov::store
