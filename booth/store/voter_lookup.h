// A caller's name among the voter file's records, compared where the name
// fields lie in the blocks read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "booth/store/voter_records.h"

namespace pollwick {

class PlatformFile;

// Whether a record holds user_name: its 40-byte name field less the trailing
// blanks equals it byte for byte.
bool RecordsHoldName(const VoterRecords& records, const std::string& user_name);
// The index of the caller's first record.
std::optional<std::int64_t> FirstRecordOf(const VoterRecords& records, const std::string& user_name);
// The counted records of a voter file, read from it.
VoterRecords RecordsOf(const std::shared_ptr<const PlatformFile>& file);

}  // namespace pollwick
