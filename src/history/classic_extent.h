// The extent a netCDF classic-format file (CDF-1, 64-bit offset CDF-2, CDF-5) declares in its header,
// read with plain reads so that a history file cut short is told from a whole one.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace vantor {

// What the header of a classic-format file says about the file's length.
struct ClassicExtent {
  int version = 0;                 // 1, 2 or 5 (the last byte of the magic)
  std::uint64_t header_bytes = 0;  // length of the header itself
  // Length the file needs so that every value of every variable is in it:
  // the header, the fixed-size variables and numrecs records of the record
  // variables. Padding after the very last value is not counted; a reader
  // never looks at it.
  std::uint64_t needed = 0;
  // The record count was written as the streaming value (all bits set),
  // which leaves it to the file's length; the records are then not part of
  // `needed`. (netCDF-C takes the value as a count of 2^32 - 1 records.)
  bool streaming = false;
  bool record_variables = false;  // some variable has the record dimension
  std::string error;              // why the header cannot be read; empty when it was read
};

// Reads the header at the start of the open file `fd`, which is `file_size`
// bytes long. Every count and length is checked against the file's length
// before it is used; nothing is allocated from a count that the file cannot
// hold. A header that cannot be read leaves its reason in `error`.
ClassicExtent read_classic_extent(int fd, std::uint64_t file_size);
// The same for a file whose whole contents are `bytes`.
ClassicExtent read_classic_extent(std::span<const std::uint8_t> bytes);

// Checks, before the netCDF library opens it, that the history file `path`,
// when it is of a classic format, holds all the data its header declares and
// names only types its format knows. Throws Fatal naming the file (and both
// lengths when the file is short) when it does not, when the header cannot
// be read, or when the header leaves the record count open while variables
// have records. A file of another format (netCDF-4) is left to the library.
void check_classic_extent(const std::string& path);
// The same for the file named `path` whose whole contents are `bytes` (held in memory).
void check_classic_extent(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vantor
