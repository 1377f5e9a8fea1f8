// The panel's fields from other sources: storm-filter files, CCC, CRU, DCCC and ECCC.
#include "panel/other_sources.h"

#include <sys/stat.h>

#include "text/fatal.h"
#include "text/file_end.h"
#include "text/fixed_columns.h"
#include "text/line_stream.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// Layout of a storm-filter data line: eight fields of ten columns each; the decimals are passed to
// parse_real_field.
constexpr int kStormPerLine = 8;
constexpr int kStormWidth = 10;
constexpr int kStormDecimals = 3;

}  // namespace

OtherSources::OtherSources(const RunCatalogue& cat, FieldCatalogue& fields, CccReader& ccc, CruReader& cru)
    : cat_(cat), fields_(fields), ccc_(ccc), cru_(cru) {
  CFILEA.reserve(260);
  title_.reserve(200);
}

// Picks the source from the leading characters of the name; a name matching none of the prefixes
// leaves obtain with nullopt for the caller to handle.
std::optional<FieldValue> OtherSources::obtain(const FieldRead& r, const Carried& carried) {
  const Name8& n = r.name;
  const int iper = r.period;
  const int irun = r.run;
  // Starts as the requested level; the CCC branches replace it with the level the CCC reader used.
  level_ = r.level;
  if (n.sub(1, 2) == "ST") return stormfilter(r, carried);
  if (n.sub(1, 3) == "CCC") {
    // The CCC variable code is characters 5–6 of the name.
    FieldValue v = ccc_.readfielccc(n.sub(5, 6), r);
    level_ = ccc_.level();
    return v;
  }
  // The CRU code is characters 5–8, read with the catalogue's season setting.
  if (n.sub(1, 3) == "CRU") return cru_.getcru(n.sub(5, 8), iper, cat_.LSEAS3);
  if (n.sub(1, 4) == "DCCC") {
    const std::string_view code = n.sub(6, 7);
    FieldValue model = ccc_.readfielccc(code, r);
    level_ = ccc_.level();
    // Both GT and TE are compared with the observed temperature TOBS, PR with observed
    // precipitation POBS.
    if (code == "GT" || code == "TE") {
      CZTMP = "TOBS";
    } else if (code == "PR") {
      CZTMP = "POBS";
    } else {
      throw Fatal((FreeLine() << "** Error: unknown variable name" << n.view()).str());
    }
    const FieldValue obs = cru_.getcru(CZTMP.view(), iper, cat_.LSEAS3);
    // Model minus observation, without a value wherever the observation has none.
    const MissingTest no_obs(obs.flag);
    for (int i = 0; i < kStdPoints; ++i) {
      const auto k = static_cast<std::size_t>(i);
      model.field[k] = no_obs(obs.field[k]) ? obs.flag : model.field[k] - obs.field[k];
    }
    // The difference takes the observation's units and flag, so its missing points read as missing
    // under that flag, and adds the observation's files to the model's source.
    model.units = obs.units;
    model.flag = obs.flag;
    for (const std::string& f : obs.source.files) model.source.read_from(f);
    model.source.title = "CCCGCM - CRUOBS";
    return model;
  }
  if (n.sub(1, 4) == "ECCC") {
    const std::string_view code = n.sub(6, 7);
    // The companion lies ten slots lower: a single run of the first group of
    // ten, or an ensemble of it, has none.
    if ((irun >= 0 && irun <= 10) || (irun < 0 && irun >= -10)) {
      throw Fatal((FreeLine() << "** Error: no companion run ten slots below run" << irun << "for"
                              << n.content()).str());
    }
    FieldValue run = ccc_.readfielccc(code, r);
    level_ = ccc_.level();
    const int companion = irun >= 0 ? irun - 10 : irun + 10;
    // The companion is read at the level the first read settled on, so both fields are at the same
    // level.
    const FieldValue other = ccc_.readfielccc(code, {n, iper, companion, level_});
    for (std::size_t i = 0; i < static_cast<std::size_t>(kStdPoints); ++i) run.field[i] -= other.field[i];
    title_.assign(run.source.title.content());
    title_ += " minus ";
    title_ += other.source.title.content();
    // The companion's source files are joined to the run's before the title is replaced by "run
    // title minus companion title".
    run.source.take(other.source);
    run.source.title = title_;
    if (other.units) run.units = other.units;
    if (other.mask) run.mask = other.mask;
    return run;
  }
  return std::nullopt;
}

