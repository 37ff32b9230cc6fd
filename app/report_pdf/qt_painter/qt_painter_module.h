#pragma once
// What report-pdf and its Qt painter module share. The module holds all of
// report-pdf's Qt: a report whose views the raster painter takes (pictures on a
// fill) is written without loading Qt at all, and the module is loaded the
// first time a view needs Qt (text painted into a bitmap, bar codes, hatches,
// pictures Qt alone decodes). No Qt type crosses this line; the report engine's
// types do, and are the same on both sides: program and module both take the
// engine from libkx-core.so.

#include <functional>

#include "report/report_object.h"
#include "report/view_painter.h"

namespace kx::app::report_pdf {

// The module's file name, looked for next to the program, then in the
// program's library folder.
inline constexpr char kQtPainterModuleName[] = "kx-report-qt-painter.so";

struct QtPainterHooks {
  const char* program_name = "report-pdf";
  // Told of a picture view Qt cannot decode either; only its fill is painted.
  std::function<void(const report::PictureView& view)> picture_warning;
};

// Its entry points, as C symbols. The version is the project's: a module
// left from another build, made against another engine, is refused rather
// than trusted with our types.
inline constexpr char kQtPainterVersionSymbol[] = "kx_report_pdf_qt_painter_version";
inline constexpr char kQtVersionSymbol[] = "kx_report_pdf_qt_version";
inline constexpr char kMakeQtPainterSymbol[] = "kx_report_pdf_make_qt_painter";
using QtPainterVersionFunction = const char* (*)();
using QtVersionFunction = const char* (*)();
using MakeQtPainterFunction = report::ViewPainter* (*)(const QtPainterHooks* hooks);

}  // namespace kx::app::report_pdf
