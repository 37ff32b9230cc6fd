#pragma once
// The certificate's layout (Report1): one landscape Letter page with the background
// picture and the two text fields, stored as a report file built into the program.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "report/report.h"

namespace kx::certificate {

inline constexpr char kNameMemo[] = "NameMemo";
inline constexpr char kDateMemo[] = "DateMemo";
// Names of the built-in files (certificate/built_in_files.h), in the built-in folder.
inline constexpr char kTemplateFile[] = "certificate_template.json";
inline constexpr char kBackgroundFile[] = "certificate_background.jpg";

// Settings of the report designer that our engine keeps but does not act on; held so
// the stored design is complete and can be checked.
struct DesignerSettings {
  std::string version;
  bool dot_matrix_report = false;
  std::string ini_file;
  std::vector<std::string> preview_buttons;
  std::string printer;
  int print_on_sheet = 0;
  std::string script_language;
  std::vector<std::string> script_text;
};

struct CertificateTemplate {
  std::unique_ptr<report::Report> report;
  DesignerSettings designer;
};

// Loads the built-in template. Raises report::ReportFileError when it cannot be read.
CertificateTemplate LoadCertificateTemplate();

// The same from JSON text, with picture files resolved against base_folder: a folder on
// disk, or kBuiltInFolder for the files built into the program.
CertificateTemplate LoadCertificateTemplateJson(std::string_view json, const std::string& source_name,
                                                const std::string& base_folder);

// A template of the user's own: any report file (docs/report-format.md), read as
// report-pdf reads it, pictures found beside it. Raises report::ReportFileError when
// it cannot be read, and when it shows the recipient's name nowhere (neither a memo
// named NameMemo nor "{{name}}" in a memo or bar code text).
CertificateTemplate LoadCertificateTemplateFile(const std::string& path);

}  // namespace kx::certificate
