// The reports' texts, built line by line into a buffer that goes to the
// report's file whenever it is full, so a voting log of any length takes the
// same memory. The ANSI and plain copies share their lines and differ only in
// the colour sequences put before the pieces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "booth/config/poll_config.h"

namespace pollwick {

class AtomicFileWriter;

// Where a report's text goes: gathered in memory and, when there is a file,
// handed to it a block at a time.
class ReportText {
 public:
  explicit ReportText(AtomicFileWriter* file = nullptr);

  void Line(std::string_view line);
  // Adds line, whose line end it holds, and returns where its bytes start:
  // they may be filled in until the next call. Inline: a voting log has a
  // row for every voter.
  char* LineToFillIn(std::string_view line) {
    FlushWhenFull();
    const std::size_t at = text_.size();
    text_ += line;
    return text_.data() + at;
  }
  // What is gathered goes to the file.
  void Flush();
  std::string Take() { return std::move(text_); }

 private:
  void FlushWhenFull() {
    if (file_ != nullptr && text_.size() >= kBlockSize) Flush();
  }

  // What gathers before it is written: large writes, little memory.
  static constexpr std::size_t kBlockSize = 256 * 1024;

  AtomicFileWriter* file_;
  std::string text_;
};

// Which of a report's two copies is written: the ANSI one in colour, the plain
// one without a sequence.
enum class Copy { kPlain, kAnsi };

// The tabulation: votes per choice, counts one per item.
void Tabulation(const PollConfig& config, const std::vector<std::string>& choice_items,
                const std::vector<std::int16_t>& counts, const std::string& date, Copy copy, ReportText& out);

// The voting log in three parts: what comes before the list of votes, its
// rows, what comes after it.
void VotingLogHead(const PollConfig& config, const std::vector<std::string>& choice_items, const std::string& date,
                   Copy copy, ReportText& out);
void VotingLogTail(const PollConfig& config, Copy copy, ReportText& out);

// The rows of the log's list of votes, one per record, laid out once per
// copy; each record's choice, name and date are copied into their places.
// The name field is shown as stored, fill blanks included, to keep the date
// column in place.
class VoteRows {
 public:
  explicit VoteRows(Copy copy);
  // A row for each whole 52-byte record of records.
  void Add(std::string_view records, ReportText& out) const;

 private:
  std::string row_;  // the line end included
  std::size_t choice_at_ = 0;
  std::size_t name_at_ = 0;
  std::size_t date_at_ = 0;
};

}  // namespace pollwick
