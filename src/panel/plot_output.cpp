// Writing a panel's lines to the plot file and handing its close to the summary listing.
#include "panel/plot_output.h"

#include <algorithm>
#include <span>

#include "core/field_names.h"
#include "panel/plot_scaling.h"
#include "stats/area_means.h"
#include "stats/labels.h"
#include "text/fatal.h"
#include "text/int_row_format.h"
#include "text/number_format.h"

namespace vantor {

namespace {

// Longest row a run-time row format can count (three digits).
constexpr int kMaxFormatCount = 999;

}  // namespace

PlotOutput::PlotOutput(const RunCatalogue& cat, TextFile& plot, TextFile& summary)
    : listing(cat, summary), cat_(cat), plot_(plot) {
  line_.reserve(16 * 1024);
}

// Single quotes are doubled for the quoted strings of the plot file, so "it's" becomes "it''s".
void PlotOutput::append_quoted(std::string_view s) {
  for (char c : s) {
    line_.push_back(c);
    if (c == '\'') line_.push_back('\'');
  }
}

void PlotOutput::write(const PlotField& f) {
  const long long npts = static_cast<long long>(f.nlon) * f.nlat;
  // Each dimension is capped at 999 because the row formats count in three digits, and the total
  // is capped at kMaxPoints.
  if (f.nlon < 1 || f.nlat < 1 || npts > kMaxPoints || f.nlon > kMaxFormatCount || f.nlat > kMaxFormatCount) {
    throw Fatal(" *** Error: field " + std::string(content(f.name)) + " has a grid of " + std::to_string(f.nlon) +
                " x " + std::to_string(f.nlat) + " points, which the plot file cannot hold");
  }
  double s = scale_to_integers(f.arr, static_cast<int>(npts), IARR.data(), MissingTest(f.vmiss));
  // Name rules run after scaling, and they may shrink s, which then goes out as anorm.
  blank_by_name(f.name, f.arr, f.imap, static_cast<int>(npts), IARR.data(), s);
  if (f.kn == 1) header(f);
  field_lines(f, s);
  if (twin_) to_twin(f);
  // The closing lines and the listing follow only the name whose index equals the panel's name
  // count.
  if (f.kn == f.call.nname[static_cast<std::size_t>(f.call.ipan - 1)]) closing(f);
}

void PlotOutput::to_twin(const PlotField& f) {
  const PanelCall& c = f.call;
  const auto p = static_cast<std::size_t>(c.ipan - 1);
  const auto kk = static_cast<std::size_t>(f.kn - 1);
  const auto npts = static_cast<std::size_t>(f.nlon * f.nlat);
  CfPanel t;
  t.name = f.cnamez.content();
  t.ipan = c.ipan;
  t.nlon = f.nlon;
  t.nlat = f.nlat;
  t.arr = f.arr;
  t.iarr = IARR.data();
  t.vmiss = f.vmiss;
  // Zonal means go along only for name 1, since the header filled ZONARR from that field.
  t.zonal = f.kn == 1 ? &ZONARR : nullptr;
  t.title = TITLE.content();
  // The area means of this very field: the subtitle's when it holds them
  // (name 1 of a plain field), else formed here (a difference shows its
  // lines there, an expression its title, a later name is another field).
  if (f.kn == 1 && subtitle_holds_means_) {
    t.area_means = SUBTITLE.content();
  } else {
    means_ = globmean_line(std::span<const double>(f.arr, npts), std::span<const std::int32_t>(f.imap.data(), npts),
                           f.nlon, f.nlat, f.vmiss);
    t.area_means = means_;
  }
  t.statistics = SUBTITLE2.content();
  t.units_markup = f.cunits.view();
  t.expression = c.exprs[p].view();
  // The lines the field came from: both lines of a difference block. The
  // panel is the mean of a part of the year when every line names the same.
  const int first = c.idiff == 1 ? 0 : static_cast<int>(p);
  const int last = c.idiff == 1 ? 1 : static_cast<int>(p);
  for (int l = first; l <= last; ++l) {
    const auto ul = static_cast<std::size_t>(l);
    t.run.push_back(c.ifila[ul]);
    t.period.push_back(c.iper[ul]);
    t.level.push_back(c.level[ul]);
    const auto period = cf_period_of_label(setper(c.iper[ul], c.ifila[ul], cat_, f.sources[ul], kLabelWidth));
    t.time = l == first || period == t.time ? period : std::nullopt;
    for (const std::string& file : f.sources[ul].files) {
      auto& fs = t.source_files;
      // Source files are merged without duplicates, in the order first seen.
      if (std::find(fs.begin(), fs.end(), file) == fs.end()) fs.push_back(file);
    }
  }
  for (int k = 0; k < c.nname[p] && k < kNames; ++k) {
    if (!t.names.empty()) t.names.push_back(' ');
    t.names.append(c.names[p][static_cast<std::size_t>(k)].content());
  }
  // The first match wins: difference, then a significance name 1, then a standard deviation, then
  // a negative run number (ensemble mean), and otherwise a plain field.
  t.kind = c.idiff == 1                                 ? CfKind::difference
           : is_significance_name(c.names[p][0].view()) ? CfKind::significance
           : f.sd[p]                                    ? CfKind::ensemble_sd
           : c.ifila[p] < 0                             ? CfKind::ensemble_mean
                                                        : CfKind::field;
  t.field_index = f.kn;
  t.field_count = c.nname[p];
  t.field_name = c.names[p][kk].content();
  twin_->add(t);
}

void PlotOutput::titles(const PlotField& f) {
  const PanelCall& c = f.call;
  const auto p = static_cast<std::size_t>(c.ipan - 1);
  // Reset on each header, so to_twin reuses SUBTITLE only when this panel's titles filled it with
  // means.
  subtitle_holds_means_ = false;
  if (c.idiff == 0) {
    CLEV = is_significance_name(c.names[p][0].view()) ? "sig" : "lev";
    CHMULT = mult_label(c.ifila[p], f.sd[p]);
    const SourceDescription& src = f.sources[p];
    CHPER = setper(c.iper[p], c.ifila[p], cat_, src, kLabelWidth);
    line_.clear();
    append_title_layout(line_, src, c.exprs[p].view(), CHPER.view(), CLEV.view(), f.levels[p], CHMULT.view());
    TITLE = line_;
    // When the expression is the first name itself, SUBTITLE shows the field's area means. For any
    // other expression it shows the source title.
    if (c.exprs[p] == c.names[p][0]) {
      globmean(std::span<const double>(f.arr, static_cast<std::size_t>(f.nlon * f.nlat)),
               std::span<const std::int32_t>(f.imap.data(), static_cast<std::size_t>(f.nlon * f.nlat)), SUBTITLE,
               f.nlon, f.nlat, f.vmiss);
      subtitle_holds_means_ = true;
    } else {
      SUBTITLE = src.title.content();
    }
    return;
  }
  // A difference panel: line 1 minus line 2.
  line_.assign("diff : ");
  append_title_layout(line_, f.sources[0], c.exprs[0].view(), setper(c.iper[0], c.ifila[0], cat_, f.sources[0], kLabelWidth),
                      "lev", f.levels[0], mult_label(c.ifila[0], f.sd[0]));
  TITLE = line_;
  line_.assign("minus: ");
  append_title_layout(line_, f.sources[1], c.exprs[1].view(), setper(c.iper[1], c.ifila[1], cat_, f.sources[1], kLabelWidth),
                      "lev", f.levels[1], mult_label(c.ifila[1], f.sd[1]));
  SUBTITLE = line_;
}

void PlotOutput::header(const PlotField& f) {
  const PanelCall& c = f.call;
  const auto p = static_cast<std::size_t>(c.ipan - 1);
  const auto npts = static_cast<std::size_t>(f.nlon * f.nlat);
  const std::span<const double> arr(f.arr, npts);
  // The zonal means and their axis come from name 1, and axis_ holds them until the panel's
  // closing lines.
  axis_ = zonal_.zonmean(arr, std::span<const std::int32_t>(f.imap.data(), npts), ZONARR, c.ipan, f.nlon, f.nlat,
                         f.vmiss);

  // With one panel there is no correlation. Panel 1 saves its field and flag, and later panels are
  // compared against that saved field, so panel 1 must be written first.
  if (c.npanel == 1) {
    SUBTITLE2.clear();
  } else if (c.ipan == 1) {
    std::copy(f.arr, f.arr + npts, ARRSAV.begin());
    arrsav_flag_ = f.vmiss;
    SUBTITLE2.clear();
  } else {
    correl_.docorrel(std::span<const double>(ARRSAV.data(), npts), arr, f.nlon, f.nlat, SUBTITLE2, arrsav_flag_,
                     f.vmiss);
  }

  // Titles are built after SUBTITLE2, so the header lines below see both.
  titles(f);

  line_.assign("title='");
  append_quoted(TITLE.content());
  line_.push_back('\'');
  plot_.line(line_);

  line_.assign("subtitle='");
  append_quoted(SUBTITLE.content());
  line_.append("'  subtitle2='");
  append_quoted(SUBTITLE2.content());
  line_.push_back('\'');
  plot_.line(line_);

  line_.assign("nlon=");
  append_int(line_, f.nlon, 4);
  line_.append("  nlat=");
  append_int(line_, f.nlat, 4);
  line_.append("  ipole=");
  append_int(line_, c.ipole[p], 2);
  line_.append("  npanel=");
  append_int(line_, c.npanel, 4);
  line_.append("  nname=");
  append_int(line_, c.nname[p], 4);
  line_.append("  nhead=6  nterm=9");
  plot_.line(line_);

  plot_.line(c.contour[p][0].content());
  plot_.line(c.contour[p][1].content());
  // The third contour line is the panel's two contour lines joined for its run number.
  join_contours(c.contour[p], c.ifila[p], CONTMP);
  plot_.line(CONTMP.content());
}

void PlotOutput::field_lines(const PlotField& f, double s) {
  const std::string_view name = f.cnamez.content();
  line_.assign("real ");
  line_.append(name);
  line_.push_back('(');
  append_int(line_, f.nlon, 4);
  line_.push_back(',');
  append_int(line_, f.nlat, 4);
  line_.append("), anorm   anorm=");
  // anorm is the scale factor s, and the plotting program divides it out again.
  append_exp0(line_, s, 15, 8);
  line_.append("   readf ");
  line_.append(name);
  line_.append(" '(i5)'");
  plot_.line(line_);

  // One grid row per line, from the middle longitude eastward, then from longitude 1.
  const int half = f.nlon / 2;
  for (int j = 0; j < f.nlat; ++j) {
    const std::int32_t* row = IARR.data() + static_cast<std::ptrdiff_t>(j) * f.nlon;
    line_.clear();
    append_int_row(line_, row + half, f.nlon - half, 5);
    append_int_row(line_, row, half, 5);
    plot_.line(line_);
  }

  line_.assign(name);
  line_.append("= 1.0001*");
  line_.append(name);
  line_.append("/anorm #");
  plot_.line(line_);
}

void PlotOutput::append_zonal_row(int column, int nlat) {
  line_.clear();
  const auto& col = ZONARR[static_cast<std::size_t>(column - 1)];
  // One e13.5-style value is written per latitude, matching the readf format written before each
  // row.
  for (int j = 0; j < nlat; ++j) append_exp0(line_, col[static_cast<std::size_t>(j)], 13, 5);
  plot_.line(line_);
}

void PlotOutput::closing(const PlotField& f) {
  line_.assign("field=");
  line_.append(f.cexprz.content());
  // The closing uses the panel's plotted expression in its filtered form.
  line_.append(" #");
  plot_.line(line_);

  line_.assign("real:y zonfield (");
  append_int(line_, f.nlat, 4);
  line_.append("), zonfieldl(");
  append_int(line_, f.nlat, 4);
  line_.append("), zonfieldo(");
  append_int(line_, f.nlat, 4);
  line_.append(")   real zmin,zmax   integer incz,jncz   character cunits(8)   zmin=");
  append_exp0(line_, axis_.zmin, 15, 8);
  line_.append("   zmax=");
  append_exp0(line_, axis_.zmax, 15, 8);
  line_.append("   incz=");
  append_int(line_, axis_.incz, 6);
  line_.append("   jncz=");
  append_int(line_, axis_.jncz, 6);
  line_.append("   cunits='");
  append_quoted(f.cunits.content());
  line_.append("'   anorm=1.");
  plot_.line(line_);

  plot_.line("readf zonfield  '(e13.5)'   .* all:");
  append_zonal_row(1, f.nlat);
  plot_.line("readf zonfieldl '(e13.5)'   .* land:");
  append_zonal_row(2, f.nlat);
  plot_.line("readf zonfieldo '(e13.5)'   .* ocean:");
  append_zonal_row(3, f.nlat);
  // The empty line ends the panel's block in the plot file.
  plot_.line("");

  // The listing gets the source description of the line read last.
  listing.panel_close(f.call, SUBTITLE, SUBTITLE2, f.sd, f.last);
}

}  // namespace vantor
