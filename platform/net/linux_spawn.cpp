// posix_spawn with pipes, a deadline and a kill: the one way this backend
// runs other programs.
#include "net/linux_spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ce::linuxnet {

namespace {

// Finds a program in a list of absolute folders, runs it with a fixed environment, and turns the
// outcome into a CommandResult or a line of text. RunCommand sends the child's two output streams
// into pipes and polls them until both close, then waits for the exit; at the deadline it kills
// the child. A descriptor of -1 means closed throughout, and the loop relies on that to know which
// streams are left. Once a child has started, RunCommand reaps it before returning.
constexpr const char* kToolPath = "PATH=/usr/bin:/bin:/usr/sbin:/sbin";

uint64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

// Appends what is readable on fd; false at end of file or on error.
bool Drain(int fd, std::string* into, size_t maxOutput) {
  char buffer[4096];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      // Output beyond the limit is read and dropped, so the child does not block on a full pipe.
      // With a limit of 65,536 and 65,000 bytes held, a read of 4096 adds 536.
      size_t room = maxOutput > into->size() ? maxOutput - into->size() : 0;
      into->append(buffer, std::min(room, static_cast<size_t>(n)));
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    // On a non-blocking pipe these two mean "empty for now", so the stream stays open; other
    // errors end it.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

// Setting -1 makes a second call harmless, so the error paths and the end of RunCommand can close
// without asking what is still open.
void CloseIfOpen(int* fd) {
  if (*fd >= 0) close(*fd);
  *fd = -1;
}

}  // namespace


std::string FindTool(const std::vector<std::string>& dirs, std::string_view name) {
  // A name with a slash could lead out of the listed folders, so it finds nothing.
  if (name.empty() || name.find('/') != std::string_view::npos || name == "." || name == "..")
    return {};
  for (const std::string& dir : dirs) {
    // A relative folder would depend on the current directory, and RunCommand refuses a path that
    // is not absolute.
    if (dir.empty() || dir.front() != '/') continue;
    std::string path = dir + "/" + std::string(name);
    struct stat st{};
    // stat follows symbolic links, so a link to an executable regular file counts; a folder,
    // though it may pass the X_OK test, does not.
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
      return path;
  }
  return {};
}

CommandResult RunCommand(const std::string& path, const std::vector<std::string>& args,
                         uint32_t timeoutMs, size_t maxOutput) {
  CommandResult result;
  if (path.empty() || path.front() != '/') {
    result.failure = "not an absolute path";
    return result;
  }
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // O_CLOEXEC keeps these descriptors out of the programs started; the child's copies on 1 and 2,
  // made by dup2, do not carry the flag.
  if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + strerror(errno);
    CloseIfOpen(&outPipe[0]);
    CloseIfOpen(&outPipe[1]);
    return result;
  }

  std::vector<std::string> argvStore;
  argvStore.reserve(args.size() + 1);
  argvStore.push_back(path);
  argvStore.insert(argvStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into argvStore's strings, so it must stay unchanged until the spawn is done.
  for (std::string& a : argvStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string envPath = kToolPath, envLang = "LANG=C", envLcAll = "LC_ALL=C";
  char* envp[] = {envPath.data(), envLang.data(), envLcAll.data(), nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // Blocked and ignored signals are inherited through exec. The child therefore starts with an
  // empty mask and with default handling of SIGPIPE and SIGCHLD, whatever the host has set.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The parent must give up its write ends: while it held them, the reads would not reach end of
  // file when the child exits.
  CloseIfOpen(&outPipe[1]);
  CloseIfOpen(&errPipe[1]);
  if (rc != 0) {
    // posix_spawn returns the error number itself, so rc is described and not errno.
    result.failure = std::string("cannot start: ") + strerror(rc);
    CloseIfOpen(&outPipe[0]);
    CloseIfOpen(&errPipe[0]);
    return result;
  }
  result.started = true;
  // Drain reads until nothing is left, which on a blocking pipe would hang while the child is
  // silent.
  fcntl(outPipe[0], F_SETFL, O_NONBLOCK);
  fcntl(errPipe[0], F_SETFL, O_NONBLOCK);

  const uint64_t deadline = MonotonicMs() + timeoutMs;
  int status = 0;
  bool reaped = false;
  while (!reaped) {
    uint64_t now = MonotonicMs();
    if (now >= deadline) {
      kill(pid, SIGKILL);
      result.timedOut = true;
      // SIGKILL cannot be caught, so this wait collects the child and leaves no zombie.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      reaped = true;
      break;
    }
    if (outPipe[0] < 0 && errPipe[0] < 0) {
      // Both pipes closed: wait for the exit itself, in short steps.
      pid_t w = waitpid(pid, &status, WNOHANG);
      if (w == pid) {
        reaped = true;
        break;
      }
      // Any other waitpid error would repeat, so the loop ends and the code after it cleans up.
      if (w < 0 && errno != EINTR) break;
      timespec step{0, 5 * 1000 * 1000};
      nanosleep(&step, nullptr);
      continue;
    }
    pollfd fds[2];
    nfds_t count = 0;
    int* owners[2];
    std::string* sinks[2];
    if (outPipe[0] >= 0) {
      fds[count] = {outPipe[0], POLLIN, 0};
      owners[count] = &outPipe[0];
      sinks[count++] = &result.out;
    }
    if (errPipe[0] >= 0) {
      fds[count] = {errPipe[0], POLLIN, 0};
      owners[count] = &errPipe[0];
      sinks[count++] = &result.err;
    }
    uint64_t left = deadline - now;
    // A wait is at most a second, which also keeps the value within poll's int: 2500 ms left with
    // no output means waits of about 1000, 1000 and 500.
    int ready = poll(fds, count, static_cast<int>(left > 1000 ? 1000 : left));
    if (ready < 0 && errno != EINTR) break;
    for (nfds_t i = 0; ready > 0 && i < count; ++i) {
      // A hang-up without data also sets revents; Drain then meets the end of file and the stream
      // is closed.
      if (fds[i].revents == 0) continue;
      if (!Drain(fds[i].fd, sinks[i], maxOutput)) CloseIfOpen(owners[i]);
    }
  }
  CloseIfOpen(&outPipe[0]);
  CloseIfOpen(&errPipe[0]);
  if (!reaped) {
    // poll or waitpid failed in a way that cannot be waited out.
    kill(pid, SIGKILL);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.timedOut = true;
  }
  // status holds an exit code only after a normal exit; otherwise exitCode keeps its -1.
  if (!result.timedOut && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// The outcomes are tested in order, since each later one has meaning only if the earlier did not
// apply: exitCode is also -1 for a program that never started or was stopped.
std::string DescribeFailure(const std::string& path, const std::vector<std::string>& args,
                            const CommandResult& result) {
  std::string line = "norvane: " + path;
  for (const std::string& a : args) line += " " + a;
  if (!result.started) {
    line += ": " + result.failure;
  } else if (result.timedOut) {
    line += ": no answer in time, stopped";
  } else if (result.exitCode < 0) {
    line += ": killed by a signal";
  } else {
    line += ": failed with exit code " + std::to_string(result.exitCode);
  }
  std::string_view err(result.err);
  size_t end = err.find('\n');
  // Without a newline, end is npos and the whole text is taken.
  err = err.substr(0, end);
  if (!err.empty()) line += " (" + std::string(err) + ")";
  return line;
}

}  // namespace ce::linuxnet
