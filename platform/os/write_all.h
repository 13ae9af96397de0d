// The one loop that puts every byte of a buffer into a file at a given place.
#pragma once

#include <cstdint>
#include <string_view>

namespace pollwick {

// Writes all of data at offset of a blocking descriptor, again after a signal.
// 0 when all is written, else the errno of the failure (EIO for a write that
// takes nothing).
int WriteAllAt(int fd, std::int64_t offset, std::string_view data);

}  // namespace pollwick
