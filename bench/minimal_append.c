/* The floor for a journaled append: only the system calls a report program
 * makes on QUANTOMA.TXT (open, both locks, journal check, reserve, journal
 * write and syncs, the report's write, sync, journal removal and folder
 * sync), with the report's bytes read from a file instead of computed.
 *
 *   minimal_append REPORT_BYTES_FILE
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static char report[1 << 20];

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  const ssize_t length = in < 0 ? -1 : read(in, report, sizeof report);
  if (length <= 0) return 2;
  close(in);

  const int folder = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int fd = openat(folder, "QUANTOMA.TXT", O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) {
    fd = openat(folder, "QUANTOMA.TXT",
                O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW | O_CREAT | O_EXCL, 0666);
  }
  struct stat st;
  struct flock whole = {.l_type = F_WRLCK, .l_whence = SEEK_SET};
  if (fd < 0 || fstat(fd, &st) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || fcntl(fd, F_OFD_SETLK, &whole) != 0) {
    return 32;
  }
  if (openat(folder, "QUANTOMA.TXT-journal", O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) >= 0) return 32;
  if (fstat(fd, &st) != 0) return 32;
  if (fallocate(fd, FALLOC_FL_KEEP_SIZE, st.st_size, length) != 0) return 32;

  char journal[32];
  const int journal_length = snprintf(journal, sizeof journal, "%lld\n", (long long)st.st_size);
  const int j = openat(folder, "QUANTOMA.TXT-journal", O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (j < 0 || write(j, journal, (size_t)journal_length) != journal_length || fsync(j) != 0 || close(j) != 0) return 32;
  if (fsync(folder) != 0) return 32;
  for (ssize_t done = 0; done < length;) {
    const ssize_t n = write(fd, report + done, (size_t)(length - done));
    if (n <= 0) return 32;
    done += n;
  }
  if (fsync(fd) != 0 || unlinkat(folder, "QUANTOMA.TXT-journal", 0) != 0 || fsync(folder) != 0) return 32;
  close(fd);
  close(folder);
  return 0;
}
