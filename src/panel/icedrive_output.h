// Monthly maps of the ice-sheet driving data in data_icedrive_ files, one file per quantity.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/missing_flags.h"
#include "stats/map_printout.h"
#include "text/arrays.h"
#include "text/fixed_text.h"
#include "text/text_file.h"

namespace vantor {

class IceDriveOutput {
 public:
  IceDriveOutput();
  IceDriveOutput(const IceDriveOutput&) = delete;
  IceDriveOutput& operator=(const IceDriveOutput&) = delete;

  // The map of field n (arr, nlon x nlat, units cunits) for period p. Period
  // 1 and every RUNOFT field start a new file; periods from 2 on go into the
  // open file when it holds the same quantity, and are skipped with a
  // warning line otherwise. The file is closed after month 12 and after a
  // RUNOFT map. Periods outside 0..13 and grids larger than 96 x 48 have no
  // map (a warning line each). Points without a value (`flag`, a failed
  // read's flag, not finite) are empty cells of the map, never numbers.
  void monthly(std::string_view n, const double* arr, const Units30& cunits, int nlon, int nlat, int p,
               double flag = kMissing);

  // Closes the open file, if any.
  void close() { file76_.close(); }

  // State of the current file and map.
  Name8 CKEYO;
  double SCALEO = 1.0;
  Name8 FLABO;
  FixedText<50> CFILEO;
  FixedText<200> CTITLEO;
  std::array<double, kStdPoints> ARRO{};
  std::array<double, kStdLon> ALONO{};
  std::array<double, kStdLat> ALATO{};

 private:
  void start_file(int nlon, int nlat);

  TextFile file76_;
  Name8 file_key_;  // name of the field whose file is open
  MapPrintout printout_;
  std::string line_;
};

}  // namespace vantor
