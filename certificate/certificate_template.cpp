/*
 * Loads certificate templates into a report plus designer settings. The JSON path parses the text,
 * takes out designer_settings, and, for the built-in folder only, takes out pictures naming
 * built-in files; the rest is dumped back to text for the report loader, and the taken bytes are
 * then attached to the views found by name. Errors carry the source name and a JSON pointer. A
 * user's file goes straight through the report loader instead and must show the recipient's name.
 */
#include "certificate/certificate_template.h"

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "certificate/built_in_files.h"
#include "certificate/template_fill.h"
#include "report/report_error.h"
#include "report/report_json.h"

namespace kx::certificate {

namespace {

using nlohmann::json;

// An absent key gives the fallback; a present key of the wrong type, null included, raises
// ReportFileError.
template <typename T>
T Get(const json& object, const char* key, const T& fallback, const std::string& source_name) {
  if (!object.contains(key)) return fallback;
  try {
    return object.at(key).get<T>();
  } catch (const json::exception&) {
    throw report::ReportFileError({source_name, std::string("/designer_settings/") + key}, "wrong type");
  }
}

// Missing keys keep their defaults and unknown keys are ignored; print_options is optional but
// must be an object when present.
DesignerSettings ReadDesignerSettings(const json& value, const std::string& source_name) {
  if (!value.is_object()) throw report::ReportFileError({source_name, "/designer_settings"}, "expected an object");
  DesignerSettings s;
  s.version = Get<std::string>(value, "version", "", source_name);
  s.dot_matrix_report = Get<bool>(value, "dot_matrix_report", false, source_name);
  s.ini_file = Get<std::string>(value, "ini_file", "", source_name);
  s.preview_buttons = Get<std::vector<std::string>>(value, "preview_buttons", {}, source_name);
  s.script_language = Get<std::string>(value, "script_language", "", source_name);
  s.script_text = Get<std::vector<std::string>>(value, "script_text", {}, source_name);
  if (value.contains("print_options")) {
    const json& print = value.at("print_options");
    if (!print.is_object()) {
      throw report::ReportFileError({source_name, "/designer_settings/print_options"}, "expected an object");
    }
    s.printer = Get<std::string>(print, "printer", "", source_name);
    s.print_on_sheet = Get<int>(print, "print_on_sheet", 0, source_name);
  }
  return s;
}

// Picture files named by a template in the built-in folder are built in beside it,
// where the report loader's file reading cannot reach. Their bytes are taken out here
// and handed to the views after loading (not inlined as base64, which would encode,
// write, parse and decode the artwork once more at every start). A template in a real
// folder leaves its pictures to the report loader.
struct PictureFile {
  // The object's name, used to find its view once the report is loaded.
  std::string view_name;
  // The JSON pointer of the file entry, for error messages.
  std::string pointer;
  // Shared so the view holds this one copy rather than another.
  std::shared_ptr<const std::string> bytes;
};

// Only the leading signature is checked: JPEG, PNG or BMP. Data shorter than a signature cannot
// match it.
bool IsKnownPicture(std::string_view bytes) {
  const auto starts = [&](std::string_view magic) { return bytes.substr(0, magic.size()) == magic; };
  return starts("\xFF\xD8\xFF") || starts("\x89PNG\r\n\x1A\n") || starts("BM");
}

// Walks pages[].objects[] and skips anything not shaped as expected. Only a picture that is
// exactly {"file": string} is taken; one with other keys stays for the report loader. Page 0,
// object 2 gives "/pages/0/objects/2/picture/file".
std::vector<PictureFile> TakeBuiltInPictures(json& root, const std::string& source_name) {
  std::vector<PictureFile> files;
  if (!root.contains("pages") || !root["pages"].is_array()) return files;
  for (std::size_t p = 0; p < root["pages"].size(); ++p) {
    json& page = root["pages"][p];
    if (!page.is_object() || !page.contains("objects") || !page["objects"].is_array()) continue;
    for (std::size_t o = 0; o < page["objects"].size(); ++o) {
      json& object = page["objects"][o];
      if (!object.is_object() || !object.contains("picture") || !object.contains("name") ||
          !object["name"].is_string()) {
        continue;
      }
      const json& picture = object["picture"];
      if (!picture.is_object() || picture.size() != 1 || !picture.contains("file") || !picture["file"].is_string()) {
        continue;
      }
      const std::string pointer = "/pages/" + std::to_string(p) + "/objects/" + std::to_string(o) + "/picture/file";
      const std::string file = picture["file"].get<std::string>();
      const std::optional<std::string_view> data = BuiltInFile(file);
      // An unknown name is an error, not a skip, since the report loader cannot read the built-in
      // folder.
      if (!data) {
        throw report::ReportFileError({source_name, pointer}, "'" + std::string(kBuiltInFolder) + "/" + file +
                                                                  "' cannot be read: no such built-in file");
      }
      if (!IsKnownPicture(*data)) {
        throw report::ReportFileError({source_name, pointer}, "the picture is not a JPEG, PNG or BMP image");
      }
      // The report owns its pictures' bytes: the one copy made of the artwork.
      files.push_back(
          PictureFile{object["name"].get<std::string>(), pointer, std::make_shared<const std::string>(*data)});
      // Removing the key keeps the report loader from opening the file. Only a key inside the
      // object goes, so the indexes of the arrays being walked stay valid.
      object.erase("picture");
    }
  }
  return files;
}

}  // namespace

CertificateTemplate LoadCertificateTemplateJson(std::string_view text, const std::string& source_name,
                                                const std::string& base_folder) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::parse_error& e) {
    // An empty pointer names the whole document.
    throw report::ReportFileError({source_name, ""}, std::string("not valid JSON: ") + e.what());
  }
  CertificateTemplate result;
  // The settings are removed before the report loader sees the JSON. A root that is not an object
  // passes on for the report loader to reject.
  if (root.is_object() && root.contains("designer_settings")) {
    result.designer = ReadDesignerSettings(root["designer_settings"], source_name);
    root.erase("designer_settings");
  }
  // The folder must match kBuiltInFolder exactly; any other spelling takes the report loader's way
  // to pictures.
  const std::vector<PictureFile> pictures =
      base_folder == kBuiltInFolder ? TakeBuiltInPictures(root, source_name) : std::vector<PictureFile>();
  result.report = report::LoadReportJson(root.dump(), source_name, base_folder);
  // A taken picture whose name finds no picture view fails with the pointer of its file entry.
  for (const PictureFile& file : pictures) {
    auto* view = dynamic_cast<report::PictureView*>(result.report->FindObject(file.view_name));
    if (!view) throw report::ReportFileError({source_name, file.pointer}, "not a picture view's picture");
    view->picture = file.bytes;
  }
  return result;
}

CertificateTemplate LoadCertificateTemplate() {
  const std::optional<std::string_view> text = BuiltInFile(kTemplateFile);
  // Gives ":/certificate/certificate_template.json".
  const std::string source_name = std::string(kBuiltInFolder) + "/" + kTemplateFile;
  if (!text) throw report::ReportFileError({source_name, ""}, "not built in");
  return LoadCertificateTemplateJson(*text, source_name, kBuiltInFolder);
}

// Designer settings are not read here and keep their defaults. ShowsName is checked with a
// temporary filler over the loaded report.
CertificateTemplate LoadCertificateTemplateFile(const std::string& path) {
  CertificateTemplate result;
  result.report = report::LoadReportFile(path);
  if (!TemplateFiller(*result.report).ShowsName()) {
    throw report::ReportFileError({path, ""}, std::string("the template shows the recipient's name nowhere: it needs a "
                                                          "memo named ") +
                                                  kNameMemo + " or a {{name}} placeholder in a memo or bar code text");
  }
  return result;
}

}  // namespace kx::certificate
