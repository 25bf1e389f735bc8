#include "engine/device/private_folder.h"

#include "engine/core/log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace tov {

PrivateFolder::PrivateFolder(const std::string& parent) {
    std::string pattern = (std::filesystem::path(parent) / "tides-of-valor-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp makes the folder 0700 and never reuses one that exists.
    if (::mkdtemp(name.data()))
        path_ = name.data();
    else
        log::warning("device",
                     "no private temporary folder in " + parent + ": " + std::strerror(errno));
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace tov
