// Splits the caller's bytes into keys, so that every wait takes one key per
// step however the line bundled them: a line-mode client sends "3" CR LF in
// one packet, a fast typist two digits in one read. A key is one byte, an
// ANSI key sequence (ESC "[" ... final byte, ESC "O" letter), or an Enter
// given as CR, CR LF, CR NUL or a lone LF. The start of a sequence cut
// between two reads is held until the rest comes or the hold has passed; a
// sequence that cannot be a key is dropped whole, so none of its bytes ever
// reaches an entry as a digit or a letter. An Escape that no sequence
// follows, in the same read or within the hold, is the key Escape (27). The caller passes the time in, so
// every wait is tested on both sides without sleeping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick {

class KeySplitter {
 public:
  // How long the start of a cut key waits for the rest: far longer than a
  // network hop delays the bytes of one key, far shorter than a keystroke.
  static constexpr std::int64_t kSequenceWaitMs = 400;
  // The rest of a dropped sequence that comes this soon after the drop is
  // dropped too, however late it was.
  static constexpr std::int64_t kTailDropMs = 1000;

  // The keys that the bytes read at now_ms complete, oldest first. Held bytes
  // whose hold has passed are given up first (a lone Escape as its key, the
  // start of a sequence dropped); with no bytes, only that happens.
  std::vector<std::string> Split(std::string_view bytes, std::int64_t now_ms);
  // Milliseconds until held bytes are given up, 0 when due, -1 when none are held.
  std::int64_t MsUntilDue(std::int64_t now_ms) const;
  // Drops the held bytes, as a flush of typed keys at now_ms does (a held
  // Escape too). An LF after a CR flushed this way still belongs to that Enter.
  void Clear(std::int64_t now_ms);

 private:
  // Where the dropped sequence had got to, so that its rest is known: the
  // introducer ("[" or "O") after a lone Escape, the first byte after ESC
  // "[" (where the Linux console's second "[" may come), or parameters and
  // intermediates up to one final byte.
  enum class Tail { kNone, kIntroducer, kControlStart, kBody };

  // Drops the held bytes; the rest of their sequence will follow them.
  void DropHeld(std::int64_t now_ms);
  // Whether the byte is the rest of a dropped sequence; the first byte that
  // is not ends the tail.
  bool TakeIntoTail(char byte);
  // Handles the sequence at the front of rest; the bytes it used.
  std::size_t TakeSequence(std::string_view rest, std::int64_t now_ms, std::vector<std::string>& keys);

  std::string held_;  // the start of a cut sequence
  std::int64_t last_read_ms_ = 0;
  bool after_cr_ = false;  // an LF or NUL right after CR belongs to that Enter
  Tail tail_ = Tail::kNone;
  std::int64_t tail_since_ms_ = 0;
};

}  // namespace pollwick
