// Test helper: runs a built program in a directory.
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace vantor::plot::test {

// The file actions run in the child in order before exec: standard output to out, the error stream
// to out + ".err", both truncated, standard input from /dev/null so the program cannot wait for
// terminal input, and only then the change to dir, so relative out paths are opened from the
// caller's directory.
int run_program(const std::filesystem::path& dir, std::vector<std::string> args, const std::string& out) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string err = out + ".err";
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn does not search PATH, so args[0] must be a path; a failed spawn gives -1.
  const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc != 0) return -1;
  int st = 0;
  waitpid(pid, &st, 0);
  // A child ended by a signal also gives -1.
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

std::string chromium_path() {
  // The first of the two fixed paths that exists.
  for (const char* p : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

}  // namespace vantor::plot::test
