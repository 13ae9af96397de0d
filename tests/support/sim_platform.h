// A simulated machine for in-process tests: the console model, a keyboard fed
// by the test, a clock the test sets and moves, and a serial channel whose far
// end the test plays. Waiting never sleeps: it runs the test's hook, or moves
// the clock on one second, so idle and time limits are reached at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/line/receive_buffer.h"
#include "platform/platform.h"

namespace pollwick {

class SimKeyboard : public Keyboard {
 public:
  bool KeyWaiting() override { return !keys_.empty(); }
  std::string ReadKey() override;
  // One PC key: one byte, or 0 + scan code.
  void Press(std::string key) { keys_.push_back(std::move(key)); }
  void PressExtended(char scan) { keys_.push_back(std::string{'\0', scan}); }
  void Type(std::string_view text);

 private:
  std::deque<std::string> keys_;
};

class SimClock : public Clock {
 public:
  std::string TimeOfDay() override;
  std::string Date() override { return date_; }
  // The set date and time, at UTC.
  std::string Timestamp() override;
  void PauseSeconds(int seconds) override;
  std::int64_t SteadyMs() override { return steady_ms_; }
  std::int64_t KeyTimingMs() override { return steady_ms_; }
  void Set(int hours, int minutes, int seconds) { now_ = hours * 3600 + minutes * 60 + seconds; }
  void SetDate(std::string mm_dd_yyyy) { date_ = std::move(mm_dd_yyyy); }
  // Moves on, wrapping at midnight.
  void Advance(int seconds) {
    now_ = (now_ + seconds) % 86400;
    steady_ms_ += std::int64_t{seconds} * 1000;
  }
  // Moves the steady clock alone, for waits shorter than a second.
  void AdvanceMs(std::int64_t ms) { steady_ms_ += ms; }
  int SecondsOfDay() const { return now_; }
  int PausedSeconds() const { return paused_; }

 private:
  int now_ = 12 * 3600;
  std::int64_t steady_ms_ = 0;
  std::string date_ = "12-21-1998";
  int paused_ = 0;
};

// The far end is the test: Send puts bytes in as if the caller typed them,
// Received() holds everything the door wrote.
class SimCommChannel : public CommChannel {
 public:
  int BytesWaiting() override { return incoming_.Count(); }
  std::string Read(int n) override { return incoming_.Take(n); }
  void Write(std::string_view bytes) override;
  void GiveUpSendingWhen(std::function<bool()> give_up) override { give_up_ = std::move(give_up); }
  // Taken whole unless the test made the line refuse it (or blocked it).
  bool WriteIfRoom(std::string_view bytes) override {
    if (!takes_output_at_once_ || blocked_) return bytes.empty();
    Write(bytes);
    return true;
  }
  bool CarrierPresent() override { return carrier_; }
  void Close() override { closed_ = true; }
  int WaitDescriptor() const override { return -1; }
  void BeginWriteRun() override {
    ++write_runs_begun_;
    ++open_write_runs_;
  }
  void EndWriteRun() override {
    if (open_write_runs_ > 0) --open_write_runs_;
  }
  int WriteRunsBegun() const { return write_runs_begun_; }
  int OpenWriteRuns() const { return open_write_runs_; }

  // Bytes beyond the receive buffer are lost, as on a real line.
  void Send(std::string_view bytes) { incoming_.Append(bytes); }
  void HangUp() { carrier_ = false; }
  // The line has no room: bytes sent without waiting are dropped.
  void StopTakingOutputAtOnce() { takes_output_at_once_ = false; }
  const std::string& Received() const { return received_; }
  bool Closed() const { return closed_; }
  // The size of each Write so far, in order.
  const std::vector<std::size_t>& WriteSizes() const { return write_sizes_; }
  // Called before each byte the door sends, with the byte.
  std::function<void(char)> on_write;
  // The line takes nothing more until Unblock: a write waits for room, asking
  // the door's give-up test and then running while_blocked at each wait (with
  // no while_blocked the line counts as stalled, a DoorFailure). A write that
  // does not wait drops what the line does not take.
  void Block() { blocked_ = true; }
  void Unblock() { blocked_ = false; }
  std::function<void()> while_blocked;

 private:
  ReceiveBuffer incoming_{"the simulated line"};
  std::string received_;
  std::vector<std::size_t> write_sizes_;
  bool carrier_ = true;
  bool takes_output_at_once_ = true;
  bool closed_ = false;
  bool blocked_ = false;
  int write_runs_begun_ = 0;
  int open_write_runs_ = 0;
  std::function<bool()> give_up_;
};

class SimPlatform : public Platform {
 public:
  Console& Screen() override { return console_; }
  Keyboard& LocalKeyboard() override { return keyboard_; }
  Clock& SystemClock() override { return clock_; }
  std::unique_ptr<CommChannel> OpenComm(int port, std::int32_t speed) override;
  using Platform::WaitForInput;
  void WaitForInput(CommChannel* comm, int most_ms) override;
  // A wait like WaitForInput's (on_wait, or a second), then one attempt at the lock.
  bool WaitForFileLock(const PlatformFile& file, int most_ms) override;
  void Flush() override {}
  int PendingSignal() override { return signal_; }
  bool CallerOnStandardIo() override { return caller_on_stdio_; }
  void KeepOffStandardIo() override { kept_off_stdio_ = true; }
  // The sysop's lines are kept for the test instead.
  void NoteForSysop(const std::string& text) override { sysop_lines_.push_back(text); }

  const std::vector<std::string>& SysopNotes() const { return sysop_lines_; }
  SimKeyboard& keyboard() { return keyboard_; }
  SimClock& clock() { return clock_; }
  Console& console() { return console_; }
  // The channel the door opened last (owned by the door), or nullptr.
  SimCommChannel* caller() { return caller_; }
  int OpenedPort() const { return opened_port_; }
  std::int32_t OpenedSpeed() const { return opened_speed_; }
  int Waits() const { return waits_; }
  // Waits that came while the caller's line was inside a write run.
  int WaitsInAWriteRun() const { return waits_in_a_write_run_; }
  // The bound the last wait was given (-1: none).
  int LastWaitLimitMs() const { return last_wait_limit_ms_; }
  void RaiseSignal(int signal) { signal_ = signal; }
  // As if a POLLWICK_COMn were "stdio".
  void PutCallerOnStandardIo() { caller_on_stdio_ = true; }
  bool KeptOffStandardIo() const { return kept_off_stdio_; }

  // Runs at each wait; the default moves the clock on one second.
  std::function<void()> on_wait;

 private:
  Console console_;
  SimKeyboard keyboard_;
  SimClock clock_;
  SimCommChannel* caller_ = nullptr;
  int opened_port_ = 0;
  std::int32_t opened_speed_ = 0;
  int waits_ = 0;
  int waits_in_a_write_run_ = 0;
  int last_wait_limit_ms_ = -1;
  int signal_ = 0;
  bool caller_on_stdio_ = false;
  bool kept_off_stdio_ = false;
  std::vector<std::string> sysop_lines_;
};

}  // namespace pollwick
