// Writes the month-name table of the command line (month_names_table.h) from Qt's own
// locale data, so that a program without Qt names months exactly as QLocale does:
//   kx-generate-month-names OUTPUT.cpp
// Besides the names it records how Qt reads a locale name: which language, script and
// territory codes it knows, and which locale it settles on for each combination of them.

#include <QLocale>
#include <QString>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Triple = std::tuple<int, int, int>;  // language, script, territory as Qt numbers them
using NameSet = std::array<int, 12>;        // indices into the name pool

class TableBuilder {
 public:
  // Index of the month-name set of `locale`, adding its names when new.
  int SetOf(const QLocale& locale) {
    const Triple key{locale.language(), locale.script(), locale.territory()};
    if (auto it = set_of_locale_.find(key); it != set_of_locale_.end()) return it->second;
    NameSet set{};
    for (int m = 1; m <= 12; ++m) set[static_cast<size_t>(m - 1)] = NameIndex(locale.standaloneMonthName(m));
    auto [it, added] = set_index_.try_emplace(set, static_cast<int>(sets_.size()));
    if (added) sets_.push_back(set);
    set_of_locale_[key] = it->second;
    return it->second;
  }

  // The set Qt gives for the locale it settles on for a language, script and territory.
  int Resolve(int language, int script, int territory) {
    return SetOf(QLocale(static_cast<QLocale::Language>(language), static_cast<QLocale::Script>(script),
                         static_cast<QLocale::Territory>(territory)));
  }

  const std::vector<std::string>& names() const { return names_; }
  const std::vector<NameSet>& sets() const { return sets_; }

 private:
  int NameIndex(const QString& name) {
    const std::string utf8 = name.toStdString();
    auto [it, added] = name_index_.try_emplace(utf8, static_cast<int>(names_.size()));
    if (added) names_.push_back(utf8);
    return it->second;
  }

  std::vector<std::string> names_;
  std::map<std::string, int> name_index_;
  std::vector<NameSet> sets_;
  std::map<NameSet, int> set_index_;
  std::map<Triple, int> set_of_locale_;
};

// Every code of `length` characters made of `alphabet`.
std::vector<std::string> AllCodes(const std::string& alphabet, size_t length) {
  std::vector<std::string> codes{""};
  for (size_t i = 0; i < length; ++i) {
    std::vector<std::string> longer;
    for (const std::string& code : codes)
      for (char c : alphabet) longer.push_back(code + c);
    codes = std::move(longer);
  }
  return codes;
}

