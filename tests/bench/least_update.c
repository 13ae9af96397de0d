/* The vote's baseline: the least a crash-safe vote must do to the disk, and
 * nothing else. It reads its inputs, says so with one byte on standard output,
 * waits for one byte on standard input (the caller's Enter), then
 *   writes a journal and flushes it, flushes the directory (the journal is a
 *   new name), rewrites the tally and flushes it, appends the voter record and
 *   flushes it, removes the journal;
 * then, for each REPORT named, writes the report's bytes to a temporary file,
 * flushes it and renames it over the report.
 *   least_update DIR TALLY RECORD [REPORT ...]
 * TALLY and RECORD are files in DIR holding the new tally and the record
 * (both "-": the reports alone); the voter file is DIR/poll.log, the tally
 * DIR/poll.tab; each REPORT is written from the file of its name plus
 * ".bytes". */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

struct bytes {
  char* data;
  ssize_t size;
};

static struct bytes slurp(int dir, const char* name) {
  struct bytes b = {NULL, -1};
  const int fd = openat(dir, name, O_RDONLY | O_CLOEXEC);
  const off_t size = fd < 0 ? -1 : lseek(fd, 0, SEEK_END);
  if (size < 0 || (b.data = malloc((size_t)size + 1)) == NULL) return b;
  b.size = pread(fd, b.data, (size_t)size, 0);
  close(fd);
  return b;
}

/* Written in pieces of 256 KB: one write of many megabytes is slower here
 * than the same bytes in such pieces. */
static int put(int fd, struct bytes b) {
  for (ssize_t at = 0; at < b.size;) {
    const size_t piece = b.size - at < (1 << 18) ? (size_t)(b.size - at) : (1 << 18);
    const ssize_t n = write(fd, b.data + at, piece);
    if (n <= 0) return 0;
    at += n;
  }
  return fsync(fd) == 0;
}

int main(int argc, char** argv) {
  if (argc < 4) return 64;
  const int dir = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int store = strcmp(argv[2], "-") != 0;
  const struct bytes tally = store ? slurp(dir, argv[2]) : (struct bytes){NULL, 0};
  const struct bytes record = store ? slurp(dir, argv[3]) : (struct bytes){NULL, 0};
  const int reports = argc - 4;
  struct bytes contents[8];
  if (dir < 0 || tally.size < 0 || record.size < 0 || reports > 8) return 1;
  for (int i = 0; i < reports; ++i) {
    char name[256];
    snprintf(name, sizeof name, "%s.bytes", argv[4 + i]);
    if ((contents[i] = slurp(dir, name)).size < 0) return 1;
  }
  char enter;
  if (write(STDOUT_FILENO, "r", 1) != 1 || read(STDIN_FILENO, &enter, 1) != 1) return 1;

  if (store) {
    const int journal = openat(dir, "poll.jnl", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (journal < 0 || !put(journal, tally) || fsync(dir) != 0) return 1;
    close(journal);
    const int tab = openat(dir, "poll.tab", O_WRONLY | O_CLOEXEC);
    if (tab < 0 || !put(tab, tally)) return 1;
    close(tab);
    const int log = openat(dir, "poll.log", O_WRONLY | O_APPEND | O_CLOEXEC);
    if (log < 0 || !put(log, record)) return 1;
    close(log);
    if (unlinkat(dir, "poll.jnl", 0) != 0) return 1;
  }

  for (int i = 0; i < reports; ++i) {
    char temporary[256];
    snprintf(temporary, sizeof temporary, "%s.new", argv[4 + i]);
    const int fd = openat(dir, temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !put(fd, contents[i]) || renameat(dir, temporary, dir, argv[4 + i]) != 0) return 1;
    close(fd);
  }
  return 0;
}
