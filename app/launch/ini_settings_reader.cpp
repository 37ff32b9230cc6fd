#include "app/launch/ini_settings_reader.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kx::app {

namespace {

constexpr std::size_t kNone = std::string_view::npos;

bool IsLineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }
bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

struct Line {
  std::size_t start = 0;
  std::size_t length = 0;
  std::size_t equals = kNone;  // the first '=' outside quotes
};

// One logical line from pos on. A quoted stretch and a backslash carry a line over its
// line end; a ';' at the start of a line makes it a comment, elsewhere outside quotes it
// ends the line. False at the end of the data.
bool NextLine(std::string_view data, std::size_t& pos, Line& line) {
  const std::size_t n = data.size();
  bool in_quotes = false;
  line.equals = kNone;
  std::size_t start = pos;
  while (start < n && IsLineSpace(data[start])) ++start;
  std::size_t i = start;
  while (i < n) {
    const char c = data[i++];
    if (!IsSpecial(c)) continue;
    if (c == '=') {
      if (!in_quotes && line.equals == kNone) line.equals = i - 1;
    } else if (c == '\n' || c == '\r') {
      if (i == start + 1) {
        ++start;
      } else if (!in_quotes) {
        --i;
        break;
      }
    } else if (c == '\\') {
      if (i < n) {
        const char escaped = data[i++];
        if (i < n && ((escaped == '\n' && data[i] == '\r') || (escaped == '\r' && data[i] == '\n'))) ++i;
      }
    } else if (c == '"') {
      in_quotes = !in_quotes;
    } else if (i == start + 1) {  // ';' opening a comment line
      while (i < n && data[i] != '\n' && data[i] != '\r') ++i;
      while (i < n && IsLineSpace(data[i])) ++i;
      start = i;
    } else if (!in_quotes) {  // ';' after something
      --i;
      break;
    }
  }
  pos = i;
  line.start = start;
  line.length = i - start;
  return line.length > 0;
}

