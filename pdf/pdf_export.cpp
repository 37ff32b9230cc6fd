#include "pdf/pdf_export.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "pdf/box_texts.h"
#include "pdf/deflate.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/pdf_error.h"
#include "pdf/pdf_strings.h"
#include "pdf/text_export.h"
#include "pdf/vector_drawing.h"
#include "platform/desktop_open.h"
#include "platform/guid.h"
#include "platform/text_conversion.h"
#include "report/report.h"
#include "report/report_exporter.h"

namespace kx::pdf {

PdfExport::PdfExport() {
  new_guid_text = [] { return platform::NewGuidText(); };
  clock = [] { return std::time(nullptr); };
}

PdfExport::~PdfExport() { writer_.Abandon(); }

report::ModalResult PdfExport::ShowModal() {
  if (settings_.title.empty() && report) settings_.title = platform::Utf8ToUtf16(report->name);
  if (filter().stream) return report::ModalResult::kOk;
  settings_.outline = report ? report->preview_options.outline_visible : true;
  if (show_dialog) return show_dialog(*this);
  return report::ModalResult::kOk;
}

namespace {

std::string TempFolderPdfName(const report::Report* report) {
  namespace fs = std::filesystem;
  fs::path name;
  if (report && !report->file_name.empty()) {
    name = fs::temp_directory_path() / fs::path(report->file_name).filename();
  } else {
    const auto folder = fs::temp_directory_path().string();
    std::string full = folder + "/kxpdfXXXXXX";
    std::vector<char> buffer(full.begin(), full.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());
    if (fd >= 0) close(fd);
    name = buffer.data();
  }
  name.replace_extension(".pdf");
  return name.string();
}

bool TakesTextRoad(const report::MemoView& memo, bool html_tags) {
  if (!report::IsSolidOrClear(memo.brush_style)) return false;
  return !(memo.allow_html_tags && html_tags && memo.text.find(u'<') != std::u16string::npos);
}

// The faces the text of the prepared pages is drawn with, each once.
std::vector<platform::FontRequest> TextFaces(const report::Report& report, bool html_tags) {
  std::vector<platform::FontRequest> requests;
  for (const auto& page : report.prepared_pages()) {
    for (const auto& object : page->objects) {
      const auto* memo = dynamic_cast<const report::MemoView*>(object.get());
      if (!memo || memo->text.empty() || !TakesTextRoad(*memo, html_tags)) continue;
      platform::FontRequest request = FaceRequestFor(memo->font);
      if (std::find(requests.begin(), requests.end(), request) == requests.end()) requests.push_back(request);
    }
  }
  return requests;
}

}  // namespace

bool PdfExport::Start() {
  auto& base = filter();
  if (base.slave_export) base.file_name = TempFolderPdfName(report);
  failed_ = false;
  if (new_file) {
    output_path_ = new_file->folder + "/" + new_file->name(0);
    new_file_taken_.clear();
    writer_.Open(OpenNewFileOutput(*new_file, &new_file_taken_));
  } else {
    if (base.file_name.empty() && !base.stream) return false;
    if (!base.stream && !std::filesystem::path(base.file_name).has_parent_path() && !base.default_path.empty()) {
      base.file_name = (std::filesystem::path(base.default_path) / base.file_name).string();
    }
    output_path_ = base.stream ? std::string() : base.file_name;
    writer_.Open(base.stream ? OpenStreamOutput(*base.stream) : OpenFileOutput(base.file_name));
  }
  try {
    ClearDocumentState();
    protection_.Begin(settings_, new_guid_text());
    writer_.WriteLine("%PDF-1.5");
    writer_.NewObject();  // 1: the page tree, written last
    // The faces open while the pictures are painted, which come first on a page.
    if (report) font_prefetch_.emplace(TextFaces(*report, settings_.html_tags));
  } catch (...) {
    writer_.Abandon();
    throw;
  }
  return true;
}

void PdfExport::ClearDocumentState() {
  images_.BlankCache();
  fonts_.Clear();
  links_.Clear();
  pages_.Clear();
  content_.Clear();
}

void PdfExport::StartPage(report::ReportPage& page, int index) {
  try {
    BeginPage(page, index);
  } catch (const std::exception&) {
    failed_ = true;
    throw;
  }
}

void PdfExport::BeginPage(report::ReportPage& page, int index) {
  images_.BeginPageImages();
  // Report pixels per millimetre in extended precision, as the designer's constant.
  constexpr Real kPixelsPerMm = 3.77953L;
  page_.width = Real(page.paper_width) * kPixelsPerMm * kPointsPerPixel;
  page_.height = Real(page.paper_height) * kPixelsPerMm * kPointsPerPixel;
  pages_.BeginPage(index, page_.height);
  page_.margin_left = Real(page.left_margin) * 0.05L;
  page_.margin_top = Real(page.top_margin) * 0.05L;
  content_.Clear();
  if (page.color != report::kClNone) PageFill(page_context_, page);
}

void PdfExport::ExportObject(report::ReportObject& object) {
  if (!object.IsView()) return;
  auto& view = static_cast<report::View&>(object);
  if (!view.printable && !filter().export_not_printable) return;
  try {
    ExportView(view);
  } catch (const std::exception&) {
    failed_ = true;
    throw;
  }
}

void PdfExport::ExportView(report::View& view) {
  const BoxTexts box = BoxTexts::Of(view, page_);
  links_.RecordLink(sink_, page_, Selection(), view.url, box.Rect());

  if (auto* memo = dynamic_cast<report::MemoView*>(&view); memo && TakesTextRoad(*memo, settings_.html_tags)) {
    ExportMemo(page_context_, fonts_, warn, *memo, box);
    return;
  }
  if (auto* line = dynamic_cast<report::LineView*>(&view)) {
    DrawLineView(page_context_, *line, box);
    return;
  }
  if (auto* shape = dynamic_cast<report::ShapeView*>(&view)) {
    DrawShapeView(page_context_, *shape, box);
    return;
  }
  if (auto* check = dynamic_cast<report::CheckBoxView*>(&view)) {
    if (check->checked) DrawCheckMark(page_context_, *check);
    return;
  }
  if (view.height > 0 && view.width > 0 && (view.name != report::kPageBackgroundName || settings_.background)) {
    images_.ExportPicture(page_context_, sink_, settings_, painter, view);
  }
}

void PdfExport::FinishPage(report::ReportPage& /*page*/, int /*index*/, bool failed) {
  if (failed) failed_ = true;
  // A document that will be dropped, or an output that can no longer be written, gets
  // no more pages: a second error here would hide the first.
  if (failed_ && (writer_.Withdrawable() || writer_.Broken())) {
    content_.Clear();
    images_.EndPageImages();
    return;
  }
  try {
    WritePage();
  } catch (const std::exception&) {
    failed_ = true;
    throw;
  }
}

void PdfExport::WritePage() {
  const std::string& raw = content_.bytes();
  std::uint32_t c = 0;
  if (settings_.compressed) {
    const std::string packed = Deflate(raw);
    c = sink_.WriteStreamObject("<< /Filter /FlateDecode /Length " + std::to_string(packed.size()) + " /Length1 " +
                                    std::to_string(raw.size()) + " >>",
                                packed, StreamEnd::kLineEnd);
  } else {
    // A buffer that is not empty ends with its last operator's line end.
    c = sink_.WriteStreamObject("<< /Length " + std::to_string(raw.size()) + " >>", raw, StreamEnd::kNothing);
  }
  content_.Clear();

  for (PdfFont* font : fonts_.page_fonts()) {
    if (font->saved) continue;
    font->reference = writer_.NewObject();
    font->saved = true;
  }

  const std::uint32_t p = writer_.NewObject();
  pages_.FinishPage(p);
  writer_.WriteLine(ObjHeader(p));
  writer_.WriteLine("<<");
  writer_.WriteLine("/Type /Page");
  writer_.WriteLine("/Parent 1 0 R");
  writer_.WriteLine("/MediaBox [0 0 " + PdfNumber(page_.width) + " " + PdfNumber(page_.height) + " ]");
  links_.WriteAnnotsEntry(writer_);
  writer_.WriteLine("/Resources <<");
  writer_.WriteText("/Font << ");
  for (PdfFont* font : fonts_.page_fonts()) writer_.WriteBytes(font->name + " " + ObjRef(font->reference) + " ");
  writer_.WriteLine(">>");
  images_.WriteImageResources(writer_);
  writer_.WriteLine("/ProcSet [/PDF /Text /ImageC ]");
  writer_.WriteLine(">>");
  writer_.WriteLine("/Contents " + ObjRef(c));
  writer_.WriteLine(">>");
  writer_.WriteLine("endobj");
  images_.EndPageImages();
}

std::string PdfExport::DateText() const {
  const std::time_t now = clock();
  std::tm local{};
  localtime_r(&now, &local);
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

void PdfExport::Finish() {
  if (!writer_.is_open()) {
    ClearDocumentState();
    throw PdfOutputError("The document could not be completed");
  }
  // A failed export commits nothing where the target can still be left as it was; a
  // caller's stream or a device already holds the pages, so it gets a complete document.
  if (failed_ && (writer_.Withdrawable() || writer_.Broken())) {
    writer_.Abandon();
    ClearDocumentState();
    throw PdfOutputError("The export failed; \"" + output_path_ + "\" was not written");
  }
  font_prefetch_.reset();
  try {
    for (const auto& font : fonts_.fonts()) fonts_.WriteFontObjects(sink_, settings_, warn, *font);

    writer_.SetObjectOffset(1);
    writer_.WriteLine(ObjHeader(1));
    writer_.WriteLine("<<");
    writer_.WriteLine("/Type /Pages");
    writer_.WriteText("/Kids [");
    for (auto ref : pages_.objects()) writer_.WriteText(std::to_string(ref) + " 0 R ");
    writer_.WriteLine("]");
    writer_.WriteLine("/Count " + std::to_string(pages_.objects().size()));
    writer_.WriteLine(">>");
    writer_.WriteLine("endobj");

    const std::uint32_t info = writer_.NewObject();
    writer_.WriteLine(ObjHeader(info));
    writer_.WriteLine("<<");
    writer_.WriteLine("/Title " + sink_.TextString(settings_.title, info));
    writer_.WriteLine("/Author " + sink_.TextString(settings_.author, info));
    writer_.WriteLine("/Subject " + sink_.TextString(settings_.subject, info));
    writer_.WriteLine("/Keywords " + sink_.TextString(settings_.keywords, info));
    writer_.WriteLine("/Creator " + sink_.TextString(settings_.creator, info));
    writer_.WriteLine("/Producer " + sink_.TextString(settings_.producer, info));
    const std::string date = DateText();
    if (protection_.enabled()) {
      const std::u16string wide(date.begin(), date.end());
      writer_.WriteLine("/CreationDate " + sink_.TextString(wide, info));
      writer_.WriteLine("/ModDate " + sink_.TextString(wide, info));
    } else {
      writer_.WriteLine("/CreationDate (" + date + ")");
      writer_.WriteLine("/ModDate (" + date + ")");
    }
    writer_.WriteLine(">>");
    writer_.WriteLine("endobj");

    const std::uint32_t outline_root = settings_.outline ? links_.WriteOutline(sink_, Selection(), pages_) : 0;
    if (links_.has_annotations()) links_.WriteAnnotations(sink_, pages_);

    const std::uint32_t catalog = writer_.NewObject();
    WriteCatalog(catalog, outline_root);

    const std::uint64_t start_xref = writer_.Offset();
    const std::uint32_t count = writer_.ObjectCount();
    writer_.WriteLine("xref");
    writer_.WriteLine("0 " + std::to_string(count + 1));
    writer_.WriteLine("0000000000 65535 f");
    std::string table;
    table.reserve(size_t(count) * 20);
    char entry[32];
    for (std::uint32_t n = 1; n <= count; ++n) {
      std::snprintf(entry, sizeof entry, "%010llu 00000 n\r\n",
                    static_cast<unsigned long long>(writer_.ObjectOffset(n)));
      table += entry;
    }
    writer_.WriteText(table);

    writer_.WriteLine("trailer");
    writer_.WriteLine("<<");
    writer_.WriteLine("/Size " + std::to_string(count + 1));
    writer_.WriteLine("/Root " + ObjRef(catalog));
    writer_.WriteLine("/Info " + ObjRef(info));
    writer_.WriteBytesLine("/ID [<" + protection_.file_id() + "><" + protection_.file_id() + ">]");
    if (protection_.enabled()) {
      for (const auto& line : protection_.EncryptDictionaryLines()) writer_.WriteBytesLine(line);
    }
    writer_.WriteLine(">>");
    writer_.WriteLine("startxref");
    writer_.WriteLine(std::to_string(start_xref));
    writer_.WriteLine("%%EOF");

    ClearDocumentState();
    writer_.Commit();
    if (new_file) output_path_ = new_file->folder + "/" + new_file_taken_;
  } catch (...) {
    writer_.Abandon();
    ClearDocumentState();
    throw;
  }

  if (settings_.open_after_export && !filter().stream) platform::OpenWithDefaultProgram(output_path_);
}

void PdfExport::WriteCatalog(std::uint32_t catalog, std::uint32_t outline_root) {
  writer_.WriteLine(ObjHeader(catalog));
  writer_.WriteLine("<<");
  writer_.WriteLine("/Type /Catalog");
  writer_.WriteLine("/Pages " + ObjRef(1));
  writer_.WriteLine(settings_.outline ? "/PageMode /UseOutlines" : "/PageMode /UseNone");
  if (outline_root) writer_.WriteLine("/Outlines " + ObjRef(outline_root));
  writer_.WriteLine("/ViewerPreferences <<");
  if (!settings_.title.empty()) writer_.WriteLine("/DisplayDocTitle true");
  if (settings_.hide_toolbar) writer_.WriteLine("/HideToolbar true");
  if (settings_.hide_menubar) writer_.WriteLine("/HideMenubar true");
  if (settings_.hide_window_ui) writer_.WriteLine("/HideWindowUI true");
  if (settings_.fit_window) writer_.WriteLine("/FitWindow true");
  if (settings_.center_window) writer_.WriteLine("/CenterWindow true");
  if (!settings_.print_scaling) writer_.WriteLine("/PrintScaling /None");
  writer_.WriteLine(">>");
  writer_.WriteLine(">>");
  writer_.WriteLine("endobj");
}

}  // namespace kx::pdf
