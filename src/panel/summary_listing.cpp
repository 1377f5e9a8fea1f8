// Writing the summary listing of each page, headings only when the quantity changes.
#include "panel/summary_listing.h"

#include "panel/panel_titles.h"
#include "stats/labels.h"

namespace vantor {

namespace {

// The first n characters of a text (blank-padded when it is shorter).
void append_first(std::string& out, std::string_view s, std::size_t n) {
  // k is the shorter of the text's length and n, so a longer text is cut and a shorter one padded
  // to exactly n characters.
  const std::size_t k = s.size() < n ? s.size() : n;
  out.append(s.substr(0, k));
  out.append(n - k, ' ');
}

}  // namespace

SummaryListing::SummaryListing(const RunCatalogue& cat, TextFile& summary) : cat_(cat), summary_(summary) {
  line_.reserve(256);
}

void SummaryListing::heading_rule() {
  summary_.line("");
  summary_.line(std::string_view("--------------------------------------------------------------------------------"));
  summary_.line("");
}

void SummaryListing::heading_line(const Expr200& expr, const Title80& title, std::string_view file_sep, int irun,
                                  bool sd) {
  // The file label and the ensemble label are joined into CH1, of which only the first 30
  // characters reach the line.
  CH1 = setfile(irun, cat_, kLabelWidth) + " " + mult_label(irun, sd);
  line_.assign("field: ");
  append_first(line_, expr.view(), 8);
  line_.append("   title: ");
  append_first(line_, title.view(), 16);
  line_.append(file_sep);
  append_first(line_, CH1.view(), 30);
  summary_.line(line_);
}

void SummaryListing::period_line(std::string_view period, std::string_view subtitle) {
  line_.assign("  ");
  append_first(line_, period, 10);
  line_.append("   ");
  line_.append(content(subtitle));
  summary_.line(line_);
}

void SummaryListing::panel_close(const PanelCall& call, const Title100& subtitle, const Title100& subtitle2,
                                 const std::array<bool, kMaxPanels>& sd, const SourceDescription& source) {
  const auto& expr1 = call.exprs[0];
  if (call.npanel == 1) {
    // A heading is written only when the expression differs from that of the last headed page, so
    // consecutive pages of one quantity share one heading.
    if (!(expr1 == CEXPRPREV)) {
      heading_rule();
      heading_line(expr1, source.title, "  file: ", call.ifila[0], sd[0]);
      CEXPRPREV = expr1;
    }
    summary_.line("");
    period_line(setper(call.iper[0], call.ifila[0], cat_, source, kLabelWidth), subtitle.view());
    return;
  }

  // ipan is 1-based, and each panel's texts go into its own slot so the last panel can list every
  // panel together.
  const auto p = static_cast<std::size_t>(call.ipan - 1);
  RUNTITSAV[p] = source.title;
  SUBTITSAV[p] = subtitle.view();
  SDSAV[p] = sd[p];
  // The period is made now, from this panel's own file and source, because `source` later
  // describes only the file read last.
  PERSAV[p] = setper(call.iper[p], call.ifila[p], cat_, source, kLabelWidth);
  // Panels before the last only save their texts and write nothing yet.
  if (call.ipan != call.npanel) return;

  const auto np = static_cast<std::size_t>(call.npanel);
  // Only panel 1's expression decides whether the headings of all the panels are written again.
  if (!(expr1 == CEXPRPREV)) {
    heading_rule();
    for (std::size_t i = 0; i < np; ++i) {
      heading_line(call.exprs[i], RUNTITSAV[i], "   file: ", call.ifila[i], SDSAV[i]);
    }
    CEXPRPREV = expr1;
  }
  summary_.line("");
  for (std::size_t i = 0; i < np; ++i) period_line(PERSAV[i].view(), SUBTITSAV[i].view());
  // The correlation text subtitle2 is indented by 15 blanks under the period lines.
  line_.assign(15, ' ');
  line_.append(subtitle2.content());
  summary_.line(line_);
}

}  // namespace vantor
