// The tally file's counts: one 16-bit little-endian count per choice, read,
// moved by a vote and written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

class PlatformFile;

// The bytes of choice_count counts.
std::size_t TallySize(int choice_count);
// The counts in the bytes read from the start of a tally file; counts beyond
// the end of the bytes read as 0.
std::vector<std::int16_t> DecodeCounts(std::string data, int choice_count);
// The counts of an open tally file; a missing one holds no counts yet.
std::vector<std::int16_t> ReadCounts(const PlatformFile& file, int choice_count);
// The counts after a vote for choice, and one less for old_choice when the
// vote replaces one (0: a new vote). A count never goes below 0 nor past the
// tally's limit, and an old choice outside the poll takes nothing away.
std::vector<std::int16_t> MoveVote(const std::string& tally_before, int old_choice, int choice, int choice_count);
std::string EncodeCounts(const std::vector<std::int16_t>& counts);

}  // namespace pollwick
