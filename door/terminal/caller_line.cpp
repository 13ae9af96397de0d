// The caller's line. The channel stays alive after Close: the object is the
// door's until the run ends, and a closed line simply takes part in nothing.
#include "door/terminal/caller_line.h"

#include "platform/platform.h"

namespace pollwick {

void CallerLine::Open(std::unique_ptr<CommChannel> channel) {
  channel_ = std::move(channel);
  closed_ = false;
}

bool CallerLine::CarrierPresent() { return IsOpen() && channel_->CarrierPresent(); }

int CallerLine::BytesWaiting() { return IsOpen() ? channel_->BytesWaiting() : 0; }

std::string CallerLine::ReadWaiting() {
  const int waiting = BytesWaiting();
  if (waiting <= 0) return std::string();
  return utf8_ ? utf8_->FromCaller(channel_->Read(waiting)) : channel_->Read(waiting);
}

void CallerLine::Write(std::string_view bytes) {
  if (!IsOpen() || bytes.empty()) return;
  if (utf8_) {
    channel_->Write(utf8_->ToCaller(bytes));
  } else {
    channel_->Write(bytes);
  }
}

void CallerLine::WaitForInput(Platform& platform) { platform.WaitForInput(IsOpen() ? channel_.get() : nullptr); }

void CallerLine::Close() {
  if (IsOpen()) channel_->Close();
  closed_ = true;
}

}  // namespace pollwick
