// The case-blind search behind ResolvePath. A directory is listed once and
// its names kept, so a start-up that looks up a dozen names beside each other
// reads the directory once; the names are read again when the directory has
// changed since (its modification time) or is another one (another inode).
#pragma once

#include <optional>
#include <string>

namespace pollwick {

// The entry of directory that matches name except for letter case; the first
// in byte order when several do, so every open picks the same one. An entry
// remembered from the listing is checked to be there still.
std::optional<std::string> FindIgnoringCase(const std::string& directory, const std::string& name);
// While a run remembers what names find (see RememberFoundPaths), a listing
// looked at once is taken as it is until ForgetListingLooks.
void TrustListingLooks();
// While such a listing of directory is taken as it is: whether a name is
// there exactly, read off the listing without a look at the disk; nothing
// when no listing of it is at hand.
std::optional<bool> ListedExactly(const std::string& directory, const std::string& name);
void ForgetListingLooks();
// While such listings are taken as they are, takes one of directory when
// none is at hand, so the names looked up next are read off it; false when
// looks are not trusted or it cannot be listed.
bool ListOnce(const std::string& directory);

}  // namespace pollwick
