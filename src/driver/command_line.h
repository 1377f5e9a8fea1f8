// The program's arguments: help, version, or none at all for a run.
#pragma once

#include <cstdio>
#include <optional>

namespace vantor {

inline constexpr const char* kUsageLine = "usage: vantor [--help | --version] < request";

// Answers the arguments that do not start a run, before any file is touched:
// "--help" or "-h" writes the usage on `out`, "--version" writes
// "vantor <version>" on `out`, followed by a line "git revision <revision>"
// when `revision` names the source revision of the build (both give status
// 0, or 1 with a message on `err` when `out` cannot be written); any other
// argument is refused on `err`, naming it, with the usage line (status 2).
// Returns the exit status when the program is to stop, nothing when it is to
// run (no arguments at all).
std::optional<int> answer_command_line(int argc, const char* const* argv, const char* version, std::FILE* out,
                                       std::FILE* err, const char* revision = nullptr);

// When the request stream `in` is a terminal, says on `err` (one line) that
// the request is read from it, so that a waiting program does not look hung.
void note_terminal_request(std::FILE* in, std::FILE* err);

}  // namespace vantor
