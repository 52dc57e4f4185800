// kelvo_mount_prober FILE OTHER: holds FILE open and, for each offset read on standard input
// (one decimal number a line), reads 4096 bytes of it there, or looks up OTHER for -1; each
// answer is one line with the errno (0 for success; the first line is that of the open). The
// media tests touch their in-process mount only through such other processes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelvo_mount_prober FILE OTHER\n");
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  std::printf("%d\n", fd >= 0 ? 0 : errno);
  std::fflush(stdout);
  static char buffer[4096];
  long long offset = 0;
  while (std::scanf("%lld", &offset) == 1) {
    int result = 0;
    if (offset < 0) {
      struct stat status;
      result = stat(argv[2], &status) == 0 ? 0 : errno;
    } else {
      result = pread(fd, buffer, sizeof buffer, off_t(offset)) >= 0 ? 0 : errno;
    }
    std::printf("%d\n", result);
    std::fflush(stdout);
  }
  if (fd >= 0) close(fd);
  return 0;
}
