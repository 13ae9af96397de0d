// The voter file's 52-byte records (who voted, when and for what) and a way to
// go through the records of a voter file in order without holding them all:
// a poll may have a hundred thousand voters, and every vote rewrites reports
// that list them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "booth/store/little_endian.h"

namespace pollwick {

class PlatformFile;

inline constexpr int kVoterRecordSize = 52;
inline constexpr int kVoterNameSize = 40;
inline constexpr int kVoterDateSize = 10;

struct VoterRecord {
  std::string name;         // exactly kVoterNameSize bytes, blank-filled
  std::string date;         // exactly kVoterDateSize bytes, MM-DD-YYYY
  std::int16_t choice = 0;  // 1-based position in the choice list of the day

  bool operator==(const VoterRecord&) const = default;
};

// The record of a vote: name and date blank-filled or cut to their fields.
VoterRecord MakeVoterRecord(std::string_view user_name, std::string_view date, std::int16_t choice);
// The 52 bytes on disk: name, date, choice low byte, choice high byte.
std::string EncodeVoterRecord(const VoterRecord& record);
// At most 52 bytes; bytes missing at the end of a damaged file read as 0.
VoterRecord DecodeVoterRecord(std::string_view bytes);
// The fields where they lie in the 52 bytes of a record. Inline, as every
// pass over a voter file looks at each of its records.
inline std::string_view RecordName(std::string_view record) { return record.substr(0, kVoterNameSize); }
inline std::string_view RecordDate(std::string_view record) { return record.substr(kVoterNameSize, kVoterDateSize); }
inline std::int16_t RecordChoice(std::string_view record) {
  return DecodeInt16(record.substr(kVoterNameSize + kVoterDateSize));
}
// The record's 40-byte name field less its trailing blanks equals user_name.
inline bool RecordHoldsName(std::string_view record, std::string_view user_name) {
  const std::string_view field = RecordName(record);
  if (user_name.size() > field.size()) return false;
  // Most records differ in their first byte.
  if (!user_name.empty() && field[0] != user_name[0]) return false;
  if (field.compare(0, user_name.size(), user_name) != 0) return false;
  if (!user_name.empty() && user_name.back() == ' ') return false;  // the stored name has none at its end
  return field.find_first_not_of(' ', user_name.size()) == std::string_view::npos;
}
// Records in a voter file of this length: length / 52 rounded to the nearest,
// an exact half to the even number, so a damaged tail of 27 bytes or more
// (26 after an odd number of whole records) counts as a record.
std::int64_t VoterRecordCount(std::int64_t file_length);

// The first records of a voter file, in file order, read from the file as
// they are asked for; copies share the open file. Records can also be held
// in memory, for reports of records that are not in a file.
class VoterRecords {
 public:
  VoterRecords() = default;
  // The first count records of file (a short last one reads as if filled out
  // with 0 bytes). The file must stay unchanged up to them while they are used.
  VoterRecords(std::shared_ptr<const PlatformFile> file, std::int64_t count);
  // Not explicit: a list of records can be given wherever records are asked for.
  VoterRecords(const std::vector<VoterRecord>& records);

  std::size_t size() const { return static_cast<std::size_t>(count_); }
  bool empty() const { return count_ == 0; }
  // One record, read on its own: for looking at a few, not for going through all.
  VoterRecord operator[](std::size_t index) const;
  VoterRecord back() const { return (*this)[size() - 1]; }

  // Calls visit with every record in order, many at a time: each call gets a
  // run of whole 52-byte records in one buffer that the next call reuses.
  void ForEachBlock(const std::function<void(std::string_view records)>& visit) const;
  // The same from the record at index first on, until visit returns false.
  void VisitBlocksFrom(std::size_t first, const std::function<bool(std::string_view records)>& visit) const;

  // The same records, compared one by one.
  bool operator==(const VoterRecords& other) const;

 private:
  std::shared_ptr<const PlatformFile> file_;
  std::string held_;  // the records' bytes when there is no file
  std::int64_t count_ = 0;
};

}  // namespace pollwick
