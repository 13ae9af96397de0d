// The poll's bytes as the tests write and read them, from the layouts in the
// design notes and independent of the door's own codec, so a fault in that
// codec cannot hide in a test's expectation: a voter record is 52 bytes, the
// name blank-filled to 40, the MM-DD-YYYY date in 10, the choice as 16 bits
// little-endian; the tally file is one such 16-bit count per choice; the
// journals are laid out in doc/design.md ("The journals' bytes").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick::test_support {

inline constexpr std::size_t kRecordBytes = 52;

// One vote as the voter file holds it.
struct Vote {
  std::string name;
  std::string date;
  int choice;
};

// A 16-bit count or choice, low byte first; a value outside 16 bits is cut
// to its low 16, as a test that writes one means.
inline void AppendLittleEndian16(std::string& bytes, int value) {
  const auto bits = static_cast<std::uint16_t>(value);
  bytes.push_back(static_cast<char>(bits & 0xFF));
  bytes.push_back(static_cast<char>(bits >> 8));
}

inline int LittleEndian16At(std::string_view bytes, std::size_t at) {
  const auto low = static_cast<unsigned char>(bytes[at]);
  const auto high = static_cast<unsigned char>(bytes[at + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

inline std::string BlankFilled(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

inline std::string VoterRecordBytes(const Vote& vote) {
  std::string record = BlankFilled(vote.name, 40) + BlankFilled(vote.date, 10);
  AppendLittleEndian16(record, vote.choice);
  return record;
}

inline std::string VoterFileBytes(const std::vector<Vote>& votes) {
  std::string bytes;
  for (const Vote& vote : votes) bytes += VoterRecordBytes(vote);
  return bytes;
}

inline std::string TallyBytes(const std::vector<int>& counts) {
  std::string bytes;
  for (const int count : counts) AppendLittleEndian16(bytes, count);
  return bytes;
}

// The counts of a tally file's bytes, as many as `choices` (those past the
// end read as 0; a last odd byte is no count).
inline std::vector<int> CountsIn(std::string_view tally, std::size_t choices) {
  std::vector<int> counts(choices, 0);
  for (std::size_t i = 0; i < choices && 2 * i + 1 < tally.size(); ++i) counts[i] = LittleEndian16At(tally, 2 * i);
  return counts;
}

// The whole records of a voter file's bytes, names less their trailing blanks.
inline std::vector<Vote> ParseVoterFile(std::string_view bytes) {
  std::vector<Vote> votes;
  for (std::size_t at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes) {
    std::string name(bytes.substr(at, 40));
    name.erase(name.find_last_not_of(' ') + 1);
    votes.push_back({name, std::string(bytes.substr(at + 40, 10)), LittleEndian16At(bytes, at + 50)});
  }
  return votes;
}

// The journals. Each struct holds a kind's fields as the design notes list
// them; the Bytes functions lay them out.
struct VoteJournalFields {
  bool tally_existed = false;
  bool refused = false;
  bool voter_created = false;
  std::int64_t tally_length = 0;
  std::string tally_before;
  std::int64_t voter_length = 0;
  std::int64_t record_offset = 0;
  std::string voter_before;
  std::string new_record;
};

struct ChangeJournalFields {
  std::int64_t tally_length = 0;
  std::string tally_before;
  std::optional<std::int64_t> voter_length;  // none: the earlier doors' kind '2'
  std::int64_t record_offset = 0;
  std::string old_record;
  std::string new_record;
};

struct WriteInJournalFields {
  VoteJournalFields vote;
  bool answers_existed = false;
  std::int64_t answers_length = 0;
  std::string answer_line;
};

inline void PutLittleEndian(std::string& bytes, std::uint64_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

inline void PutCounted(std::string& bytes, std::string_view field) {
  PutLittleEndian(bytes, field.size(), 4);
  bytes += field;
}

inline std::uint64_t Fnv1a64(std::string_view bytes) {
  std::uint64_t sum = 14695981039346656037ULL;
  for (const char c : bytes) sum = (sum ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  return sum;
}

// The sum closes the bytes with the refused flag (at offset 4) clear; the
// flag is set after.
inline std::string SummedJournal(std::string bytes, bool refused) {
  PutLittleEndian(bytes, Fnv1a64(bytes), 8);
  if (refused) bytes[4] = static_cast<char>(bytes[4] | 2);
  return bytes;
}

inline std::string VoteFieldsAfterFlags(const VoteJournalFields& vote) {
  std::string bytes;
  PutLittleEndian(bytes, static_cast<std::uint64_t>(vote.tally_length), 8);
  PutCounted(bytes, vote.tally_before);
  PutLittleEndian(bytes, static_cast<std::uint64_t>(vote.voter_length), 8);
  PutLittleEndian(bytes, static_cast<std::uint64_t>(vote.record_offset), 8);
  PutCounted(bytes, vote.voter_before);
  PutCounted(bytes, vote.new_record);
  return bytes;
}

inline char VoteJournalFlags(const VoteJournalFields& vote) {
  return static_cast<char>((vote.tally_existed ? 1 : 0) | (vote.voter_created ? 4 : 0));
}

inline std::string VoteJournalBytes(const VoteJournalFields& vote) {
  return SummedJournal(std::string("PWJ1") + VoteJournalFlags(vote) + VoteFieldsAfterFlags(vote), vote.refused);
}

inline std::string ChangeJournalBytes(const ChangeJournalFields& change) {
  std::string bytes = change.voter_length ? "PWJ3" : "PWJ2";
  PutLittleEndian(bytes, static_cast<std::uint64_t>(change.tally_length), 8);
  PutCounted(bytes, change.tally_before);
  if (change.voter_length) PutLittleEndian(bytes, static_cast<std::uint64_t>(*change.voter_length), 8);
  PutLittleEndian(bytes, static_cast<std::uint64_t>(change.record_offset), 8);
  PutCounted(bytes, change.old_record);
  PutCounted(bytes, change.new_record);
  return SummedJournal(bytes, false);
}

inline std::string WriteInJournalBytes(const WriteInJournalFields& write_in) {
  const char flags = static_cast<char>(VoteJournalFlags(write_in.vote) | (write_in.answers_existed ? 8 : 0));
  std::string bytes = std::string("PWJ4") + flags + VoteFieldsAfterFlags(write_in.vote);
  PutLittleEndian(bytes, static_cast<std::uint64_t>(write_in.answers_length), 8);
  PutCounted(bytes, write_in.answer_line);
  return SummedJournal(bytes, write_in.vote.refused);
}

}  // namespace pollwick::test_support
