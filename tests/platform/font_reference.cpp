/*
 * Builds a FontReference by running a Python fixture script on a font file and parsing its text
 * output into named metric values and a code-point-to-glyph map. The two lookup helpers record a
 * test failure on a missing entry but still return a sentinel, so the calling test can continue.
 */
#include "tests/platform/font_reference.h"

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/test_support.h"

namespace kx::test {

long FontReference::at(const std::string& key) const {
  auto it = values.find(key);
  EXPECT_NE(it, values.end()) << "no reference value " << key;
  // A missing key yields -1 after the failed expectation, never an exception.
  return it == values.end() ? -1 : it->second;
}

GlyphReference FontReference::glyph(char32_t code) const {
  auto it = cmap.find(code);
  EXPECT_NE(it, cmap.end()) << "no reference glyph for " << static_cast<unsigned>(code);
  return it == cmap.end() ? GlyphReference{-1, -1} : it->second;
}

// Each requested code point goes on the command line as bare lowercase hex with no prefix, such as
// 0x5E9 as "5e9". Output lines starting with "cmap" carry hex code, glyph id and advance. Any
// other line is a name and one integer, and lines whose value doesn't parse are dropped.
FontReference ReadFontReference(const std::string& font_path, const std::vector<char32_t>& codes) {
  std::vector<std::string> argv = {"/usr/bin/python3", Fixture("platform/font_reference.py").string(), font_path};
  for (char32_t c : codes) {
    std::ostringstream hex;
    hex << std::hex << static_cast<unsigned>(c);
    argv.push_back(hex.str());
  }
  const CommandResult result = RunCommand(argv);
  EXPECT_EQ(result.exit_code, 0) << result.out;
  FontReference reference;
  std::istringstream lines(result.out);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "cmap") {
      std::string hex;
      GlyphReference g;
      words >> hex >> g.glyph >> g.advance;
      reference.cmap[static_cast<char32_t>(std::stoul(hex, nullptr, 16))] = g;
    } else {
      long value = 0;
      if (words >> value) reference.values[key] = value;
    }
  }
  EXPECT_FALSE(reference.values.empty()) << result.out;
  return reference;
}

}  // namespace kx::test
