/* The start-up's baseline: a program that does nothing but send the caller
 * the bytes the door sent, in the door's own write sizes.
 *   replay_caller PTY BYTES SIZES
 * BYTES holds what the caller received, SIZES the length of each of the
 * door's writes, one a line. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 4) return 64;
  static char bytes[1 << 20];
  const int in = open(argv[2], O_RDONLY);
  const ssize_t total = in < 0 ? -1 : read(in, bytes, sizeof bytes);
  FILE* sizes = fopen(argv[3], "r");
  const int line = open(argv[1], O_WRONLY | O_NOCTTY);
  if (total < 0 || sizes == NULL || line < 0) return 1;
  ssize_t at = 0;
  for (long size; fscanf(sizes, "%ld", &size) == 1 && at + size <= total;) {
    for (ssize_t end = at + size; at < end;) {
      const ssize_t n = write(line, bytes + at, (size_t)(end - at));
      if (n <= 0) return 1;
      at += n;
    }
  }
  return at == total ? 0 : 1;
}
