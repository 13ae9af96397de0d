// The only line ending the door writes.
#pragma once

#include <string_view>

namespace pollwick {

inline constexpr std::string_view CrLf{"\r\n"};

}  // namespace pollwick
