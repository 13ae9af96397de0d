// The numbers in the poll's files (the tally's counts, a voter record's choice,
// the journal's fields) are written low byte first, one byte at a time, so the
// files mean the same on every machine whatever its own byte order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pollwick {

// A count or a choice on disk.
inline constexpr std::size_t kInt16Size = 2;

// The low size bytes of value, lowest first.
inline void AppendLittleEndian(std::string& out, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The number in the first size bytes of bytes, which holds at least that many.
constexpr std::uint64_t DecodeLittleEndian(std::string_view bytes, std::size_t size) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i)
    value |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  return value;
}

inline void AppendInt16(std::string& out, std::int16_t value) {
  AppendLittleEndian(out, static_cast<std::uint16_t>(value), kInt16Size);
}

// Two bytes as a signed count: a damaged file may hold a negative one.
constexpr std::int16_t DecodeInt16(std::string_view bytes) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(DecodeLittleEndian(bytes, kInt16Size)));
}

}  // namespace pollwick
