// Code page 437, the PC's character set, as the sysop's terminal shows it.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

// Code page 437 byte as UTF-8.
std::string_view Cp437ToUtf8(std::uint8_t byte);

}  // namespace pollwick
