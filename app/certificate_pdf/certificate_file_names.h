#pragma once
// File names of certificates written in batch: "Kestrolux Certificate - <NAME>.pdf".

#include <functional>
#include <set>
#include <string>
#include <string_view>

namespace kx::app {

// The most bytes of a name kept in a file name; file systems allow 255 per name.
inline constexpr size_t kMaxNameBytesInFileName = 200;

struct CertificateFileName {
  std::string file_name;  // UTF-8, no folder
  bool shortened = false;  // the name was cut to fit
};

// Characters that cannot or should not stand in a file name on the common desktops
// (/ \ : * ? " < > |, control characters) become '_'; invisible direction marks are
// dropped; a name cut to fit ends on a whole character.
CertificateFileName MakeCertificateFileName(std::u16string_view name);

// A --file-name pattern filled for one certificate: "{{name}} - {{course}}.pdf". The
// placeholders take `value` (nullptr: left as written, the caller has refused unknown
// ones); the result is made safe as above, cut to fit, never starts with a dot, and
// ends in ".pdf" (added when the pattern lacks it). An empty file_name means the
// pattern gave nothing but ".pdf".
CertificateFileName MakePatternFileName(std::u16string_view pattern,
                                        const std::function<const std::u16string*(std::string_view)>& value);

// "NAME (n).pdf" for n from 2; the name itself for n 1.
std::string NumberedFileName(const std::string& file_name, int number);

// Hands out each file name once: a name already given gets " (2)", " (3)", ... before ".pdf".
class UniqueFileNames {
 public:
  std::string Take(const std::string& file_name);

 private:
  std::set<std::string> taken_;
};

}  // namespace kx::app
