// A caller's name among the voter file's records, without building a record.
#include "booth/store/voter_lookup.h"

#include <string_view>

#include "platform/files/platform_file.h"

namespace pollwick {

// Compares each name field where it lies in the blocks read.
bool RecordsHoldName(const VoterRecords& records, const std::string& user_name) {
  bool found = false;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize) {
      found = RecordHoldsName(block.substr(at, kVoterRecordSize), user_name);
    }
  });
  return found;
}

std::optional<std::int64_t> FirstRecordOf(const VoterRecords& records, const std::string& user_name) {
  std::optional<std::int64_t> found;
  std::int64_t index = 0;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize, ++index) {
      if (RecordHoldsName(block.substr(at, kVoterRecordSize), user_name)) found = index;
    }
  });
  return found;
}

VoterRecords RecordsOf(const std::shared_ptr<const PlatformFile>& file) {
  return VoterRecords(file, VoterRecordCount(file->Size()));
}

}  // namespace pollwick
