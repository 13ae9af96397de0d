// The size report is read as a whole or not at all: one that is cut short by
// an unexpected byte, or runs too long, is dropped.
#include "platform/watch/watch_protocol.h"

#include <charconv>

#include "platform/base/ansi_bytes.h"
#include "platform/keys/keyboard.h"

namespace pollwick {

namespace {

constexpr std::string_view kReportStart = "\x1b[8;";
constexpr char kReportEnd = 't';
// ESC [ 8 ; and two numbers of up to five digits with their separator.
constexpr std::size_t kLongestReport = 4 + 5 + 1 + 5;

std::optional<TerminalSize> ParseReport(std::string_view report) {
  report.remove_prefix(kReportStart.size());
  const std::size_t separator = report.find(';');
  if (separator == std::string_view::npos) return std::nullopt;
  TerminalSize size;
  const std::string_view rows = report.substr(0, separator);
  const std::string_view columns = report.substr(separator + 1);
  const auto parsed_rows = std::from_chars(rows.data(), rows.data() + rows.size(), size.rows);
  const auto parsed_columns = std::from_chars(columns.data(), columns.data() + columns.size(), size.columns);
  if (rows.empty() || columns.empty() || parsed_rows.ptr != rows.data() + rows.size() ||
      parsed_columns.ptr != columns.data() + columns.size()) {
    return std::nullopt;
  }
  return size;
}

}  // namespace

std::string SizeReport(TerminalSize size) {
  return std::string(kReportStart) + std::to_string(size.rows) + ";" + std::to_string(size.columns) + kReportEnd;
}

WatcherInput::Messages WatcherInput::Take(std::string_view bytes) {
  Messages messages;
  for (const char byte : bytes) {
    if (after_extended_ && byte == pc_key::kF5) ++messages.f5_presses;
    after_extended_ = byte == pc_key::kExtended;

    if (byte == control::kEsc) {
      report_.assign(1, byte);
      continue;
    }
    if (report_.empty()) continue;
    if (byte == kReportEnd && report_.size() > kReportStart.size()) {
      if (const std::optional<TerminalSize> size = ParseReport(report_)) messages.size = size;
      report_.clear();
      continue;
    }
    const std::size_t at = report_.size();
    const bool fits = at < kReportStart.size() ? byte == kReportStart[at] : (byte >= '0' && byte <= '9') || byte == ';';
    if (fits && at < kLongestReport) {
      report_ += byte;
    } else {
      report_.clear();
    }
  }
  return messages;
}

}  // namespace pollwick