std::string_view TrimBytes(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

bool IsPrintableAscii(char c) { return c >= 0x20 && c < 0x7F; }

// Text without what Qt's reading may drop or trim in places of its own: blanks, control
// characters, anything outside ASCII (byte-order marks, other spaces).
std::string Loose(std::string_view text) {
  std::string loose;
  for (const char c : text) {
    if (c > 0x20 && c < 0x7F) loose += c;
  }
  return loose;
}

bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

enum class Section { kGeneral, kOther, kPerhapsGeneral };

Section SectionKind(std::string_view name) {
  if (EqualsIgnoringAsciiCase(name, "general")) return Section::kGeneral;
  return EqualsIgnoringAsciiCase(Loose(name), "general") ? Section::kPerhapsGeneral : Section::kOther;
}

// The name of the section a "[...]" line opens, before its escapes are undone.
// Without a ']' on the line the name runs to its end. (The search stays on the line: a
// file of many '[' lines without one costs no more than its length.)
std::string_view SectionName(std::string_view data, const Line& line) {
  const std::string_view text = data.substr(line.start, line.length);
  const std::size_t close = text.find(']');
  return TrimBytes(text.substr(1, (close == kNone ? text.size() : close) - 1));
}

// The lines of the general section, its pieces joined as Qt joins them: the lines before
// the first section, then every "[General]" section in order. The lines of sections whose
// name only nearly reads "General" go to *perhaps.
std::string GeneralSectionText(std::string_view data, std::string* perhaps) {
  std::size_t pos = data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string text;
  Section section = Section::kGeneral;
  std::size_t section_start = pos;
  const auto flush = [&](std::size_t end) {
    std::string* into = section == Section::kGeneral ? &text : section == Section::kPerhapsGeneral ? perhaps : nullptr;
    if (!into) return;
    if (!into->empty()) *into += '\n';
    into->append(data.substr(section_start, end - section_start));
  };
  Line line;
  while (NextLine(data, pos, line)) {
    if (data[line.start] != '[') continue;
    flush(line.start);
    section = SectionKind(SectionName(data, line));
    section_start = pos;
  }
  flush(data.size());
  return text;
}

// A key's escapes undone: "%XX" and "%UXXXX" in hexadecimal, '\' as '/'. Nullopt for a
// '%' followed by something Qt's number reading might take in a way of its own (signs,
// spaces, "0x"), where the key cannot be known for sure.
std::optional<std::string> UnescapedKey(std::string_view key) {
  std::string result;
  for (std::size_t i = 0; i < key.size();) {
    const char c = key[i];
    if (c == '\\') {
      result += '/';
      ++i;
      continue;
    }
    if (c != '%' || i + 1 == key.size()) {
      result += c;
      ++i;
      continue;
    }
    std::size_t first = i + 1;
    std::size_t digits = 2;
    if (key[first] == 'U') {
      ++first;
      digits = 4;
    }
    if (first + digits > key.size()) {
      result += '%';
      ++i;
      continue;
    }
    unsigned value = 0;
    bool all_hex = true;
    for (std::size_t d = first; d < first + digits; ++d) {
      const char h = key[d];
      if (!IsHexDigit(h)) {
        all_hex = false;
        if (IsLineSpace(h) || h == '\v' || h == '\f' || h == '+' || h == '-' || h == 'x' || h == 'X') {
          return std::nullopt;
        }
      } else {
        value = value * 16 + static_cast<unsigned>(HexValue(h));
      }
    }
    if (!all_hex) {
      result += '%';
      ++i;
      continue;
    }
    // Only ASCII can be part of a key we look for; anything else stands as one byte
    // that no such key holds.
    result += value < 0x80 ? static_cast<char>(value) : '\x80';
    i = first + digits;
  }
  return result;
}

enum class ValueForm { kString, kList, kUnsure };

// The value after '=' with its quotes and escapes undone. A list (an unquoted comma) is
// no plain string. Unsure where it holds, outside an escape, anything but printable ASCII
// and tabs: Qt decodes that as UTF-8 with quirks of its own (a byte-order mark dropped
// here and there, line ends inside quotes), and none of it belongs to a value we want.
ValueForm UnescapedValue(std::string_view s, std::u16string& out) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  bool in_quotes = false;
  bool quoted = false;
  bool is_list = false;
  bool chop_at_end = true;
  std::size_t chop_limit = 0;
  const auto skip_spaces = [&] {
    while (i < n && (s[i] == ' ' || s[i] == '\t')) ++i;
  };
  // Trailing blanks of an unquoted value go, down to what an escape made.
  const auto chop = [&] {
    while (out.size() > chop_limit && (out.back() == u' ' || out.back() == u'\t')) out.pop_back();
  };
  skip_spaces();
  chop_limit = out.size();
  while (i < n) {
    const char c = s[i];
    if (c == '\\') {
      ++i;
      if (i >= n) {
        chop_at_end = false;  // a lone backslash at the end keeps the blanks before it
        break;
      }
      const char e = s[i++];
      static constexpr std::string_view kFrom = "abfnrtv\"?'\\";
      static constexpr std::u16string_view kTo = u"\a\b\f\n\r\t\v\"?'\\";
      if (const std::size_t k = kFrom.find(e); k != kNone) {
        out += kTo[k];
        chop_limit = out.size();
        continue;
      }
      if ((e == 'x' && i < n && IsHexDigit(s[i])) || (e >= '0' && e <= '7')) {
        // Digits run on as long as there are any; the value wraps at 16 bits.
        const unsigned base = e == 'x' ? 16 : 8;
        unsigned value = e == 'x' ? 0 : static_cast<unsigned>(e - '0');
        while (i < n && (base == 16 ? IsHexDigit(s[i]) : (s[i] >= '0' && s[i] <= '7'))) {
          value = (value * base + static_cast<unsigned>(HexValue(s[i]))) & 0xFFFF;
          ++i;
        }
        out += static_cast<char16_t>(value);
        chop_limit = out.size();
        continue;
      }
      if (e == '\n' || e == '\r') {
        if (i < n && (s[i] == '\n' || s[i] == '\r') && s[i] != e) ++i;
      }
      // Any other escaped character is dropped.
      chop_limit = out.size();
      continue;
    }
    if (c == '"') {
      ++i;
      quoted = true;
      in_quotes = !in_quotes;
      if (!in_quotes) {
        skip_spaces();
        chop_limit = out.size();
      }
      continue;
    }
    if (c == ',' && !in_quotes) {
      is_list = true;
      if (!quoted) chop();
      out.clear();
      quoted = false;
      ++i;
      skip_spaces();
      chop_limit = 0;
      continue;
    }
    std::size_t j = i;
    while (j < n && (j == i || (s[j] != '\\' && s[j] != '"' && s[j] != ','))) {
      if (!IsPrintableAscii(s[j]) && s[j] != '\t') return ValueForm::kUnsure;
      ++j;
    }
    out.append(s.begin() + static_cast<std::ptrdiff_t>(i), s.begin() + static_cast<std::ptrdiff_t>(j));  // ASCII only
    i = j;
  }
  if (!quoted && chop_at_end) chop();
  return is_list ? ValueForm::kList : ValueForm::kString;
}

