// The tally file's counts, decoded, moved and encoded.
#include "booth/store/tally_counts.h"

#include <string_view>

#include "booth/store/little_endian.h"
#include "booth/store/tally_limit.h"
#include "platform/files/platform_file.h"

namespace pollwick {

// Turns the tally file's bytes into counts, moves one vote among them and turns them back into
// bytes. Choices are numbered from 1, so a choice's count sits at index choice - 1. Nothing here
// writes the file: ChangeVote encodes what MoveVote returns and writes it under its journal.
std::size_t TallySize(int choice_count) { return static_cast<std::size_t>(choice_count) * kInt16Size; }

std::vector<std::int16_t> DecodeCounts(std::string data, int choice_count) {
  const std::size_t size = TallySize(choice_count);
  // Longer data is cut here too: for 3 choices, 4 bytes grow to 6 and 10 shrink to 6.
  data.resize(size, '\0');  // counts beyond the end of the file start at 0
  std::vector<std::int16_t> counts;
  for (std::size_t at = 0; at < size; at += kInt16Size)
    counts.push_back(DecodeInt16(std::string_view(data).substr(at)));
  return counts;
}

std::vector<std::int16_t> ReadCounts(const PlatformFile& file, int choice_count) {
  return DecodeCounts(file.IsOpen() ? file.ReadAt(0, TallySize(choice_count)) : std::string(), choice_count);
}

std::vector<std::int16_t> MoveVote(const std::string& tally_before, int old_choice, int choice, int choice_count) {
  std::vector<std::int16_t> counts = DecodeCounts(tally_before, choice_count);
  // old_choice may come from a record on disk, so it is tested; choice is used as an index
  // untested, so callers check it first.
  if (old_choice >= 1 && old_choice <= choice_count) {
    std::int16_t& old_count = counts[static_cast<std::size_t>(old_choice - 1)];
    if (old_count > 0) --old_count;
  }
  std::int16_t& count = counts[static_cast<std::size_t>(choice - 1)];
  // With counts 5 and 32767, a move from choice 1 to 2 gives 4 and 32767.
  if (count < kMaxCount) ++count;
  return counts;
}

std::string EncodeCounts(const std::vector<std::int16_t>& counts) {
  std::string tally;
  for (const std::int16_t count : counts) AppendInt16(tally, count);
  return tally;
}

}  // namespace pollwick
