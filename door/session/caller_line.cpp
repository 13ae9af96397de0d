// The caller's line. The channel stays alive after Close: the object is the
// door's until the run ends, and a closed line simply takes part in nothing.
#include "door/session/caller_line.h"

#include <utility>

#include "platform/platform.h"

namespace pollwick {

void CallerLine::Open(std::unique_ptr<CommChannel> channel) {
  channel_ = std::move(channel);
  closed_ = false;
  carrier_lost_ = false;
  // The callback looks up time_is_up_ at each call, so StopSendingWhen may follow Open; until then
  // it answers false. It holds this, so the line must stay at its address.
  channel_->GiveUpSendingWhen([this] {
    cut_short_ = time_is_up_ && time_is_up_();
    return cut_short_;
  });
}

// Begin and end use the pointer taken here, so they stay paired even if the line closes in
// between.
CallerLine::WriteRun::WriteRun(CallerLine& line) : channel_(line.IsOpen() ? line.channel_.get() : nullptr) {
  if (channel_ != nullptr) channel_->BeginWriteRun();
}

CallerLine::WriteRun::~WriteRun() {
  if (channel_ != nullptr) channel_->EndWriteRun();
}

bool CallerLine::CarrierPresent() { return IsOpen() && channel_->CarrierPresent(); }

int CallerLine::BytesWaiting() { return IsOpen() ? channel_->BytesWaiting() : 0; }

std::string CallerLine::Read(int waiting) {
  // A closed or unopened line counts 0 bytes, so channel_ is not touched here.
  if (waiting <= 0) return std::string();
  return utf8_ ? utf8_->FromCaller(channel_->Read(waiting)) : channel_->Read(waiting);
}

CallerLine::Sent CallerLine::Write(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return Sent::kWhole;
  // Only the callback sets this, so a cut left from an earlier write would otherwise be reported
  // again.
  cut_short_ = false;
  if (utf8_) {
    channel_->Write(utf8_->ToCaller(bytes));
  } else {
    channel_->Write(bytes);
  }
  return cut_short_ ? Sent::kCutAtTheTimeLimit : Sent::kWhole;
}

void CallerLine::WaitForInput(Platform& platform) {
  const std::int64_t held_ms = splitter_.MsUntilDue(platform.SystemClock().KeyTimingMs());
  platform.WaitForInput(IsOpen() ? channel_.get() : nullptr, static_cast<int>(held_ms));
}

LineKeys CallerLine::ReadKeys(std::int64_t now_ms) {
  const int waiting = BytesWaiting();
  // Split runs even with no bytes, so the splitter still sees the time pass.
  return LineKeys{waiting > 0, splitter_.Split(Read(waiting), now_ms)};
}

void CallerLine::Flush(std::int64_t now_ms) {
  splitter_.Clear(now_ms);
  Read(BytesWaiting());
}

bool CallerLine::WriteIfRoom(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return true;
  if (carrier_lost_) return false;
  return channel_->WriteIfRoom(utf8_ ? utf8_->ToCaller(bytes) : std::string(bytes));
}

void CallerLine::Close(std::string_view last_bytes) {
  if (!IsOpen()) return;
  if (!last_bytes.empty() && channel_->CarrierPresent()) WriteIfRoom(last_bytes);
  channel_->Close();
  // Set last, because WriteIfRoom sends nothing once IsOpen is false.
  closed_ = true;
}

}  // namespace pollwick
