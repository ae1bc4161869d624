#include "platform/private_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace kalvex {

namespace fs = std::filesystem;

void CreatePrivateFolders(const fs::path& folder, std::error_code& ec) {
  ec.clear();
  if (folder.empty()) return;
  // The missing ones, innermost last.
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty() && !fs::exists(p, ec); p = p.parent_path()) {
    if (ec) return;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  ec.clear();
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (::mkdir(it->c_str(), 0700) != 0) {
      if (errno == EEXIST && fs::is_directory(*it)) continue;  // made by another program meanwhile
      ec.assign(errno, std::generic_category());
      return;
    }
    // mkdir's mode passes through the umask, which may leave out the group;
    // the umask only takes bits away, so the folder was never open to others.
    fs::permissions(*it, kPrivateFolderMode, fs::perm_options::replace, ec);
    if (ec) return;
  }
}

void CreatePrivateFolders(const fs::path& folder) {
  std::error_code ec;
  CreatePrivateFolders(folder, ec);
  if (ec) throw fs::filesystem_error("cannot create the folder", folder, ec);
}

bool CreatePrivateFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::fchmod(fd, static_cast<mode_t>(kPrivateFileMode));
  ::close(fd);
  return true;
}

}  // namespace kalvex
