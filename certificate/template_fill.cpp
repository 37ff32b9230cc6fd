#include "certificate/template_fill.h"

#include "certificate/certificate_template.h"
#include "certificate/placeholders.h"
#include "platform/message_text.h"

namespace kx::certificate {

namespace {

std::string ViewNamed(const report::View& view, std::size_t page) {
  if (view.name.empty()) return "an unnamed view on page " + std::to_string(page + 1);
  return "view " + platform::QuoteForMessage(view.name);
}

bool SameName(const std::string& a, const char* b) {
  std::string lower = a;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  std::string other = b;
  for (char& c : other) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return lower == other;
}

}  // namespace

const std::u16string* CertificateFields::Find(std::string_view placeholder) const {
  if (placeholder == "name") return &name;
  if (placeholder == "date") return &date;
  for (const auto& [header, value] : columns) {
    if (header == placeholder) return &value;
  }
  return nullptr;
}

TemplateFiller::TemplateFiller(report::Report& report) {
  auto take = [&](std::u16string& text, const std::string& where, bool seen) {
    const std::vector<Placeholder> found = FindPlaceholders(text);
    if (found.empty()) return false;
    for (const Placeholder& p : found) {
      uses_.push_back(PlaceholderUse{p.name, where});
      if (seen && p.name == "name") shows_name_ = true;
    }
    slots_.push_back(Slot{&text, text});
    return true;
  };
  auto visit = [&](report::View& view, std::size_t page) {
    const std::string where = ViewNamed(view, page);
    if (auto* memo = dynamic_cast<report::MemoView*>(&view)) {
      const bool filled = take(memo->text, "the text of " + where, true);
      // The first of each name, as the built-in certificate's fill finds them.
      if (!filled && SameName(view.name, kNameMemo) && !name_memo_) name_memo_ = &memo->text;
      if (!filled && SameName(view.name, kDateMemo) && !date_memo_) date_memo_ = &memo->text;
      if (SameName(view.name, kNameMemo)) shows_name_ = true;
    } else if (auto* bar_code = dynamic_cast<report::BarCodeView*>(&view)) {
      if (take(bar_code->text, "the bar code text of " + where, true)) fills_bar_codes_ = true;
    }
    take(view.url, "the link of " + where, false);
  };
  for (std::size_t p = 0; p < report.pages.size(); ++p) {
    for (auto& object : report.pages[p]->objects) {
      if (auto* band = dynamic_cast<report::Band*>(object.get())) {
        for (auto& view : band->views) visit(*view, p);
      } else if (object->IsView()) {
        visit(static_cast<report::View&>(*object), p);
      }
    }
  }
}

void TemplateFiller::Fill(const CertificateFields& fields) {
  const auto value = [&](std::string_view name) { return fields.Find(name); };
  for (Slot& slot : slots_) *slot.text = FillPlaceholders(slot.loaded, value);
  if (name_memo_) *name_memo_ = fields.name;
  if (date_memo_) *date_memo_ = u"Granted: " + fields.date;
}

}  // namespace kx::certificate
