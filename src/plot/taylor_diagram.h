// A Taylor diagram of one page: each compared run a labelled point at its
// standard deviation (relative to the reference's, as the radius) and its
// pattern correlation with the reference (as the angle); the reference sits on
// the axis at 1. Standard-deviation circles, correlation rays and arcs of
// equal centred RMS difference about the reference.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>
#include <vector>

#include "plot/metrics.h"

namespace vantor::plot {

struct TaylorPoint {
  std::string label;  // the run's title (with its field and level when they are not the reference's)
  double std_ratio = 0.0;
  double corr = 0.0;
};

struct TaylorDiagram {
  int page = 0;
  std::string title;      // what the page shows: field, period, level
  std::string reference;  // the reference's title
  std::string units;
  std::vector<TaylorPoint> points;
};

// Whether a row compares a run with a reference of the same quantity: the
// same units, or without units the same expression.
bool same_quantity(const MetricsRow& r);

// The diagram of one page's rows (all of one page): the runs of the
// reference's quantity (the same units, or without units the same
// expression) with a standard deviation and a correlation. Nothing when fewer
// than two runs are left.
std::optional<TaylorDiagram> taylor_diagram_of_page(const std::vector<MetricsRow>& page_rows);

// Every page's diagram, in page order.
std::vector<TaylorDiagram> taylor_diagrams(const std::vector<MetricsRow>& rows);

// The size of a diagram in units (a PNG pixel each).
inline constexpr double kTaylorWidth = 1000.0;
inline constexpr double kTaylorHeight = 640.0;

void draw_taylor_diagram(cairo_t* cr, const TaylorDiagram& d);

// The colour of run k (0-based) in the diagrams: a palette told apart by
// those who do not see every colour, each point numbered as well.
void set_run_colour(cairo_t* cr, std::size_t k);

}  // namespace vantor::plot
