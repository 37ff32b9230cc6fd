/*
 * Scans UTF-16 text for "{{name}}" placeholders and rebuilds the text with values put in.
 * FillPlaceholders works from FindPlaceholders' positions, so both agree on what counts as a
 * placeholder.
 */
#include "certificate/placeholders.h"

#include "platform/text_conversion.h"

namespace kx::certificate {

namespace {

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

}  // namespace

std::vector<Placeholder> FindPlaceholders(std::u16string_view text) {
  std::vector<Placeholder> found;
  std::size_t at = 0;
  while ((at = text.find(u"{{", at)) != std::u16string_view::npos) {
    // "{{{x}}}" names x: the innermost pair of opening braces starts it.
    std::size_t open = at;
    while (open + 2 < text.size() && text[open + 2] == u'{') ++open;
    // In "{{{x}}}" the placeholder spans units 1 to 6, and the outermost braces stay as text.
    const std::size_t start = open + 2;
    std::size_t stop = start;
    // The name stops at any brace or line break, so "{{a{b}}" and a name broken across lines hold
    // no placeholder at this start.
    while (stop < text.size() && text[stop] != u'}' && text[stop] != u'{' && text[stop] != u'\r' &&
           text[stop] != u'\n') {
      ++stop;
    }
    if (stop + 1 < text.size() && text[stop] == u'}' && text[stop + 1] == u'}') {
      std::size_t first = start, last = stop;
      while (first < last && IsBlank(text[first])) ++first;
      while (last > first && IsBlank(text[last - 1])) --last;
      // Blanks are trimmed only from the name; begin and end still cover them, so "{{ date }}" is
      // replaced whole.
      found.push_back(Placeholder{open, stop + 2, platform::Utf16ToUtf8(text.substr(first, last - first))});
      at = stop + 2;
    } else {
      // stop is always past at, so the search advances, and a later "{{" can still match.
      at = stop;
    }
  }
  return found;
}

std::u16string FillPlaceholders(std::u16string_view text,
                                const std::function<const std::u16string*(std::string_view)>& value) {
  std::u16string filled;
  filled.reserve(text.size());
  std::size_t copied = 0;
  for (const Placeholder& p : FindPlaceholders(text)) {
    const std::u16string* replacement = value(p.name);
    // An unknown name leaves copied where it is, so that placeholder is copied through as written
    // with the next stretch of text.
    if (!replacement) continue;
    filled.append(text.substr(copied, p.begin - copied));
    filled.append(*replacement);
    copied = p.end;
  }
  filled.append(text.substr(copied));
  return filled;
}

}  // namespace kx::certificate
