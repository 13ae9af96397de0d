// A simulated machine for in-process tests.
#include "tests/support/sim_platform.h"

#include <cstdio>

#include "platform/base/fatal_error.h"
#include "platform/files/platform_file.h"

namespace pollwick {

std::string SimKeyboard::ReadKey() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void SimKeyboard::Type(std::string_view text) {
  // Each byte becomes a key of its own, so a two-byte extended key has to come through
  // PressExtended.
  for (char ch : text) keys_.push_back(std::string(1, ch));
}

std::string SimClock::TimeOfDay() {
  char text[16];
  // For example, 45296 seconds gives 12:34:56.
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", now_ / 3600, now_ / 60 % 60, now_ % 60);
  return text;
}

std::string SimClock::Timestamp() {
  // date_ is MM-DD-YYYY.
  return date_.substr(6, 4) + "-" + date_.substr(0, 2) + "-" + date_.substr(3, 2) + "T" + TimeOfDay() + "+00:00";
}

void SimClock::PauseSeconds(int seconds) {
  paused_ += seconds;
  Advance(seconds);
}

void SimCommChannel::Write(std::string_view bytes) {
  // The whole size is noted up front, even if the write is given up partway.
  write_sizes_.push_back(bytes.size());
  for (char ch : bytes) {
    // Tested again for each byte, since a hook may block the line mid-write. The loop ends only
    // when while_blocked unblocks the line, the give-up test says yes or something throws.
    while (blocked_) {
      if (give_up_ && give_up_()) return;
      if (!while_blocked) throw DoorFailure("the simulated line: output stalled");
      while_blocked();
    }
    if (on_write) on_write(ch);
    received_.push_back(ch);
  }
}

std::unique_ptr<CommChannel> SimPlatform::OpenComm(int port, std::int32_t speed) {
  auto channel = std::make_unique<SimCommChannel>();
  // The returned pointer owns the channel; caller_ only observes it and dangles once the channel
  // is destroyed.
  caller_ = channel.get();
  opened_port_ = port;
  opened_speed_ = speed;
  return channel;
}

void SimPlatform::WaitForInput(CommChannel*, int most_ms) {
  ++waits_;
  if (caller_ != nullptr && caller_->OpenWriteRuns() > 0) ++waits_in_a_write_run_;
  last_wait_limit_ms_ = most_ms;
  if (on_wait) {
    on_wait();
  } else {
    // One whole second passes, however small most_ms is.
    clock_.Advance(1);
  }
}

bool SimPlatform::WaitForFileLock(const PlatformFile& file, int most_ms) {
  WaitForInput(nullptr, most_ms);
  // A signal raised during the wait leaves the lock untried.
  return signal_ == 0 && file.TryLockExclusive();
}

}  // namespace pollwick