// A C++ string literal; octal escapes, as a hex escape would swallow a following digit.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\' || c == '?') {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\%03o", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  // A locale Qt has no data for comes out of the (language, script, territory)
  // constructor as the default locale, but out of a name as C: make both C.
  QLocale::setDefault(QLocale::c());

  TableBuilder table;
  if (table.SetOf(QLocale::c()) != 0) return 1;

  const std::string lower = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

  // Language codes as Qt takes them (lower case; ISO 639 parts 1, 2 and 3 and the
  // legacy ones such as "no" and "iw").
  std::vector<std::pair<std::string, int>> language_codes;
  std::vector<int> languages;
  for (size_t length : {2u, 3u}) {
    for (const std::string& code : AllCodes(lower, length)) {
      const int language = QLocale::codeToLanguage(QString::fromStdString(code));
      if (language == QLocale::AnyLanguage) continue;
      language_codes.emplace_back(code, language);
      languages.push_back(language);
    }
  }
  std::sort(language_codes.begin(), language_codes.end());
  std::sort(languages.begin(), languages.end());
  languages.erase(std::unique(languages.begin(), languages.end()), languages.end());

  std::vector<std::pair<std::string, int>> territory_codes;
  for (size_t length : {2u, 3u}) {
    for (const std::string& code : AllCodes(upper, length)) {
      const int territory = QLocale::codeToTerritory(QString::fromStdString(code));
      if (territory != QLocale::AnyTerritory) territory_codes.emplace_back(code, territory);
    }
  }

  std::sort(territory_codes.begin(), territory_codes.end());

  // A four-letter tag after the language is a script only when Qt knows it, in its
  // exact case ("Latn", not "latn"); Qt then reads the next tag as the territory.
  const QLocale probe_base(QStringLiteral("de_AT"));
  if (probe_base.territory() != QLocale::Austria) return 1;
  std::vector<std::pair<std::string, int>> script_codes;
  for (const std::string& tail : AllCodes("abcdefghijklmnopqrstuvwxyz", 3)) {
    for (char head = 'A'; head <= 'Z'; ++head) {
      const std::string code = head + tail;
      const QLocale probe(QString::fromStdString("de_" + code + "_AT"));
      if (probe.territory() != QLocale::Austria) continue;
      script_codes.emplace_back(code, QLocale::codeToScript(QString::fromStdString(code)));
    }
  }
  std::sort(script_codes.begin(), script_codes.end());

  // Per language, the set of the language alone, then every script and territory whose
  // locale names the months otherwise than the combination one step less precise.
  std::vector<int> language_set(static_cast<size_t>(QLocale::LastLanguage) + 1, 0);
  std::vector<std::pair<Triple, int>> exceptions;
  for (int language : languages) {
    const int base = table.Resolve(language, 0, 0);
    language_set[static_cast<size_t>(language)] = base;
    for (int script = 0; script <= QLocale::LastScript; ++script) {
      const int with_script = table.Resolve(language, script, 0);
      if (script != 0 && with_script != base) exceptions.push_back({{language, script, 0}, with_script});
      for (int territory = 1; territory <= QLocale::LastTerritory; ++territory) {
        const int set = table.Resolve(language, script, territory);
        if (set != with_script) exceptions.push_back({{language, script, territory}, set});
      }
    }
  }

  const std::filesystem::path out_path = argv[1];
  const std::filesystem::path tmp_path = out_path.string() + ".tmp";
  {
    std::ofstream out(tmp_path, std::ios::binary | std::ios::trunc);
    out << "// Made by kx-generate-month-names from Qt " << qVersion() << "'s locale data. Do not edit.\n"
        << "#include \"certificate/month_names_table.h\"\n\n"
        << "namespace kx::certificate::month_table {\n\n";
    out << "const char* const kNames[] = {\n";
    for (const std::string& name : table.names()) out << "    " << Literal(name) << ",\n";
    out << "};\n\nconst std::uint16_t kSets[][12] = {\n";
    for (const NameSet& set : table.sets()) {
      out << "    {";
      for (size_t i = 0; i < set.size(); ++i) out << (i ? ", " : "") << set[i];
      out << "},\n";
    }
    out << "};\nconst std::size_t kSetCount = " << table.sets().size() << ";\n\n";
    auto write_codes = [&out](const char* array, const char* count,
                              const std::vector<std::pair<std::string, int>>& codes) {
      out << "const Code " << array << "[] = {\n";
      for (const auto& [code, id] : codes) out << "    {" << Literal(code) << ", " << id << "},\n";
      out << "};\nconst std::size_t " << count << " = " << codes.size() << ";\n\n";
    };
    write_codes("kLanguageCodes", "kLanguageCodeCount", language_codes);
    write_codes("kScriptCodes", "kScriptCodeCount", script_codes);
    write_codes("kTerritoryCodes", "kTerritoryCodeCount", territory_codes);
    out << "const std::uint16_t kLanguageSets[] = {";
    for (size_t i = 0; i < language_set.size(); ++i) out << (i % 20 ? " " : "\n    ") << language_set[i] << ",";
    out << "\n};\nconst std::size_t kLanguageCount = " << language_set.size() << ";\n\n";
    out << "const Exception kExceptions[] = {\n";
    for (const auto& [triple, set] : exceptions) {
      out << "    {" << std::get<0>(triple) << ", " << std::get<1>(triple) << ", " << std::get<2>(triple) << ", "
          << set << "},\n";
    }
    out << "};\nconst std::size_t kExceptionCount = " << exceptions.size() << ";\n\n";
    out << "}  // namespace kx::certificate::month_table\n";
    out.flush();
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", tmp_path.c_str());
      std::filesystem::remove(tmp_path);
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(tmp_path, out_path, error);
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", out_path.c_str(), error.message().c_str());
    std::filesystem::remove(tmp_path);
    return 1;
  }
  return 0;
}
