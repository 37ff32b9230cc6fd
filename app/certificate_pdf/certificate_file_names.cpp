#include "app/certificate_pdf/certificate_file_names.h"

#include "platform/text_conversion.h"

namespace kx::app {

namespace {

constexpr char kPrefix[] = "Kestrolux Certificate - ";
constexpr char kExtension[] = ".pdf";

bool IsUnsafe(char16_t c) {
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return true;
  switch (c) {
    case u'/': case u'\\': case u':': case u'*': case u'?': case u'"': case u'<': case u'>': case u'|':
      return true;
    default:
      return false;
  }
}

// Marks that steer text direction but show nothing; in a file name they only confuse.
bool IsDirectionMark(char16_t c) {
  return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The longest prefix of the UTF-8 text of at most max_bytes that ends on a whole code point.
std::string CutUtf8(const std::string& text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

CertificateFileName MakeCertificateFileName(std::u16string_view name) {
  std::u16string safe;
  safe.reserve(name.size());
  for (const char16_t c : name) {
    if (IsDirectionMark(c)) continue;
    safe.push_back(IsUnsafe(c) ? u'_' : c);
  }
  const std::string utf8 = platform::Utf16ToUtf8(safe);
  CertificateFileName result;
  std::string kept = CutUtf8(utf8, kMaxNameBytesInFileName);
  result.shortened = kept.size() < utf8.size();
  // A name cut inside a surrogate pair would have become U+FFFD already; trailing blanks
  // left by the cut look like a mistake in a file list.
  while (result.shortened && !kept.empty() && kept.back() == ' ') kept.pop_back();
  result.file_name = kPrefix + kept + kExtension;
  return result;
}

std::string NumberedFileName(const std::string& file_name, int number) {
  if (number < 2) return file_name;
  const std::string stem = file_name.size() >= 4 && file_name.ends_with(kExtension)
                               ? file_name.substr(0, file_name.size() - 4)
                               : file_name;
  return stem + " (" + std::to_string(number) + ")" + kExtension;
}

std::string UniqueFileNames::Take(const std::string& file_name) {
  std::string candidate = file_name;
  for (int n = 2; taken_.count(candidate) != 0; ++n) candidate = NumberedFileName(file_name, n);
  taken_.insert(candidate);
  return candidate;
}

}  // namespace kx::app