enum class KeyMatch { kNo, kYes, kPerhaps };

// Whether the key of a line is the one looked for. Perhaps where Qt's reading could make
// it so and ours does not: a doubtful escape, or blanks, control characters or non-ASCII
// around or inside it.
KeyMatch MatchKey(std::string_view raw, std::string_view key) {
  const std::optional<std::string> name = UnescapedKey(raw);
  if (!name) return KeyMatch::kPerhaps;
  if (*name == key) return KeyMatch::kYes;
  return Loose(*name) == key ? KeyMatch::kPerhaps : KeyMatch::kNo;
}

struct KeyLine {
  KeyMatch match;
  std::string_view value;
};

std::vector<KeyLine> KeyLines(std::string_view data, std::string_view key) {
  std::vector<KeyLine> lines;
  std::size_t pos = 0;
  Line line;
  while (NextLine(data, pos, line)) {
    if (line.equals == kNone) continue;
    std::size_t key_end = line.equals;
    while (key_end > line.start && (data[key_end - 1] == ' ' || data[key_end - 1] == '\t')) --key_end;
    const KeyMatch match = MatchKey(data.substr(line.start, key_end - line.start), key);
    if (match == KeyMatch::kNo) continue;
    const std::size_t value_start = line.equals + 1;
    lines.push_back(KeyLine{match, data.substr(value_start, line.start + line.length - value_start)});
  }
  return lines;
}

// The value of a line as Qt's settings give it, when it is a plain string.
IniValue ReadValue(std::string_view raw) {
  const IniValue other{IniValue::Kind::kOther, {}};
  IniValue value{IniValue::Kind::kString, {}};
  if (UnescapedValue(raw, value.text) != ValueForm::kString) return other;
  // Values that start with '@' may carry a type: "@String(...)" and "@ByteArray(...)"
  // hold text, "@@" stands for one '@'; the other typed forms are no plain string.
  std::u16string& text = value.text;
  const std::u16string_view view = text;
  if (view.substr(0, 1) != u"@") return value;
  const bool closed = view.back() == u')';
  const auto typed = [&](std::u16string_view prefix) { return closed && view.substr(0, prefix.size()) == prefix; };
  if (typed(u"@String(")) {
    text = std::u16string(view.substr(8, view.size() - 9));
  } else if (typed(u"@ByteArray(")) {
    text = std::u16string(view.substr(11, view.size() - 12));
    for (const char16_t c : text) {
      if (c > 0x7F) return other;  // read back as bytes: only ASCII keeps its form
    }
  } else if (typed(u"@Variant(") || typed(u"@DateTime(") || typed(u"@Rect(") || typed(u"@Size(") ||
             typed(u"@Point(") || view == u"@Invalid()") {
    return other;
  } else if (view.substr(0, 2) == u"@@") {
    text.erase(0, 1);
  }
  return value;
}

}  // namespace

IniValue ReadIniGeneralValue(std::string_view file, std::string_view key) {
  std::string perhaps;
  const std::string general = GeneralSectionText(file, &perhaps);
  // The key in a section that may or may not be the general one: no telling which wins.
  if (!KeyLines(perhaps, key).empty()) return IniValue{IniValue::Kind::kOther, {}};
  const std::vector<KeyLine> lines = KeyLines(general, key);
  if (lines.empty()) return IniValue{};
  // The last line wins; a line that may be the key, after the last that surely is, wins perhaps.
  if (lines.back().match == KeyMatch::kPerhaps) return IniValue{IniValue::Kind::kOther, {}};
  return ReadValue(lines.back().value);
}

}  // namespace kx::app
