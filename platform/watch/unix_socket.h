// The watch socket's address on both ends: the door binds it, the watcher
// connects to it, and a path too long for an address is refused on both.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <optional>
#include <string>

namespace pollwick {

// The address of a Unix socket at path; nothing when the path does not fit.
std::optional<sockaddr_un> UnixSocketAddress(const std::string& path);

// A stream socket (close-on-exec) connected to the Unix socket at path: its
// descriptor, or -1 with errno set (ENAMETOOLONG for a path that does not fit).
int ConnectUnixSocket(const std::string& path);

// The user of the process at the other end of a connected Unix socket, as
// the kernel recorded it at connect; nothing when it cannot be told.
std::optional<uid_t> PeerUser(int fd);

}  // namespace pollwick
