#pragma once

#include <string>

namespace tov {

// A folder of one process's own inside `parent`: made with mode 0700 under a fresh name, so no
// other user can read what lies in it or plant a file there, and removed with all it holds
// when this object goes.
class PrivateFolder {
  public:
    explicit PrivateFolder(const std::string& parent);
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Empty when the folder could not be made (the reason is logged).
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

} // namespace tov
