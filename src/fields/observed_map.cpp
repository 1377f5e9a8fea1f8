// readdata: one observed map from a fixed-column text file, checked against
// the label and grid size the caller expects.
#include "fields/observed_map.h"

#include <string>

#include "text/fatal.h"
#include "text/file_end.h"
#include "text/fixed_text.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor {

namespace {

// " <clabel> data file " followed by the (always blank) file name slot.
std::string file_words(std::string_view clabel) {
  std::string s(clabel);
  s += " data file  ";
  return s;
}

// A text right-aligned in w columns; a longer text keeps its first w characters.
std::string right_text(std::string_view s, std::size_t w) {
  if (s.size() >= w) return std::string(s.substr(0, w));
  return std::string(w - s.size(), ' ') + std::string(s);
}

[[noreturn]] void read_error(std::string_view clabel, int record, int status) {
  std::string number("     record number=");
  append_int(number, record, 6);
  std::string code("     Iostat code  =");
  append_int(code, status, 6);
  throw Fatal({"", " *** Error reading " + file_words(clabel), number, code, ""});
}

// The next record, or the read-error message when the file has ended.
std::string_view next_record(LineStream& file, std::string_view clabel, int record) {
  std::string_view line;
  if (!file.next(line)) read_error(clabel, record, kReadEnd);
  return line;
}

}  // namespace

int map_code(char c) {
  if (c == ' ') return 0;
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return -1;
}

void readdata(LineStream& file, const ObservedMapRequest& want_map, std::span<double> map) {
  const auto [ckey, clabel, nlon, nlat, iform] = want_map;
  if (nlon < 1 || nlat < 1 || map.size() < static_cast<std::size_t>(nlon) * static_cast<std::size_t>(nlat)) {
    throw Fatal(" *** Error: no room for a map of " + std::to_string(nlon) + " x " + std::to_string(nlat) +
                " points of the " + std::string(clabel) + " data file");
  }
  double* amap = map.data();
  listing_line("");
  listing_line(" Reading " + file_words(clabel));

  // Header: label and grid size.
  int record = 1;
  std::string_view header = next_record(file, clabel, record);
  const Name8 ctmp(columns(header, 1, 8));
  std::int32_t file_lon = 0, file_lat = 0;
  if (!parse_int_field(columns(header, 9, 16), file_lon) ||
      !parse_int_field(columns(header, 17, 24), file_lat)) {
    read_error(clabel, record, kReadBadValue);
  }
  if (!same_text(ctmp.view(), ckey) || file_lon != nlon || file_lat != nlat) {
    std::string got("     File     label, longitude, latitude = ");
    got += ctmp.view();
    append_int(got, file_lon, 6);
    append_int(got, file_lat, 6);
    std::string want("     Expected label, longitude, latitude = ");
    want += right_text(ckey, 8);
    append_int(want, nlon, 6);
    append_int(want, nlat, 6);
    throw Fatal({"", " *** Fatal Error. Incorrect " + file_words(clabel), got, want, ""});
  }

  // Three lines of description.
  record = 4;
  for (int n = 0; n < 3; ++n) next_record(file, clabel, record);

  // Rows from north to south; each begins at the middle longitude.
  const int half = nlon / 2;
  const int east = nlon - half;  // values for longitudes half+1..nlon come first
  // File position (0-based) of longitude i.
  auto position = [half, east](int i) { return i > half ? i - half - 1 : east + i - 1; };
  for (int j = nlat; j >= 1; --j) {
    ++record;
    std::string_view line = next_record(file, clabel, record);
    double* row = amap + static_cast<std::ptrdiff_t>(j - 1) * nlon;
    if (iform == kCharacterForm) {
      for (int i = 1; i <= nlon; ++i) {
        const std::size_t col = 9 + static_cast<std::size_t>(position(i));
        const char c = col <= line.size() ? line[col - 1] : ' ';
        const int code = map_code(c);
        if (code < 0) {
          std::string rec("     record number   =");
          append_int(rec, record, 6);
          std::string lon("     longitude index =");
          append_int(lon, i, 6);
          std::string lat("     latitude  index =");
          append_int(lat, j, 6);
          throw Fatal({"", " *** Bad character in " + file_words(clabel), rec, lon, lat,
                       "     bad character   =" + std::string(1, c), ""});
        }
        row[i - 1] = code;
      }
    } else {
      // Parse in file order, so a bad field is met where the reader meets it.
      for (int p = 0; p < nlon; ++p) {
        const std::size_t a = 9 + 5 * static_cast<std::size_t>(p);
        double v = 0.0;
        if (!parse_real_field(columns(line, a, a + 4), 0, v)) read_error(clabel, record, kReadBadValue);
        const int i = p < east ? half + 1 + p : p - east + 1;
        row[i - 1] = v;
      }
    }
  }

  // The map is the whole file: past its last row only blank lines may follow.
  if (const std::size_t extra = first_nonblank_line(file)) {
    std::string where = file.path().empty() ? std::string() : " " + file.path();
    throw Fatal({"", " *** Error: line " + fmt_free(static_cast<long long>(extra)) + " of " + std::string(clabel) +
                         " data file" + where + " lies past its last row",
                 ""});
  }
}

}  // namespace vantor
