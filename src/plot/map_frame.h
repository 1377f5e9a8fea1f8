// The frame of a map: its border, longitude and latitude ticks and their labels.
#pragma once

#include <cairo.h>

#include "plot/page_layout.h"
#include "plot/text_painter.h"

namespace vantor::plot {

// Western edge, in degrees east, of the map of a grid of nlon columns in the
// plot file's order: the first stored column is the grid's column nlon/2 + 1
// (counting from 1), whose cells start at longitude 360 * (nlon/2) / nlon.
double map_west_edge(int nlon);

// Border and ticks every 60 degrees of longitude and 30 of latitude, labelled
// (180, 120W, ..., 0, ..., 120E; 90S, ..., EQ, ..., 90N).
void draw_map_frame(cairo_t* cr, TextPainter& text, const Box& map, int nlon, double unit);

}  // namespace vantor::plot
