#include "app/certificate_pdf/certificate_file_names.h"

#include "certificate/placeholders.h"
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

// The text with what a file name cannot hold replaced, cut to fit; `shortened` says whether it was cut.
std::string SafeText(std::u16string_view text, bool* shortened) {
  std::u16string safe;
  safe.reserve(text.size());
  for (const char16_t c : text) {
    if (IsDirectionMark(c)) continue;
    safe.push_back(IsUnsafe(c) ? u'_' : c);
  }
  const std::string utf8 = platform::Utf16ToUtf8(safe);
  std::string kept = CutUtf8(utf8, kMaxNameBytesInFileName);
  *shortened = kept.size() < utf8.size();
  // A name cut inside a surrogate pair would have become U+FFFD already; trailing blanks
  // left by the cut look like a mistake in a file list.
  while (*shortened && !kept.empty() && kept.back() == ' ') kept.pop_back();
  return kept;
}

bool EndsWithPdf(std::u16string_view text) {
  if (text.size() < 4) return false;
  const std::u16string_view end = text.substr(text.size() - 4);
  return end[0] == u'.' && (end[1] | 0x20) == u'p' && (end[2] | 0x20) == u'd' && (end[3] | 0x20) == u'f';
}

}  // namespace

CertificateFileName MakeCertificateFileName(std::u16string_view name) {
  CertificateFileName result;
  result.file_name = kPrefix + SafeText(name, &result.shortened) + kExtension;
  return result;
}

CertificateFileName MakePatternFileName(std::u16string_view pattern,
                                        const std::function<const std::u16string*(std::string_view)>& value) {
  std::u16string filled = certificate::FillPlaceholders(pattern, value);
  if (EndsWithPdf(filled)) filled.resize(filled.size() - 4);
  CertificateFileName result;
  std::string stem = SafeText(filled, &result.shortened);
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  size_t first = stem.find_first_not_of(' ');
  stem.erase(0, first == std::string::npos ? stem.size() : first);
  if (stem.empty()) return result;
  // A name that starts with a dot is hidden from the file lists people look at.
  if (stem.front() == '.') stem.front() = '_';
  result.file_name = stem + kExtension;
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
