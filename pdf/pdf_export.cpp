/*
 * Drives one PDF export through the report engine's calls. Start opens the output and writes the
 * header. StartPage, ExportObject and FinishPage build each page's content and write it as a
 * content stream and a page object. Finish writes the fonts, page tree, info, outline,
 * annotations, catalog and trailer, then commits. Objects go to sink_ under numbers that may be
 * reserved before they are written. Any exception on a page sets failed_; after that, a
 * withdrawable or broken output gets no more pages and Finish abandons it.
 */
#include "pdf/pdf_export.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "pdf/bar_code_vectors.h"
#include "pdf/box_texts.h"
#include "pdf/deflate.h"
#include "pdf/fonts/pdf_font.h"
#include "pdf/pdf_dictionary.h"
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

// These are the default sources of the file ID and the time. As members they can be replaced, and
// the file ID and the info dates then follow what they return.
PdfExport::PdfExport() {
  new_guid_text = [] { return platform::NewGuidText(); };
  clock = [] { return std::time(nullptr); };
}

PdfExport::~PdfExport() { writer_.Abandon(); }

// The title falls back to the report's name only when none is set. A stream export returns kOk
// before the outline is taken from the report's preview option. With no report the outline is on,
// and with no dialog the answer is kOk.
report::ModalResult PdfExport::ShowModal() {
  if (settings_.title.empty() && report) settings_.title = platform::Utf8ToUtf16(report->name);
  if (filter().stream) return report::ModalResult::kOk;
  settings_.outline = report ? report->preview_options.outline_visible : true;
  if (show_dialog) return show_dialog(*this);
  return report::ModalResult::kOk;
}

