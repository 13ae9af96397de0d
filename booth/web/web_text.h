// Text of the configuration as the web sees it: code page 437 turned into
// Unicode (UTF-8), then escaped for the place it goes, an HTML page, a JSON
// string or a link.
#pragma once

#include <string>
#include <string_view>

namespace pollwick {

// A configuration line as UTF-8: ANSI sequences a sysop put in it for the
// callers are dropped, a tab stays, and every other byte becomes its code
// page 437 glyph.
std::string WebText(std::string_view cp437);

// UTF-8 text safe inside an HTML element or a quoted attribute.
std::string HtmlEscaped(std::string_view utf8);

// UTF-8 text as a JSON string, quotes included.
std::string JsonQuoted(std::string_view utf8);

// Bytes of a file name as one segment of a relative link: everything but
// letters, digits and - . _ ~ becomes %XX.
std::string PercentEncoded(std::string_view name);

}  // namespace pollwick
