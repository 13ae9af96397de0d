// The poll's files looked over for damage the door would otherwise work
// around in silence: a voter file cut or grown by a piece of a record, a
// record whose choice no ballot could give, counts that do not add up to the
// records. Nothing is mended; the sysop hears what differs, file by file.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

// One line for the sysop per finding, each naming its file and what differs;
// none for a sound poll or a new one. Reads under the caller's lock.
std::vector<std::string> FindPollDamage(const std::string& base_name);
// The same, in a pass over the voter file that hands also_visit each block of
// its records as they are read (a short last one filled out with 0 bytes):
// what is rebuilt from the records reads them in the same pass.
std::vector<std::string> FindPollDamage(const std::string& base_name,
                                        const std::function<void(std::string_view records)>& also_visit);

// The same findings and, from the same pass over the voter file, whether
// user_name has a record in it.
struct PollDamageAndVoter {
  std::vector<std::string> damage;
  bool has_voted = false;
};
PollDamageAndVoter FindPollDamageAndVoter(const std::string& base_name, const std::string& user_name);

}  // namespace pollwick
