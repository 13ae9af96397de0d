// Fuzz target for the key splitter. Input: chunks of (milliseconds since the
// last chunk, length, bytes). Checked: every key is one byte or a whole
// ESC sequence (ESC "[" parameters, intermediates, final byte; ESC "O"
// letter) or the lone ESC, never an LF; the keys are the bytes in order with
// some left out (an LF becoming an Enter), never a byte made up; nothing is
// held once the hold has passed; the same bytes cut anywhere, read with gaps
// shorter than the hold and within the tail of a dropped sequence, give the
// same keys as the bytes read whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "door/session/key_splitter.h"
#include "tests/support/byte_cuts.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using Keys = std::vector<std::string>;
constexpr std::int64_t kWait = KeySplitter::kSequenceWaitMs;

using fuzz_support::Require;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

void CheckKey(const std::string& key) {
  Require(!key.empty());
  Require(key != "\n");
  if (key.size() == 1) return;
  Require(key[0] == '\x1b' && key.size() >= 3);
  if (key[1] == 'O') {
    std::size_t i = 2;
    while (i < key.size() && key[i] >= 0x30 && key[i] <= 0x3F) ++i;
    Require(i + 1 == key.size() && IsLetter(key[i]));
    return;
  }
  Require(key[1] == '[');
  if (key.size() == 4 && key[2] == '[') {  // the Linux console's F1-F5
    Require(key[3] >= 'A' && key[3] <= 'E');
    return;
  }
  std::size_t i = 2;
  while (i < key.size() && key[i] >= 0x30 && key[i] <= 0x3F) ++i;
  if (i > 2 && i + 1 == key.size() && key[i] == '$') return;  // rxvt's Shift variant
  while (i < key.size() && key[i] >= 0x20 && key[i] <= 0x2F) ++i;
  Require(i + 1 == key.size() && key[i] >= 0x40 && key[i] <= 0x7E);
}

std::string Joined(const Keys& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += key;
  return joined;
}

// The keys' bytes are the input's in order, some left out; an Enter may
// stand for an LF.
void CheckBytesFromInput(const Keys& keys, const std::string& bytes) {
  std::size_t at = 0;
  for (const char c : Joined(keys)) {
    while (at < bytes.size() && bytes[at] != c && !(c == '\r' && bytes[at] == '\n')) ++at;
    Require(at < bytes.size());
    ++at;
  }
}

void Take(KeySplitter& splitter, const std::string& bytes, std::int64_t now_ms, Keys& keys) {
  for (std::string& key : splitter.Split(bytes, now_ms)) {
    CheckKey(key);
    keys.push_back(std::move(key));
  }
  const std::int64_t due = splitter.MsUntilDue(now_ms);
  Require(due >= -1 && due <= kWait);
}

// Once the wait has passed a poll with no bytes gives up whatever was held.
void Drain(KeySplitter& splitter, std::int64_t now_ms, Keys& keys) {
  Take(splitter, "", now_ms + kWait, keys);
  Require(splitter.MsUntilDue(now_ms + kWait) == -1);
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const fuzz_support::TimedChunks timed = fuzz_support::ConsumeTimedChunks(input, 2 * kWait);
  const std::vector<std::int64_t>& delays = timed.delays;
  const std::vector<std::string>& chunks = timed.chunks;
  std::string whole;
  for (const std::string& chunk : chunks) whole += chunk;

  // As the bytes come in over time, with a poll between reads now and then.
  {
    KeySplitter splitter;
    Keys keys;
    std::int64_t now = 1000;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      if (delays[i] % 3 == 0) Take(splitter, "", now + delays[i] / 2, keys);
      now += delays[i];
      Take(splitter, chunks[i], now, keys);
    }
    Drain(splitter, now, keys);
    CheckBytesFromInput(keys, whole);
  }

  // Read whole, and read in the same pieces with gaps shorter than the wait:
  // the same keys.
  KeySplitter at_once;
  Keys whole_keys;
  Take(at_once, whole, 1000, whole_keys);
  Drain(at_once, 1000, whole_keys);
  CheckBytesFromInput(whole_keys, whole);

  KeySplitter in_pieces;
  Keys piece_keys;
  std::int64_t now = 1000;
  // All within the tail of a sequence dropped at the first read.
  const std::int64_t last = 1000 + KeySplitter::kTailDropMs - 1;
  for (std::size_t i = 0; i < chunks.size(); ++i) {
    now = std::min(now + delays[i] % kWait, last);
    Take(in_pieces, chunks[i], now, piece_keys);
  }
  Drain(in_pieces, now, piece_keys);
  Require(whole_keys == piece_keys);
  return 0;
}
