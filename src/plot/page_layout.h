// Geometry of a page: the grid of panels and, inside a panel, the map, profile and colour bar.
#pragma once

namespace vantor::plot {

// A rectangle; y grows downwards as on a page.
struct Box {
  double x = 0.0;
  double y = 0.0;
  double w = 0.0;
  double h = 0.0;
};

// The parts of one panel in its own units (a panel is kPanelW x kPanelH).
inline constexpr double kPanelW = 800.0;
inline constexpr double kPanelH = 400.0;
inline constexpr Box kTitleArea{12.0, 4.0, 776.0, 48.0};
inline constexpr Box kMapArea{50.0, 58.0, 520.0, 260.0};      // longitudes across, latitudes up
inline constexpr Box kProfileArea{604.0, 58.0, 176.0, 260.0};  // zonal means beside the map
inline constexpr Box kColourBarArea{50.0, 346.0, 520.0, 13.0};

// Pages are kPageWidth units wide (a PNG page has one pixel per unit; PDF
// and SVG pages one point per two units). Panels are laid out in a grid:
// one panel over the full width, two stacked, three or four two by two,
// five to ten in two columns, more in three.
inline constexpr double kPageWidth = 1600.0;
inline constexpr double kPageMargin = 20.0;

class PageLayout {
 public:
  explicit PageLayout(int npanels);

  int columns() const { return columns_; }
  int rows() const { return rows_; }
  double width() const { return kPageWidth; }
  double height() const { return height_; }
  // Page units per panel unit.
  double scale() const { return scale_; }

  // Panel k (0-based, row by row) on the page, and its parts, in page units.
  Box panel(int k) const;
  Box map(int k) const { return part(k, kMapArea); }
  Box profile(int k) const { return part(k, kProfileArea); }
  Box colour_bar(int k) const { return part(k, kColourBarArea); }

 private:
  Box part(int k, const Box& b) const;

  int columns_ = 1;
  int rows_ = 1;
  double scale_ = 1.0;
  double height_ = 0.0;
};

// Where a grid cell is drawn on a map box: the cell in stored column c
// (0-based, as the file lists the columns) and row j (0-based from the south).
// Columns are equally wide from the box's west edge, rows equally high from
// its south edge.
Box cell_box(const Box& map, int nlon, int nlat, int c, int j);

}  // namespace vantor::plot
