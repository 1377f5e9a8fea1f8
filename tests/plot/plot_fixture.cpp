// Test helper: writes plot files (data_gcm) by hand, in the exact layout the panel output uses.
#include "plot_fixture.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "text/number_format.h"

namespace vantor::plot::test {

namespace {

// The plot output's scale: s = 999.4 / amax, truncated when above 1.
double scale_of(const std::vector<double>& v) {
  // amax starts at 0 and ignores NaN holes, so a field of only zeros or holes gets scale 1; for
  // example amax 48 gives 999.4 / 48 = 20.82, truncated to 20, while amax 2000 gives 0.4997, kept
  // as is because it is below 1.
  double amax = 0.0;
  for (double x : v)
    if (!std::isnan(x)) amax = std::max(amax, std::fabs(x));
  if (amax <= 0.0) return 1.0;
  double s = 999.4 / amax;
  if (s > 1.0) s = std::trunc(s);
  // The quotient is 0 only when amax is infinite; scale 1 is used then.
  return s == 0.0 ? 1.0 : s;
}

// A single space stands in for empty text, so no quoted value or header line is written empty.
std::string blank_if_empty(const std::string& s) { return s.empty() ? " " : s; }

}  // namespace

// j runs outermost and i innermost, so i varies fastest as FixtureField::values requires; f
// receives 1-based indices, and every other panel setting keeps its default.
FixturePanel panel_of(const std::function<double(int, int)>& f, int nlon, int nlat, const std::string& name) {
  FixturePanel p;
  p.nlon = nlon;
  p.nlat = nlat;
  FixtureField fld;
  fld.name = name;
  for (int j = 1; j <= nlat; ++j)
    for (int i = 1; i <= nlon; ++i) fld.values.push_back(f(i, j));
  p.fields.push_back(fld);
  return p;
}

// The block has the header (titles, sizes, three contour lines), then, per field, a declaration,
// nlat rows of 5-wide integers and a rescaling line, then the field expression and the zonal-mean
// profiles of the first field.
std::vector<std::string> panel_lines(const FixturePanel& p) {
  std::vector<std::string> out;
  const int nname = static_cast<int>(p.fields.size());
  out.push_back("title='" + blank_if_empty(p.title) + "'");
  out.push_back("subtitle='" + blank_if_empty(p.subtitle) + "'  subtitle2='" + blank_if_empty(p.subtitle2) + "'");
  // nname is the number of fields written below; nhead and nterm are always 6 and 9.
  out.push_back("nlon=" + fmt_int(p.nlon, 4) + "  nlat=" + fmt_int(p.nlat, 4) + "  ipole=" + fmt_int(p.ipole, 2) +
                "  npanel=" + fmt_int(p.npanel, 4) + "  nname=" + fmt_int(nname, 4) + "  nhead=6  nterm=9");
  out.push_back(blank_if_empty(p.contour1));
  out.push_back(blank_if_empty(p.contour2));
  out.push_back(blank_if_empty(p.contour3));
  for (const FixtureField& f : p.fields) {
    // A field whose value count is not nlon * nlat throws std::runtime_error.
    if (f.values.size() != static_cast<std::size_t>(p.nlon * p.nlat))
      throw std::runtime_error("fixture field of the wrong size");
    // Each field has its own scale, written as anorm; the reader gets back 1.0001 * v for each
    // stored round(s * v) through the rescaling line below. For values 1..48, s = 20 and 48 is
    // written as 960.
    const double s = scale_of(f.values);
    out.push_back("real " + f.name + "(" + fmt_int(p.nlon, 4) + "," + fmt_int(p.nlat, 4) + "), anorm" +
                  "   anorm=" + fmt_exp0(s, 15, 8) + "   readf " + f.name + " '(i5)'");
    for (int j = 0; j < p.nlat; ++j) {
      std::string row;
      auto put = [&](int i) {
        const double v = f.values[static_cast<std::size_t>(i + p.nlon * j)];
        // Holes are written as -9999; every other value is rounded half away from zero into a
        // 5-wide column.
        append_int(row, std::isnan(v) ? -9999 : round_half_away(s * v), 5);
      };
      // A stored row starts at the middle column and wraps: for nlon 48, 0-based columns 24..47
      // then 0..23, i.e. i = 25..48 then 1..24.
      for (int i = p.nlon / 2; i < p.nlon; ++i) put(i);
      for (int i = 0; i < p.nlon / 2; ++i) put(i);
      out.push_back(row);
    }
    out.push_back(f.name + "= 1.0001*" + f.name + "/anorm #");
  }
  // The expression, or the first field's name when it is empty.
  out.push_back("field=" + (p.expr.empty() ? p.fields[0].name : p.expr) + " #");

  // Zonal means of the first field: all points (holes count as zero; a row
  // without a value is -9999), no land known, so the land profile is -9999
  // and the ocean one the mean of the values.
  std::vector<double> all, land, ocean;
  // lo and hi take only rows holding a value; when no row has one they stay crossed and become 0
  // below.
  double lo = 1.0e20, hi = -1.0e20;
  const std::vector<double>& v = p.fields[0].values;
  for (int j = 0; j < p.nlat; ++j) {
    double s = 0.0;
    int n = 0;
    for (int i = 0; i < p.nlon; ++i) {
      const double x = v[static_cast<std::size_t>(i + p.nlon * j)];
      if (std::isnan(x)) continue;
      s += x;
      ++n;
    }
    // all divides by nlon, counting holes as zero, while ocean divides by the number of values: a
    // row 2, 4, hole, hole with nlon 4 gives all 1.5 and ocean 3.
    all.push_back(n > 0 ? s / p.nlon : -9999.0);
    land.push_back(-9999.0);
    ocean.push_back(n > 0 ? s / n : -9999.0);
    if (n == 0) continue;
    lo = std::min({lo, all.back(), ocean.back()});
    hi = std::max({hi, all.back(), ocean.back()});
  }
  if (lo > hi) lo = hi = 0.0;
  // By default the axis runs from floor(lo) - 1 to ceil(hi) + 1: lo 1.5 and hi 3 give 0 and 4;
  // with no values at all it is -1 to 1.
  const double zmin = p.zmin.value_or(std::floor(lo) - 1.0), zmax = p.zmax.value_or(std::ceil(hi) + 1.0);
  out.push_back("real:y zonfield (" + fmt_int(p.nlat, 4) + ")," + " zonfieldl(" + fmt_int(p.nlat, 4) + ")," +
                " zonfieldo(" + fmt_int(p.nlat, 4) + ")" + "   real zmin,zmax   integer incz,jncz" +
                "   character cunits(8)" + "   zmin=" + fmt_exp0(zmin, 15, 8) + "   zmax=" + fmt_exp0(zmax, 15, 8) +
                "   incz=" + fmt_int(4, 6) + "   jncz=" + fmt_int(5, 6) + "   cunits='" + blank_if_empty(p.units) +
                "'   anorm=1.");
  auto row = [&](const std::vector<double>& z) {
    std::string r;
    // A whole profile, nlat values of 13 characters each, goes on one line.
    for (double x : z) append_exp0(r, x, 13, 5);
    return r;
  };
  out.push_back("readf zonfield  '(e13.5)'   .* all:");
  out.push_back(row(all));
  out.push_back("readf zonfieldl '(e13.5)'   .* land:");
  out.push_back(row(land));
  out.push_back("readf zonfieldo '(e13.5)'   .* ocean:");
  out.push_back(row(ocean));
  // The empty line closes the panel block.
  out.push_back("");
  return out;
}

// Panel blocks follow one another directly; leaving out "end" lets a test write a file without its
// closing line.
std::string plot_file_text(const std::vector<FixturePanel>& panels, bool end) {
  std::vector<std::string> lines;
  for (const FixturePanel& p : panels) {
    const std::vector<std::string> l = panel_lines(p);
    lines.insert(lines.end(), l.begin(), l.end());
  }
  if (end) lines.push_back("end");
  return join_lines(lines);
}

// A final newline adds no empty element, so split_lines undoes join_lines: "a\n\n" gives "a" and
// "", and empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('\n', p);
    if (e == std::string::npos) e = text.size();
    out.push_back(text.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

std::string join_lines(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

void write_text(const std::string& path, const std::string& text) {
  // Binary mode writes the text byte for byte; the stream state is tested after writing, so a
  // failed open and a failed write both throw.
  std::ofstream f(path, std::ios::binary);
  f << text;
  if (!f) throw std::runtime_error("cannot write " + path);
}

}  // namespace vantor::plot::test
