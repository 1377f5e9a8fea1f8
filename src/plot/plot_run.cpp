// Drawing a whole plot file: check it all, then draw page after page into image files.
#include "plot/plot_run.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>

#include "plot/land_mask_file.h"
#include "plot/page_grouping.h"
#include "plot/page_layout.h"
#include "plot/page_scales.h"
#include "plot/panel_block.h"
#include "plot/panel_painter.h"
#include "plot/pending_file.h"
#include "plot/plot_file_reader.h"
#include "plot/plotted_quantity.h"
#include "text/fatal.h"
#include "text/number_format.h"
#include "text/text_file.h"

namespace vantor::plot {

namespace {

// Points of a PDF or SVG page per page unit.
constexpr double kPointsPerUnit = 0.5;

// Deleter that lets a unique_ptr own a cairo surface, so the surface is destroyed when its Surface
// goes out of scope, including when a Fatal is thrown partway through a page.
struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// Cairo keeps errors in a status instead of failing each drawing call, so this is called after
// creating a surface, after drawing each page and after finishing a file, turning any failure into
// a Fatal that names the output's final path.
void check(cairo_status_t st, const std::string& file) {
  if (st != CAIRO_STATUS_SUCCESS)
    throw Fatal(" *** Error: cannot write " + file + ": " + cairo_status_to_string(st));
}

// Fills the rectangle from the origin to w by h with white. The save and restore leave the
// caller's source colour unchanged, and the page gets an opaque background before any panel is
// drawn.
void paint_white(cairo_t* cr, double w, double h) {
  cairo_save(cr);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_rectangle(cr, 0.0, 0.0, w, h);
  cairo_fill(cr);
  cairo_restore(cr);
}

// Pass 1: every block read and its expression compiled; the pages found.
void find_pages(const std::string& path, PanelBlock& block, std::vector<PageEntry>& pages) {
  // A block that PageGrouping::take reports as starting a page opens a new entry, which records
  // the block's offset and preceding line so pass 2 can reopen the file there. Every later block
  // is counted in the latest page.
  PlotFileReader reader;
  reader.open(path);
  PageGrouping grouping;
  while (reader.next(block)) {
    if (grouping.take(block)) pages.push_back({reader.block_offset(), reader.block_line_before(), block.npanel, 0});
    PageEntry& page = pages.back();
    ++page.nblocks;
    // vector_parts is a bitmask in which bit k-1 marks block k of the page as a vector component.
    // For example, the third block sets bit 2 (value 4). Only the first 32 blocks of a page can be
    // marked.
    if (grouping.last_was_vector_part() && page.nblocks <= 32) page.vector_parts |= 1u << (page.nblocks - 1);
    // Compiling here makes a bad expression fatal during pass 1. The page number is the count of
    // pages so far and the panel number is the block's 1-based position on its page.
    compile_plotted(block, path, static_cast<int>(pages.size()), page.nblocks);
  }
}

// The resources of one run, allocated once.
struct Work {
  // Buffer for the block being drawn. find_pages and page_scales also use it as scratch space, so
  // it holds nothing useful between those calls.
  PanelBlock block;
  PanelBlock ahead;  // the V component of a vector panel, read before its first component is drawn
  LandMask96 mask;
  // Optional because the painter is built from the mask and can only be emplaced after the mask
  // has been read or skipped.
  std::optional<PanelPainter> painter;
};

}  // namespace

void render_plot_file(const PlotOptions& opt, PlotResult& result) {
  result = PlotResult{};
  // All per-run buffers sit in one heap allocation that every page reuses.
  auto work = std::make_unique<Work>();
  std::vector<PageEntry> pages;
  // Pass 1 runs before the directory or any output file is touched, so a malformed file stops the
  // run with nothing written.
  find_pages(opt.input, work->block, pages);

  const std::string base = std::filesystem::path(opt.input).filename().string();
  // With no pages, result stays zeroed and no directory or file is created.
  if (pages.empty()) {
    listing_line(" vantor-plot: " + opt.input + " holds no panels; nothing is drawn");
    return;
  }

  // An empty path means no mask was found. The painter is still built, from a mask left unread.
  const std::string mask_path = locate_land_mask(opt.mask);
  if (mask_path.empty()) listing_line(" Warning: no land-sea mask found; maps are drawn without continent outlines");
  else read_land_mask(mask_path, work->mask);
  work->painter.emplace(work->mask);

  std::error_code ec;
  // The error_code overload reports failure without throwing. The is_directory test also catches a
  // path that already exists but is not a directory.
  std::filesystem::create_directories(opt.outdir, ec);
  if (ec || !std::filesystem::is_directory(opt.outdir))
    throw Fatal(" *** Error: cannot create the directory " + opt.outdir + (ec ? ": " + ec.message() : ""));
  const std::filesystem::path dir(opt.outdir);

  // The multi-page PDF, sized page by page.
  PendingFile pdf_file((dir / (base + ".pdf")).string());
  // The PDF starts with a square placeholder size because each page sets its own size at 137
  // before drawing. Output goes through PendingFile::cairo_write into pdf_file, so pdf_file must
  // outlive the surface.
  Surface pdf(cairo_pdf_surface_create_for_stream(PendingFile::cairo_write, &pdf_file, kPageWidth * kPointsPerUnit,
                                                  kPageWidth * kPointsPerUnit));
  check(cairo_surface_status(pdf.get()), pdf_file.final_path());
  Context pdf_cr(cairo_create(pdf.get()));

  PlotFileReader reader;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const PageEntry& page = pages[p];
    const int page_no = static_cast<int>(p) + 1;
    // Page size depends on the page's block count, so each page gets its own layout and, for PNG
    // and SVG, its own file.
    const PageLayout layout(page.nblocks);
    const double w = layout.width(), h = layout.height();

    // For a format other than PNG or SVG, image stays null and the page goes only into the PDF.
    std::optional<PendingFile> image_file;
    Surface image;
    Context image_cr;
    if (opt.format == ImageFormat::kPng) {
      image_file.emplace((dir / ("page-" + std::to_string(page_no) + ".png")).string());
      // One pixel per unit, rounded up to whole pixels. For example, a width of 800.4 gives 801
      // pixels.
      image.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(w)),
                                             static_cast<int>(std::ceil(h))));
    } else if (opt.format == ImageFormat::kSvg) {
      image_file.emplace((dir / ("page-" + std::to_string(page_no) + ".svg")).string());
      // The SVG page is sized in points like the PDF, and the scale at 134 lets the painter keep
      // drawing in page units.
      image.reset(cairo_svg_surface_create_for_stream(PendingFile::cairo_write, &*image_file, w * kPointsPerUnit,
                                                      h * kPointsPerUnit));
    }
    if (image) {
      check(cairo_surface_status(image.get()), image_file->final_path());
      image_cr.reset(cairo_create(image.get()));
      if (opt.format == ImageFormat::kSvg) cairo_scale(image_cr.get(), kPointsPerUnit, kPointsPerUnit);
      paint_white(image_cr.get(), w, h);
    }
    // The size must be set before anything is drawn on this page. The save and scale here are
    // undone at 163, so the scale does not compound from page to page.
    cairo_pdf_surface_set_size(pdf.get(), w * kPointsPerUnit, h * kPointsPerUnit);
    cairo_save(pdf_cr.get());
    cairo_scale(pdf_cr.get(), kPointsPerUnit, kPointsPerUnit);
    paint_white(pdf_cr.get(), w, h);

    // One colour scale per quantity of the page, from all its panels.
    const std::vector<PanelScale> scales = page_scales(opt.input, page, page_no, work->block);
    reader.open(opt.input, page.offset, page.line_before);
    auto read_block = [&](PanelBlock& b, int k) {
      // A block missing on reread means the file shrank after pass 1. Each reread block is
      // compiled again because the buffer now holds different text.
      if (!reader.next(b)) throw Fatal(" *** Error: the plot file " + opt.input + " changed while it was being drawn");
      compile_plotted(b, opt.input, page_no, k + 1);
    };
    // Two buffers swapped by pointer. Take a U block at k=0 followed by its V part: the U block is
    // read into block, V into ahead, and U is drawn as kFirst. After the swap, at k=1 the V block
    // is already in block, so it is not read again and is drawn as kSecond.
    PanelBlock* block = &work->block;
    PanelBlock* ahead = &work->ahead;
    for (int k = 0; k < page.nblocks; ++k) {
      // A block read ahead as the V component of the one before is not read again.
      if (!page.vector_part(k)) read_block(*block, k);
      const bool v_next = k + 1 < page.nblocks && page.vector_part(k + 1);
      if (v_next) read_block(*ahead, k + 1);
      const VectorRole role = v_next ? VectorRole::kFirst : (page.vector_part(k) ? VectorRole::kSecond : VectorRole::kNone);
      // scales holds one entry per block of the page, indexed by k.
      work->painter->prepare(*block, page_no, k + 1, role, v_next ? ahead : nullptr, &scales[static_cast<std::size_t>(k)]);
      if (image_cr) work->painter->draw(image_cr.get(), layout, k, *block);
      work->painter->draw(pdf_cr.get(), layout, k, *block);
      if (v_next) std::swap(block, ahead);
    }

    // Undo this page's scale before the page is emitted.
    cairo_restore(pdf_cr.get());
    cairo_show_page(pdf_cr.get());
    check(cairo_status(pdf_cr.get()), pdf_file.final_path());
    if (image) {
      check(cairo_status(image_cr.get()), image_file->final_path());
      // The context is destroyed before the surface is written out or finished.
      image_cr.reset();
      if (opt.format == ImageFormat::kPng) {
        // PNG bytes are streamed into the pending file. SVG output is completed by finishing the
        // surface.
        check(cairo_surface_write_to_png_stream(image.get(), PendingFile::cairo_write, &*image_file),
              image_file->final_path());
      } else {
        cairo_surface_finish(image.get());
        check(cairo_surface_status(image.get()), image_file->final_path());
      }
      // The surface is released before commit so every byte has reached the pending file before it
      // takes its final name.
      image.reset();
      image_file->commit();
      result.files.push_back(image_file->final_path());
    }
    // The blocks drawn and the npanel the blocks declare are recorded separately, so the two can
    // be compared.
    result.panels_per_page.push_back(page.nblocks);
    result.declared_panels_per_page.push_back(page.npanel);
    result.panels += page.nblocks;
    ++result.pages;
  }

  // The PDF is closed in the same order as a page image: context, finish, status check, surface,
  // then commit. Its path is therefore the last entry in result.files.
  pdf_cr.reset();
  cairo_surface_finish(pdf.get());
  check(cairo_surface_status(pdf.get()), pdf_file.final_path());
  pdf.reset();
  pdf_file.commit();
  result.files.push_back(pdf_file.final_path());

  // Uses the singular for a count of exactly 1 and the plural otherwise.
  listing_line(" vantor-plot: " + fmt_free(result.pages) + (result.pages == 1 ? " page" : " pages") + " (" +
               fmt_free(result.panels) + (result.panels == 1 ? " panel" : " panels") + ") from " + opt.input +
               " written to " + opt.outdir);
}

}  // namespace vantor::plot