FieldValue OtherSources::stormfilter(const FieldRead& r, const Carried& carried) {
  const Name8& n = r.name;
  // Characters 3–5 name the storm-filter run, 6–8 its season.
  CZF = n.sub(3, 5);
  CZM = n.sub(6, 8);
  if (CZF == "MOD") {
    CFILEA = SiteConfig::join(cat_.site.stormfilter_dir, "Runpresa/stormfilt.pres");
  } else if (CZF == "34A") {
    CFILEA = SiteConfig::join(cat_.site.stormfilter_dir, "Run34m2a/stormfilt.34m2a");
  } else {
    throw Fatal((FreeLine() << "** Error: unknown storm-filter run" << CZF.view().substr(0, 3) << "in field name"
                            << n.content()).str());
  }
  // The land mask of the storm-filter data's grid.
  FieldValue v = fields_.read({Name8("LMASK"), 1, r.run, 1}, carried);
  if (CZM == "DJF") CFILEA += ".djf.dat";
  else if (CZM == "JJA") CFILEA += ".jja.dat";
  read_stormfilter_file();
  v.source.read_from(CFILEA);
  v.nlon = kStdLon;
  v.nlat = kStdLat;
  v.field.assign(ZSTORMT31.begin(), ZSTORMT31.end());
  v.units = Units30("m");
  return v;
}

void OtherSources::read_stormfilter_file() {
  LineStream& in = in_;
  // stat tells a file that exists but cannot be opened apart from one that is not there.
  if (!in.open(CFILEA)) {
    struct stat st;
    if (::stat(CFILEA.c_str(), &st) == 0) throw Fatal("*** Error (dopanel): cannot open file " + CFILEA);
    throw Fatal({"", "*** Error (dopanel): file not found: " + CFILEA});
  }
  std::string_view line;
  const auto ends = [&] {
    throw Fatal("*** Error (dopanel): file ends after line " + fmt_free(static_cast<long long>(in.line_number())) +
                " before its 4608 values: " + CFILEA);
  };
  // The file must hold at least a header line; 4608 values at eight per line take 576 more lines.
  if (!in.next(line)) ends();  // the first line is skipped
  int v = 0;
  while (v < kStdPoints) {
    if (!in.next(line)) ends();
    for (int f = 0; f < kStormPerLine && v < kStdPoints; ++f, ++v) {
      // Columns are 1-based: f = 0 reads columns 1–10, f = 7 reads 71–80.
      const std::size_t a = static_cast<std::size_t>(f * kStormWidth) + 1;
      if (!parse_real_field(columns(line, a, a + kStormWidth - 1), kStormDecimals, ZSTORMT31[static_cast<std::size_t>(v)])) {
        throw Fatal("*** Error (dopanel): not a number in columns " + fmt_free(static_cast<int>(a)) + "-" +
                    fmt_free(static_cast<int>(a) + kStormWidth - 1) + " of line " +
                    fmt_free(static_cast<long long>(in.line_number())) + " of file " + CFILEA);
      }
    }
  }
  // Past the 4608 values only blank lines may follow: a line too many would
  // mean that the values read are not the ones the file meant.
  if (const std::size_t extra = first_nonblank_line(in)) {
    // The stream is closed before throwing, as on success, so in_ starts closed at the next
    // storm-filter read.
    in.close();
    throw Fatal("*** Error (dopanel): line " + fmt_free(static_cast<long long>(extra)) + " of file " + CFILEA +
                " lies past its 4608 values");
  }
  in.close();
}

}  // namespace vantor
