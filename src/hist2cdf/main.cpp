// hist2cdf: converts a model-form history file into its netCDF form beside it.
//
//   hist2cdf -file -nostat -noucase <file>
//
// writes <file>.nc. The three options are required and fixed: the name is
// taken as a file name (-file), no statistics are added (-nostat) and variable
// names keep their case (-noucase). Exit status 0 on success; 1 with a
// message on standard error when the input is malformed or the output cannot
// be written (no .nc file is left behind); 2 on a wrong command line.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "history/history_conversion.h"
#include "text/fatal.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::strcmp(argv[1], "-file") != 0 || std::strcmp(argv[2], "-nostat") != 0 ||
      std::strcmp(argv[3], "-noucase") != 0 || argv[4][0] == '\0') {
    std::fputs("usage: hist2cdf -file -nostat -noucase <file>\n", stderr);
    return 2;
  }
  const std::string in = argv[4];
  try {
    vantor::convert_history(in, in + ".nc");
  } catch (const vantor::Fatal& f) {
    std::fputs(("hist2cdf:" + f.joined()).c_str(), stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hist2cdf: %s: %s\n", in.c_str(), e.what());
    return 1;
  }
  return 0;
}
