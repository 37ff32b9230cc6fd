#include "app/report_pdf/raster_first_painter.h"

#include <dlfcn.h>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/message_text.h"

namespace kx::app::report_pdf {

namespace {

namespace fs = std::filesystem;

// The module once loaded, never unloaded (Qt does not take well to it), or
// why it could not be.
struct LoadedModule {
  void* handle = nullptr;
  std::string error;
};

template <typename Function>
Function Symbol(void* handle, const char* name) {
  return reinterpret_cast<Function>(dlsym(handle, name));
}

LoadedModule Load() {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {nullptr, "where report-pdf lies is unknown (/proc/self/exe: " + error.message() + ")"};
  const fs::path folder = program.parent_path();
  // Next to the program in a build tree; in its library folder once installed.
  const fs::path places[] = {folder / kQtPainterModuleName,
                             (folder / KX_QT_PAINTER_FROM_PROGRAM / kQtPainterModuleName).lexically_normal()};
  const fs::path* found = nullptr;
  for (const fs::path& place : places) {
    if (fs::is_regular_file(place, error)) {
      found = &place;
      break;
    }
  }
  if (!found) {
    return {nullptr, std::string(kQtPainterModuleName) + " is neither in " + places[0].parent_path().string() +
                         " nor in " + places[1].parent_path().string()};
  }
  void* handle = dlopen(found->c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return {nullptr, why ? why : found->string() + " cannot be loaded"};
  }
  const auto version = Symbol<QtPainterVersionFunction>(handle, kQtPainterVersionSymbol);
  if (!version || !Symbol<QtVersionFunction>(handle, kQtVersionSymbol) ||
      !Symbol<MakeQtPainterFunction>(handle, kMakeQtPainterSymbol)) {
    return {nullptr, found->string() + " is not report-pdf's Qt painter"};
  }
  if (std::string_view(version()) != KX_PROJECT_VERSION) {
    return {nullptr, found->string() + " belongs to report-pdf " + version() + ", not " KX_PROJECT_VERSION};
  }
  return {handle, {}};
}

const LoadedModule& Module() {
  static const LoadedModule module = Load();
  return module;
}

}  // namespace

RasterFirstPainter::RasterFirstPainter(QtPainterHooks hooks) : hooks_(std::move(hooks)) {}
RasterFirstPainter::~RasterFirstPainter() = default;

void RasterFirstPainter::Draw(const report::View& view, report::RgbBitmap& canvas, double scale_x, double scale_y,
                              double offset_x, double offset_y, report::FramePainting frame) {
  if (raster_.CanPaint(view, frame)) {
    // A bar code's refusal is the Qt painter's own, word for word: no need to load Qt to hear it again.
    if (!dynamic_cast<const report::PictureView*>(&view)) {
      raster_.Draw(view, canvas, scale_x, scale_y, offset_x, offset_y, frame);
      return;
    }
    try {
      raster_.Draw(view, canvas, scale_x, scale_y, offset_x, offset_y, frame);
      return;
    } catch (const report::ViewPaintError&) {
      // A size it does not take, or bytes libjpeg gives up on: Qt's reader has
      // the last word, as on the QPainter road.
    }
  }
  QtPainter(view).Draw(view, canvas, scale_x, scale_y, offset_x, offset_y, frame);
}

report::ViewPainter& RasterFirstPainter::QtPainter(const report::View& view) {
  if (qt_) return *qt_;
  const LoadedModule& module = Module();
  if (!module.handle) {
    throw report::ViewPaintError("View \"" + platform::EscapeControls(platform::CutForMessage(view.name)) +
                                 "\" needs Qt to be painted, and report-pdf's Qt painter " +
                                 "cannot be loaded: " + platform::EscapeControls(module.error));
  }
  qt_.reset(Symbol<MakeQtPainterFunction>(module.handle, kMakeQtPainterSymbol)(&hooks_));
  return *qt_;
}

std::string QtVersionLine() {
  const LoadedModule& module = Module();
  if (!module.handle) return "Qt unavailable: " + module.error;
  return std::string("Qt ") + Symbol<QtVersionFunction>(module.handle, kQtVersionSymbol)();
}

}  // namespace kx::app::report_pdf
