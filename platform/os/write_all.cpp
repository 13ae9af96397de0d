// Positioned writes of whole buffers, for files the door must never leave
// half-written by a short write.
#include "platform/os/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace pollwick {

int WriteAllAt(int fd, std::int64_t offset, std::string_view data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd, data.data() + done, data.size() - done,
                               static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace pollwick
