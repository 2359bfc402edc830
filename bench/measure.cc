// Runs a program with its keys typed ahead and reports what it cost:
//
//   kettochi_measure KEYS_FILE OUTPUT_FILE PROGRAM [ARGUMENTS...]
//
// The keys go into a pipe, closed after them, that becomes the program's
// standard input; its standard output goes to OUTPUT_FILE (say /dev/null),
// its standard error to /dev/null. Prints one line of JSON: wall time from
// fork to the end of wait4, user and system time, peak resident memory and
// how the program ended.
//
// Linux keeps, in the peak resident memory of a process, the peak of the
// memory it had before exec; a program started from a large one (Python, a
// shell holding much) would report its parent's size. This launcher is small
// and linked statically, so the figure is the program's own, or this
// launcher's few hundred KiB if that were larger.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "kettochi_measure: %s: %s\n", what, std::strerror(errno));
  std::exit(2);
}

std::vector<char> read_file(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path);
  std::vector<char> data;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path);
    }
    data.insert(data.end(), buf, buf + n);
  }
  close(fd);
  return data;
}

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fputs("usage: kettochi_measure KEYS_FILE OUTPUT_FILE PROGRAM [ARGUMENTS...]\n", stderr);
    return 2;
  }
  const std::vector<char> keys = read_file(argv[1]);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC) != 0) fail("pipe");
  // All the keys must fit in the pipe before the program starts.
  if (keys.size() > 65536 && fcntl(pipe_fds[1], F_SETPIPE_SZ, static_cast<int>(keys.size())) < 0)
    fail("enlarging the pipe for the keys");
  for (std::size_t done = 0; done < keys.size();) {
    const ssize_t n = write(pipe_fds[1], keys.data() + done, keys.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail("writing the keys");
    }
    done += static_cast<std::size_t>(n);
  }
  close(pipe_fds[1]);

  const int out = open(argv[2], O_WRONLY | O_CLOEXEC);
  if (out < 0) fail(argv[2]);
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) fail("/dev/null");

  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t pid = fork();
  if (pid < 0) fail("fork");
  if (pid == 0) {
    if (dup2(pipe_fds[0], 0) < 0 || dup2(out, 1) < 0 || dup2(null, 2) < 0) _exit(126);
    execve(argv[3], argv + 3, environ);
    _exit(127);
  }
  close(pipe_fds[0]);
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0)
    if (errno != EINTR) fail("wait4");
  clock_gettime(CLOCK_MONOTONIC, &end);

  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  std::printf(
      "{\"wall_s\": %.6f, \"user_s\": %.6f, \"sys_s\": %.6f, \"maxrss_kib\": %ld, \"exit\": %d, \"signal\": %d}\n",
      wall, seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss,
      WIFEXITED(status) ? WEXITSTATUS(status) : -1, WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 0;
}
