// Splits the caller's bytes into keys, so that every wait takes one key per
// step however the line bundled them: a line-mode client sends "3" CR LF in
// one packet, a fast typist two digits in one read. A key is one byte, an
// ANSI key sequence (ESC "[" ... final byte, ESC "O" letter), or an Enter
// given as CR LF or CR NUL. The start of a sequence cut between two reads is
// held until the rest comes or a short wait has passed; the caller passes the
// time in, so the wait is tested on both sides without sleeping.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys/key_decoder.h"

namespace pollwick {

class KeySplitter {
 public:
  // The wait the local keyboard gives a lone Escape: a terminal sends the
  // bytes of one key together, so a gap this long ends the sequence.
  static constexpr std::int64_t kSequenceWaitMs = KeyDecoder::kEscapeWaitMs;

  // The keys that the bytes read at now_ms complete, oldest first. Held bytes
  // whose wait has passed come out first, one key per byte; with no bytes,
  // only that happens.
  std::vector<std::string> Split(std::string_view bytes, std::int64_t now_ms);
  // Milliseconds until held bytes are given up, 0 when due, -1 when none are held.
  std::int64_t MsUntilDue(std::int64_t now_ms) const;
  void Clear();

 private:
  std::string held_;  // the start of a cut sequence
  std::int64_t last_read_ms_ = 0;
  bool after_cr_ = false;  // an LF or NUL right after CR belongs to that Enter
};

}  // namespace pollwick
