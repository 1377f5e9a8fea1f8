// The overview at the top of the report.
#include "plot/overview_html.h"

#include <cmath>
#include <cstdio>

#include "plot/html_report.h"
#include "plot/metrics_csv.h"

namespace vantor::plot {

namespace {

std::string esc(const std::string& s) { return html_escape(s); }

std::string shown(double v) {
  if (!std::isfinite(v)) return "";
  char buf[32];
  const double a = std::abs(v);
  if (a != 0.0 && (a < 0.001 || a >= 1.0e6))
    std::snprintf(buf, sizeof buf, "%.3e", v);
  else
    std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

// A position or size as a percentage of the image: 120 of a width of 480 gives 25.0000. This lets
// the link boxes follow the image at any displayed size.
std::string percent_of(double v, double whole) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", 100.0 * v / whole);
  return buf;
}

// A number cell: shown with three decimals, sorted by its full value.
std::string num_cell(double v) {
  // data-v carries the full 15-digit value for sorting. The empty data-v given for NaN makes the
  // script sort that row last.
  return "<td class=\"num\" data-v=\"" + (std::isfinite(v) ? csv_number(v) : std::string()) + "\">" + shown(v) +
         "</td>";
}

// Counts have no missing case, so data-v always holds the number itself.
std::string int_cell(long long v) {
  return "<td class=\"num\" data-v=\"" + std::to_string(v) + "\">" + std::to_string(v) + "</td>";
}

void metrics_table(std::string& out, const std::vector<MetricsRow>& rows) {
  out += "<div class=\"scroll\">\n<table class=\"sortable metrics\" id=\"metrics\">\n<thead><tr>";
  // Each head with its tooltip; an empty second string gives no title attribute. The order must
  // match the cells written per row below, or heads and values would no longer line up.
  const char* heads[][2] = {{"page", "the page, linked"},
                            {"panel", "panel on the page"},
                            {"field", "the run's plotted expression"},
                            {"period", ""},
                            {"level", ""},
                            {"run", "the run's title"},
                            {"reference", "panel 1 of the page"},
                            {"bias", "run mean minus reference mean"},
                            {"rmsd", "root-mean-square difference"},
                            {"crmsd", "centred RMS difference (out_gcm's rmsdf)"},
                            {"corr", "pattern correlation"},
                            {"std ratio", "run's standard deviation / reference's"},
                            {"run std", ""},
                            {"ref. std", ""},
                            {"run globe", "area mean of the run"},
                            {"ref. globe", "area mean of the reference"},
                            {"points", "cells where both have a value"},
                            {"units", ""}};
  for (const auto& h : heads)
    out += std::string("<th") + (*h[1] ? " title=\"" + esc(h[1]) + "\"" : std::string()) + ">" + esc(h[0]) + "</th>";
  out += "</tr></thead>\n<tbody>\n";
  for (const MetricsRow& r : rows) {
    const ComparisonMetrics& m = r.m;
    const std::string page = std::to_string(r.page);
    // The page cell links to the page's anchor and sorts by the page number in data-v.
    out += "<tr><td class=\"num\" data-v=\"" + page + "\"><a href=\"#page-" + page + "\">" + page + "</a></td>";
    out += int_cell(r.panel);
    out += "<td>" + esc(r.field) + "</td><td>" + esc(r.period) + "</td><td>" + esc(r.level) + "</td><td>" + esc(r.run) +
           "</td><td>" + esc(r.reference) + "</td>";
    out += num_cell(m.bias) + num_cell(m.rmsd) + num_cell(m.crmsd) + num_cell(m.corr) + num_cell(m.std_ratio) +
           num_cell(m.run_std) + num_cell(m.reference_std) + num_cell(m.run_globe) + num_cell(m.reference_globe) +
           int_cell(m.points);
    out += "<td>" + esc(r.units) + "</td></tr>\n";
  }
  out += "</tbody>\n</table>\n</div>\n";
}

}  // namespace

// A click on a head sorts its column: ascending first, then descending on the next click. The key
// is data-v as a number, or the cell's text when there is no data-v. An empty data-v counts as
// null and goes last either way. Ties keep their current order through the row index n, and
// re-appending the rows moves them.
const char* sortable_table_script() {
  return R"(document.querySelectorAll("table.sortable").forEach(function (t) {
  t.querySelectorAll("thead th").forEach(function (th, i) {
    th.addEventListener("click", function () {
      var up = th.getAttribute("aria-sort") !== "ascending", body = t.tBodies[0];
      t.querySelectorAll("thead th").forEach(function (h) { h.removeAttribute("aria-sort"); });
      th.setAttribute("aria-sort", up ? "ascending" : "descending");
      var key = function (r) { var c = r.cells[i], v = c.getAttribute("data-v"); return v === null ? c.textContent : v === "" ? null : parseFloat(v); };
      Array.from(body.rows).map(function (r, n) { return [key(r), n, r]; }).sort(function (a, b) {
        if (a[0] === null || b[0] === null) return a[0] === b[0] ? a[1] - b[1] : a[0] === null ? 1 : -1;
        var d = typeof a[0] === "number" ? a[0] - b[0] : String(a[0]).localeCompare(String(b[0]));
        return (up ? d : -d) || a[1] - b[1];
      }).forEach(function (x) { body.appendChild(x[2]); });
    });
  });
});
)";
}

