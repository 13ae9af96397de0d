// The poll's bytes as the tests write and read them, from the layouts in the
// design notes and independent of the door's own codec, so a fault in that
// codec cannot hide in a test's expectation: a voter record is 52 bytes, the
// name blank-filled to 40, the MM-DD-YYYY date in 10, the choice as 16 bits
// little-endian; the tally file is one such 16-bit count per choice.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace pollwick::test_support
