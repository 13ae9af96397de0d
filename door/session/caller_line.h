// The caller's line: the one way to the channel the platform opened for the
// caller. Every byte to and from the caller passes here, so a form the channel
// carries and the kit does not (another character set, keys split out of a
// burst) is turned into the kit's own here and nowhere else.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/key_splitter.h"
#include "door/session/utf8_form.h"
#include "platform/line/comm_channel.h"

namespace pollwick {

class Platform;

// What one read of the line brought: whether any byte came (the caller was
// active, even when no key is complete yet) and the keys it completed.
struct LineKeys {
  bool bytes_came = false;
  std::vector<std::string> keys;
};

class CallerLine {
 public:
  // The writes of one screen while it lives, with no wait among them: a line
  // shared with the BBS is switched to non-blocking once for all of them
  // (see CommChannel::BeginWriteRun) and put back when it ends.
  class WriteRun {
   public:
    explicit WriteRun(CallerLine& line);
    ~WriteRun();
    WriteRun(const WriteRun&) = delete;
    WriteRun& operator=(const WriteRun&) = delete;

   private:
    CommChannel* channel_;
  };

  // Takes the channel; from now on the call is remote.
  void Open(std::unique_ptr<CommChannel> channel);
  // The caller's terminal takes UTF-8: see Utf8Form.
  void UseUtf8Form() { utf8_.emplace(); }
  // A caller is on the line: a channel was opened and has not been closed.
  bool IsOpen() const { return channel_ != nullptr && !closed_; }
  // The carrier (the other side is still there); false when the line is not open.
  bool CarrierPresent();
  // While a write waits for room on a full line, time_is_up is asked between
  // the waits; when it answers true the rest of that write is dropped.
  void StopSendingWhen(std::function<bool()> time_is_up) { time_is_up_ = std::move(time_is_up); }
  enum class Sent { kWhole, kCutAtTheTimeLimit };
  // Sends the bytes in one write; nothing goes out when the line is not open.
  Sent Write(std::string_view bytes);
  // Sends what the line takes at once and drops the rest, for the bytes that
  // end a call; nothing once the carrier was found lost. True when every byte
  // went out (or the line is not open).
  bool WriteIfRoom(std::string_view bytes);
  // Blocks in the platform's wait until the caller's bytes or a local key may
  // be waiting, a signal arrives, or a fraction of a second has passed, and no
  // longer than a held sequence may wait.
  void WaitForInput(Platform& platform);

  // Reads what waits on the line (read at now_ms) once and splits it into
  // keys; a sequence cut between reads is held a short while, and dropped
  // with its rest once that wait has passed.
  LineKeys ReadKeys(std::int64_t now_ms);
  // Drops a held sequence (its rest too) and every waiting byte at now_ms:
  // nothing typed so far reaches a prompt.
  void Flush(std::int64_t now_ms);
  // Leaves DTR on, so that the modem keeps the call for the BBS. Safe to call
  // more than once.
  // last_bytes go first, as WriteIfRoom sends them, while the carrier is there.
  void Close(std::string_view last_bytes = {});
  // The carrier test failed: the caller is gone, whatever the line says later.
  void NoteCarrierLost() { carrier_lost_ = true; }

 private:
  // Received bytes not yet taken; 0 when the line is not open.
  int BytesWaiting();
  // The waiting bytes counted by one BytesWaiting, in the kit's form.
  std::string Read(int waiting);

  std::unique_ptr<CommChannel> channel_;
  bool closed_ = false;
  std::function<bool()> time_is_up_;
  bool cut_short_ = false;
  bool carrier_lost_ = false;
  std::optional<Utf8Form> utf8_;
  KeySplitter splitter_;
};

}  // namespace pollwick
