// Reading, averaging and converting the other climate model's monthly files.
#include "sources/ccc_reader.h"

#include <cctype>
#include <cmath>
#include <sys/stat.h>

#include "text/fatal.h"
#include "text/number_format.h"
#include "text/whole_number.h"
#include "text/shown_text.h"

namespace vantor {

namespace {

// Eta levels of the ten-level fields, level 1 at the top.
constexpr std::array<double, 10> ETA10 = {0.012, 0.038, 0.088, 0.16, 0.265,
                                          0.43,  0.633, 0.803, 0.915, 0.98};
constexpr int kCccLevels = 10;

bool file_exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool single_level(const Name8& c) {
  return c == "gt" || c == "ps" || c == "gc" || c == "to" || c == "pr";
}

}  // namespace

CccReader::CccReader(const RunCatalogue& cat)
    : cat_(cat), ARRCCC(kStdPoints), ARRCCCI(kCccMaxNx * kCccMaxNy) {
  CFILEC.reserve(260);
}

std::string CccReader::file_name(int slot, std::string_view code2) const {
  std::string name;
  build_file_name(slot, code2, name);
  return name;
}

void CccReader::build_file_name(int slot, std::string_view code2, std::string& name) const {
  name.assign(cat_.slot(slot).content());
  name += '_';
  for (char c : code2) name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  name += ".mon";
}

FieldValue CccReader::readfielccc(std::string_view code2, const FieldRead& r) {
  const int iper = r.period;
  const int irun = r.run;
  int level = r.level;
  FieldValue out;
  out.field.assign(kStdPoints, 0.0);
  double* field = out.field.data();
  // The code becomes part of a file name: letters and digits only.
  bool good = code2.size() == 2;
  for (char c : code2) good = good && std::isalnum(static_cast<unsigned char>(c));
  if (!good) {
    throw Fatal("*** Error (readfielccc): field code \"" + shown_text(code2) +
                "\" is not two letters or digits");
  }
  CFC = code2;
  lower(CFC.span());

  // What the read says of its source: no model kind, the levels (the title
  // shows 1000 x eta; a single level shows 1000) and twelve months whose
  // periods are their indices.
  SourceDescription& source = out.source;
  source.model_kind = "";
  source.level_values.clear();
  source.calendar_periods = false;
  source.set_calendar_months();

  // Levels.
  if (single_level(CFC)) {
    level = 1;
  } else {
    for (double eta : ETA10) source.level_values.push_back(eta * 1000.0);
    if (level == 0 || level > kCccLevels) level = kCccLevels;
    else if (level < 2) level = 1;
  }
  level_ = level;
  const int records_per_month = source.levels();

  zero(ARRCCC.data(), kStdPoints);
  int nmaps = 0;

  // Months and runs.
  if (iper < 0) {
    throw Fatal("*** Error (readfielccc): period " + fmt_free(iper) + " is not 0 or a month");
  }
  months_.set(iper, on(cat_.LSEAS3));
  const int first = irun >= 0 ? irun : 10 * ((-irun - 1) / 10) + 1;
  const int last = irun >= 0 ? irun : -irun;
  if (!RunCatalogue::valid_slot(first) || !RunCatalogue::valid_slot(last)) {
    throw Fatal("*** Error (readfielccc): run " + fmt_free(irun) + " names no catalogue slot");
  }

  for (int s = first; s <= last; ++s) {
    // An empty slot has no path to build a file name from.
    if (cat_.slot(s).blank()) {
      throw Fatal({"", "*** Error (dopanel): CCC read of run " + fmt_free(irun) + ": catalogue slot " + fmt_free(s) +
                           " is empty (no path in the run catalogue or vantor.site), so it has no file for field " +
                           CFC.str()});
    }
    build_file_name(s, code2, CFILEC);
    if (!file_exists(CFILEC)) throw Fatal({"", "*** Error (dopanel): file not found: " + CFILEC});
    if (!file_.open(CFILEC)) throw Fatal("*** Error (readfielccc): cannot open file " + CFILEC);
    source.read_from(CFILEC);
    for (int k = 1; k <= months_.mlast; ++k) {
      // Every month of a multi-level field holds all its levels; a month
      // before the last one read is stepped over to its end, so the next
      // month starts at its own first level.
      const int nrec = k < months_.mlast ? records_per_month : level;
      for (int l = 1; l <= nrec; ++l) {
        if (l != level || !months_.flagged(k)) {
          file_.skip(IHEADC);
          continue;
        }
        file_.read(IHEADC, ARRCCCI.data());
        const int nx = IHEADC.nx();
        if (nx < kStdLon || IHEADC.ny() < kStdLat) {
          file_.close();
          throw Fatal("*** Error (readfielccc): record of month " + fmt_free(k) + ", level " + fmt_free(l) +
                      " holds " + fmt_free(nx) + " x " + fmt_free(IHEADC.ny()) +
                      " values, fewer than 96 x 48, in file " + CFILEC);
        }
        for (int j = 0; j < kStdLat; ++j) {
          const double* row = ARRCCCI.data() + j * nx;
          double* sum = ARRCCC.data() + j * kStdLon;
          for (int i = 0; i < kStdLon; ++i) sum[i] += row[i];
        }
        ++nmaps;
      }
    }
    file_.close();
  }

  for (int i = 0; i < kStdPoints; ++i) field[i] = ARRCCC[static_cast<std::size_t>(i)] / nmaps;

  // Units and conversion by the code.
  double offset = 0.0, scale = 1.0;
  if (CFC == "gt" || CFC == "te") {
    out.units = Units30("@S@o@N@C");
    offset = 273.16;
  } else if (CFC == "qe") {
    out.units = Units30("kg/kg");
  } else if (CFC == "ue" || CFC == "ve") {
    out.units = Units30("m/s");
  } else if (CFC == "ps") {
    out.units = Units30("mb");
  } else if (CFC == "pr") {
    out.units = Units30("mm/day");
  } else if (CFC == "to") {
    out.units = Units30("m");
    scale = 9.80616;
  } else if (CFC == "gc") {
    out.units = Units30("flag");
    std::shared_ptr<StdMask> codes;
    if (FIRSTCCCMAP) codes = std::make_shared<StdMask>();
    for (int i = 0; i < kStdPoints; ++i) {
      // Ground cover -1 is land, 0 or more is not.
      const double n = std::round(field[i]);
      if (n == -1.0) field[i] = 1.0;
      else if (n >= 0.0) field[i] = 0.0;
      if (FIRSTCCCMAP) {
        long long m = 0;
        (*codes)[static_cast<std::size_t>(i)] =
            nearest_whole(field[i], m) && m >= INT32_MIN && m <= INT32_MAX ? static_cast<std::int32_t>(m) : 0;
      }
    }
    FIRSTCCCMAP = false;
    out.mask = codes;
  }
  for (int i = 0; i < kStdPoints; ++i) field[i] = (field[i] - offset) / scale;

  // Title from the tails of the first and last slot's paths.
  const auto tail = [](std::string_view p) { return p.size() > 4 ? p.substr(p.size() - 4) : p; };
  CAV1 = tail(cat_.slot(first).content());
  CAV2 = tail(cat_.slot(last).content());
  std::string title = "CCCGCM";
  title += CAV1.view();
  title += '-';
  title += CAV2.view();
  source.title = title;
  return out;
}

}  // namespace vantor
