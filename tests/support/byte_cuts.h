// Input cut into pieces for the fuzz targets that check a decoder gives the
// same result however its bytes arrive: cut points drawn from fuzz bytes, a
// cut between every two bytes, the pieces handed over in order, and pieces
// that arrive over time.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pollwick::fuzz_support {

// One cut point in 0..size for each byte of cut_bytes, in order.
inline std::vector<std::size_t> CutsFrom(std::string_view cut_bytes, std::size_t size) {
  std::vector<std::size_t> cuts;
  for (const char c : cut_bytes) cuts.push_back(size == 0 ? 0 : static_cast<unsigned char>(c) % (size + 1));
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

// A cut between every two of size bytes.
inline std::vector<std::size_t> EveryCut(std::size_t size) {
  std::vector<std::size_t> every;
  for (std::size_t i = 1; i < size; ++i) every.push_back(i);
  return every;
}

// Hands take the pieces of bytes between the sorted cuts, empty ones too.
template <typename Take>
void InPieces(std::string_view bytes, const std::vector<std::size_t>& cuts, Take take) {
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    take(bytes.substr(from, cut - from));
    from = cut;
  }
  take(bytes.substr(from));
}

// Pieces of 1 to 64 bytes, each after a delay of 0 to max_delay_ms, until
// the input is used up.
struct TimedChunks {
  std::vector<std::int64_t> delays;
  std::vector<std::string> chunks;
};

inline TimedChunks ConsumeTimedChunks(FuzzedDataProvider& input, std::int64_t max_delay_ms) {
  TimedChunks timed;
  while (input.remaining_bytes() > 0) {
    timed.delays.push_back(input.ConsumeIntegralInRange<std::int64_t>(0, max_delay_ms));
    timed.chunks.push_back(input.ConsumeBytesAsString(input.ConsumeIntegralInRange<std::size_t>(1, 64)));
  }
  return timed;
}

}  // namespace pollwick::fuzz_support
