// Everything the door shows goes through PrintText: to the caller over the
// caller's line, and to the local console through the ANSI interpreter.
#pragma once

#include <string_view>

#include "door/text/line_end.h"

namespace pollwick {

struct Door;

void PrintText(Door& door, LineEnd end, std::string_view text);

}  // namespace pollwick
