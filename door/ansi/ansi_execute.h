// Carries out one complete ANSI sequence on the console model, strictly inside
// its text window: cursor moves, save/restore, erase and the colour attributes.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/screen/console.h"

namespace pollwick {

struct SavedCursor {
  std::int16_t SavedRow = 0;
  std::int16_t SavedColumn = 0;
};

// body: the parameter characters and the final letter, without ESC "[".
void AnsiExecute(Console& console, SavedCursor& saved, std::string_view body);

}  // namespace pollwick
