/*
 * Builds the text that `--version` prints: the program name with the project version, then one
 * line each for Qt, HarfBuzz, FreeType and libjpeg. HarfBuzz and FreeType are asked at run time,
 * while libjpeg is known only from its build-time macros. The one-argument form chooses the Qt
 * line by whether Qt was compiled in, then hands it to the two-argument form.
 */
#include "app/version/program_version.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cstdio>
#include <jpeglib.h>  // after <cstdio>: it needs FILE and size_t

#ifdef KX_HAVE_QT
#include <QtGlobal>
#endif

// Two levels, so that the macro argument is expanded before it is made a string; one level would
// print the name LIBJPEG_TURBO_VERSION itself.
#define KX_STRINGIFY_INNER(x) #x
#define KX_STRINGIFY(x) KX_STRINGIFY_INNER(x)

namespace kx::app {

namespace {

std::string FreeTypeVersion() {
  // A FreeType library is started only to ask its version and is freed at once; if it cannot
  // start, a reason is printed in place of the version.
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return "unknown (FreeType did not start)";
  FT_Int major = 0, minor = 0, patch = 0;
  FT_Library_Version(library, &major, &minor, &patch);
  FT_Done_FreeType(library);
  return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
}

// libjpeg's interface has no run-time version call: the header of the build is all we know.
std::string JpegVersion() {
#ifdef LIBJPEG_TURBO_VERSION
  return std::string(KX_STRINGIFY(LIBJPEG_TURBO_VERSION)) + " (as built)";
#else
  return "not libjpeg-turbo (libjpeg interface " + std::to_string(JPEG_LIB_VERSION) + ")";
#endif
}

}  // namespace

std::string ProgramVersionText(const std::string& program) {
#ifdef KX_HAVE_QT
  return ProgramVersionText(program, std::string("Qt ") + qVersion());
#else
  return ProgramVersionText(program, "Qt not used");
#endif
}

std::string ProgramVersionText(const std::string& program, const std::string& qt_line) {
  // KX_PROJECT_VERSION must be a string literal, since it is joined to " " and "\n" at compile
  // time.
  std::string text = program + " " KX_PROJECT_VERSION "\n" + qt_line + "\n";
  text += std::string("HarfBuzz ") + hb_version_string() + "\n";
  text += "FreeType " + FreeTypeVersion() + "\n";
  text += "libjpeg-turbo " + JpegVersion() + "\n";
  return text;
}

}  // namespace kx::app
