// New output files where a symbolic link (or an old file) may already stand:
// no output is ever written through a link, and every output gets the mode
// the user's umask asks for.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

namespace vantor {

// The mode of a new file for others to read: 0666 less the process's umask.
mode_t new_file_mode();

// Throws a Fatal naming `path` when something other than a regular file or a
// symbolic link (a directory, a device, a pipe) stands at that path, so that
// creating the file there would need removing it. A missing path is fine.
void check_replaceable(const std::string& path);

// Removes what stands at `path` so that a new file can be created there: a
// regular file, or a symbolic link itself (never what it points to). Anything
// else is a Fatal (check_replaceable). A failed removal is left for the
// creation to report.
void make_room(const std::string& path);

// Creates `path` as a new file open for writing, with new_file_mode(). Fails
// (-1, errno set) when anything stands there, a link included: nothing is
// truncated and no link is followed. Returns the descriptor (close-on-exec).
int create_new(const std::string& path);

// Opens `path` for appending, creating it when missing. Fails (-1, errno
// ELOOP) when a symbolic link stands there.
int open_append(const std::string& path);

// A scratch file for reading and writing in the directory of `stem`: created
// exclusively under `stem` plus a fresh suffix and unlinked at once, so that
// nothing is left of it however the run ends. -1 (errno set) on failure.
int unnamed_scratch(const std::string& stem);

// The stream over a descriptor one of the above returned; null (errno set)
// when `fd` is -1 or no stream can be made, and then the descriptor is closed.
std::FILE* stream_of(int fd, const char* mode);

// A name `stem` plus six fresh characters under which nothing stands at this
// moment, for a library that creates its file by name: have it create the file
// exclusively (netCDF: NC_NOCLOBBER). Empty (errno set) on failure.
std::string fresh_name(const std::string& stem);

// Gives the regular file at `path` new_file_mode(), without following a link
// (for files a library created). False (errno set) on failure.
bool set_new_file_mode(const std::string& path);

// Cuts the regular file at `path` back to `size` bytes, without following a
// link: takes back what a run wrote last when it fails after all. Errors are
// ignored (the run is ending with an error already).
void cut_back(const std::string& path, std::uint64_t size) noexcept;

}  // namespace vantor
