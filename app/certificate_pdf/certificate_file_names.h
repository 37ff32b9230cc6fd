#pragma once
// File names of certificates written in batch: "Kestrolux Certificate - <NAME>.pdf".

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
