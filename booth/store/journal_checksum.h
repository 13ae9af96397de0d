// The checksum that closes every journal: FNV-1a, 64 bits, over the bytes
// before it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

inline std::uint64_t JournalChecksum(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ULL;
  }
  return hash;
}

}  // namespace pollwick
