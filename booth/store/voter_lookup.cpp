// A caller's name among the voter file's records, without building a record.
#include "booth/store/voter_lookup.h"

#include <string_view>

#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// The 40-byte name field less its trailing blanks equals user_name.
bool FieldHoldsName(std::string_view field, std::string_view user_name) {
  if (user_name.size() > field.size() || field.compare(0, user_name.size(), user_name) != 0) return false;
  if (!user_name.empty() && user_name.back() == ' ') return false;  // the stored name has none at its end
  return field.find_first_not_of(' ', user_name.size()) == std::string_view::npos;
}

}  // namespace

// Compares each name field where it lies in the blocks read.
bool RecordsHoldName(const VoterRecords& records, const std::string& user_name) {
  bool found = false;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize) {
      found = FieldHoldsName(RecordName(block.substr(at, kVoterRecordSize)), user_name);
    }
  });
  return found;
}

std::optional<std::int64_t> FirstRecordOf(const VoterRecords& records, const std::string& user_name) {
  std::optional<std::int64_t> found;
  std::int64_t index = 0;
  records.ForEachBlock([&](std::string_view block) {
    for (std::size_t at = 0; !found && at < block.size(); at += kVoterRecordSize, ++index) {
      if (FieldHoldsName(RecordName(block.substr(at, kVoterRecordSize)), user_name)) found = index;
    }
  });
  return found;
}

VoterRecords RecordsOf(const std::shared_ptr<const PlatformFile>& file) {
  return VoterRecords(file, VoterRecordCount(file->Size()));
}

}  // namespace pollwick
