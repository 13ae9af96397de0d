// The poll's results as one web page: a self-contained UTF-8 HTML5 file
// with no script and nothing loaded from elsewhere, its style and its bar
// chart (inline SVG) inside it, readable on a phone and by a screen reader.
#pragma once

#include <string>

#include "booth/web/web_results.h"

namespace pollwick {

std::string ResultsPage(const WebResults& results);

}  // namespace pollwick