namespace {

// A report with a file name gives its last component in the temporary folder; otherwise mkstemp
// creates a unique kxpdfXXXXXX file there. Either way the extension becomes .pdf, so
// "/a/sales.frp" yields "<temp>/sales.pdf".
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

// Solid or clear memos are drawn as text unless HTML tags are allowed on the memo and in the
// settings and the text holds '<'. For example, "a<b" with both flags on takes the picture road.
bool TakesTextRoad(const report::MemoView& memo, bool html_tags) {
  if (!report::IsSolidOrClear(memo.brush_style)) return false;
  return !(memo.allow_html_tags && html_tags && memo.text.find(u'<') != std::u16string::npos);
}

// The faces the text of the prepared pages is drawn with, each once.
std::vector<platform::FontRequest> TextFaces(const report::Report& report, bool html_tags) {
  // This uses the same test as ExportView, so the prefetched faces are the ones the text road asks
  // for; each face is kept once, in order of first use.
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
  // A slave export always writes into the temporary folder, whatever file name it was given.
  if (base.slave_export) base.file_name = TempFolderPdfName(report);
  failed_ = false;
  if (new_file) {
    output_path_ = new_file->folder + "/" + new_file->name(0);
    new_file_taken_.clear();
    writer_.Open(OpenNewFileOutput(*new_file, &new_file_taken_));
  } else {
    if (base.file_name.empty() && !base.stream) return false;
    if (!base.stream && !std::filesystem::path(base.file_name).has_parent_path() && !base.default_path.empty()) {
      // A bare file name is put under default_path: "out.pdf" with default path "/srv/out" becomes
      // "/srv/out/out.pdf".
      base.file_name = (std::filesystem::path(base.default_path) / base.file_name).string();
    }
    output_path_ = base.stream ? std::string() : base.file_name;
    writer_.Open(base.stream ? OpenStreamOutput(*base.stream) : OpenFileOutput(base.file_name));
  }
  try {
    ClearDocumentState();
    protection_.Begin(settings_, new_guid_text());
    signature_.Begin(settings_.signing_identity, settings_.signing_reason, clock());
    // A signed document keeps its bytes held, so Finish can fill the signature into them before
    // releasing them.
    if (signature_.enabled()) writer_.Hold();
    // AES-256 is an extension of PDF 1.7 (Adobe's extension level 8), which readers look for.
    writer_.WriteLine(protection_.aes256() ? "%PDF-1.7" : "%PDF-1.5");
    page_tree_ = sink_.Reserve();  // 1, written last: every page refers to it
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

// Marks the export failed before rethrowing, as ExportObject and FinishPage do, so Finish can tell
// that a page broke.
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
  // Millimetres to points: 210 mm is 210 × 3.77953 = 793.70 pixels, which are then scaled by
  // kPointsPerPixel.
  page_.width = Real(page.paper_width) * kPixelsPerMm * kPointsPerPixel;
  page_.height = Real(page.paper_height) * kPixelsPerMm * kPointsPerPixel;
  // The report index and height are recorded now; WritePage later adds the object number, and
  // Position only scans positions that have one.
  pages_.BeginPage(index, page_.height);
  page_.margin_left = Real(page.left_margin) * 0.05L;
  page_.margin_top = Real(page.top_margin) * 0.05L;
  content_.Clear();
  // The page fill goes into the emptied stream first, so every object is drawn over it.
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
  // Every exported view hands its url and rectangle to links_ first, whichever road it then takes.
  const BoxTexts box = BoxTexts::Of(view, page_);
  links_.RecordLink(sink_, page_, Selection(), view.url, box.Rect());

  // A memo that fails the text test falls through to the later tests.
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
    // An unchecked box draws nothing and, being handled here, is not painted as a picture either.
    if (check->checked) DrawCheckMark(page_context_, *check);
    return;
  }
  // Only QR codes are drawn as vectors; other symbologies fall through to the picture road.
  if (auto* bar_code = dynamic_cast<report::BarCodeView*>(&view);
      bar_code && bar_code->symbology == report::BarCodeSymbology::kQr) {
    DrawQrCodeView(page_context_, *bar_code, box);
    return;
  }
  // Views without area are skipped, and the page background view is painted only when the settings
  // ask for backgrounds.
  if (view.height > 0 && view.width > 0 && (view.name != report::kPageBackgroundName || settings_.background)) {
    images_.ExportPicture(page_context_, sink_, settings_, painter, view);
  }
}

void PdfExport::FinishPage(report::ReportPage& /*page*/, int /*index*/, bool failed) {
  if (failed) failed_ = true;
  // A document that will be dropped, or an output that can no longer be written, gets
  // no more pages: a second error here would hide the first.
  if (failed_ && (writer_.Withdrawable() || writer_.Broken())) {
    // The content is dropped and the page's images are ended, and no page object is written for
    // this page.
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
    c = sink_.WriteStreamObject(
        {"<< /Filter /FlateDecode /Length ", Cat({" /Length1 ", std::to_string(raw.size()), " >>"})}, packed,
        StreamEnd::kLineEnd);
  } else {
    // A buffer that is not empty ends with its last operator's line end.
    c = sink_.WriteStreamObject({"<< /Length ", " >>"}, raw, StreamEnd::kNothing);
  }
  content_.Clear();

  // A font gets its object number the first time a page uses it, and saved stops later pages from
  // reserving another; the font objects themselves are written in Finish.
  std::vector<std::pair<std::string, std::uint32_t>> font_resources;
  for (PdfFont* font : fonts_.page_fonts()) {
    if (!font->saved) {
      font->reference = sink_.Reserve();
      font->saved = true;
    }
    font_resources.emplace_back(font->name, font->reference);
  }

  // The page number is reserved before the signature field, which is tied to it; Parent points at
  // the tree reserved in Start.
  const std::uint32_t number = sink_.Reserve();
  if (const std::uint32_t field = signature_.TakeFieldForPage(sink_, number)) links_.AddPageAnnotation(field);
  Dictionary page;
  page.Name("Type", "Page")
      .Ref("Parent", page_tree_)
      .Token("MediaBox", Cat({"[0 0 ", PdfNumber(page_.width), " ", PdfNumber(page_.height), " ]"}));
  links_.AddAnnotsEntry(page);
  Dictionary resources;
  resources.RefMap("Font", font_resources);
  images_.AddImageResources(resources);
  resources.Token("ProcSet", "[/PDF /Text /ImageC ]");
  page.Nested("Resources", resources).Ref("Contents", c);
  sink_.WriteObject(number, page);
  pages_.FinishPage(number);
  images_.EndPageImages();
}

// Local time as "D:" followed by fourteen digits, year to second, with no offset from UTC.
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
    // Objects reserved earlier are written now: the fonts first, then the page tree, whose Kids
    // are the finished pages in export order.
    for (const auto& font : fonts_.fonts()) fonts_.WriteFontObjects(sink_, settings_, warn, *font);
    sink_.WriteObject(page_tree_, Dictionary()
                                      .Name("Type", "Pages")
                                      .RefArray("Kids", pages_.objects())
                                      .Integer("Count", static_cast<std::int64_t>(pages_.objects().size())));
    const std::uint32_t info = WriteInfo();
    const std::uint32_t outline_root = settings_.outline ? links_.WriteOutline(sink_, Selection(), pages_) : 0;
    if (links_.has_annotations()) links_.WriteAnnotations(sink_, pages_);
    const std::uint32_t catalog = WriteCatalog(outline_root);

