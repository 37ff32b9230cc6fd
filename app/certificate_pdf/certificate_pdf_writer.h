#pragma once
// Writes certificates as PDF documents without any window: the template filled and
// prepared as the save command does it, exported through a PDF export component with the
// stored settings of PDFExport1 and the options the user gave.

#include <ctime>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "certificate/calendar_date.h"
#include "certificate/certificate_template.h"
#include "certificate/month_names.h"
#include "certificate/template_fill.h"
#include "pdf/encoded_picture_cache.h"
#include "pdf/part_files.h"
#include "pdf/pdf_export_settings.h"
#include "report/raster/raster_view_painter.h"

namespace kx::app {

class CertificatePdfWriter {
 public:
  // Starts from DialogStartSettings of the template. The certificate's page bitmap
  // holds only its picture, which is painted without Qt Gui: its texts are PDF text.
  CertificatePdfWriter();
  // The same with a template already loaded (loading copies the artwork's bytes).
  explicit CertificatePdfWriter(certificate::CertificateTemplate loaded);
  ~CertificatePdfWriter();

  // The settings written with; the caller applies the user's options to them.
  pdf::PdfExportSettings& settings() { return settings_; }
  // The page list ("" for every page).
  std::string& page_numbers() { return page_numbers_; }

  // The settings the options dialog would start from: PDFExport1's stored settings after
  // the steps the dialog takes first (an empty title becomes the report's name, the
  // outline follows the report's outline panel), not opening the file afterwards.
  static pdf::PdfExportSettings DialogStartSettings(const report::Report& report);
  const report::Report& report() const { return *template_.report; }

  // Raises PageListError when the page list is not valid or selects no page of the
  // certificate, before anything is written.
  void CheckPages(const certificate::CalendarDate& today, const certificate::MonthNames& months);

  // Fills, prepares and writes one certificate; `path` "-" is standard output. Returns an
  // empty string on success, else the error message.
  std::string Write(std::u16string_view recipient_name, const certificate::CalendarDate& today,
                    const certificate::MonthNames& months, const std::string& path);
  // The same with every placeholder's value given: the template's texts and the
  // document information fields are filled with them.
  std::string Write(const certificate::CertificateFields& fields, const std::string& path);
  std::string Write(const certificate::CertificateFields& fields, const pdf::NewFileNames& new_file,
                    std::string* written);

  // The placeholders of the template and of the document information fields, with
  // where each stands: the caller checks them against what it can fill.
  std::vector<certificate::PlaceholderUse> PlaceholderUses() const;

  // The fields of a certificate for the name and date alone: the name upper-cased
  // for the user's locale, the date as the grant line writes it.
  static certificate::CertificateFields FieldsOf(std::u16string_view recipient_name,
                                                 const certificate::CalendarDate& today,
                                                 const certificate::MonthNames& months);
  // The same as a new file in a folder, named only once complete (see pdf/part_files.h);
  // on success `written` holds the path it took.
  std::string Write(std::u16string_view recipient_name, const certificate::CalendarDate& today,
                    const certificate::MonthNames& months, const pdf::NewFileNames& new_file,
                    std::string* written);

  // Fills the template with `fields` and says why one of its bar codes cannot be drawn
  // ("" when every one can). A batch asks it of every row before it writes any.
  std::string BarCodeProblem(const certificate::CertificateFields& fields);
  // Whether bar codes differ from certificate to certificate (a placeholder in their text).
  bool BarCodesVary() const { return filler_.FillsBarCodes(); }

  // Raises PageListError as CheckPages above, filling with `fields`.
  void CheckPages(const certificate::CertificateFields& fields);

  // Writes one certificate nowhere, so that the page bitmap every certificate shares is
  // painted and encoded now: worker processes forked afterwards inherit it. Returns
  // what Write returns; a failure here is one the certificates meet again.
  std::string WarmPictureCache(const certificate::CalendarDate& today, const certificate::MonthNames& months);
  std::string WarmPictureCache(const certificate::CertificateFields& fields);

  // The page bitmap's JPEG, kept for every certificate this writer writes: the
  // names and dates are text, the picture is the same for all.
  const pdf::EncodedPictureCache& picture_cache() const { return picture_cache_; }

  // Where the document identifier and the clock come from (none: the export's own);
  // tests make them fixed.
  std::function<std::string()> new_guid_text;
  std::function<std::time_t()> clock;

 private:
  certificate::CertificateTemplate template_;
  certificate::TemplateFiller filler_;
  report::raster::RasterViewPainter painter_;
  pdf::EncodedPictureCache picture_cache_;
  // To a stream when one is given, else as a new file, else to `path` ("-": standard output).
  std::string Export(const certificate::CertificateFields& fields, const std::string& path,
                     const pdf::NewFileNames* new_file, std::string* written, std::ostream* stream);

  pdf::PdfExportSettings settings_;
  std::string page_numbers_;
};

}  // namespace kx::app
