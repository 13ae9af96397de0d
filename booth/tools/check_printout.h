// The report pollwick --check prints: sections, one line per finding marked
// ok, note or fault, and the count of faults and notes last.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/base/findings.h"

namespace pollwick {

class CheckReport final : public Findings {
 public:
  explicit CheckReport(std::FILE* out) : out_(out) {}
  void Report(Mark mark, const std::string& text) override;
  void Section(const std::string& title) override;
  // "N faults, M notes".
  void Close();
  int Faults() const { return faults_; }
  // The door stops at its first fault, so the check of one configuration
  // does too: what would follow is never seen by a run, and a note after
  // it would be one the run never gives.
  void StartConfiguration() { stopped_ = false; }
  bool Stopped() const { return stopped_; }
  int Notes() const { return notes_; }

 private:
  std::FILE* out_;
  int faults_ = 0;
  int notes_ = 0;
  bool stopped_ = false;
};

// Code page 437 text (a title, a choice) as the sysop's terminal shows it:
// as UTF-8 when the locale says the terminal takes it, else as it is.
std::string ShownText(std::string_view cp437);
// A finding's line as the sysop's channel quotes it (QuotedForSysop), except
// that on a UTF-8 terminal whole UTF-8 characters stay as they are.
std::string QuotedForTerminal(std::string_view text);

}  // namespace pollwick
