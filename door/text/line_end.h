// The only line ending the door writes.
#pragma once

#include <string_view>

namespace pollwick {

inline constexpr std::string_view CrLf{"\r\n"};

// Whether a piece of text is ended with CrLf when it is written.
enum class LineEnd { kNone, kCrLf };

}  // namespace pollwick
