// Unix socket addresses, and the watcher's connect.
#include "platform/watch/unix_socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace pollwick {

std::optional<sockaddr_un> UnixSocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // On Linux sun_path holds 108 bytes, so a 107-byte path still fits with its terminating NUL and
  // one of 108 is refused.
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int ConnectUnixSocket(const std::string& path) {
  const std::optional<sockaddr_un> address = UnixSocketAddress(path);
  if (!address) {
    // No system call has failed at this point, so errno is set by hand for RunWatchClient, which
    // prints it.
    errno = ENAMETOOLONG;
    return -1;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    // close() may overwrite errno, so connect's error is kept across it.
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

std::optional<uid_t> PeerUser(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  // The kernel supplies these credentials, not the peer; RefusePeer treats an empty result as a
  // refusal.
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return std::nullopt;
  return peer.uid;
}

}  // namespace pollwick
