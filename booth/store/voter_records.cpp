// Records are encoded byte by byte so the voter file means the same on every
// machine; the file is read in blocks of whole records into one buffer.
#include "booth/store/voter_records.h"

#include <algorithm>

#include "booth/store/little_endian.h"
#include "platform/files/platform_file.h"

namespace pollwick {

namespace {

// About 64 KB: few reads for a large file, little memory.
constexpr std::int64_t kRecordsPerBlock = 1260;

std::string FitField(std::string_view text, std::size_t size) {
  // Longer text is cut at size, shorter text gets blanks at its end, so the result is exactly size
  // bytes.
  std::string field(text.substr(0, size));
  field.resize(size, ' ');
  return field;
}

}  // namespace

VoterRecord MakeVoterRecord(std::string_view user_name, std::string_view date, std::int16_t choice) {
  return VoterRecord{FitField(user_name, kVoterNameSize), FitField(date, kVoterDateSize), choice};
}

std::string EncodeVoterRecord(const VoterRecord& record) {
  // Fitted again because a VoterRecord can be filled in without MakeVoterRecord; a name of another
  // length would move the date off byte 40 and the choice off byte 50.
  std::string bytes = FitField(record.name, kVoterNameSize);
  bytes += FitField(record.date, kVoterDateSize);
  AppendInt16(bytes, record.choice);
  return bytes;
}

VoterRecord DecodeVoterRecord(std::string_view bytes) {
  // Filled out before the fields are taken: on fewer than 40 bytes, the substr in RecordDate would
  // throw.
  std::string full(bytes.substr(0, kVoterRecordSize));
  full.resize(kVoterRecordSize, '\0');
  return VoterRecord{std::string(RecordName(full)), std::string(RecordDate(full)), RecordChoice(full)};
}

std::int64_t VoterRecordCount(std::int64_t file_length) {
  const std::int64_t whole = file_length / kVoterRecordSize;
  const std::int64_t rest = file_length % kVoterRecordSize;
  const std::int64_t half = kVoterRecordSize / 2;
  // 78 bytes are 1 whole record and 26 over, an odd whole at the exact half, so 2; 130 bytes are 2
  // and 26 over, so 2 as well.
  if (rest > half || (rest == half && whole % 2 == 1)) return whole + 1;
  return whole;
}

VoterRecords::VoterRecords(std::shared_ptr<const PlatformFile> file, std::int64_t count)
    : file_(std::move(file)), count_(count) {}

VoterRecords::VoterRecords(const std::vector<VoterRecord>& records)
    : count_(static_cast<std::int64_t>(records.size())) {
  // Keeps held_ at count_ * 52 bytes, which the offsets into it rely on.
  for (const VoterRecord& record : records) held_ += EncodeVoterRecord(record);
}

VoterRecord VoterRecords::operator[](std::size_t index) const {
  const std::size_t offset = index * kVoterRecordSize;
  if (!file_) return DecodeVoterRecord(std::string_view(held_).substr(offset, kVoterRecordSize));
  return DecodeVoterRecord(file_->ReadAt(static_cast<std::int64_t>(offset), kVoterRecordSize));
}

void VoterRecords::ForEachBlock(const std::function<void(std::string_view records)>& visit) const {
  VisitBlocksFrom(0, [&visit](std::string_view records) {
    visit(records);
    return true;
  });
}

void VoterRecords::VisitBlocksFrom(std::size_t first,
                                   const std::function<bool(std::string_view records)>& visit) const {
  const auto start = static_cast<std::int64_t>(first);
  // Also covers an empty list, and keeps the substr below within held_.
  if (start >= count_) return;
  if (!file_) {
    // Held records go out as one block, so visit's answer has nothing left to stop.
    visit(std::string_view(held_).substr(first * kVoterRecordSize));
    return;
  }
  std::string block;
  for (std::int64_t at = start; at < count_; at += kRecordsPerBlock) {
    // The last block may be shorter: 3000 records from index 0 come as 1260, 1260 and 480.
    const auto size = static_cast<std::size_t>(std::min(kRecordsPerBlock, count_ - at)) * kVoterRecordSize;
    file_->ReadInto(at * kVoterRecordSize, size, block);
    // Bytes missing at the end of a damaged file read as 0.
    block.resize(size, '\0');
    if (!visit(block)) return;
  }
}

bool VoterRecords::operator==(const VoterRecords& other) const {
  if (count_ != other.count_) return false;
  for (std::size_t i = 0; i < size(); ++i) {
    // Goes through operator[], so records in a file can equal records held in memory, at the cost
    // of a separate read for each one in a file.
    if ((*this)[i] != other[i]) return false;
  }
  return true;
}

}  // namespace pollwick