// There are two early stops: with no twin only the reason is shown, and with no rows the intro and
// a note. Otherwise the portrait (or its note), the Taylor diagrams (or a note) and the sortable
// table follow in that order.
std::string overview_html(const OverviewContent& c) {
  std::string out = "<section id=\"overview\">\n<h2>Overview: every run against its page's reference</h2>\n";
  if (!c.why_none.empty()) {
    out += "<p class=\"note\">No comparison metrics: " + esc(c.why_none) + "</p>\n</section>\n";
    return out;
  }
  out +=
      "<p>Each panel after the first of a page is compared with the page's first panel (the reference) over the "
      "cells where both have a value, weighted as the summary listing weights its area means.";
  if (!c.metrics_href.empty())
    out += " All numbers, to 15 digits: <a href=\"" + esc(c.metrics_href) + "\">metrics.csv</a>.";
  out += "</p>\n";
  if (c.rows.empty()) {
    out += "<p class=\"note\">No page compares two or more panels.</p>\n</section>\n";
    return out;
  }

  // The portrait, its cells links to their pages.
  if (!c.portrait_href.empty()) {
    const PortraitGeometry& g = c.geometry;
    // The img size is the geometry rounded up to whole pixels. The link boxes below are
    // percentages of that same geometry, so they line up with the drawn cells.
    out += "<h3>Portrait</h3>\n<div class=\"portrait\">\n<img src=\"" + esc(c.portrait_href) +
           "\" alt=\"RMS difference of every run relative to the median of its row\" width=\"" +
           std::to_string(static_cast<int>(std::ceil(g.width))) + "\" height=\"" +
           std::to_string(static_cast<int>(std::ceil(g.height))) + "\">\n";
    // Each link is an empty anchor placed over the image by left, top, width and height
    // percentages of the geometry's size.
    auto area = [&](const Box& b, int page, const std::string& title) {
      out += "<a href=\"#page-" + std::to_string(page) + "\" title=\"" + esc(title) +
             "\" style=\"left:" + percent_of(b.x, g.width) + "%;top:" + percent_of(b.y, g.height) +
             "%;width:" + percent_of(b.w, g.width) + "%;height:" + percent_of(b.h, g.height) + "%\"></a>\n";
    };
    for (std::size_t r = 0; r < c.portrait.rows.size(); ++r) {
      const Portrait::Row& row = c.portrait.rows[r];
      area(g.row_label(r), row.page, "page " + std::to_string(row.page) + ": " + row.label);
      // Cells without a finite RMS difference get no link.
      for (std::size_t k = 0; k < c.portrait.columns.size(); ++k)
        if (std::isfinite(c.portrait.rmsd[r][k]))
          area(g.cell(r, k), row.page,
               "page " + std::to_string(row.page) + ": " + c.portrait.columns[k] + ", " + row.label +
                   ", RMS difference " + shown(c.portrait.rmsd[r][k]));
    }
    out += "</div>\n";
  } else {
    out += "<p class=\"note\">No page compares panels of one quantity (the same units): no portrait.</p>\n";
  }

  // The Taylor diagrams.
  if (!c.taylor.empty()) {
    out += "<h3>Taylor diagrams</h3>\n<div class=\"taylor\">\n";
    for (const auto& [d, href] : c.taylor) {
      const std::string page = std::to_string(d.page);
      // The caption takes the title after its first colon. With no colon, find gives npos and npos
      // + 1 wraps to 0, leaving the whole title.
      out += "<figure><a href=\"#page-" + page + "\"><img src=\"" + esc(href) + "\" alt=\"Taylor diagram of page " +
             page + "\" width=\"" + std::to_string(static_cast<int>(kTaylorWidth)) + "\" height=\"" +
             std::to_string(static_cast<int>(kTaylorHeight)) + "\"></a><figcaption><a href=\"#page-" + page +
             "\">page " + page + "</a>: " + esc(d.title.substr(d.title.find(':') + 1)) + ", against " +
             esc(d.reference) + "</figcaption></figure>\n";
    }
    out += "</div>\n";
  } else {
    out +=
        "<p class=\"note\">No page compares two or more runs of one quantity with its reference: no Taylor "
        "diagram.</p>\n";
  }

  out += "<h3>Metrics <small>(click a column's head to sort)</small></h3>\n";
  metrics_table(out, c.rows);
  out += "</section>\n";
  return out;
}

}  // namespace vantor::plot
