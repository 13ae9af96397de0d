// The tally file's counts are 16-bit on disk; a count at the top stays there.
#pragma once

#include <cstdint>

namespace pollwick {

inline constexpr std::int16_t kMaxCount = 32767;

}  // namespace pollwick
