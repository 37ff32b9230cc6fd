/*
 * Turns UTF-16 text into a QR module matrix with libqrencode. EncodeQr checks the version, empty
 * text, NUL characters, lone surrogates and byte length before calling the library, then keeps the
 * low bit of each module byte. Failures come back as a sentence ending in QrEncoding.problem; only
 * a library ENOMEM is thrown, as std::bad_alloc. DarkRuns and PlaceQr then serve the painters: one
 * joins horizontal dark modules into runs, and the other sizes and centres the symbol with its
 * quiet zone in a box.
 */
#include "report/qr_symbol.h"

#include <qrencode.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>

#include "platform/text_conversion.h"

namespace kx::report {

namespace {

// The most any symbol holds: 7089 digits. Longer text is refused before the
// library spends time on it.
constexpr std::size_t kMaxQrBytes = 7089;

// An enum value outside the four levels falls back to M.
QRecLevel LibraryLevel(QrErrorCorrection level) {
  switch (level) {
    case QrErrorCorrection::kL:
      return QR_ECLEVEL_L;
    case QrErrorCorrection::kM:
      return QR_ECLEVEL_M;
    case QrErrorCorrection::kQ:
      return QR_ECLEVEL_Q;
    case QrErrorCorrection::kH:
      return QR_ECLEVEL_H;
  }
  return QR_ECLEVEL_M;
}

// Prints at least four hex digits, so 0xD800 gives "U+D800".
std::string CodePointText(char32_t c) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

// A NUL would end the library's C string; a lone surrogate has no UTF-8 form.
std::string CharacterProblem(std::u16string_view text) {
  // Counts code points from 1: a valid pair moves i by two but character by one, so in "a", a
  // pair, then a lone 0xDC00, the problem is at character 3.
  std::size_t character = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    ++character;
    const char16_t c = text[i];
    if (c == 0) {
      return "its text has U+0000 at character " + std::to_string(character) +
             ", which a QR code cannot hold (a NUL character)";
    }
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    // Reached by a high surrogate with no low one after it, or by a low surrogate that no pair
    // consumed.
    if (high || (c >= 0xDC00 && c <= 0xDFFF)) {
      return "its text has " + CodePointText(c) + " at character " + std::to_string(character) +
             ", half of a surrogate pair without its other half";
    }
  }
  return {};
}

// Frees the library's code on every return path once the unique_ptr holds it.
struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};
using CodePtr = std::unique_ptr<QRcode, FreeCode>;

// Null with errno ERANGE when the text does not fit; other failures raise or give a problem.
CodePtr Encode(const std::string& utf8, QrErrorCorrection level, int version, std::string& problem) {
  // Cleared first so that a stale errno is not read as the library's reason.
  errno = 0;
  CodePtr code(QRcode_encodeString(utf8.c_str(), version, LibraryLevel(level), QR_MODE_8, 1));
  if (code) return code;
  if (errno == ENOMEM) throw std::bad_alloc();
  // ERANGE leaves problem empty, so the caller checks problem first, then the null pointer, to
  // tell a refusal from text that does not fit.
  if (errno != ERANGE) problem = "the QR code library refused its text";
  return nullptr;
}

std::string SizeText(const std::string& utf8) { return std::to_string(utf8.size()) + " bytes in UTF-8"; }

}  // namespace

const char* QrLevelName(QrErrorCorrection level) {
  switch (level) {
    case QrErrorCorrection::kL:
      return "L";
    case QrErrorCorrection::kM:
      return "M";
    case QrErrorCorrection::kQ:
      return "Q";
    case QrErrorCorrection::kH:
      return "H";
  }
  return "M";
}

QrEncoding EncodeQr(std::u16string_view text, QrErrorCorrection level, int version) {
  QrEncoding result;
  // 0 asks for the smallest version that fits; 1 to 40 asks for exactly that version.
  if (version < 0 || version > kMaxQrVersion) {
    result.problem = "its QR version " + std::to_string(version) + " is not from 1 to 40 (or 0 for the smallest)";
    return result;
  }
  if (text.empty()) {
    result.problem = "its text is empty, and a QR code needs at least one character";
    return result;
  }
  result.problem = CharacterProblem(text);
  if (!result.problem.empty()) return result;

  const std::string utf8 = platform::Utf16ToUtf8(text);
  const std::string level_text = std::string(" at error correction level ") + QrLevelName(level);
  // For example, 20 bytes at version 2 and level H gives "its text (20 bytes in UTF-8) does not
  // fit a version 2 QR code at error correction level H".
  const std::string does_not_fit = "its text (" + SizeText(utf8) + ") does not fit " +
                                   (version == 0 ? std::string("the largest QR code (version 40)")
                                                 : "a version " + std::to_string(version) + " QR code") +
                                   level_text;
  const std::string too_long = does_not_fit + (version == 0 ? "" : "; it does not fit even version 40");
  // A cheap pre-check so the library is not called for text past kMaxQrBytes.
  if (utf8.size() > kMaxQrBytes) {
    result.problem = too_long;
    return result;
  }
  CodePtr code = Encode(utf8, level, version, result.problem);
  if (!result.problem.empty()) return result;
  if (!code) {
    result.problem = too_long;
    return result;
  }
  // Given a version too small, the library quietly takes a larger one: the size
  // the report asks for is part of its design, so that is a failure here.
  if (version != 0 && code->version != version) {
    result.problem = does_not_fit + "; it needs version " + std::to_string(code->version);
    return result;
  }
  QrSymbol& symbol = result.symbol;
  symbol.version = code->version;
  symbol.size = code->width;
  // Row-major, width by width, which is the order QrSymbol::Dark indexes.
  const std::size_t count = static_cast<std::size_t>(code->width) * static_cast<std::size_t>(code->width);
  symbol.modules.resize(count);
  // The low bit of each byte is the module's colour; the others are the library's bookkeeping.
  for (std::size_t i = 0; i < count; ++i) symbol.modules[i] = code->data[i] & 1;
  return result;
}

std::vector<QrRun> DarkRuns(const QrSymbol& symbol) {
  std::vector<QrRun> runs;
  // A row dark at columns 2, 3, 4 and 7 gives the runs (row, 2, 3) and (row, 7, 1).
  for (int row = 0; row < symbol.size; ++row) {
    int column = 0;
    while (column < symbol.size) {
      if (!symbol.Dark(row, column)) {
        ++column;
        continue;
      }
      const int first = column;
      while (column < symbol.size && symbol.Dark(row, column)) ++column;
      runs.push_back({row, first, column - first});
    }
  }
  return runs;
}

QrPlacement PlaceQr(const QrSymbol& symbol, int quiet_zone, double left, double top, double width, double height) {
  // The symbol is square: its side is the box's smaller dimension, clamped to 0 when that is
  // negative.
  const double side = std::max(0.0, std::min(width, height));
  const double quiet = std::max(0, quiet_zone);
  const double modules = double(symbol.size) + 2 * quiet;
  QrPlacement placement;
  // A 21-module symbol with quiet zone 4 in a 58 by 100 box gives module 2, left offset 0 + 8 and
  // top offset 21 + 8; with no modules at all, the module side is 0 instead of a division by zero.
  placement.module = modules > 0 ? side / modules : 0;
  placement.left = left + (width - side) / 2 + quiet * placement.module;
  placement.top = top + (height - side) / 2 + quiet * placement.module;
  return placement;
}

}  // namespace kx::report