    Dictionary trailer;
    trailer.Ref("Root", catalog)
        .Ref("Info", info)
        .Token("ID", Cat({"[<", protection_.file_id(), "><", protection_.file_id(), ">]"}));
    if (protection_.enabled()) trailer.Nested("Encrypt", protection_.EncryptDictionary());
    writer_.WriteEnd(trailer);
    if (signature_.enabled()) {
      // The signature is filled into the held bytes, at the offset of its value object, only after
      // the trailer is written; the bytes are then released.
      signature_.Fill(writer_.held(), writer_.ObjectOffset(signature_.value_number()));
      writer_.Release();
    }

    // State is cleared before Commit, and only after Commit does output_path_ hold the name that a
    // new file actually took.
    ClearDocumentState();
    writer_.Commit();
    if (new_file) output_path_ = new_file->folder + "/" + new_file_taken_;
  } catch (...) {
    writer_.Abandon();
    ClearDocumentState();
    throw;
  }

  // Opening runs outside the try, so its outcome cannot abandon a committed file; a stream has no
  // path to open.
  if (settings_.open_after_export && !filter().stream) platform::OpenWithDefaultProgram(output_path_);
}

std::uint32_t PdfExport::WriteInfo() {
  // The number is reserved first because each string is made for this object's number.
  const std::uint32_t info = sink_.Reserve();
  Dictionary entries;
  entries.Token("Title", sink_.TextString(settings_.title, info))
      .Token("Author", sink_.TextString(settings_.author, info))
      .Token("Subject", sink_.TextString(settings_.subject, info))
      .Token("Keywords", sink_.TextString(settings_.keywords, info))
      .Token("Creator", sink_.TextString(settings_.creator, info))
      .Token("Producer", sink_.TextString(settings_.producer, info));
  const std::string date = DateText();
  // A protected document's dates are encrypted strings like every other.
  const std::string date_token =
      protection_.enabled() ? sink_.TextString(std::u16string(date.begin(), date.end()), info) : Cat({"(", date, ")"});
  entries.Token("CreationDate", date_token).Token("ModDate", date_token);
  sink_.WriteObject(info, entries);
  return info;
}

std::uint32_t PdfExport::WriteCatalog(std::uint32_t outline_root) {
  Dictionary preferences;
  // Only preferences that are set get an entry; with none, the nested dictionary is empty.
  if (!settings_.title.empty()) preferences.True("DisplayDocTitle");
  if (settings_.hide_toolbar) preferences.True("HideToolbar");
  if (settings_.hide_menubar) preferences.True("HideMenubar");
  if (settings_.hide_window_ui) preferences.True("HideWindowUI");
  if (settings_.fit_window) preferences.True("FitWindow");
  if (settings_.center_window) preferences.True("CenterWindow");
  if (!settings_.print_scaling) preferences.Name("PrintScaling", "None");

  Dictionary catalog;
  catalog.Name("Type", "Catalog");
  if (protection_.aes256()) catalog.Token("Extensions", "<< /ADBE << /BaseVersion /1.7 /ExtensionLevel 8 >> >>");
  catalog
      .Ref("Pages", page_tree_)
      .Name("PageMode", settings_.outline ? "UseOutlines" : "UseNone");
  if (outline_root) catalog.Ref("Outlines", outline_root);
  catalog.Nested("ViewerPreferences", preferences);
  // The signature objects are written and their entries added before the catalog itself, which is
  // written last.
  signature_.WriteObjects(sink_, catalog);
  return sink_.WriteObject(catalog);
}

}  // namespace kx::pdf
