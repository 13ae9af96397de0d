// A vertical list of entries at a fixed place on an ANSI screen, one of them
// highlighted; the caller moves the highlight with the cursor keys (or 8 and
// 2) and chooses with Enter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pollwick {

struct Door;

struct ChoiceListStyle {
  bool capitals = false;
  std::int16_t item_foreground = 3;
  std::int16_t item_background = 0;
  std::int16_t highlight_foreground = 0;
  std::int16_t highlight_background = 7;
  std::int16_t bracket_foreground = 8;
};

// Returns the chosen entry, 1-based; selection follows the highlight.
std::int16_t ChoiceListViewer(Door& door, const std::vector<std::string>& entries, const ChoiceListStyle& style,
                              std::int16_t& selection, std::int16_t top_row, std::int16_t left_column);

}  // namespace pollwick
