// Fuzz target for the key decoder. Input: chunks of (milliseconds since the
// last chunk, length, bytes). Checked: every key is one byte other than NUL,
// LF and DEL, or NUL and a scan code; nothing is held back once the Escape
// wait has passed; bytes arriving in pieces at one instant give the same keys
// as the same bytes in one piece.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/keys/key_decoder.h"
#include "tests/support/byte_cuts.h"
#include "tests/support/fuzz_require.h"

namespace pollwick {
namespace {

using fuzz_support::Require;

void CheckKey(const std::string& key) {
  if (key.size() == 2) {
    Require(key[0] == '\0');
    return;
  }
  Require(key.size() == 1);
  Require(key[0] != '\0' && key[0] != '\n' && key[0] != '\x7f');
}

// Takes every key that is ready at now_ms.
void TakeReady(KeyDecoder& decoder, std::int64_t now_ms, std::vector<std::string>& keys) {
  while (auto key = decoder.Take(now_ms)) {
    CheckKey(*key);
    keys.push_back(std::move(*key));
  }
  Require(decoder.MsUntilTimeout(now_ms) <= KeyDecoder::kEscapeWaitMs);
}

// After the Escape wait everything fed has come out as keys or been dropped.
void Drain(KeyDecoder& decoder, std::int64_t now_ms, std::vector<std::string>& keys) {
  now_ms += KeyDecoder::kEscapeWaitMs;
  TakeReady(decoder, now_ms, keys);
  Require(!decoder.HasPending());
  Require(decoder.MsUntilTimeout(now_ms) == -1);
}

}  // namespace
}  // namespace pollwick

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pollwick;
  FuzzedDataProvider input(data, size);
  const fuzz_support::TimedChunks timed = fuzz_support::ConsumeTimedChunks(input, 2 * KeyDecoder::kEscapeWaitMs);
  const std::vector<std::int64_t>& delays = timed.delays;
  const std::vector<std::string>& chunks = timed.chunks;

  // As the bytes come in over time.
  {
    KeyDecoder decoder;
    std::vector<std::string> keys;
    std::int64_t now = 1000;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      now += delays[i];
      decoder.Feed(chunks[i], now);
      TakeReady(decoder, now, keys);
    }
    Drain(decoder, now, keys);
  }

  // All at one instant: in pieces or whole, the same keys.
  std::string whole;
  for (const std::string& chunk : chunks) whole += chunk;
  KeyDecoder at_once;
  std::vector<std::string> whole_keys;
  at_once.Feed(whole, 0);
  TakeReady(at_once, 0, whole_keys);
  Drain(at_once, 0, whole_keys);

  KeyDecoder in_pieces;
  std::vector<std::string> piece_keys;
  for (const std::string& chunk : chunks) {
    in_pieces.Feed(chunk, 0);
    TakeReady(in_pieces, 0, piece_keys);
  }
  Drain(in_pieces, 0, piece_keys);
  Require(whole_keys == piece_keys);
  return 0;
}
