// Test helper: runs a piece of code in a forked child whose writes may fail
// (a file-size limit, standard output on a full device) or whose memory is
// limited, and reports how it ended.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "text/fatal.h"

namespace vantor::test {

struct ChildOptions {
  long long file_limit = -1;  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored); -1: no limit
  bool stdout_full = false;   // standard output on /dev/full
  std::string dir;            // working directory of the child; empty: the test's own
  long long memory_limit = -1;  // RLIMIT_AS in bytes; -1: no limit

  // Files may not grow past `bytes`; the child works in `dir` (empty: here).
  static ChildOptions limit(long long bytes, std::string dir = {}) {
    ChildOptions o;
    o.file_limit = bytes;
    o.dir = std::move(dir);
    return o;
  }
  // The child's address space may not grow past `bytes`: an allocation
  // beyond it fails (std::bad_alloc) instead of being made.
  static ChildOptions memory(long long bytes) {
    ChildOptions o;
    o.memory_limit = bytes;
    return o;
  }
  // Standard output goes to a full device when `full`.
  static ChildOptions full_stdout(bool full = true) {
    ChildOptions o;
    o.stdout_full = full;
    return o;
  }
};

struct ChildResult {
  int status = -1;    // exit status; -1 when the child did not exit normally
  std::string out;    // what it wrote on standard output (unless stdout_full)
  std::string err;    // what it wrote on standard error
  std::string fatal;  // the lines of a Fatal that escaped `body`, joined
};

namespace detail {

inline std::string slurp(std::FILE* f) {
  std::string s;
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
  return s;
}

}  // namespace detail

// Runs `body` in a child process and waits for it. The child's exit status is
// what `body` returns; a Fatal escaping `body` gives status 99 with its lines
// in `fatal`. The size limit also holds for the temporary files that take
// the child's standard output and error and the Fatal: keep those short.
inline ChildResult run_in_child(const std::function<int()>& body, const ChildOptions& opt = {}) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  std::FILE* fatal = std::tmpfile();
  ChildResult r;
  if (!out || !err || !fatal) return r;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!opt.dir.empty() && chdir(opt.dir.c_str()) != 0) _exit(98);
    if (opt.stdout_full) {
      const int fd = open("/dev/full", O_WRONLY);
      if (fd < 0 || dup2(fd, 1) < 0) _exit(98);
    } else if (dup2(fileno(out), 1) < 0) {
      _exit(98);
    }
    if (dup2(fileno(err), 2) < 0) _exit(98);
    if (opt.file_limit >= 0) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit lim{static_cast<rlim_t>(opt.file_limit), static_cast<rlim_t>(opt.file_limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(98);
    }
    if (opt.memory_limit >= 0) {
      const rlimit lim{static_cast<rlim_t>(opt.memory_limit), static_cast<rlim_t>(opt.memory_limit)};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(98);
    }
    int status = 0;
    try {
      status = body();
    } catch (const Fatal& f) {
      const std::string j = f.joined();
      std::fwrite(j.data(), 1, j.size(), fatal);
      status = 99;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    std::fflush(fatal);
    _exit(status);
  }
  int ws = 0;
  if (pid > 0 && waitpid(pid, &ws, 0) == pid && WIFEXITED(ws)) r.status = WEXITSTATUS(ws);
  r.out = detail::slurp(out);
  r.err = detail::slurp(err);
  r.fatal = detail::slurp(fatal);
  std::fclose(out);
  std::fclose(err);
  std::fclose(fatal);
  return r;
}

}  // namespace vantor::test
