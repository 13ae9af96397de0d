// One listing per directory and change, searched in memory.
#include "platform/files/case_blind_lookup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/base/ascii.h"

namespace pollwick {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

struct Listing {
  dev_t device = 0;
  ino_t inode = 0;
  timespec modified{};
  // Listed within the clock tick of the directory's last change: a change
  // later in that tick would leave the modification time as it is, so the
  // names are read again next time.
  bool racy = true;
  std::vector<std::string> names;  // in byte order

  bool Describes(const struct stat& info) const {
    return !racy && device == info.st_dev && inode == info.st_ino && modified.tv_sec == info.st_mtim.tv_sec &&
           modified.tv_nsec == info.st_mtim.tv_nsec;
  }
};

// The last directory listed: the door's lookups come in runs in one directory.
Listing& Remembered() {
  static Listing listing;
  return listing;
}

// The directory whose listing was looked at since the last forgetting, and
// whether such looks are trusted at all.
struct LookedAt {
  bool trusted = false;
  std::string directory;
};

LookedAt& Looked() {
  static LookedAt looked;
  return looked;
}

bool List(const std::string& directory, const struct stat& info, Listing& listing) {
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return false;
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.names.clear();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);  // the clock file times are taken from
  listing.racy = !Before(info.st_mtim, now);
  while (const dirent* entry = ::readdir(dir)) listing.names.emplace_back(entry->d_name);
  ::closedir(dir);
  std::sort(listing.names.begin(), listing.names.end());
  return true;
}

}  // namespace

void TrustListingLooks() { Looked().trusted = true; }

void ForgetListingLooks() { Looked().directory.clear(); }

std::optional<bool> ListedExactly(const std::string& directory, const std::string& name) {
  const std::string path = directory.empty() ? "." : directory;
  const LookedAt& looked = Looked();
  if (!looked.trusted || looked.directory != path) return std::nullopt;
  const std::vector<std::string>& names = Remembered().names;
  return std::binary_search(names.begin(), names.end(), name);
}

namespace {

// The listing of path, taken again unless it is the one looked at in this
// burst or the directory is as it was listed.
bool LookAt(const std::string& path) {
  Listing& listing = Remembered();
  LookedAt& looked = Looked();
  if (looked.trusted && looked.directory == path) return true;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  if (!listing.Describes(info) && !List(path, info, listing)) return false;
  looked.directory = path;
  return true;
}

}  // namespace

bool ListOnce(const std::string& directory) { return Looked().trusted && LookAt(directory.empty() ? "." : directory); }

std::optional<std::string> FindIgnoringCase(const std::string& directory, const std::string& name) {
  const std::string path = directory.empty() ? "." : directory;
  if (!LookAt(path)) return std::nullopt;
  const Listing& listing = Remembered();
  for (const std::string& candidate : listing.names) {
    if (!SameIgnoringCase(candidate, name)) continue;
    // A name another process removed within the directory's last clock tick
    // leaves the modification time as it was.
    struct stat entry {};
    if (::lstat((path + "/" + candidate).c_str(), &entry) == 0) return candidate;
  }
  return std::nullopt;
}

}  // namespace pollwick
