// Everything the door shows goes through PrintText: to the caller over the
// serial channel, and to the local console through the ANSI interpreter.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

struct Door;

// A call is remote when a port is named and the channel is open.
bool IsRemote(const Door& door);
void PrintText(Door& door, bool newline, std::string_view text);
bool CarrierPresent(Door& door, std::int16_t port);

}  // namespace pollwick
