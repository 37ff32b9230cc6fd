/*
 * Fills the certificate template with one recipient's values and exports it as a PDF: to a given
 * path, to a new file picked by NewFileNames, to standard output for "-", or to a discarding
 * stream. The template, filler, settings, painter and picture cache belong to the writer and are
 * reused by each export, so one writer serves many certificates one after another. CheckPages and
 * BarCodeProblem test a fill before anything is written. Export turns failures into a returned
 * message; an empty one means written.
 */
#include "app/certificate_pdf/certificate_pdf_writer.h"

#include <exception>
#include <iostream>
#include <new>
#include <ostream>
#include <streambuf>
#include <stdexcept>
#include <utility>

#include "app/page_list.h"
#include "certificate/certificate_fill.h"
#include "certificate/placeholders.h"
#include "certificate/stored_export_settings.h"
#include "pdf/pdf_export.h"
#include "platform/message_text.h"
#include "platform/text_conversion.h"
#include "report/code128.h"
#include "report/qr_symbol.h"
#include "report/report_exporter.h"

namespace kx::app {

namespace {

// Takes every byte and keeps none.
class DiscardBuffer final : public std::streambuf {
 protected:
  // Returning not_eof for every character, and n from xsputn, means the stream never sees a
  // failure and never sets its error state.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char_type*, std::streamsize n) override { return n; }
};

// The document information fields, which may hold placeholders too.
struct InfoField {
  const char* option;
  // A member pointer lets one table serve both listing the placeholders and filling them in the
  // exporter's copy of the settings.
  std::u16string pdf::PdfExportSettings::*text;
};
// Each entry pairs the option named in messages with the settings field it sets.
constexpr InfoField kInfoFields[] = {
    {"--title", &pdf::PdfExportSettings::title},       {"--author", &pdf::PdfExportSettings::author},
    {"--subject", &pdf::PdfExportSettings::subject},   {"--keywords", &pdf::PdfExportSettings::keywords},
    {"--creator", &pdf::PdfExportSettings::creator},   {"--producer", &pdf::PdfExportSettings::producer},
};

}  // namespace

CertificatePdfWriter::CertificatePdfWriter() : CertificatePdfWriter(certificate::LoadCertificateTemplate()) {}

CertificatePdfWriter::CertificatePdfWriter(certificate::CertificateTemplate loaded)
    : template_(std::move(loaded)), filler_(*template_.report), settings_(DialogStartSettings(*template_.report)) {}

CertificatePdfWriter::~CertificatePdfWriter() = default;

pdf::PdfExportSettings CertificatePdfWriter::DialogStartSettings(const report::Report& report) {
  pdf::PdfExportSettings settings = certificate::StoredPdfExportSettings();
  // The report's name is the title only when the stored settings give none.
  if (settings.title.empty()) settings.title = platform::Utf8ToUtf16(report.name);
  settings.outline = report.preview_options.outline_visible;
  // A batch must not open each written file, whatever the stored settings say.
  settings.open_after_export = false;
  return settings;
}

certificate::CertificateFields CertificatePdfWriter::FieldsOf(std::u16string_view recipient_name,
                                                             const certificate::CalendarDate& today,
                                                             const certificate::MonthNames& months) {
  return certificate::CertificateFieldsOf(recipient_name, today, months);
}

std::vector<certificate::PlaceholderUse> CertificatePdfWriter::PlaceholderUses() const {
  // The template's own uses come first; the information fields' placeholders follow, each with the
  // option where it stands.
  std::vector<certificate::PlaceholderUse> uses = filler_.uses();
  for (const InfoField& field : kInfoFields) {
    for (const certificate::Placeholder& p : certificate::FindPlaceholders(settings_.*field.text)) {
      uses.push_back({p.name, std::string("the document information of ") + field.option});
    }
  }
  return uses;
}

std::string CertificatePdfWriter::BarCodeProblem(const certificate::CertificateFields& fields) {
  // Filling first puts this row's values into the bar codes' text; the check keeps only the first
  // problem found, skipping later views once one is set.
  filler_.Fill(fields);
  std::string problem;
  auto check = [&problem](const report::View& view) {
    const auto* bar_code = dynamic_cast<const report::BarCodeView*>(&view);
    if (!bar_code || !problem.empty()) return;
    std::string why;
    if (bar_code->symbology == report::BarCodeSymbology::kQr) {
      // QR codes are checked by encoding them with their own error correction and version; every
      // other bar code is checked as Code 128 B.
      why = report::EncodeQr(bar_code->text, bar_code->error_correction, bar_code->version).problem;
    } else {
      why = report::Code128BProblem(bar_code->text);
    }
    if (!why.empty()) problem = "the bar code of view " + platform::QuoteForMessage(view.name, "\"", "\"") +
                                " cannot be drawn: " + why;
  };
  for (const auto& page : template_.report->pages) page->ForEachView(check);
  return problem;
}

void CertificatePdfWriter::CheckPages(const certificate::CalendarDate& today,
                                      const certificate::MonthNames& months) {
  // One-letter name "A" as the sample recipient, so the check does not depend on a real row.
  CheckPages(FieldsOf(u"A", today, months));
}

void CertificatePdfWriter::CheckPages(const certificate::CertificateFields& fields) {
  report::Report& report = *template_.report;
  filler_.Fill(fields);
  // Unlike Export, a failed preparation raises here instead of returning a message.
  if (!report.PrepareReport()) throw std::runtime_error(std::string(report::kErrorListHeader) + " " + report.error_text);
  // Checks page_numbers_ against the page count this fill prepares.
  CheckPageList(page_numbers_, static_cast<int>(report.prepared_pages().size()));
}

std::string CertificatePdfWriter::Write(std::u16string_view recipient_name, const certificate::CalendarDate& today,
                                        const certificate::MonthNames& months, const std::string& path) {
  return Export(FieldsOf(recipient_name, today, months), path, nullptr, nullptr, nullptr);
}

std::string CertificatePdfWriter::Write(const certificate::CertificateFields& fields, const std::string& path) {
  return Export(fields, path, nullptr, nullptr, nullptr);
}

std::string CertificatePdfWriter::Write(const certificate::CertificateFields& fields,
                                        const pdf::NewFileNames& new_file, std::string* written) {
  return Export(fields, {}, &new_file, written, nullptr);
}

std::string CertificatePdfWriter::Write(std::u16string_view recipient_name, const certificate::CalendarDate& today,
                                        const certificate::MonthNames& months, const pdf::NewFileNames& new_file,
                                        std::string* written) {
  return Export(FieldsOf(recipient_name, today, months), {}, &new_file, written, nullptr);
}

std::string CertificatePdfWriter::WarmPictureCache(const certificate::CalendarDate& today,
                                                   const certificate::MonthNames& months) {
  return WarmPictureCache(FieldsOf(u"A", today, months));
}

std::string CertificatePdfWriter::WarmPictureCache(const certificate::CertificateFields& fields) {
  // The document's bytes are not wanted.
  DiscardBuffer discard;
  std::ostream nowhere(&discard);
  // The export runs in full with no file or path; only the writer's picture cache outlives it.
  return Export(fields, {}, nullptr, nullptr, &nowhere);
}

std::string CertificatePdfWriter::Export(const certificate::CertificateFields& fields, const std::string& path,
                                         const pdf::NewFileNames* new_file, std::string* written,
                                         std::ostream* stream) {
  report::Report& report = *template_.report;
  try {
    filler_.Fill(fields);
    if (!report.PrepareReport()) return std::string(report::kErrorListHeader) + " " + report.error_text;
    CheckPageList(page_numbers_, static_cast<int>(report.prepared_pages().size()));

    pdf::PdfExport exporter;
    // The stored settings are applied first and settings_ then replaces the exporter's settings;
    // reversed, the stored ones would undo the writer's.
    certificate::ApplyStoredSettings(exporter);
    exporter.settings() = settings_;
    const auto value = [&fields](std::string_view name) { return fields.Find(name); };
    for (const InfoField& field : kInfoFields) {
      // Filling works on the exporter's copy, so settings_ keeps its placeholders for the next
      // certificate.
      std::u16string& text = exporter.settings().*field.text;
      text = certificate::FillPlaceholders(text, value);
    }
    exporter.painter = &painter_;
    exporter.images().set_picture_cache(&picture_cache_);
    // Set only when given; otherwise the exporter keeps its own.
    if (new_guid_text) exporter.new_guid_text = new_guid_text;
    if (clock) exporter.clock = clock;
    // The settings above already are what the dialogs would have confirmed.
    exporter.filter().show_dialog = false;
    exporter.filter().show_progress = false;
    // Precedence: a given stream, then a NewFileNames, then "-" for standard output, and only
    // otherwise the path.
    if (stream) {
      exporter.filter().stream = stream;
    } else if (new_file) {
      exporter.new_file = *new_file;
    } else if (path == "-") {
      exporter.filter().stream = &std::cout;
    } else {
      exporter.filter().file_name = path;
    }
    exporter.filter().page_numbers = page_numbers_;

    std::string error;
    report::ExportEnvironment environment;
    // The last message the export reports is the one returned.
    environment.show_error = [&error](const std::string&, const std::string& text) { error = text; };
    if (!report::ExportReport(report, exporter, environment)) {
      // An export can fail without reporting a message; this text keeps the result from reading as
      // success.
      return error.empty() ? "the export did not run" : error;
    }
    // `written` is set only on success, to the file the exporter really wrote.
    if (written) *written = exporter.output_path();
    return {};
  } catch (const std::bad_alloc&) {
    return "Not enough memory to write the certificate";
  } catch (const std::exception& e) {
    return e.what();
  }
}

}  // namespace kx::app
