/*
 * Collects every report text that holds placeholders, with its content as loaded, when the filler
 * is built; each Fill rewrites those texts from the loaded copies with one certificate's fields.
 * NameMemo and DateMemo without placeholders are set directly. The filler keeps pointers into the
 * report's views, so they stay valid only while those views do.
 */
#include "certificate/template_fill.h"

#include "certificate/certificate_template.h"
#include "certificate/placeholders.h"
#include "platform/message_text.h"

namespace kx::certificate {

namespace {

// Pages count from 1 in the message: index 0 reads "page 1".
std::string ViewNamed(const report::View& view, std::size_t page) {
  if (view.name.empty()) return "an unnamed view on page " + std::to_string(page + 1);
  return "view " + platform::QuoteForMessage(view.name);
}

}  // namespace

// "name" and "date" are checked before the columns, so a column of either name never wins; with a
// repeated header the first column wins.
const std::u16string* CertificateFields::Find(std::string_view placeholder) const {
  if (placeholder == "name") return &name;
  if (placeholder == "date") return &date;
  for (const auto& [header, value] : columns) {
    if (header == placeholder) return &value;
  }
  return nullptr;
}

TemplateFiller::TemplateFiller(report::Report& report) {
  // seen is false for links, so "{{name}}" in a link does not count as showing the name.
  auto take = [&](std::u16string& text, const std::string& where, bool seen) {
    const std::vector<Placeholder> found = FindPlaceholders(text);
    if (found.empty()) return false;
    for (const Placeholder& p : found) {
      uses_.push_back(PlaceholderUse{p.name, where});
      if (seen && p.name == "name") shows_name_ = true;
    }
    // The loaded copy is taken once, here; Fill always starts from it, so placeholders replaced
    // for one certificate are there again for the next.
    slots_.push_back(Slot{&text, text});
    return true;
  };
  auto visit = [&](report::View& view, std::size_t page) {
    const std::string where = ViewNamed(view, page);
    if (auto* memo = dynamic_cast<report::MemoView*>(&view)) {
      take(memo->text, "the text of " + where, true);
    } else if (auto* bar_code = dynamic_cast<report::BarCodeView*>(&view)) {
      if (take(bar_code->text, "the bar code text of " + where, true)) fills_bar_codes_ = true;
    }
    // Every view's link is scanned, whether it is a memo, a bar code or neither.
    take(view.url, "the link of " + where, false);
  };
  for (std::size_t p = 0; p < report.pages.size(); ++p) {
    report.pages[p]->ForEachView([&](report::View& view) { visit(view, p); });
  }
  // Found as the built-in certificate's fill finds them; one whose text holds
  // placeholders is filled as any other memo.
  auto fixed_text = [&](report::MemoView* memo) -> std::u16string* {
    // A memo whose text holds placeholders is left to its slot, so Fill does not overwrite its
    // filled text with the bare name or date.
    return memo && FindPlaceholders(memo->text).empty() ? &memo->text : nullptr;
  };
  auto* name_memo = dynamic_cast<report::MemoView*>(report.FindObject(kNameMemo));
  // Any NameMemo counts as showing the name, even one whose text is filled from placeholders.
  if (name_memo) shows_name_ = true;
  name_memo_ = fixed_text(name_memo);
  date_memo_ = fixed_text(dynamic_cast<report::MemoView*>(report.FindObject(kDateMemo)));
}

void TemplateFiller::Fill(const CertificateFields& fields) {
  const auto value = [&](std::string_view name) { return fields.Find(name); };
  for (Slot& slot : slots_) *slot.text = FillPlaceholders(slot.loaded, value);
  if (name_memo_) *name_memo_ = fields.name;
  if (date_memo_) *date_memo_ = u"Granted: " + fields.date;
}

}  // namespace kx::certificate
