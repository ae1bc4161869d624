// Painting a report: the laid-out pages as one PDF or as PNG images.
//
// PDF and PNG go through the same page painter, so a PNG shows exactly what
// the PDF holds. The PDF embeds the DejaVu Sans faces it uses. Any number of
// threads may paint at once, each its own report; the process needs a
// QGuiApplication (on a server or in tests the "offscreen" platform).
//
// Without the fonts, without a QGuiApplication or when a device cannot be
// opened the answer is kPaintFailed, a trace line names the cause, and no
// bytes come back: never a page without its text.
#pragma once

#include <string>
#include <vector>

#include "platform/report/paint_options.h"
#include "platform/report/report_model.h"

namespace kalvex::report {

struct PdfResult {
  int code = 0;       // 0 or kPaintFailed
  std::string bytes;  // the PDF file
  int pageCount = 0;
};

struct PngResult {
  int code = 0;
  std::vector<std::string> pages;  // one PNG file per page
};

PdfResult PaintPdf(const Report& report, const PaintOptions& options = {});

// The first maxPages pages (all with a negative number).
PngResult PaintPng(const Report& report, const PaintOptions& options = {}, int maxPages = -1);

}  // namespace kalvex::report
